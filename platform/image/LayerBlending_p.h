#pragma once
// Painted layers laid over a libvips image as one pass of its own: each
// region of the image is read once, passed on untouched where no layer
// lies, and mixed with the layers, in order, where they do. (libvips's own
// operations either mix the whole image or read it twice, which a decoder
// giving its rows in order cannot serve.)
#include <QByteArray>
#include <QList>
#include <QRect>

#include <vips/vips8>

#include <memory>

namespace platform::image {

struct LayerBlend {
    struct Layer {
        QRect area; // on the image
        // The layer's pixels in the image's colour model, 8-bit, each its
        // colours and a straight alpha, rows from the top.
        QByteArray samples;
    };
    QList<Layer> layers;
    // Colour samples of an image pixel, and whether an alpha sample
    // (straight, not premultiplied) follows them.
    int colours = 0;
    bool alpha = false;
};

// The image (8-bit, 16-bit or float samples) with the layers over it.
vips::VImage blendedOver(const vips::VImage& image, const std::shared_ptr<const LayerBlend>& blend);

} // namespace platform::image
