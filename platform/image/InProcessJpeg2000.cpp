/*
 * Reads a JPEG 2000 file or raw codestream held in memory into an 8-bit RGBA QImage, or answers a
 * null image with the reason logged. readJpeg2000Picture picks the codec from the leading bytes
 * and reads the header in strict mode. headerFits then checks size, components, precision and tile
 * count before OpenJPEG allocates anything for the pixels. After decoding, decodedWhole checks the
 * colour space and every component's buffer, and toRgba converts the samples. All OpenJPEG objects
 * are held by unique_ptr deleters, so each early return releases them.
 */
#include "platform/image/ImageLog_p.h"
#include "platform/image/InProcessReaders_p.h"
#include "platform/image/Jpeg2000Stream.h"

#include <openjpeg.h>

#include <algorithm>
#include <memory>

namespace platform::image {

namespace {

// Tiles of one picture: real files have a few hundred at most, and
// OpenJPEG keeps a record for each before it decodes anything.
constexpr OPJ_UINT32 kMaxTiles = 65536;
// Precision above 16 bits is rejected; eightBits scales each sample from its precision down to 8
// bits.
constexpr OPJ_UINT32 kMaxPrecision = 16;
// Four components cover the layouts toRgba handles: gray, gray and alpha, three colour channels,
// and three colour channels with alpha.
constexpr OPJ_UINT32 kMaxComponents = 4;

// Error handler: only the first error reaches the QString passed as data, trimmed, and later
// errors are dropped, so the log shows the one that started the failure.
void keepMessage(const char* text, void* data)
{
    auto* message = static_cast<QString*>(data);
    if (message->isEmpty())
        *message = QString::fromUtf8(text).trimmed();
}

void ignoreMessage(const char*, void*) { }

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Codec = std::unique_ptr<opj_codec_t, CodecDeleter>;
using Stream = std::unique_ptr<opj_stream_t, StreamDeleter>;
using Image = std::unique_ptr<opj_image_t, ImageDeleter>;

// The header's promises, checked before OpenJPEG allocates for them: one
// sample of every component for every pixel, within the limits.
bool headerFits(opj_codec_t* codec, const opj_image_t& image, const PictureLimits& limits)
{
    // Checking x1 > x0 and y1 > y0 first keeps the unsigned subtractions below from wrapping.
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps < 1 || image.numcomps > kMaxComponents)
        return false;
    // Extents beyond INT_MAX are clamped rather than cast, so limits.admits sees a huge size
    // instead of a wrapped negative one.
    const QSize size(int(std::min<OPJ_UINT32>(image.x1 - image.x0, INT_MAX)),
                     int(std::min<OPJ_UINT32>(image.y1 - image.y0, INT_MAX)));
    if (!limits.admits(size))
        return false;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& component = image.comps[i];
        // dx and dy of 1 mean no subsampling, so each component holds one sample per pixel, which
        // toRgba's single index relies on.
        if (component.dx != 1 || component.dy != 1 || component.prec < 1 || component.prec > kMaxPrecision)
            return false;
    }
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    // The tile count is compared by division so tw * th cannot overflow: with th = 256, tw may be
    // at most 256. A null info counts as failure.
    const bool tilesFit = info && info->tw > 0 && info->th > 0 && info->tw <= kMaxTiles / info->th;
    opj_destroy_cstr_info(&info);
    return tilesFit;
}

// Signed samples are shifted up by half their range, then clamped and scaled to 0..255. For a
// 12-bit signed sample, -2048 becomes 0 and gives 0, while 0 becomes 2048 and gives 2048 * 255 /
// 4095 = 127.
quint8 eightBits(const opj_image_comp_t& component, size_t at)
{
    qint64 value = component.data[at];
    if (component.sgnd)
        value += qint64(1) << (component.prec - 1);
    const qint64 top = (qint64(1) << component.prec) - 1;
    return quint8(std::clamp<qint64>(value, 0, top) * 255 / top);
}

// Adding 0.5 before truncation rounds to nearest, and the clamp keeps out-of-range colour results
// within a byte.
quint8 clamped(double value) { return quint8(std::clamp(value + 0.5, 0.0, 255.0)); }

// The decoded components as RGBA: gray, gray and alpha, RGB (or YCbCr),
// RGB and alpha.
QImage toRgba(const opj_image_t& image, int width, int height)
{
    const OPJ_UINT32 count = image.numcomps;
    const bool gray = count <= 2;
    // The YCbCr conversion applies only to sYCC with three or more components; with two or fewer,
    // the first component is copied into R, G and B.
    const bool ycc = image.color_space == OPJ_CLRSPC_SYCC && !gray;
    const bool alpha = count == 2 || count == 4;
    QImage rgba(width, height, QImage::Format_RGBA8888);
    if (rgba.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        uchar* line = rgba.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // One index serves every component because decodedWhole has checked that each is
            // exactly width by height.
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            quint8 c0 = eightBits(image.comps[0], at);
            quint8 c1 = gray ? c0 : eightBits(image.comps[1], at);
            quint8 c2 = gray ? c0 : eightBits(image.comps[2], at);
            if (ycc) {
                // Cb and Cr are centred on 128, so a pixel with Cb = Cr = 128 keeps its luma in
                // all three channels.
                const double luma = c0, cb = c1 - 128.0, cr = c2 - 128.0;
                c0 = clamped(luma + 1.402 * cr);
                c1 = clamped(luma - 0.344136 * cb - 0.714136 * cr);
                c2 = clamped(luma + 1.772 * cb);
            }
            line[4 * x] = c0;
            line[4 * x + 1] = c1;
            line[4 * x + 2] = c2;
            line[4 * x + 3] = alpha ? eightBits(image.comps[count - 1], at) : 255;
        }
    }
    return rgba;
}

bool decodedWhole(const opj_image_t& image, int width, int height)
{
    // Any colour space other than these four, for example CMYK, is refused rather than shown with
    // wrong colours.
    if (image.color_space != OPJ_CLRSPC_UNSPECIFIED && image.color_space != OPJ_CLRSPC_SRGB
        && image.color_space != OPJ_CLRSPC_GRAY && image.color_space != OPJ_CLRSPC_SYCC)
        return false;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& component = image.comps[i];
        // This is checked after decoding because toRgba reads width * height samples from every
        // component's data.
        if (!component.data || component.w != OPJ_UINT32(width) || component.h != OPJ_UINT32(height))
            return false;
    }
    return true;
}

} // namespace

QImage readJpeg2000Picture(const QByteArray& bytes, const PictureLimits& limits)
{
    // Data starting with this four-byte marker is read as a bare codestream, and anything else as
    // a JP2 file.
    const bool codestream = bytes.startsWith("\xFF\x4F\xFF\x51");
    Codec codec(opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    Stream stream(createJpeg2000MemoryStream(bytes));
    if (!codec || !stream)
        return {};
    QString message;
    opj_set_error_handler(codec.get(), keepMessage, &message);
    opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* header = nullptr;
    // Strict: a cut codestream fails instead of decoding in part.
    if (!opj_setup_decoder(codec.get(), &parameters) || !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE)
        || !opj_read_header(stream.get(), codec.get(), &header)) {
        // The header can be allocated even when reading it fails, so it is destroyed here before
        // it has an owner.
        opj_image_destroy(header);
        qCInfo(lcImage) << "JPEG 2000 header unreadable:" << message;
        return {};
    }
    Image image(header);
    if (!headerFits(codec.get(), *image, limits)) {
        qCInfo(lcImage) << "JPEG 2000 of" << image->x1 - image->x0 << "x" << image->y1 - image->y0 << "pixels,"
                        << image->numcomps << "components, not read in process";
        return {};
    }
    const int width = int(image->x1 - image->x0), height = int(image->y1 - image->y0);
    // opj_end_decompress reads the rest of the stream; with strict mode on, a cut file fails here
    // or in opj_decode.
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())
        || !decodedWhole(*image, width, height)) {
        qCInfo(lcImage) << "JPEG 2000 does not decode:" << message;
        return {};
    }
    return toRgba(*image, width, height);
}

} // namespace platform::image
