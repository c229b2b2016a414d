#include "platform/image/LayerBlending_p.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace platform::image {

namespace {

template <typename T>
T sampleOf(float value, float maximum)
{
    if constexpr (std::is_floating_point_v<T>)
        return T(value);
    else
        return T(std::clamp(value + 0.5f, 0.0f, maximum));
}

// One row of the image's pixels, count of them, with the layer's pixels
// from layer over them.
template <typename T>
void blendRow(T* pixels, const std::uint8_t* layer, int count, const LayerBlend& blend)
{
    const int colours = blend.colours;
    const int bands = colours + (blend.alpha ? 1 : 0);
    const float maximum = float(blend.maximum);
    for (int i = 0; i < count; ++i, pixels += bands, layer += colours + 1) {
        const float cover = layer[colours] / 255.0f;
        if (cover == 0)
            continue;
        const float rest = 1 - cover;
        if (!blend.alpha) {
            for (int c = 0; c < colours; ++c)
                pixels[c] = sampleOf<T>(layer[c] / 255.0f * maximum * cover + float(pixels[c]) * rest, maximum);
            continue;
        }
        // Over a transparent part the layer's colours show alone.
        const float below = float(pixels[colours]) / maximum * rest;
        const float total = cover + below;
        for (int c = 0; c < colours; ++c)
            pixels[c] = sampleOf<T>((layer[c] / 255.0f * maximum * cover + float(pixels[c]) * below) / total, maximum);
        pixels[colours] = sampleOf<T>(total * maximum, maximum);
    }
}

int generate(VipsRegion* out, void* sequence, void*, void* client, gboolean*)
{
    auto* in = static_cast<VipsRegion*>(sequence);
    const LayerBlend& blend = **static_cast<const std::shared_ptr<const LayerBlend>*>(client);
    const VipsRect* wanted = &out->valid;
    if (vips_region_prepare(in, wanted))
        return -1;
    VipsRect area{blend.left, blend.top, blend.width, blend.height};
    VipsRect overlap;
    vips_rect_intersectrect(wanted, &area, &overlap);
    if (vips_rect_isempty(&overlap))
        return vips_region_region(out, in, wanted, wanted->left, wanted->top);
    vips_region_copy(in, out, wanted, wanted->left, wanted->top);
    const qsizetype layerRow = qsizetype(blend.width) * (blend.colours + 1);
    for (int y = overlap.top; y < VIPS_RECT_BOTTOM(&overlap); ++y) {
        VipsPel* pixels = VIPS_REGION_ADDR(out, overlap.left, y);
        const auto* layer = reinterpret_cast<const std::uint8_t*>(blend.samples.constData())
                            + layerRow * (y - blend.top) + qsizetype(overlap.left - blend.left) * (blend.colours + 1);
        switch (out->im->BandFmt) {
        case VIPS_FORMAT_UCHAR: blendRow(pixels, layer, overlap.width, blend); break;
        case VIPS_FORMAT_USHORT:
            blendRow(reinterpret_cast<std::uint16_t*>(pixels), layer, overlap.width, blend);
            break;
        case VIPS_FORMAT_FLOAT: blendRow(reinterpret_cast<float*>(pixels), layer, overlap.width, blend); break;
        default: return -1;
        }
    }
    return 0;
}

} // namespace

vips::VImage blendedOver(const vips::VImage& image, const std::shared_ptr<const LayerBlend>& layer)
{
    const VipsBandFormat format = image.format();
    if ((format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_USHORT && format != VIPS_FORMAT_FLOAT)
        || image.bands() != layer->colours + (layer->alpha ? 1 : 0)
        || layer->samples.size() != qsizetype(layer->width) * layer->height * (layer->colours + 1))
        throw vips::VError("layer and image do not match");
    VipsImage* input = image.get_image();
    VipsImage* output = vips_image_new();
    if (vips_image_pipelinev(output, VIPS_DEMAND_STYLE_THINSTRIP, input, nullptr)) {
        g_object_unref(output);
        throw vips::VError();
    }
    // The output holds its input and the layer for as long as it lives.
    g_object_ref(input);
    vips_object_local(output, input);
    auto* kept = new std::shared_ptr<const LayerBlend>(layer);
    g_object_set_data_full(G_OBJECT(output), "scribora-layer", kept,
                           [](gpointer data) { delete static_cast<std::shared_ptr<const LayerBlend>*>(data); });
    if (vips_image_generate(output, vips_start_one, generate, vips_stop_one, input, kept)) {
        g_object_unref(output);
        throw vips::VError();
    }
    return vips::VImage(output);
}

} // namespace platform::image
