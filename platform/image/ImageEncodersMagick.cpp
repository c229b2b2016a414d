/*
 * Encodes frames into the types ImageMagick's coders handle, listed in a fixed table of type
 * identifiers, and checks that encoded data decodes again. Each frame is first brought to the
 * colour model, alpha and depth that the table says the type keeps. It is then turned into a
 * Magick::Image whose coder, colour space, image type, depth, resolution and profile are set by
 * hand. One frame is written alone; several are written together into one blob. Both encoding and
 * reading back do nothing unless ensureImageLibraries succeeds.
 */
#include "platform/image/ImageEncoders_p.h"
#include "platform/image/ImageLibraries_p.h"
#include "platform/image/ImageLog_p.h"

#include <Magick++.h>

namespace platform::image {

namespace {

// One row of kMagickTypes: the identifier a caller names, the ImageMagick coder it maps to, and
// what that coder keeps. Whatever it does not keep is converted away before encoding.
struct MagickType {
    const char* uti;
    const char* coder;
    bool cmyk; // keeps CMYK
    bool alpha; // keeps alpha
    bool sixteen; // keeps 16-bit samples
};

// Type, depth, colour space and profile are always set explicitly: the
// coders' own guesses from the pixels are not what a user asked for.
const MagickType kMagickTypes[] = {
    {"com.adobe.photoshop-image", "PSD", true, true, true}, {"com.truevision.tga-image", "TGA", false, true, false},
    {"com.microsoft.bmp", "BMP", false, true, false},       {"com.apple.pict", "PICT", false, false, false},
    {"com.microsoft.ico", "ICO", false, true, false},       {"public.xbitmap-image", "XBM", false, false, false},
    {"com.ilm.openexr-image", "EXR", false, true, true},    {"com.sgi.sgi-image", "SGI", false, true, true},
};

// Matches the identifier against the table one entry at a time. Any type not listed gives null,
// and that null is the whole answer of magickWrites.
const MagickType* magickTypeOf(const QString& type)
{
    for (const MagickType& entry : kMagickTypes)
        if (type == QLatin1StringView(entry.uti))
            return &entry;
    return nullptr;
}

// Worked example: a Float RGBA frame for EXR keeps its alpha and becomes UInt16, since EXR keeps
// 16 bits. The same frame for TGA stays RGBA but drops to UInt8, and a CMYK frame for BMP becomes
// RGB. A null result means convertedTo could not reach that model and format.
Bitmap suited(const Bitmap& frame, const MagickType& type)
{
    const Bitmap ready = type.alpha ? frame : frame.withoutAlpha();
    const ColorModel model
        = ready.colorModel() == ColorModel::CMYK && !type.cmyk ? ColorModel::RGB : ready.colorModel();
    const SampleFormat format
        = type.sixteen && ready.sampleFormat() != SampleFormat::UInt8 ? SampleFormat::UInt16 : SampleFormat::UInt8;
    return ready.convertedTo(model, format);
}

// Channel order string that tells ImageMagick's pixel constructor how the bytes are laid out. It
// must agree with the frame's model and alpha, or samples are read as the wrong channels.
const char* mapOf(const Bitmap& frame)
{
    switch (frame.colorModel()) {
    case ColorModel::Gray:
        return frame.hasAlpha() ? "IA" : "I";
    case ColorModel::CMYK:
        return frame.hasAlpha() ? "CMYKA" : "CMYK";
    default:
        return frame.hasAlpha() ? "RGBA" : "RGB";
    }
}

Magick::ImageType magickImageType(const Bitmap& frame)
{
    switch (frame.colorModel()) {
    case ColorModel::Gray:
        return frame.hasAlpha() ? Magick::GrayscaleMatteType : Magick::GrayscaleType;
    case ColorModel::CMYK:
        return frame.hasAlpha() ? Magick::ColorSeparationMatteType : Magick::ColorSeparationType;
    default:
        return frame.hasAlpha() ? Magick::TrueColorMatteType : Magick::TrueColorType;
    }
}

Magick::ColorspaceType magickColorspace(ColorModel model)
{
    switch (model) {
    case ColorModel::Gray:
        return Magick::GRAYColorspace;
    case ColorModel::CMYK:
        return Magick::CMYKColorspace;
    default:
        return Magick::sRGBColorspace;
    }
}

Magick::Image magickImageOf(const Bitmap& frame, const MagickType& type)
{
    const QByteArray pixels = frame.pixels();
    const bool sixteen = frame.sampleFormat() == SampleFormat::UInt16;
    // Only UInt8 and UInt16 reach this point, because suited returns no other sample format, so
    // the pixel storage is chosen from those two.
    Magick::Image image(size_t(frame.width()), size_t(frame.height()), mapOf(frame),
                        sixteen ? Magick::ShortPixel : Magick::CharPixel, pixels.constData());
    image.magick(type.coder);
    image.colorSpace(magickColorspace(frame.colorModel()));
    image.type(magickImageType(frame));
    image.depth(sixteen ? 16 : 8);
    image.resolutionUnits(Magick::PixelsPerInchResolution);
    // Density is rounded to whole dots per inch by adding 0.5 and truncating: 299.6 dpi becomes
    // 300 and 299.4 becomes 299.
    image.density(Magick::Geometry(size_t(frame.dpiX() + 0.5), size_t(frame.dpiY() + 0.5)));
    if (!frame.iccProfile().isEmpty())
        image.profile("ICC", Magick::Blob(frame.iccProfile().constData(), size_t(frame.iccProfile().size())));
    return image;
}

} // namespace

bool magickWrites(const QString& type) { return magickTypeOf(type) != nullptr; }

QByteArray encodeWithMagick(const EncodeJob& job)
{
    // An unknown type, no frames, or libraries that failed to start return empty data without
    // setting job.error. Only a failed conversion or a Magick exception sets it.
    const MagickType* type = magickTypeOf(job.type);
    if (!type || job.frames.isEmpty() || !ensureImageLibraries())
        return {};
    try {
        std::vector<Magick::Image> images;
        for (const Bitmap& frame : job.frames) {
            const Bitmap ready = suited(frame, *type);
            if (ready.isNull()) {
                *job.error = QStringLiteral("the image cannot be brought to a model the type takes");
                return {};
            }
            images.push_back(magickImageOf(ready, *type));
        }
        Magick::Blob blob;
        // A single frame is written on its own. Several go through writeImages with adjoin on, so
        // they land in one multi-image blob.
        if (images.size() == 1)
            images.front().write(&blob);
        else
            Magick::writeImages(images.begin(), images.end(), &blob, true);
        // The blob's bytes are copied into the QByteArray, so the result outlives the blob.
        return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
    } catch (const std::exception& error) {
        *job.error = QString::fromUtf8(error.what());
        return {};
    }
}

bool magickReadsBack(const QString& type, const QByteArray& data)
{
    // The coder is set before reading, so the data is decoded as the type it was written as and
    // not by what its bytes look like. Success needs a picture with at least one column and one
    // row; any exception is logged and counts as failure.
    const MagickType* entry = magickTypeOf(type);
    if (!entry || data.isEmpty() || !ensureImageLibraries())
        return false;
    try {
        Magick::Image image;
        image.magick(entry->coder);
        image.read(Magick::Blob(data.constData(), size_t(data.size())));
        return image.columns() > 0 && image.rows() > 0;
    } catch (const std::exception& error) {
        qCInfo(lcImage) << "written data does not read back:" << error.what();
        return false;
    }
}

} // namespace platform::image
