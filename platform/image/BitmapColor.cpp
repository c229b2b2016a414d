// The colour operations of Bitmap: models, alpha and compositing.
#include "platform/image/Bitmap.h"

#include "platform/image/Bitmap_p.h"
#include "platform/image/LayerBlending_p.h"

using vips::VImage;

namespace platform::image {

using namespace bitmap_detail;

namespace {

// These are the names of the built-in profiles that icc_transform accepts.
const char* defaultProfileFor(ColorModel model) { return model == ColorModel::CMYK ? "cmyk" : "srgb"; }

bool isBitmapModel(ColorModel model)
{
    return model == ColorModel::Gray || model == ColorModel::RGB || model == ColorModel::CMYK;
}

struct ColourConversion {
    ColorModel from;
    ColorModel to;
    bool alpha;
    QByteArray icc;
};

// Colour bands in the 8-bit range of the target model, alpha kept.
VImage convertColours(const VImage& image, const ColourConversion& c)
{
    VImage colours = coloursOf(image, c.from);
    // Profiles are used only when exactly one side is CMYK; gray and RGB convert to each other by
    // colourspace alone.
    if ((c.from == ColorModel::CMYK) != (c.to == ColorModel::CMYK)) {
        // Between CMYK and the others only profiles say how colours map.
        if (c.from == ColorModel::Gray)
            colours = colours.colourspace(VIPS_INTERPRETATION_sRGB);
        auto options = VImage::option()
                           ->set("output_profile", defaultProfileFor(c.to))
                           ->set("embedded", !c.icc.isEmpty())
                           ->set("input_profile", defaultProfileFor(c.from))
                           ->set("intent", VIPS_INTENT_RELATIVE);
        // The embedded profile is attached to a copy, so the shared source image's metadata is
        // left alone; with "embedded" set, the profile is used in place of input_profile.
        if (!c.icc.isEmpty()) {
            colours = colours.copy();
            vips_image_set_blob_copy(colours.get_image(), VIPS_META_ICC_NAME, c.icc.constData(),
                                     static_cast<size_t>(c.icc.size()));
        }
        colours = colours.icc_transform(defaultProfileFor(c.to), options);
        if (c.to == ColorModel::Gray)
            colours = colours.colourspace(VIPS_INTERPRETATION_B_W);
    } else if ((c.from == ColorModel::Gray) != (c.to == ColorModel::Gray)) {
        colours = colours.colourspace(c.to == ColorModel::Gray ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    }
    // The alpha is cast to the colours' format, since the conversion may have changed that format.
    return c.alpha ? colours.bandjoin(alphaOf(image, c.from).cast(colours.format())) : colours;
}

// Straight colours laid over others: each cover (0 to 1, one band) says how
// much of the top shows; without a bottom alpha the bottom is opaque.
VImage over(const VImage& top, const VImage& topCover, const VImage& bottom, const VImage& bottomCover)
{
    // rest = 1 − topCover, the share of the bottom that still shows.
    const VImage rest = topCover.linear(-1, 1);
    if (bottomCover.is_null())
        return top * topCover + bottom * rest;
    // Example: a top cover of 0.5 over a bottom cover of 0.5 gives a bottom share of 0.25 and a
    // total cover of 0.75, so the colour is (0.5·top + 0.25·bottom) / 0.75.
    const VImage bottomShare = bottomCover * rest;
    // Where nothing covers, the colour does not matter: libvips answers 0
    // for a division by 0.
    return (top * topCover + bottom * bottomShare) / (topCover + bottomShare);
}

} // namespace

Bitmap Bitmap::convertedTo(ColorModel model, SampleFormat format) const
{
    if (!d || !isBitmapModel(model))
        return {};
    // There is nothing to do when the model and format already match and the alpha is straight.
    if (model == d->model && format == sampleFormat() && !isPremultiplied())
        return *this;
    const Bitmap straight = unpremultiplied();
    if (straight.isNull())
        return {};
    // Colours are converted at 16 bits when both ends have more than 8.
    const SampleFormat depth = format != SampleFormat::UInt8 && sampleFormat() != SampleFormat::UInt8
        ? SampleFormat::UInt16
        : SampleFormat::UInt8;
    const ColourConversion conversion{d->model, model, hasAlpha(), d->icc};
    const Bitmap converted = derived(
        *straight.d,
        [conversion, depth, format](const VImage& image) {
            if (conversion.from == conversion.to)
                return castTo(image, format);
            // Cast to the working depth, tag with the source model so the bands are read
            // correctly, convert, then cast to the requested format.
            return castTo(convertColours(tagged(castTo(image, depth), conversion.from), conversion), format);
        },
        model, straight.alpha());
    // A profile describes the colours it came with only.
    return model == d->model || converted.isNull() ? converted : converted.withIccProfile({});
}

Bitmap Bitmap::withAlpha() const
{
    if (!d || hasAlpha())
        return *this;
    return derived(
        *d, [](const VImage& image) { return image.bandjoin_const({maxValueOf(image.format())}).cast(image.format()); },
        d->model, Alpha::Straight);
}

Bitmap Bitmap::withAlpha(const Bitmap& mask) const
{
    if (!d || mask.width() != width() || mask.height() != height())
        return {};
    // The mask is flattened, made gray at this bitmap's sample format and computed once, so its
    // pixels can be joined in on every replay.
    const Bitmap alpha = mask.withoutAlpha().convertedTo(ColorModel::Gray, sampleFormat()).inMemory();
    const Bitmap straight = unpremultiplied();
    if (alpha.isNull() || straight.isNull())
        return {};
    const ColorModel model = d->model;
    const VImage maskImage = alpha.d->image;
    return derived(
        *straight.d, [model, maskImage](const VImage& image) { return coloursOf(image, model).bandjoin(maskImage); },
        model, Alpha::Straight);
}

Bitmap Bitmap::alphaMask() const
{
    if (!d)
        return {};
    const ColorModel model = d->model;
    const bool alpha = hasAlpha();
    return derived(
               *d,
               [model, alpha](const VImage& image) {
                   if (!alpha)
                       return image.extract_band(0).new_from_image(std::vector<double>{255}).cast(VIPS_FORMAT_UCHAR);
                   return castTo(alphaOf(image, model), SampleFormat::UInt8);
               },
               ColorModel::Gray, Alpha::None)
        .withIccProfile({});
}

Bitmap Bitmap::withoutAlpha(const QColor& background) const
{
    if (!d || !hasAlpha())
        return *this;
    const Bitmap straight = unpremultiplied();
    if (straight.isNull())
        return {};
    const ColorModel model = d->model;
    // The background samples are computed once in this bitmap's format and captured by the
    // pipeline.
    const std::vector<double> ground = samplesOf(background, model, d->image.format(), false);
    return derived(
        *straight.d,
        [model, ground](const VImage& image) {
            // The alpha is scaled to 0..1 and serves as the cover of the colours.
            const VImage cover = alphaOf(image, model) / maxValueOf(image.format());
            // With no bottom cover the background is opaque, so each pixel becomes colour × cover
            // + background × (1 − cover).
            return over(coloursOf(image, model), cover, cover.new_from_image(ground), VImage()).cast(image.format());
        },
        model, Alpha::None);
}

Bitmap Bitmap::unpremultiplied() const { return isPremultiplied() ? withAlphaAssociation(false) : *this; }

Bitmap Bitmap::premultiplied() const { return alpha() == Alpha::Straight ? withAlphaAssociation(true) : *this; }

Bitmap Bitmap::withAlphaAssociation(bool premultiply) const
{
    return derived(
        *d,
        [premultiply](const VImage& image) {
            // max_alpha gives the format's full alpha, so 16-bit and float alpha are scaled
            // correctly.
            auto options = VImage::option()->set("max_alpha", maxValueOf(image.format()));
            return (premultiply ? image.premultiply(options) : image.unpremultiply(options)).cast(image.format());
        },
        d->model, premultiply ? Alpha::Premultiplied : Alpha::Straight);
}

Bitmap Bitmap::composited(const QImage& layer) const
{
    if (!d || layer.width() != width() || layer.height() != height())
        return {};
    return composited({{layer, QPoint(0, 0)}});
}

Bitmap Bitmap::composited(const QList<Layer>& layers) const
{
    if (!d)
        return {};
    auto blend = std::make_shared<LayerBlend>();
    blend->colours = componentsOf(d->model);
    blend->alpha = hasAlpha();
    for (const Layer& layer : layers) {
        if (layer.image.isNull())
            return {};
        // Each layer is clipped to the bitmap; a layer lying wholly outside it is skipped.
        const QRect area = QRect(layer.offset, layer.image.size()).intersected(QRect(0, 0, width(), height()));
        if (area.isEmpty())
            continue;
        const QImage part
            = (area.size() == layer.image.size() ? layer.image : layer.image.copy(area.translated(-layer.offset)))
                  .convertToFormat(QImage::Format_RGBA8888);
        // Rows of RGBA are whole words: the image's bytes are the samples.
        const QByteArray samples = d->model == ColorModel::RGB
            ? QByteArray(reinterpret_cast<const char*>(part.constBits()), part.sizeInBytes())
            : fromQImage(part).convertedTo(d->model).pixels();
        // A layer whose samples cannot be made turns the whole result into a null bitmap.
        if (samples.isEmpty())
            return {};
        blend->layers.append({area, samples});
    }
    // When no layer touches the bitmap, it is returned unchanged.
    if (blend->layers.isEmpty())
        return *this;
    const Bitmap bottom = unpremultiplied();
    if (bottom.isNull())
        return {};
    const Bitmap result = derived(
        *bottom.d,
        [blend = std::shared_ptr<const LayerBlend>(std::move(blend))](const VImage& image) {
            return blendedOver(image, blend);
        },
        d->model, bottom.alpha());
    // Blending works on straight colours, so a premultiplied input is premultiplied again at the
    // end.
    return isPremultiplied() ? result.premultiplied() : result;
}

} // namespace platform::image
