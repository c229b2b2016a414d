/*
 * Builds bitmaps from libvips images, raw samples or QImages, and reads their pixels back. Decoded
 * images are normalised to one of three sample formats and to gray, RGB or CMYK, then tagged with
 * the matching interpretation. A Bitmap holds a shared, immutable Impl. Each operation copies that
 * Impl and replaces its image with a new lazy pipeline through derived(); when the Impl has a
 * reopen function, it wraps that too, so the whole chain can be rebuilt from a fresh decode.
 * Failures from libvips are logged and become null bitmaps.
 */
#include "platform/image/Bitmap.h"

#include "platform/image/Bitmap_p.h"
#include "platform/image/ImageLibraries_p.h"
#include "platform/image/ImageLog_p.h"

#include <cmath>
#include <cstring>

using vips::VImage;

namespace platform::image {

using namespace bitmap_detail;

namespace {

// Both sides are checked against this before any size arithmetic is done.
constexpr int kMaxSide = 10000000; // libvips's own limit on a side

// Anything that is neither 8 nor 16 bits is float, four bytes per sample.
int bytesOf(SampleFormat format) { return format == SampleFormat::UInt8 ? 1 : format == SampleFormat::UInt16 ? 2 : 4; }

VipsInterpretation interpretationOf(ColorModel model, VipsBandFormat format)
{
    switch (model) {
    case ColorModel::Gray:
        // Sixteen-bit samples get the 16-bit interpretations; 8-bit and float samples get the
        // plain ones.
        return format == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
    case ColorModel::CMYK:
        return VIPS_INTERPRETATION_CMYK;
    default:
        return format == VIPS_FORMAT_USHORT ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
    }
}

// The model's colour components, plus one when there is alpha, whether straight or premultiplied.
int samplesOf(ColorModel model, Bitmap::Alpha alpha)
{
    return componentsOf(model) + (alpha == Bitmap::Alpha::None ? 0 : 1);
}

// The sample format libvips keeps, or the nearest one we carry.
VImage normaliseFormat(VImage image)
{
    // Signed integers move to their unsigned counterparts, and wider integers or doubles become
    // float; complex samples are refused with a VError.
    switch (image.format()) {
    case VIPS_FORMAT_UCHAR:
    case VIPS_FORMAT_USHORT:
    case VIPS_FORMAT_FLOAT:
        return image;
    case VIPS_FORMAT_CHAR:
        return image.cast(VIPS_FORMAT_UCHAR);
    case VIPS_FORMAT_SHORT:
        return image.cast(VIPS_FORMAT_USHORT);
    case VIPS_FORMAT_COMPLEX:
    case VIPS_FORMAT_DPCOMPLEX:
        throw vips::VError("complex images are not supported");
    default:
        return image.cast(VIPS_FORMAT_FLOAT);
    }
}

// The model of a decoded image, converting spaces we do not carry to sRGB;
// a band beyond the model's components is alpha.
ColorModel normaliseModel(VImage& image)
{
    const VipsInterpretation interpretation = image.interpretation();
    const int bands = image.bands();
    // CMYK needs at least four bands; a fifth band stays as alpha and any further bands are
    // dropped.
    if (interpretation == VIPS_INTERPRETATION_CMYK && bands >= 4) {
        if (bands > 5)
            image = image.extract_band(0, VImage::option()->set("n", 5));
        return ColorModel::CMYK;
    }
    // One or two bands are taken as gray, the second band being alpha, whatever the interpretation
    // says.
    if (bands <= 2)
        return ColorModel::Gray;
    const bool rgbLike = interpretation == VIPS_INTERPRETATION_sRGB || interpretation == VIPS_INTERPRETATION_RGB16
        || interpretation == VIPS_INTERPRETATION_RGB || interpretation == VIPS_INTERPRETATION_MULTIBAND;
    // Linear light (OpenEXR) is brought to 16-bit sRGB; other spaces to sRGB.
    if (interpretation == VIPS_INTERPRETATION_scRGB)
        image = image.colourspace(VIPS_INTERPRETATION_RGB16);
    else if (!rgbLike)
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    // After the conversion at most four bands are kept: three colours and alpha.
    if (image.bands() > 4)
        image = image.extract_band(0, VImage::option()->set("n", 4));
    return ColorModel::RGB;
}

// Pixels made from a pipeline go to memory on every thread: only a decoder
// read in order holds the pipeline to one (see ImageSource).
VImage memoryCopy(const VImage& image)
{
    // Computes the whole pipeline into one buffer and drops any concurrency limit, so later
    // pipelines built on the copy are not held to a single thread.
    VImage copy = image.copy_memory();
    copy.remove(VIPS_META_CONCURRENCY);
    return copy;
}

} // namespace

namespace bitmap_detail {

double maxValueOf(VipsBandFormat format)
{
    // The full-scale sample value of each format; the ratio of two of these scales samples between
    // formats.
    return format == VIPS_FORMAT_USHORT ? 65535 : format == VIPS_FORMAT_FLOAT ? 1 : 255;
}

VipsBandFormat vipsFormat(SampleFormat format)
{
    switch (format) {
    case SampleFormat::UInt8:
        return VIPS_FORMAT_UCHAR;
    case SampleFormat::UInt16:
        return VIPS_FORMAT_USHORT;
    case SampleFormat::Float:
        return VIPS_FORMAT_FLOAT;
    }
    // Not reached for any enumerator; it keeps a return value for an out-of-range enum.
    return VIPS_FORMAT_UCHAR;
}

VImage tagged(const VImage& image, ColorModel model)
{
    // A copy with a new interpretation changes only the metadata, not the pixels.
    return image.copy(VImage::option()->set("interpretation", interpretationOf(model, image.format())));
}

VImage castTo(const VImage& image, SampleFormat format)
{
    const VipsBandFormat target = vipsFormat(format);
    if (image.format() == target)
        return image;
    // Scale between the ranges of 8 and 16 bits; float keeps 0 to 1.
    const double factor = maxValueOf(target) / maxValueOf(image.format());
    // linear yields float samples, which the cast brings back to the target format.
    return (factor != 1.0 ? image.linear(factor, 0.0) : image).cast(target);
}

Bitmap derived(const Bitmap::Impl& from, const PipelineStep& step, ColorModel model, Bitmap::Alpha alpha)
{
    // The step and the model are captured by value, so the same work can be replayed on a reopened
    // image long after this call returns.
    const auto made = [step, model](const VImage& input) { return tagged(step(input), model); };
    try {
        // Starting from a copy of the source Impl carries over its resolution, profile and reopen
        // function.
        auto impl = std::make_shared<Bitmap::Impl>(from);
        impl->image = made(from.image);
        if (from.reopen)
            impl->reopen = [reopen = from.reopen, made] { return made(reopen()); };
        impl->model = model;
        impl->alpha = alpha;
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        // libvips may throw while building the pipeline; the caller then gets a null bitmap.
        return failed("pixel operation refused:", error);
    }
}

VImage coloursOf(const VImage& image, ColorModel model)
{
    // The image is already exactly its colour bands, so nothing is extracted.
    if (image.bands() == componentsOf(model))
        return image;
    return image.extract_band(0, VImage::option()->set("n", componentsOf(model)));
}

// The alpha is the band right after the colours; this is valid only when the image has alpha.
VImage alphaOf(const VImage& image, ColorModel model) { return image.extract_band(componentsOf(model)); }

std::vector<double> samplesOf(const QColor& colour, ColorModel model, VipsBandFormat format, bool withAlpha)
{
    // Samples are scaled to the format's full value; for example, opaque red in 16-bit RGB gives
    // 65535, 0, 0.
    const double scale = maxValueOf(format);
    std::vector<double> samples;
    if (model == ColorModel::CMYK) {
        // A colour given in CMYK keeps its inks; any other colour is converted by Qt.
        const QColor cmyk = colour.spec() == QColor::Cmyk ? colour : colour.toCmyk();
        samples = {cmyk.cyanF(), cmyk.magentaF(), cmyk.yellowF(), cmyk.blackF()};
    } else if (model == ColorModel::Gray) {
        const QColor rgb = colour.toRgb();
        // Luma with the BT.601 weights; for example, pure red gives 0.299 of full scale.
        samples = {0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF()};
    } else {
        const QColor rgb = colour.toRgb();
        samples = {rgb.redF(), rgb.greenF(), rgb.blueF()};
    }
    if (withAlpha)
        samples.push_back(colour.alphaF());
    for (double& sample : samples)
        sample *= scale;
    return samples;
}

Bitmap failed(const char* what, const vips::VError& error)
{
    // The failure is logged with the libvips message, and a null bitmap is answered.
    qCInfo(lcImage) << what << error.what() << takeVipsError();
    return {};
}

} // namespace bitmap_detail

namespace {

// A decoded image in one of the models and sample formats, and its model.
std::pair<VImage, ColorModel> normalised(VImage image)
{
    // normaliseModel may convert the colour space, which can produce a format outside the three,
    // so the format is normalised a second time after it.
    image = normaliseFormat(image);
    const ColorModel model = normaliseModel(image);
    return {tagged(normaliseFormat(image), model), model};
}

std::optional<Bitmap> bitmapOf(const VImage& image, ColorModel model, std::function<VImage()> reopen, double dpiX,
                               double dpiY, const QByteArray& icc)
{
    auto impl = std::make_shared<Bitmap::Impl>();
    impl->image = image;
    impl->reopen = std::move(reopen);
    impl->model = model;
    // Any band beyond the model's colours is taken as straight alpha.
    impl->alpha = image.bands() > componentsOf(model) ? Bitmap::Alpha::Straight : Bitmap::Alpha::None;
    impl->dpiX = sensibleResolution(dpiX);
    impl->dpiY = sensibleResolution(dpiY);
    impl->icc = icc;
    return Bitmap(std::move(impl));
}

} // namespace

std::optional<Bitmap> bitmapFromVips(VImage image, double dpiX, double dpiY, const QByteArray& icc)
{
    if (!ensureImageLibraries())
        return std::nullopt;
    try {
        const auto [pixels, model] = normalised(image);
        // There is no reopen function here: the pixels are computed once into memory, so the
        // bitmap no longer depends on its source.
        return bitmapOf(memoryCopy(pixels), model, nullptr, dpiX, dpiY, icc);
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "pixels refused:" << error.what() << takeVipsError();
        return std::nullopt;
    }
}

std::optional<Bitmap> bitmapOnDemand(const std::function<VImage()>& open, double dpiX, double dpiY,
                                     const QByteArray& icc)
{
    if (!ensureImageLibraries())
        return std::nullopt;
    try {
        // The decoder is opened once now, to learn the model and build the first pipeline; reopen
        // decodes again and normalises the same way for readers that need a fresh pass.
        const auto [pipeline, model] = normalised(open());
        return bitmapOf(
            pipeline, model, [open] { return normalised(open()).first; }, dpiX, dpiY, icc);
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "pixels refused:" << error.what() << takeVipsError();
        return std::nullopt;
    }
}

Bitmap::Bitmap(std::shared_ptr<const Impl> impl) : d(std::move(impl)) { }

Bitmap Bitmap::fromPixels(int width, int height, ColorModel model, Alpha alpha, SampleFormat format,
                          const QByteArray& samples)
{
    // The result is null for sides that are not positive or are too large, when the libraries are
    // unavailable, or for any model other than gray, RGB and CMYK.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || !ensureImageLibraries()
        || (model != ColorModel::Gray && model != ColorModel::RGB && model != ColorModel::CMYK))
        return {};
    const int bands = samplesOf(model, alpha);
    // Computed in 64 bits: 10000 × 10000 RGBA at 16 bits is already 800,000,000 bytes, and larger
    // sizes would overflow an int.
    const qint64 expected = qint64(width) * height * bands * bytesOf(format);
    if (samples.size() != expected)
        return {};
    try {
        // The samples are copied, so the bitmap does not depend on the QByteArray afterwards.
        VipsImage* copy = vips_image_new_from_memory_copy(samples.constData(), static_cast<size_t>(samples.size()),
                                                          width, height, bands, vipsFormat(format));
        // A null result is turned into a VError, so it is logged like the other failures.
        if (!copy)
            throw vips::VError();
        auto impl = std::make_shared<Impl>();
        // STEAL hands the reference returned by the call over to the VImage.
        impl->image = tagged(VImage(copy, vips::STEAL), model);
        impl->model = model;
        impl->alpha = alpha;
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        return failed("pixels refused:", error);
    }
}

Bitmap Bitmap::fromQImage(const QImage& source)
{
    if (source.isNull())
        return {};
    // A grayscale image that has alpha goes to RGBA, since the gray path here carries no alpha.
    const bool gray = source.isGrayscale() && !source.hasAlphaChannel();
    const QImage image = source.convertToFormat(gray                           ? QImage::Format_Grayscale8
                                                    : source.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                                               : QImage::Format_RGB888);
    const ColorModel model = gray ? ColorModel::Gray : ColorModel::RGB;
    const Alpha alpha = image.hasAlphaChannel() ? Alpha::Straight : Alpha::None;
    // Rows are copied without the QImage's padding; each row holds width times samples bytes, one
    // byte per sample.
    const qsizetype rowBytes = qsizetype(image.width()) * samplesOf(model, alpha);
    QByteArray samples;
    samples.reserve(rowBytes * image.height());
    for (int y = 0; y < image.height(); ++y)
        samples.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    Bitmap bitmap = fromPixels(image.width(), image.height(), model, alpha, SampleFormat::UInt8, samples);
    if (bitmap.isNull())
        return bitmap;
    // Dots per metre become dots per inch: 2835 dots per metre × 0.0254 ≈ 72 dpi.
    return bitmap.withResolution(source.dotsPerMeterX() * 0.0254, source.dotsPerMeterY() * 0.0254);
}

int Bitmap::width() const { return d ? d->image.width() : 0; }

int Bitmap::height() const { return d ? d->image.height() : 0; }

// A null bitmap reports RGB, UInt8, no alpha and 72 dpi.
ColorModel Bitmap::colorModel() const { return d ? d->model : ColorModel::RGB; }

SampleFormat Bitmap::sampleFormat() const
{
    if (!d)
        return SampleFormat::UInt8;
    // The format is read from the image's band format rather than stored, so it follows every
    // operation.
    switch (d->image.format()) {
    case VIPS_FORMAT_USHORT:
        return SampleFormat::UInt16;
    case VIPS_FORMAT_FLOAT:
        return SampleFormat::Float;
    default:
        return SampleFormat::UInt8;
    }
}

int Bitmap::bitsPerSample() const { return bytesOf(sampleFormat()) * 8; }

int Bitmap::samplesPerPixel() const { return d ? samplesOf(d->model, d->alpha) : 0; }

Bitmap::Alpha Bitmap::alpha() const { return d ? d->alpha : Alpha::None; }

bool Bitmap::hasAlpha() const { return alpha() != Alpha::None; }

bool Bitmap::isPremultiplied() const { return alpha() == Alpha::Premultiplied; }

double Bitmap::dpiX() const { return d ? d->dpiX : 72; }

double Bitmap::dpiY() const { return d ? d->dpiY : 72; }

Bitmap Bitmap::withResolution(double dpiX, double dpiY) const
{
    if (!d)
        return {};
    auto impl = std::make_shared<Impl>(*d);
    impl->dpiX = sensibleResolution(dpiX);
    impl->dpiY = sensibleResolution(dpiY);
    return Bitmap(std::move(impl));
}

Bitmap Bitmap::computedOnOneThread() const
{
    if (!d)
        return {};
    auto impl = std::make_shared<Impl>(*d);
    // copy makes a new image, so the concurrency setting does not touch the shared original.
    impl->image = d->image.copy();
    impl->image.set(VIPS_META_CONCURRENCY, 1);
    return Bitmap(std::move(impl));
}

QSizeF Bitmap::sizeInPoints() const
{
    if (!d)
        return {};
    // For example, 300 pixels at 150 dpi make 144 points.
    return {width() * 72.0 / d->dpiX, height() * 72.0 / d->dpiY};
}

QByteArray Bitmap::iccProfile() const { return d ? d->icc : QByteArray(); }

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
        // write_to_memory runs the pipeline and returns a buffer allocated by GLib, which is
        // copied into the QByteArray and then freed.
        void* memory = d->readable().write_to_memory(&size);
        QByteArray bytes(static_cast<const char*>(memory), static_cast<qsizetype>(size));
        g_free(memory);
        return bytes;
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "pixels unreadable:" << error.what() << takeVipsError();
        return {};
    }
}

Bitmap Bitmap::inMemory() const
{
    if (!d)
        return {};
    try {
        auto impl = std::make_shared<Impl>(*d);
        impl->image = memoryCopy(d->readable());
        // The copy in memory no longer needs the decoder, so the reopen function is dropped.
        impl->reopen = nullptr;
        return Bitmap(std::move(impl));
    } catch (const vips::VError& error) {
        return failed("pixels unreadable:", error);
    }
}

QImage Bitmap::toQImage() const
{
    if (!d)
        return {};
    // Gray is kept only when there is no alpha, because Grayscale8 cannot hold alpha; everything
    // else becomes RGB.
    const ColorModel target = d->model == ColorModel::Gray && !hasAlpha() ? ColorModel::Gray : ColorModel::RGB;
    const Bitmap eight = convertedTo(target, SampleFormat::UInt8);
    if (eight.isNull())
        return {};
    const QImage::Format format = target == ColorModel::Gray ? QImage::Format_Grayscale8
        : hasAlpha()                                         ? QImage::Format_RGBA8888
                                                             : QImage::Format_RGB888;
    QImage image(width(), height(), format);
    if (image.isNull())
        return {};
    const QByteArray samples = eight.pixels();
    const qsizetype rowBytes = qsizetype(width()) * eight.samplesPerPixel();
    // This guards the row copy below against a buffer that is short or the wrong size.
    if (samples.size() != rowBytes * height())
        return {};
    for (int y = 0; y < height(); ++y)
        std::memcpy(image.scanLine(y), samples.constData() + rowBytes * y, size_t(rowBytes));
    // Dots per inch go back to dots per metre: 72 / 0.0254 ≈ 2835.
    image.setDotsPerMeterX(qRound(d->dpiX / 0.0254));
    image.setDotsPerMeterY(qRound(d->dpiY / 0.0254));
    return image;
}

} // namespace platform::image
