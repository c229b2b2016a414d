/*
 * Turns a drawn page image into tightly packed 8-bit samples and then into a bitmap of the
 * requested colour model. samplesOf walks every pixel of an RGB32 image and lets a per-pixel
 * lambda write a fixed number of bytes. PageRGBSamples and PageGraySamples supply those lambdas.
 * PageBitmap picks one, wraps the bytes in a bitmap, converts to CMYK when asked and then sets the
 * resolution.
 */
#include "pdfdecode/PDFPagePixels.h"

using platform::image::Bitmap;
using platform::image::ColorModel;
using platform::image::SampleFormat;

namespace {

// The gray rule's weights out of 256 (77 + 151 + 28 = 256).
constexpr unsigned kRedWeight = 77;
// Example: a gray of 200 in all three channels gives (256 × 200 + 128) >> 8 = 200, so grays come
// back unchanged; the +128 rounds.
constexpr unsigned kGreenWeight = 151;
constexpr unsigned kBlueWeight = 28;

// Runs pixel(rgb, out) over every pixel, out advancing by bytesPerPixel.
template <typename Pixel> QByteArray samplesOf(const QImage& page, int bytesPerPixel, Pixel pixel)
{
    // Any other format yields an empty array rather than reading bytes in an unexpected layout.
    if (page.format() != QImage::Format_RGB32)
        return {};
    QByteArray samples(qsizetype(page.width()) * page.height() * bytesPerPixel, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
    for (int y = 0; y < page.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x, out += bytesPerPixel)
            pixel(row[x], out);
    }
    return samples;
}

} // namespace

QByteArray PageRGBSamples(const QImage& page, bool withAlpha)
{
    return samplesOf(page, withAlpha ? 4 : 3, [withAlpha](QRgb rgb, std::uint8_t* out) {
        out[0] = std::uint8_t(qRed(rgb));
        out[1] = std::uint8_t(qGreen(rgb));
        out[2] = std::uint8_t(qBlue(rgb));
        if (withAlpha)
            out[3] = 0xFF;
    });
}

QByteArray PageGraySamples(const QImage& page)
{
    return samplesOf(page, 1, [](QRgb rgb, std::uint8_t* out) {
        *out = std::uint8_t((kRedWeight * unsigned(qRed(rgb)) + kGreenWeight * unsigned(qGreen(rgb))
                             + kBlueWeight * unsigned(qBlue(rgb)) + 128)
                            >> 8);
    });
}

Bitmap PageBitmap(const QImage& page, ColorModel model, double dpiX, double dpiY)
{
    const bool gray = model == ColorModel::Gray;
    const QByteArray samples = gray ? PageGraySamples(page) : PageRGBSamples(page, false);
    Bitmap bitmap = Bitmap::fromPixels(page.width(), page.height(), gray ? ColorModel::Gray : ColorModel::RGB,
                                       Bitmap::Alpha::None, SampleFormat::UInt8, samples);
    if (model == ColorModel::CMYK)
        bitmap = bitmap.convertedTo(ColorModel::CMYK);
    return bitmap.isNull() ? bitmap : bitmap.withResolution(dpiX, dpiY);
}
