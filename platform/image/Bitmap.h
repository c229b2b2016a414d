#pragma once
// A bitmap: pixels with their colour model, sample format, resolution and
// ICC profile. A value: copies share the pixels, which never change;
// operations answer new bitmaps. Operations do not compute pixels: they
// describe them, and the pixels are made as a reader (an encoder, pixels(),
// toQImage()) asks for them, row by row from the decoder through every
// operation, so that a large image is never held whole more than once. A
// bitmap whose decoding fails on the way fails that reader. Pixel size and
// size in points are kept apart (the size in points follows the resolution).
#include "platform/image/ColorModel.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QTransform>

#include <memory>

namespace platform::image {

enum class SampleFormat { UInt8, UInt16, Float };

class Bitmap {
public:
    struct Impl;
    // The alpha sample, when there is one, follows a pixel's colours.
    enum class Alpha { None, Straight, Premultiplied };

    Bitmap() = default;
    // Interleaved samples in native byte order, rows from the top without
    // padding; model is gray, RGB or CMYK. A null bitmap when the sizes or
    // the data do not agree.
    static Bitmap fromPixels(int width, int height, ColorModel model, Alpha alpha, SampleFormat format,
                             const QByteArray& samples);
    // Any QImage, as 8-bit RGB(A) or gray; 72 dpi unless the image says more.
    static Bitmap fromQImage(const QImage& image);

    bool isNull() const { return !d; }
    int width() const;
    int height() const;
    // Gray, RGB or CMYK.
    ColorModel colorModel() const;
    Alpha alpha() const;
    bool hasAlpha() const;
    bool isPremultiplied() const;
    SampleFormat sampleFormat() const;
    int bitsPerSample() const;
    // Colour components and alpha.
    int samplesPerPixel() const;

    // Dots per inch; always sensible (72 when the source said nothing useful).
    double dpiX() const;
    double dpiY() const;
    Bitmap withResolution(double dpiX, double dpiY) const;
    // The size at the resolution, 72 points per inch.
    QSizeF sizeInPoints() const;

    QByteArray iccProfile() const;
    Bitmap withIccProfile(const QByteArray& profile) const;

    // The samples, interleaved, rows from the top, native byte order; empty
    // when they cannot be made.
    QByteArray pixels() const;
    // 8-bit sRGB for painting: Grayscale8, RGB888 or RGBA8888 (straight).
    QImage toQImage() const;
    // The same pixels made once and kept in memory, for a bitmap read many
    // times; null when they cannot be made.
    Bitmap inMemory() const;
    // The same bitmap computed and encoded on the calling thread alone, for
    // callers that already work on several pictures at once: each picture's
    // own worker threads would only add their buffers.
    Bitmap computedOnOneThread() const;

    // Colours and alpha.

    // The bitmap in another model (gray, RGB or CMYK) and format: colours
    // converted through the ICC profiles by lcms2 (the embedded one, else
    // sRGB or a standard CMYK profile); alpha kept, straight.
    Bitmap convertedTo(ColorModel model, SampleFormat format = SampleFormat::UInt8) const;
    // With an opaque alpha sample where there was none.
    Bitmap withAlpha() const;
    // With mask's gray samples (same size) as straight alpha, in place of any
    // alpha the bitmap had; null when the sizes differ.
    Bitmap withAlpha(const Bitmap& mask) const;
    // The alpha as an 8-bit gray bitmap: white where opaque, all white
    // without alpha.
    Bitmap alphaMask() const;
    // Without alpha: the colours laid over background (white by default; a
    // colour given in RGB is converted to the bitmap's model, one given in
    // CMYK is taken as it is by a CMYK bitmap).
    Bitmap withoutAlpha(const QColor& background = Qt::white) const;
    // Straight or premultiplied alpha; unchanged without alpha.
    Bitmap unpremultiplied() const;
    Bitmap premultiplied() const;
    // A layer of the same size painted over the bitmap (its alpha says how
    // much covers), its sRGB colours converted to the bitmap's model first.
    // Null when the sizes differ.
    Bitmap composited(const QImage& layer) const;
    // Layers of any size, each with its top left corner at its offset, laid
    // over the bitmap in order in one pass: the parts that lie on the bitmap
    // are mixed with it, the rest of the bitmap passes through unchanged.
    struct Layer {
        QImage image;
        QPoint offset;
    };
    Bitmap composited(const QList<Layer>& layers) const;

    // Geometry.

    // Resampled to exactly width by height pixels (at least 1 each).
    Bitmap resized(int width, int height) const;
    // The bitmap drawn into a canvas of size pixels through transform, which
    // maps the bitmap's pixel area (x to the right, y down, pixel i covering
    // i to i + 1) into the canvas. Canvas pixels left uncovered are zero:
    // transparent with alpha, else black, or no ink in CMYK. Quarter turns,
    // flips and scaling along the axes to whole pixels move or resize the
    // pixels; any other transform resamples them.
    Bitmap transformed(const QTransform& transform, const QSize& canvas) const;
    // The bitmap with its top left corner at offset in a canvas of size
    // pixels, the rest background (see withoutAlpha for its colour; its
    // alpha counts where the bitmap has alpha).
    Bitmap embedded(const QPoint& offset, const QSize& canvas, const QColor& background) const;
    // The part of the bitmap within rect; null when they do not meet.
    Bitmap cropped(const QRect& rect) const;

    // Filters.

    // A Gaussian blur of standard deviation sigma pixels, alpha included.
    Bitmap blurred(double sigma) const;
    // Unsharp masking of the luminance: each pixel's lightness moves away
    // from its neighbourhood's (a Gaussian of radius pixels) by amount times
    // the difference; hue and alpha stay. CMYK inks are sharpened alike.
    Bitmap sharpenedLuminance(double amount, double radius) const;

    const Impl& impl() const { return *d; }
    explicit Bitmap(std::shared_ptr<const Impl> impl);

private:
    Bitmap withAlphaAssociation(bool premultiply) const;

    std::shared_ptr<const Impl> d;
};

} // namespace platform::image
