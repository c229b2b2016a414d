#pragma once
// The pixels of a drawn PDF page (opaque RGB, as the page renderer draws it)
// in the colour model and layout its output takes.
#include "platform/image/Bitmap.h"

#include <QByteArray>
#include <QImage>

// 8-bit samples, rows from the top without padding: R, G, B, or with alpha
// R, G, B, A (opaque, so premultiplied as well).
QByteArray PageRGBSamples(const QImage& page, bool withAlpha);
// One gray sample a pixel by the PDF's own rule for device colours,
// 0.3 R + 0.59 G + 0.11 B, which gives back unchanged a gray drawn in RGB.
QByteArray PageGraySamples(const QImage& page);
// The page as a bitmap of model (gray, RGB, or CMYK converted through
// colour profiles) at the resolution; null when the pixels cannot be made.
platform::image::Bitmap PageBitmap(const QImage& page, platform::image::ColorModel model, double dpiX, double dpiY);
