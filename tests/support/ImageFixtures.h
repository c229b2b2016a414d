#pragma once
// Image files made by the codec libraries themselves (or written by hand
// where no library here writes the type), for tests of the image layer, the
// text readers and the engine: every fixture is a small image of known
// pixels.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPair>
#include <QSize>

#include <functional>
#include <optional>

namespace testsupport {

// A JPEG of a solid colour: components 1 (gray), 3 (RGB) or 4 (Adobe CMYK);
// an EXIF block with the orientation when it is not 0; JFIF density in dpi
// when dpi is not 0; then the APPn markers given (code, data), in order.
QByteArray jpegBytes(QSize size, int components, int exifOrientation = 0, int dpi = 0,
                     const QList<QPair<int, QByteArray>>& markers = {});
// A 16-bit RGBA PNG, red rising along each row, alpha 0x8000.
QByteArray png16AlphaBytes(QSize size);
// A PNG that claims size in its header and holds no pixel data.
QByteArray pngHeaderOnly(QSize size);
// An RGB TIFF with one page per size, page i filled with grey 40 * (i + 1),
// at dpi.
QByteArray tiffPagesBytes(const QList<QSize>& pages, int dpi = 72);
// A two-colour GIF (87a) of the given size: black with a white first pixel.
QByteArray gifBytes(QSize size);
// A 24-bit BMP with no resolution, filled with (r, g, b) = (10, 20, 30).
QByteArray bmpBytes(QSize size);
// An 8-bit BMP whose palette of two colours (white, colour) is followed by
// pixels of the second.
QByteArray indexedBmpBytes(QSize size, QColor colour);
// An uncompressed RGB SGI file filled with (r, g, b) = (1, 2, 3).
QByteArray sgiBytes(QSize size);
// A Windows metafile filling its window of units with colour; with its
// placeable header, whose units per inch give its size, or without (none).
QByteArray wmfBytes(QSize units, QColor colour = Qt::red, std::optional<int> unitsPerInch = 1440);
// An enhanced metafile of size pixels (at 96 dpi) that draws nothing, or a
// rectangle over it filled with fill.
QByteArray emfBytes(QSize size, std::optional<QColor> fill = std::nullopt);
// WebP, lossless or lossy, of a solid (200, 100, 50) with alpha 128 or opaque.
QByteArray webpBytes(QSize size, bool alpha, bool lossless);
// An SVG drawing of one colour, and data in a gzip file (of at most 64 KiB)
// as SVGZ keeps it.
QByteArray svgBytes(QSize size, QColor colour);
QByteArray gzipBytes(const QByteArray& data);
// A lossless JPEG 2000 of one RGB colour: a JP2 file, or a bare codestream.
QByteArray jpeg2000Bytes(QSize size, QColor colour, bool codestream = false);

// A lossless JPEG 2000 of any components: sample(c, x, y) gives component c
// at (x, y) of its own grid, components after the first taking every
// subsampling-th pixel each way. colourSpace is OpenJPEG's code (1 sRGB,
// 2 gray, 3 sYCC, 5 CMYK, 0 unspecified); a JP2 file carries iccProfile
// when there is one.
struct Jpeg2000Picture {
    QSize size;
    int components = 3;
    int precision = 8;
    bool isSigned = false;
    int colourSpace = 1;
    int subsampling = 1;
    std::function<int(int c, int x, int y)> sample;
    bool codestream = false;
    QByteArray iccProfile;
};
QByteArray jpeg2000Bytes(const Jpeg2000Picture& picture);

// Hostile pictures of a few bytes: a TIFF whose one gray strip of 4000 x
// 4000 pixels is said to lie far past the end of the file, and a JPEG 2000
// codestream whose header claims size.
QByteArray tiffStripPastEndBytes();
QByteArray jpeg2000Claiming(QSize size);

} // namespace testsupport
