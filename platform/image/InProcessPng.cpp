#include "platform/image/ImageLog_p.h"
#include "platform/image/InProcessReaders_p.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace platform::image {

namespace {

struct PngInput {
    const QByteArray* bytes;
    size_t at = 0;
    char error[256] = {}; // libpng's error, which ended the reading
};

// libpng's own handlers print to standard error: its error here ends the
// reading (back to the setjmp) with its message kept, and a warning (a
// damaged chunk it passes over) goes to the area's category.
[[noreturn]] void endOnError(png_structp png, png_const_charp message)
{
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::strncpy(input->error, message, sizeof input->error - 1);
    png_longjmp(png, 1);
}

void logWarning(png_structp, png_const_charp message) { qCInfo(lcImage, "libpng: %s", message); }

void readInput(png_structp png, png_bytep data, size_t size)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (size > size_t(input->bytes->size()) - input->at)
        png_error(png, "the data ends early");
    std::memcpy(data, input->bytes->constData() + input->at, size);
    input->at += size;
}

// Reads the header and asks for 8-bit samples: gray stays gray, any other
// kind becomes RGB, with alpha when the picture has transparency. No C++
// object lives across the setjmp.
bool readHeader(png_structp png, png_infop info, png_uint_32& width, png_uint_32& height, bool& gray, bool& alpha)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    gray = !(colour & PNG_COLOR_MASK_COLOR) && !alpha;
    png_set_expand(png);
    png_set_scale_16(png);
    if (!gray)
        png_set_gray_to_rgb(png);
    return true;
}

bool readRows(png_structp png, png_infop info, QImage& image)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) > size_t(image.bytesPerLine()))
        png_error(png, "rows wider than asked for");
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height(); ++y)
            png_read_row(png, image.scanLine(y), nullptr);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

QImage readPngPicture(const QByteArray& bytes, const PictureLimits& limits)
{
    PngInput input{&bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, endOnError, logWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return {};
    }
    png_set_read_fn(png, &input, readInput);
    png_uint_32 width = 0, height = 0;
    bool gray = false, alpha = false;
    QImage image;
    if (!readHeader(png, info, width, height, gray, alpha)) {
        qCInfo(lcImage) << "PNG header unreadable:" << input.error;
    } else if (width > png_uint_32(limits.side) || height > png_uint_32(limits.side)
               || !limits.admits(QSize(int(width), int(height)))) {
        qCInfo(lcImage) << "PNG of" << width << "x" << height << "pixels outside the limits";
    } else {
        image = QImage(int(width), int(height),
                       gray        ? QImage::Format_Grayscale8
                           : alpha ? QImage::Format_RGBA8888
                                   : QImage::Format_RGB888);
        if (!image.isNull() && !readRows(png, info, image)) {
            qCInfo(lcImage) << "PNG does not decode:" << input.error;
            image = {};
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

} // namespace platform::image
