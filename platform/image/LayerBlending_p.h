#pragma once
// A painted layer laid over a libvips image as one pass of its own: each
// region of the image is read once, passed on untouched where the layer
// does not lie, and mixed with the layer where it does. (libvips's own
// operations either mix the whole image or read it twice, which a decoder
// giving its rows in order cannot serve.)
#include <QByteArray>

#include <vips/vips8>

#include <memory>

namespace platform::image {

struct LayerBlend {
    // The layer's place on the image.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Colour samples of a pixel, and whether the image has an alpha sample
    // after them (straight, not premultiplied).
    int colours = 0;
    bool alpha = false;
    // The largest sample value of the image's format (255, 65535 or 1).
    double maximum = 255;
    // The layer's pixels in the image's colour model, 8-bit, each its
    // colours and a straight alpha, rows from the top.
    QByteArray samples;
};

// The image (8-bit, 16-bit or float samples) with the layer over it.
vips::VImage blendedOver(const vips::VImage& image, const std::shared_ptr<const LayerBlend>& layer);

} // namespace platform::image
