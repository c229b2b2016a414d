/*
 * Keeps pictures from documents within bounds. boundedPictureSize scales a display size so its
 * longer side is at most kMaxPictureSide. withBitmapFileHeader checks a bare device-independent
 * bitmap's info header and puts a 14-byte BMP file header in front of it, giving the offset of the
 * pixel data. ImageBudget::decode tries that wrapped form first and falls back to the bytes as
 * given, decoding within what is left of its budget and then charging four bytes per pixel.
 * DocumentPictures caches each source's result, null included, so every source is loaded and
 * decoded at most once per document.
 */
#include "platform/text/BoundedImage.h"

#include "platform/image/PictureDecoding.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

constexpr qint64 kBytesPerPixel = 4;
// The file header a bare bitmap lacks.
constexpr qsizetype kBitmapFileHeaderBytes = 14;
// Colours of a bitmap's palette: 256 for 8 bits, and a few more that a
// writer may list for a deeper bitmap.
constexpr quint32 kMaxPaletteColours = 4096;

} // namespace

QSizeF boundedPictureSize(QSizeF size)
{
    // Written as a negated conjunction so NaN fails too, since every comparison with NaN is false.
    // For example, 28800 by 7200 points is scaled by 0.5 to 14400 by 3600.
    if (!(std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0 && size.height() > 0))
        return {};
    const double largest = std::max(size.width(), size.height());
    if (largest > kMaxPictureSide)
        size *= kMaxPictureSide / largest;
    return size;
}

QByteArray withBitmapFileHeader(const QByteArray& dib)
{
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(dib.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(dib.constData() + at); };
    if (dib.size() < 16)
        return {};
    const quint32 headerBytes = u32(0);
    quint32 bits = 0, colours = 0, colourBytes = 4, masks = 0;
    if (headerBytes == 12) { // the OS/2 core header: 16-bit sizes, 3-byte colours
        if (u16(4) == 0 || u16(6) == 0 || u16(8) != 1)
            return {};
        bits = u16(10);
        colourBytes = 3;
    } else if (headerBytes == 40 || headerBytes == 52 || headerBytes == 56 || headerBytes == 64 || headerBytes == 108
               || headerBytes == 124) {
        // The height at offset 8 may be negative, for a top-down bitmap, so only zero is refused;
        // the width must be positive and the planes count must be 1.
        if (dib.size() < qsizetype(headerBytes) || u16(12) != 1 || qint32(u32(4)) <= 0 || u32(8) == 0)
            return {};
        bits = u16(14);
        colours = u32(32);
        const quint32 compression = u32(16);
        // Colour masks follow the plain header; the longer ones hold them.
        if (headerBytes == 40)
            masks = compression == 3 ? 12 : compression == 6 ? 16 : 0;
    } else {
        return {};
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {};
    // A palette count of zero with at most 8 bits means a full palette: 8 bits gives 1 << 8 = 256
    // colours.
    if (colours == 0 && bits <= 8)
        colours = 1u << bits;
    if (colours > kMaxPaletteColours)
        return {};
    // Example: a 40-byte header with 8 bits and 256 four-byte colours gives 14 + 40 + 1024 = 1078.
    const qint64 dataOffset = kBitmapFileHeaderBytes + qint64(headerBytes) + qint64(colours) * colourBytes + masks;
    const qint64 fileBytes = kBitmapFileHeaderBytes + dib.size();
    // An offset at or past the end leaves no pixel data.
    if (dataOffset >= fileBytes || fileBytes > kMaxImageBytes)
        return {};
    QByteArray file(kBitmapFileHeaderBytes, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<quint32>(quint32(fileBytes), file.data() + 2);
    qToLittleEndian<quint32>(quint32(dataOffset), file.data() + 10);
    return file + dib;
}

QImage ImageBudget::decode(const QByteArray& encoded)
{
    if (encoded.isEmpty() || encoded.size() > kMaxImageBytes)
        return {};
    // Bytes that are no bare bitmap give an empty result, and then the encoded bytes are decoded
    // as they are.
    const QByteArray bare = withBitmapFileHeader(encoded);
    // The smaller of the per-picture cap and the unspent budget; divided by four, it becomes the
    // pixel limit of the decode.
    const qint64 allowed = std::min(kMaxImageBytes, m_limit - m_used);
    const QImage image
        = image::decodePicture(bare.isEmpty() ? encoded : bare, {allowed / kBytesPerPixel, kMaxImageSide});
    if (image.isNull())
        return {};
    // Computed in 64 bits so a large width times height cannot overflow int.
    m_used += qint64(image.width()) * image.height() * kBytesPerPixel;
    return image;
}

QImage DocumentPictures::picture(const QString& source, const std::function<std::optional<QByteArray>()>& load)
{
    auto known = m_decoded.constFind(source);
    if (known == m_decoded.cend()) {
        const std::optional<QByteArray> bytes = load();
        // A failed load or a refused decode is stored as a null image, so later requests for the
        // same source return it without loading again.
        known = m_decoded.insert(source, bytes ? m_budget.decode(*bytes) : QImage());
    }
    return *known;
}

} // namespace platform::text
