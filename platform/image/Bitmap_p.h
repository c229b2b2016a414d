#pragma once
// The inside of a Bitmap: a libvips image (pixels in memory, or a pipeline
// computed on demand) normalised to one of the colour models, with the facts
// libvips does not keep for us, and the helpers the bitmap's operations
// share.
#include "platform/image/Bitmap.h"

#include <vips/vips8>

#include <functional>
#include <optional>
#include <vector>

namespace platform::image {

// One operation of a pipeline: the image it makes of its input.
using PipelineStep = std::function<vips::VImage(const vips::VImage&)>;

struct Bitmap::Impl {
    // Describes the pixels (size, bands, format, metadata); read them
    // through readable().
    vips::VImage image;
    // Set when the pipeline reads a decoder that gives its rows once and in
    // order: builds the pipeline afresh, decoder and every step, for each
    // reading.
    std::function<vips::VImage()> reopen;
    ColorModel model = ColorModel::RGB; // gray, RGB or CMYK
    Bitmap::Alpha alpha = Bitmap::Alpha::None;
    double dpiX = 72;
    double dpiY = 72;
    QByteArray icc;

    bool readsInOrder() const { return bool(reopen); }
    // The pipeline to read the pixels from, once.
    vips::VImage readable() const { return reopen ? reopen() : image; }
};

// A bitmap of a decoded libvips image, brought to one of the models and
// sample formats (8, 16 bits, float); an extra band is its alpha. Decoded
// whole into memory; nullopt when it cannot be (a complex or otherwise
// unsupported image, or pixels that do not decode); the error is logged.
std::optional<Bitmap> bitmapFromVips(vips::VImage image, double dpiX, double dpiY, const QByteArray& icc);
// The same for a decoder that open() makes afresh for each reading, its
// rows read in order as they are asked for.
std::optional<Bitmap> bitmapOnDemand(const std::function<vips::VImage()>& open, double dpiX, double dpiY,
                                     const QByteArray& icc);

namespace bitmap_detail {

// The largest sample value of a libvips band format: 255, 65535 or 1.
double maxValueOf(VipsBandFormat format);
VipsBandFormat vipsFormat(SampleFormat format);
// The image told what its bands mean.
vips::VImage tagged(const vips::VImage& image, ColorModel model);
// The image in another sample format, values scaled between the ranges.
vips::VImage castTo(const vips::VImage& image, SampleFormat format);
// The bitmap step makes of from: resolution and profile kept, model and
// alpha as given; a pipeline that reads in order stays one. Null (logged)
// when libvips refuses the step.
Bitmap derived(const Bitmap::Impl& from, const PipelineStep& step, ColorModel model, Bitmap::Alpha alpha);
// The colour bands and the alpha band of an image of model.
vips::VImage coloursOf(const vips::VImage& image, ColorModel model);
vips::VImage alphaOf(const vips::VImage& image, ColorModel model);
// A colour's samples in model, scaled to format's range; with alpha last
// when withAlpha.
std::vector<double> samplesOf(const QColor& colour, ColorModel model, VipsBandFormat format, bool withAlpha);
// Logs a failed operation; the bitmap it answers is null.
Bitmap failed(const char* what, const vips::VError& error);

} // namespace bitmap_detail

} // namespace platform::image
