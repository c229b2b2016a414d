/*
 * Mixes 8-bit straight-alpha layers over a libvips image inside one generate callback, so each
 * region of the input is read once. blendedOver checks that image and layers agree, builds an
 * output piped from the input, and ties the shared LayerBlend to that output. Per region, generate
 * either lets the output view the input's pixels or prepares them into the output's memory. It
 * then blends each overlapping layer in list order, choosing blendRow's sample type from the band
 * format.
 */
#include "platform/image/LayerBlending_p.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace platform::image {

namespace {

// The largest sample value of a format: 255, 65535, or 1 for floats.
template <typename T> constexpr float maximumOf()
{
    return std::is_floating_point_v<T> ? 1.0f : float(std::numeric_limits<T>::max());
}

// Integer samples are rounded half up and clamped to the format's range, so 254.6 becomes 255 and
// 300 also gives 255 for bytes; float samples pass unchanged.
template <typename T> T sampleOf(float value)
{
    if constexpr (std::is_floating_point_v<T>)
        return T(value);
    else
        return T(std::clamp(value + 0.5f, 0.0f, maximumOf<T>()));
}

// 8-bit pixels of an opaque image under 8-bit layer pixels: whole numbers,
// rounded, as the painter mixes them.
void blendOpaqueBytes(std::uint8_t* pixels, const std::uint8_t* layer, int count, int colours)
{
    for (int i = 0; i < count; ++i, pixels += colours, layer += colours + 1) {
        // The layer's alpha follows its colours, so layer pixels are colours + 1 bytes apart while
        // opaque image pixels are colours apart.
        const unsigned cover = layer[colours];
        if (cover == 0)
            continue;
        for (int c = 0; c < colours; ++c) {
            // Divided by 255 and rounded, without a division.
            const unsigned mixed = layer[c] * cover + pixels[c] * (255 - cover) + 128;
            // Full cover returns the layer value exactly: for 200 at cover 255, mixed is 51128,
            // mixed >> 8 is 199, and (51128 + 199) >> 8 is 200.
            pixels[c] = std::uint8_t((mixed + (mixed >> 8)) >> 8);
        }
    }
}

// One row of the image's pixels, count of them, with the layer's pixels
// over them.
template <typename T> void blendRow(T* pixels, const std::uint8_t* layer, int count, const LayerBlend& blend)
{
    const int colours = blend.colours;
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        // Only 8-bit images without alpha take the integer path; every other case is mixed in
        // floats.
        if (!blend.alpha)
            return blendOpaqueBytes(pixels, layer, count, colours);
    }
    const int bands = colours + (blend.alpha ? 1 : 0);
    constexpr float maximum = maximumOf<T>();
    for (int i = 0; i < count; ++i, pixels += bands, layer += colours + 1) {
        // Layer samples are always 8-bit, so they are scaled by maximum / 255 into the image's
        // range.
        const float cover = layer[colours] / 255.0f;
        if (cover == 0)
            continue;
        const float rest = 1 - cover;
        if (!blend.alpha) {
            for (int c = 0; c < colours; ++c)
                pixels[c] = sampleOf<T>(layer[c] / 255.0f * maximum * cover + float(pixels[c]) * rest);
            continue;
        }
        // Over a transparent part the layer's colours show alone.
        const float below = float(pixels[colours]) / maximum * rest;
        const float total = cover + below;
        for (int c = 0; c < colours; ++c)
            pixels[c] = sampleOf<T>((layer[c] / 255.0f * maximum * cover + float(pixels[c]) * below) / total);
        pixels[colours] = sampleOf<T>(total * maximum);
    }
}

void blendLayer(VipsRegion* out, const VipsRect& overlap, const LayerBlend::Layer& layer, const LayerBlend& blend)
{
    const qsizetype pixelBytes = blend.colours + 1;
    const qsizetype rowBytes = qsizetype(layer.area.width()) * pixelBytes;
    for (int y = overlap.top; y < VIPS_RECT_BOTTOM(&overlap); ++y) {
        VipsPel* pixels = VIPS_REGION_ADDR(out, overlap.left, y);
        // Points at the layer pixel under the overlap's left edge on row y; layer rows are packed
        // without padding.
        const auto* from = reinterpret_cast<const std::uint8_t*>(layer.samples.constData())
            + rowBytes * (y - layer.area.top()) + pixelBytes * (overlap.left - layer.area.left());
        switch (out->im->BandFmt) {
        case VIPS_FORMAT_UCHAR:
            blendRow(pixels, from, overlap.width, blend);
            break;
        case VIPS_FORMAT_USHORT:
            blendRow(reinterpret_cast<std::uint16_t*>(pixels), from, overlap.width, blend);
            break;
        // matches admits only uchar, ushort and float, so every other case here is float.
        default:
            blendRow(reinterpret_cast<float*>(pixels), from, overlap.width, blend);
            break;
        }
    }
}

VipsRect overlapOf(const VipsRect& wanted, const QRect& area)
{
    VipsRect rect{area.x(), area.y(), area.width(), area.height()};
    VipsRect overlap;
    vips_rect_intersectrect(&wanted, &rect, &overlap);
    return overlap;
}

int generate(VipsRegion* out, void* sequence, void*, void* client, gboolean*)
{
    auto* in = static_cast<VipsRegion*>(sequence);
    // The client is the heap-held shared_ptr made in blendedOver, alive as long as the output
    // image.
    const LayerBlend& blend = **static_cast<const std::shared_ptr<const LayerBlend>*>(client);
    VipsRect wanted = out->valid;
    const bool touched = std::any_of(blend.layers.begin(), blend.layers.end(), [&](const LayerBlend::Layer& layer) {
        VipsRect overlap = overlapOf(wanted, layer.area);
        return !vips_rect_isempty(&overlap);
    });
    // Away from the layers the image passes through; under them it is made
    // in the output's own memory and mixed there.
    if (!touched)
        return vips_region_prepare(in, &wanted) || vips_region_region(out, in, &wanted, wanted.left, wanted.top);
    // Under a layer the input is prepared into the output's own buffer, so blending writes output
    // memory and never the input's pixels.
    if (vips_region_prepare_to(in, out, &wanted, wanted.left, wanted.top))
        return -1;
    // Layers are mixed in list order, so a later layer ends up on top where two overlap.
    for (const LayerBlend::Layer& layer : blend.layers) {
        const VipsRect overlap = overlapOf(wanted, layer.area);
        if (!vips_rect_isempty(&overlap))
            blendLayer(out, overlap, layer, blend);
    }
    return 0;
}

bool matches(const vips::VImage& image, const LayerBlend& blend)
{
    const VipsBandFormat format = image.format();
    if ((format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT && format != VIPS_FORMAT_FLOAT)
        || image.bands() != blend.colours + (blend.alpha ? 1 : 0))
        return false;
    const QRect bounds(0, 0, image.width(), image.height());
    // Each layer must lie inside the image and carry exactly width × height × (colours + 1) bytes,
    // which blendLayer's address arithmetic relies on without further checks.
    return std::all_of(blend.layers.begin(), blend.layers.end(), [&](const LayerBlend::Layer& layer) {
        return bounds.contains(layer.area)
            && layer.samples.size() == qsizetype(layer.area.width()) * layer.area.height() * (blend.colours + 1);
    });
}

} // namespace

vips::VImage blendedOver(const vips::VImage& image, const std::shared_ptr<const LayerBlend>& blend)
{
    // Checked up front because generate itself does no bounds checking.
    if (!matches(image, *blend))
        throw vips::VError("layers and image do not match");
    VipsImage* input = image.get_image();
    VipsImage* output = vips_image_new();
    if (vips_image_pipelinev(output, VIPS_DEMAND_STYLE_THINSTRIP, input, nullptr)) {
        g_object_unref(output);
        throw vips::VError();
    }
    // The output holds its input and the layers for as long as it lives.
    g_object_ref(input);
    vips_object_local(output, input);
    // A heap copy of the shared_ptr is freed by the destroy notify when the output is finalised,
    // so the blend outlives every region request.
    auto* kept = new std::shared_ptr<const LayerBlend>(blend);
    g_object_set_data_full(G_OBJECT(output), "scribora-layers", kept,
                           [](gpointer data) { delete static_cast<std::shared_ptr<const LayerBlend>*>(data); });
    // vips_start_one gives each sequence its own region on the input, which generate receives as
    // its sequence argument.
    if (vips_image_generate(output, vips_start_one, generate, vips_stop_one, input, kept)) {
        g_object_unref(output);
        throw vips::VError();
    }
    return vips::VImage(output);
}

} // namespace platform::image
