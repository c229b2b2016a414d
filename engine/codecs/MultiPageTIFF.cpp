/*
 * Writes multi-page TIFF files. WriteTIFFPage sets one page's tags, writes its rows as scanlines
 * and closes the page as a libtiff directory. MultiPageTIFFFile holds a libtiff handle opened on a
 * temporary file beside the destination, and pages go in through appendPage one after another.
 * finish flushes, closes and renames the temporary file over the destination. discard, also run by
 * the destructor, closes the handle and deletes whatever temporary file is still named, and a
 * failed page sets a flag that stops further pages and makes finish delete rather than rename.
 */
#include "engine/codecs/MultiPageTIFF.h"

#include "Common UI Code/KLVUtil.h"

#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using platform::image::ColorModel;

namespace {

constexpr int kLZWCompression = 5;
// The PageNumber tag holds two 16-bit numbers.
constexpr std::int64_t kMaxPageNumber = 65535;

// Out-of-range values are clamped rather than refused: -3 becomes 0 and 70000 becomes 65535.
std::uint16_t pageNumberValue(std::int64_t n) { return std::uint16_t(std::clamp<std::int64_t>(n, 0, kMaxPageNumber)); }

// Premultiplied R, G, B, A turned into straight R, G, B, packed in place.
void unpremultiplyToRGB(std::uint8_t* pixels, std::uint64_t count)
{
    // Packing in place works because output pixel i starts at byte 3i and input pixel i at byte
    // 4i, so writing never reaches bytes not yet read.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* in = pixels + 4 * i;
        std::uint8_t* out = pixels + 3 * i;
        const unsigned alpha = in[3];
        // t is 255 * 256 / alpha, so (value * t) >> 8 approximates value * 255 / alpha: alpha 128
        // and value 64 give t 510 and 32640 >> 8 = 127; alpha 255 gives t 256 and leaves the value
        // unchanged; alpha 0 gives black.
        const unsigned t = alpha == 0 ? 0 : 65280 / alpha;
        for (int c = 0; c < 3; ++c)
            out[c] = std::uint8_t(std::min(255u, (in[c] * t) >> 8));
    }
}

bool validResolution(double dpi) { return std::isfinite(dpi) && dpi > 0; }

} // namespace

bool WriteTIFFPage(TIFF* tiff, std::uint64_t width, std::uint64_t height, std::uint8_t* pixels, ColorModel model,
                   double xDPI, double yDPI, std::int64_t index, std::int64_t count)
{
    // Width and height are written as 32-bit tags and row indexes are passed as 32-bit, hence the
    // limit.
    constexpr std::uint64_t maxSide = std::numeric_limits<std::uint32_t>::max();
    if (!tiff || !pixels || width == 0 || height == 0 || width > maxSide || height > maxSide)
        return false;
    int samples = 0, photometric = 0;
    switch (model) {
    case ColorModel::CMYK:
        samples = 4, photometric = PHOTOMETRIC_SEPARATED;
        break;
    case ColorModel::RGB:
        samples = 3, photometric = PHOTOMETRIC_RGB;
        break;
    case ColorModel::Gray:
        samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
        break;
    default:
        return false;
    }
    // The caller's buffer is changed in place before any tag is set, so it stays packed even when
    // the write fails below.
    if (model == ColorModel::RGB)
        unpremultiplyToRGB(pixels, width * height);
    // A zero, negative, infinite or NaN resolution falls back to 72 dots per inch.
    const float xResolution = float(validResolution(xDPI) ? xDPI : 72);
    const float yResolution = float(validResolution(yDPI) ? yDPI : 72);
    // The && chain stops at the first field libtiff refuses.
    const bool tagged = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(width))
        && TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(height))
        && TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples)
        && TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG)
        && TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric)
        && TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)
        && TIFFSetField(tiff, TIFFTAG_XRESOLUTION, xResolution) && TIFFSetField(tiff, TIFFTAG_YRESOLUTION, yResolution)
        && TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH)
        && TIFFSetField(tiff, TIFFTAG_COMPRESSION, kLZWCompression)
        && TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE)
        && TIFFSetField(tiff, TIFFTAG_PAGENUMBER, pageNumberValue(index), pageNumberValue(count));
    if (!tagged)
        return false;
    // For RGB this is 3 bytes a pixel, matching the buffer as packed above and not the 4 the
    // caller supplied.
    const std::uint64_t rowBytes = width * std::uint64_t(samples);
    for (std::uint64_t row = 0; row < height; ++row)
        if (TIFFWriteScanline(tiff, pixels + row * rowBytes, std::uint32_t(row), 0) < 0)
            return false;
    // Writing the directory closes this page; the next appendPage starts a new one in the same
    // file.
    return TIFFWriteDirectory(tiff) != 0;
}

MultiPageTIFFFile::MultiPageTIFFFile(const QString& destinationPath) : m_destinationPath(destinationPath)
{
    const QFileInfo destination(destinationPath);
    if (destinationPath.isEmpty())
        return;
    // The temporary file sits in the destination's own folder so the rename in finish stays within
    // one file system.
    m_temporaryPath
        = GetTemporaryURLInDirectory(destination.absolutePath(), QStringLiteral(".tiff-"), QStringLiteral("tif"))
              .toLocalFile();
    // When no temporary name could be made, m_tiff stays null and isOpen reports false; appendPage
    // and finish then return false.
    if (!m_temporaryPath.isEmpty())
        m_tiff = TIFFOpen(QFile::encodeName(m_temporaryPath).constData(), "w");
}

MultiPageTIFFFile::~MultiPageTIFFFile() { discard(); }

bool MultiPageTIFFFile::appendPage(std::uint64_t width, std::uint64_t height, std::uint8_t* pixels, ColorModel model,
                                   double xDPI, double yDPI, std::int64_t index, std::int64_t count)
{
    if (!m_tiff || m_failed)
        return false;
    if (!WriteTIFFPage(m_tiff, width, height, pixels, model, xDPI, yDPI, index, count)) {
        m_failed = true;
        return false;
    }
    ++m_pages;
    return true;
}

bool MultiPageTIFFFile::finish()
{
    if (!m_tiff)
        return false;
    const bool flushed = TIFFFlush(m_tiff) != 0;
    // The handle is closed and nulled before the checks so discard below does not close it again;
    // a second finish returns false.
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    // A file with no pages is deleted, not renamed.
    if (!flushed || m_failed || m_pages == 0
        || std::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(m_destinationPath).constData())
            != 0) {
        discard();
        return false;
    }
    // Clearing the path is what keeps the destructor's discard from deleting the renamed file.
    m_temporaryPath.clear();
    return true;
}

void MultiPageTIFFFile::discard()
{
    if (m_tiff)
        TIFFClose(m_tiff);
    m_tiff = nullptr;
    if (!m_temporaryPath.isEmpty())
        QFile::remove(m_temporaryPath);
    // Clearing the path makes repeated calls harmless, such as finish's failure path followed by
    // the destructor.
    m_temporaryPath.clear();
}
