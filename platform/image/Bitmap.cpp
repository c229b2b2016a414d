#include "platform/image/Bitmap.h"

#include "platform/image/Bitmap_p.h"
#include "platform/image/ImageLibraries_p.h"

#include <cmath>

using vips::VImage;

namespace platform::image {

namespace {

constexpr int kMaxSide = 10000000; // libvips's own limit on a side

VipsBandFormat vipsFormat(SampleFormat format)
{
    switch (format) {
    case SampleFormat::UInt8: return VIPS_FORMAT_UCHAR;
    case SampleFormat::UInt16: return VIPS_FORMAT_USHORT;
    case SampleFormat::Float: return VIPS_FORMAT_FLOAT;
    }
    return VIPS_FORMAT_UCHAR;
}

int bytesOf(SampleFormat format)
{
    return format == SampleFormat::UInt8 ? 1 : format == SampleFormat::UInt16 ? 2 : 4;
}

VipsInterpretation interpretationOf(ColorModel model, VipsBandFormat format)
{
    switch (model) {
    case ColorModel::Gray:
        return format == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
    case ColorModel::CMYK: return VIPS_INTERPRETATION_CMYK;
    default:
        return format == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
    }
}

int samplesOf(ColorModel model, Bitmap::Alpha alpha)
{
    return componentsOf(model) + (alpha == Bitmap::Alpha::None ? 0 : 1);
}

// The sample format libvips keeps, or the nearest one we carry.
VImage normaliseFormat(VImage image)
{
    switch (image.format()) {
    case VIPS_FORMAT_UCHAR:
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_FLOAT: return image;
    case VIPS_FORMAT_CHAR: return image.cast(VIPS_FORMAT_UCHAR);
    case VIPS_FORMAT_SHORT: return image.cast(VIPS_FORMAT_USHORT);
    case VIPS_FORMAT_COMPLEX:
    case VIPS_FORMAT_DPCOMPLEX: throw vips::VError("complex images are not supported");
    default: return image.cast(VIPS_FORMAT_FLOAT);
    }
}

// The model of a decoded image, converting spaces we do not carry to sRGB;
// a band beyond the model's components is alpha.
ColorModel normaliseModel(VImage& image)
{
    const VipsInterpretation interpretation = image.interpretation();
    const int bands = image.bands();
    if (interpretation == VIPS_INTERPRETATION_CMYK && bands >= 4) {
        if (bands > 5)
            image = image.extract_band(0, VImage::option()->set("n", 5));
        return ColorModel::CMYK;
    }
    if (bands <= 2)
        return ColorModel::Gray;
    const bool rgbLike = interpretation == VIPS_INTERPRETATION_sRGB
                         || interpretation == VIPS_INTERPRETATION_RGB16
                         || interpretation == VIPS_INTERPRETATION_RGB
                         || interpretation == VIPS_INTERPRETATION_MULTIBAND;
    // Linear light (OpenEXR) is brought to 16-bit sRGB; other spaces to sRGB.
    if (interpretation == VIPS_INTERPRETATION_scRGB)
        image = image.colourspace(VIPS_INTERPRETATION_RGB16);
    else if (!rgbLike)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.bands() > 4)
        image = image.extract_band(0, VImage::option()->set("n", 4));
    return ColorModel::RGB;
}

const char* defaultProfileFor(ColorModel model)
{
    return model == ColorModel::CMYK ? "cmyk" : "srgb";
}

// Colour bands in the 8-bit range of the target model, alpha kept.
VImage convertColours(const Bitmap::Impl& from, ColorModel to)
{
    VImage image = from.image;
    const bool alpha = from.alpha != Bitmap::Alpha::None;
    VImage colours = alpha ? image.extract_band(0, VImage::option()->set("n", image.bands() - 1))
                           : image;
    VImage alphaBand = alpha ? image.extract_band(image.bands() - 1) : VImage();
    if ((from.model == ColorModel::CMYK) != (to == ColorModel::CMYK)) {
        // Between CMYK and the others only profiles say how colours map.
        if (from.model == ColorModel::Gray)
            colours = colours.colourspace(VIPS_INTERPRETATION_sRGB);
        auto options = VImage::option()
                           ->set("output_profile", defaultProfileFor(to))
                           ->set("embedded", !from.icc.isEmpty())
                           ->set("input_profile", defaultProfileFor(from.model))
                           ->set("intent", VIPS_INTENT_RELATIVE);
        if (!from.icc.isEmpty())
            vips_image_set_blob_copy(colours.get_image(), VIPS_META_ICC_NAME, from.icc.constData(),
                                     static_cast<size_t>(from.icc.size()));
        colours = colours.icc_transform(defaultProfileFor(to), options);
        if (to == ColorModel::Gray)
            colours = colours.colourspace(VIPS_INTERPRETATION_B_W);
    } else if ((from.model == ColorModel::Gray) != (to == ColorModel::Gray)) {
        colours = colours.colourspace(to == ColorModel::Gray ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    }
    return alpha ? colours.bandjoin(alphaBand.cast(colours.format())) : colours;
}

double maxValueOf(VipsBandFormat format)
{
    return format == VIPS_FORMAT_USHORT ? 65535 : format == VIPS_FORMAT_FLOAT ? 1 : 255;
}

VImage tagged(VImage image, ColorModel model)
{
    return image.copy(VImage::option()->set("interpretation", interpretationOf(model, image.format())));
}

VImage castTo(VImage image, SampleFormat format)
{
    const VipsBandFormat target = vipsFormat(format);
    if (image.format() == target)
        return image;
    // Scale between the ranges of 8 and 16 bits; float keeps 0 to 1.
    const auto range = [](VipsBandFormat f) {
        return f == VIPS_FORMAT_USHORT ? 65535.0 : f == VIPS_FORMAT_UCHAR ? 255.0 : 1.0;
    };
    const double factor = range(target) / range(image.format());
    if (factor != 1.0)
        image = image.linear(factor, 0.0);
    return image.cast(target);
}

} // namespace

std::optional<Bitmap> bitmapFromVips(VImage image, double dpiX, double dpiY, const QByteArray& icc,
                                     bool premultiplied)
{
    if (!ensureImageLibraries())
        return std::nullopt;
    try {
        image = normaliseFormat(image);
        auto impl = std::make_shared<Bitmap::Impl>();
        impl->model = normaliseModel(image);
        impl->alpha = image.bands() > componentsOf(impl->model)
                          ? premultiplied ? Bitmap::Alpha::Premultiplied : Bitmap::Alpha::Straight
                          : Bitmap::Alpha::None;
        image = normaliseFormat(image);
        image = image.copy(VImage::option()->set(
            "interpretation", interpretationOf(impl->model, image.format())));
        impl->image = image.copy_memory();
        // A decoder's thread limit stays with the decoding: work on the
        // pixels in memory uses every thread.
        impl->image.remove(VIPS_META_CONCURRENCY);
        impl->dpiX = sensibleResolution(dpiX);
        impl->dpiY = sensibleResolution(dpiY);
        impl->icc = icc;
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "pixels refused:" << error.what() << takeVipsError();
        return std::nullopt;
    }
}

Bitmap::Bitmap() = default;

Bitmap::Bitmap(std::shared_ptr<const Impl> impl)
    : d(std::move(impl))
{
}

Bitmap Bitmap::fromPixels(int width, int height, ColorModel model, Alpha alpha, SampleFormat format,
                          const QByteArray& samples)
{
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !ensureImageLibraries()
        || (model != ColorModel::Gray && model != ColorModel::RGB && model != ColorModel::CMYK))
        return {};
    const int bands = samplesOf(model, alpha);
    const qint64 expected = qint64(width) * height * bands * bytesOf(format);
    if (samples.size() != expected)
        return {};
    try {
        VipsImage* copy = vips_image_new_from_memory_copy(samples.constData(),
                                                          static_cast<size_t>(samples.size()), width,
                                                          height, bands, vipsFormat(format));
        if (!copy)
            throw vips::VError();
        VImage image(copy, vips::STEAL);
        image = image.copy(VImage::option()->set("interpretation",
                                                 interpretationOf(model, vipsFormat(format))));
        auto impl = std::make_shared<Impl>();
        impl->image = image;
        impl->model = model;
        impl->alpha = alpha;
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "pixels refused:" << error.what() << takeVipsError();
        return {};
    }
}

Bitmap Bitmap::fromQImage(const QImage& source)
{
    if (source.isNull())
        return {};
    const bool gray = source.isGrayscale() && !source.hasAlphaChannel();
    const QImage image = source.convertToFormat(
        gray ? QImage::Format_Grayscale8
             : source.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const ColorModel model = gray ? ColorModel::Gray : ColorModel::RGB;
    const Alpha alpha = image.hasAlphaChannel() ? Alpha::Straight : Alpha::None;
    const qsizetype rowBytes = qsizetype(image.width()) * samplesOf(model, alpha);
    QByteArray samples;
    samples.reserve(rowBytes * image.height());
    for (int y = 0; y < image.height(); ++y)
        samples.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    Bitmap bitmap = fromPixels(image.width(), image.height(), model, alpha, SampleFormat::UInt8, samples);
    if (bitmap.isNull())
        return bitmap;
    return bitmap.withResolution(source.dotsPerMeterX() * 0.0254, source.dotsPerMeterY() * 0.0254);
}

bool Bitmap::isNull() const
{
    return !d;
}

int Bitmap::width() const
{
    return d ? d->image.width() : 0;
}

int Bitmap::height() const
{
    return d ? d->image.height() : 0;
}

ColorModel Bitmap::colorModel() const
{
    return d ? d->model : ColorModel::RGB;
}

SampleFormat Bitmap::sampleFormat() const
{
    if (!d)
        return SampleFormat::UInt8;
    switch (d->image.format()) {
    case VIPS_FORMAT_USHORT: return SampleFormat::UInt16;
    case VIPS_FORMAT_FLOAT: return SampleFormat::Float;
    default: return SampleFormat::UInt8;
    }
}

int Bitmap::bitsPerSample() const
{
    return bytesOf(sampleFormat()) * 8;
}

int Bitmap::samplesPerPixel() const
{
    return d ? samplesOf(d->model, d->alpha) : 0;
}

Bitmap::Alpha Bitmap::alpha() const
{
    return d ? d->alpha : Alpha::None;
}

bool Bitmap::hasAlpha() const
{
    return alpha() != Alpha::None;
}

bool Bitmap::isPremultiplied() const
{
    return alpha() == Alpha::Premultiplied;
}

double Bitmap::dpiX() const
{
    return d ? d->dpiX : 72;
}

double Bitmap::dpiY() const
{
    return d ? d->dpiY : 72;
}

Bitmap Bitmap::withResolution(double dpiX, double dpiY) const
{
    if (!d)
        return {};
    auto impl = std::make_shared<Impl>(*d);
    impl->dpiX = sensibleResolution(dpiX);
    impl->dpiY = sensibleResolution(dpiY);
    return Bitmap(std::move(impl));
}

QSizeF Bitmap::sizeInPoints() const
{
    if (!d)
        return {};
    return {width() * 72.0 / d->dpiX, height() * 72.0 / d->dpiY};
}

QByteArray Bitmap::iccProfile() const
{
    return d ? d->icc : QByteArray();
}

Bitmap Bitmap::withIccProfile(const QByteArray& profile) const
{
    if (!d)
        return {};
    auto impl = std::make_shared<Impl>(*d);
    impl->icc = profile;
    return Bitmap(std::move(impl));
}

QByteArray Bitmap::pixels() const
{
    if (!d)
        return {};
    try {
        size_t size = 0;
        void* memory = d->image.write_to_memory(&size);
        QByteArray bytes(static_cast<const char*>(memory), static_cast<qsizetype>(size));
        g_free(memory);
        return bytes;
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "pixels unreadable:" << error.what() << takeVipsError();
        return {};
    }
}

Bitmap Bitmap::convertedTo(ColorModel model, SampleFormat format) const
{
    if (!d || (model != ColorModel::Gray && model != ColorModel::RGB && model != ColorModel::CMYK))
        return {};
    if (model == d->model && format == sampleFormat() && !isPremultiplied())
        return *this;
    try {
        const Bitmap straight = unpremultiplied();
        if (straight.isNull())
            return {};
        Impl work = *straight.d;
        if (model != d->model) {
            // Colours are converted at 16 bits when both ends have more than 8.
            const SampleFormat depth = format != SampleFormat::UInt8 && sampleFormat() != SampleFormat::UInt8
                                           ? SampleFormat::UInt16
                                           : SampleFormat::UInt8;
            work.image = tagged(castTo(work.image, depth), d->model);
            work.image = tagged(convertColours(work, model), model);
        }
        auto impl = std::make_shared<Impl>(*straight.d);
        impl->image = tagged(castTo(work.image, format), model).copy_memory();
        impl->model = model;
        // A profile describes the colours it came with only.
        if (model != d->model)
            impl->icc.clear();
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "colour conversion failed:" << error.what() << takeVipsError();
        return {};
    }
}

Bitmap Bitmap::withAlpha() const
{
    if (!d || hasAlpha())
        return *this;
    try {
        auto impl = std::make_shared<Impl>(*d);
        impl->image = tagged(d->image.bandjoin_const({maxValueOf(d->image.format())}).cast(d->image.format()),
                             d->model)
                          .copy_memory();
        impl->alpha = Alpha::Straight;
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "alpha not added:" << error.what() << takeVipsError();
        return {};
    }
}

Bitmap Bitmap::withoutAlpha() const
{
    if (!d || !hasAlpha())
        return *this;
    try {
        const Bitmap straight = unpremultiplied();
        if (straight.isNull())
            return {};
        const VipsBandFormat format = d->image.format();
        const double white = maxValueOf(format);
        const int components = componentsOf(d->model);
        VImage image = straight.d->image;
        if (d->model == ColorModel::CMYK) {
            // No ink is white: the colours fade to zero with the alpha.
            VImage alpha = image.extract_band(components) / white;
            image = image.extract_band(0, VImage::option()->set("n", components)) * alpha;
        } else {
            image = image.flatten(VImage::option()
                                      ->set("background", std::vector<double>(size_t(components), white))
                                      ->set("max_alpha", white));
        }
        auto impl = std::make_shared<Impl>(*d);
        impl->image = tagged(image.cast(format), d->model).copy_memory();
        impl->alpha = Alpha::None;
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "alpha not removed:" << error.what() << takeVipsError();
        return {};
    }
}

Bitmap Bitmap::unpremultiplied() const
{
    return isPremultiplied() ? withAlphaAssociation(false) : *this;
}

Bitmap Bitmap::premultiplied() const
{
    return alpha() == Alpha::Straight ? withAlphaAssociation(true) : *this;
}

Bitmap Bitmap::withAlphaAssociation(bool premultiply) const
{
    try {
        const VipsBandFormat format = d->image.format();
        auto options = VImage::option()->set("max_alpha", maxValueOf(format));
        VImage image = premultiply ? d->image.premultiply(options) : d->image.unpremultiply(options);
        auto impl = std::make_shared<Impl>(*d);
        impl->image = tagged(image.cast(format), d->model).copy_memory();
        impl->alpha = premultiply ? Alpha::Premultiplied : Alpha::Straight;
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "alpha association failed:" << error.what() << takeVipsError();
        return {};
    }
}

Bitmap Bitmap::resized(int newWidth, int newHeight) const
{
    if (!d)
        return {};
    newWidth = std::clamp(newWidth, 1, kMaxSide);
    newHeight = std::clamp(newHeight, 1, kMaxSide);
    if (newWidth == width() && newHeight == height())
        return *this;
    try {
        // Resampled premultiplied, so that transparent pixels lend no colour.
        const bool premultiply = alpha() == Alpha::Straight;
        const Bitmap source = premultiply ? premultiplied() : *this;
        if (source.isNull())
            return {};
        VImage image = source.d->image.resize(double(newWidth) / width(),
                                              VImage::option()
                                                  ->set("vscale", double(newHeight) / height())
                                                  ->set("kernel", VIPS_KERNEL_LANCZOS3));
        // Rounding inside the resampler may leave a pixel more or less.
        if (image.width() != newWidth || image.height() != newHeight)
            image = image.embed(0, 0, newWidth, newHeight,
                                VImage::option()->set("extend", VIPS_EXTEND_COPY));
        auto impl = std::make_shared<Impl>(*source.d);
        impl->image = tagged(image.cast(d->image.format()), d->model).copy_memory();
        const Bitmap result(std::move(impl));
        return premultiply ? result.unpremultiplied() : result;
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "resize failed:" << error.what() << takeVipsError();
        return {};
    }
}

QImage Bitmap::toQImage() const
{
    if (!d)
        return {};
    const ColorModel target = d->model == ColorModel::Gray && !hasAlpha() ? ColorModel::Gray : ColorModel::RGB;
    const Bitmap eight = convertedTo(target, SampleFormat::UInt8);
    if (eight.isNull())
        return {};
    const QImage::Format format = target == ColorModel::Gray ? QImage::Format_Grayscale8
                                  : hasAlpha()                ? QImage::Format_RGBA8888
                                                              : QImage::Format_RGB888;
    QImage image(width(), height(), format);
    if (image.isNull())
        return {};
    const QByteArray samples = eight.pixels();
    const qsizetype rowBytes = qsizetype(width()) * eight.samplesPerPixel();
    if (samples.size() != rowBytes * height())
        return {};
    for (int y = 0; y < height(); ++y)
        std::memcpy(image.scanLine(y), samples.constData() + rowBytes * y, rowBytes);
    image.setDotsPerMeterX(qRound(d->dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(d->dpiY / 0.0254));
    return image;
}

} // namespace platform::image
