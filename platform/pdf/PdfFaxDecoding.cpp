// CCITT fax data through libtiff's codecs: the data is wrapped in a one-strip
// TIFF held in memory and read back row by row.
#include "platform/pdf/PdfImageFilters_p.h"
#include "platform/pdf/PdfLog_p.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace platform::pdf {

namespace {

// Fax rows are a few thousand pixels; a TIFF row cannot be longer than this.
constexpr int64_t kMaxFaxColumns = 1 << 20;
// The strip's size is a 32-bit TIFF field.
constexpr int64_t kMaxFaxDataBytes = 0x7FFFFFFF;
// A header claiming more is hostile; the rows are bounded by maxBytes too.
constexpr int64_t kMaxFaxRows = 1 << 24;

struct MemoryTiff {
    QByteArray bytes;
    toff_t at = 0;
};

tmsize_t readTiff(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryTiff*>(handle);
    const toff_t total = toff_t(file->bytes.size());
    const tmsize_t count = file->at >= total ? 0 : tmsize_t(std::min<toff_t>(toff_t(size), total - file->at));
    if (count > 0)
        std::memcpy(buffer, file->bytes.constData() + file->at, size_t(count));
    file->at += toff_t(count);
    return count;
}

tmsize_t writeTiff(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekTiff(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryTiff*>(handle);
    const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? toff_t(file->bytes.size()) : 0;
    file->at = base + offset;
    return file->at;
}

int closeTiff(thandle_t) { return 0; }

toff_t sizeOfTiff(thandle_t handle) { return toff_t(static_cast<MemoryTiff*>(handle)->bytes.size()); }

int mapTiff(thandle_t, void**, toff_t*) { return 0; }

void unmapTiff(thandle_t, void*, toff_t) { }

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void appendLittleEndian(QByteArray& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A little-endian TIFF of one strip holding data, its directory first.
QByteArray tiffAround(const QByteArray& data, uint32_t width, uint32_t rows, uint16_t compression, uint32_t options)
{
    struct Entry {
        uint16_t tag;
        uint16_t type; // 3 SHORT, 4 LONG
        uint32_t value;
    };
    const bool group3 = compression == COMPRESSION_CCITTFAX3;
    const bool group4 = compression == COMPRESSION_CCITTFAX4;
    const int entryCount = 10 + (group3 || group4);
    const uint32_t dataOffset = 8 + 2 + 12 * uint32_t(entryCount) + 4;
    const Entry entries[] = {
        {TIFFTAG_IMAGEWIDTH, 4, width},
        {TIFFTAG_IMAGELENGTH, 4, rows},
        {TIFFTAG_BITSPERSAMPLE, 3, 1},
        {TIFFTAG_COMPRESSION, 3, compression},
        {TIFFTAG_PHOTOMETRIC, 3, PHOTOMETRIC_MINISWHITE},
        {TIFFTAG_FILLORDER, 3, FILLORDER_MSB2LSB},
        {TIFFTAG_STRIPOFFSETS, 4, dataOffset},
        {TIFFTAG_SAMPLESPERPIXEL, 3, 1},
        {TIFFTAG_ROWSPERSTRIP, 4, rows},
        {TIFFTAG_STRIPBYTECOUNTS, 4, uint32_t(data.size())},
        {uint16_t(group3 ? TIFFTAG_GROUP3OPTIONS : TIFFTAG_GROUP4OPTIONS), 4, options},
    };
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    appendLittleEndian(tiff, uint32_t(entryCount), 2);
    for (int i = 0; i < entryCount; ++i) {
        appendLittleEndian(tiff, entries[i].tag, 2);
        appendLittleEndian(tiff, entries[i].type, 2);
        appendLittleEndian(tiff, 1, 4);
        appendLittleEndian(tiff, entries[i].value, 4);
    }
    appendLittleEndian(tiff, 0, 4);
    return tiff + data;
}

// Group 3 data that starts with an end-of-line code (eleven or more zero
// bits, then a one; no run code starts with so many zeros) has one before
// every row.
bool startsWithEndOfLine(const QByteArray& data)
{
    int zeros = 0;
    for (const char byte : data) {
        for (int bit = 7; bit >= 0; --bit) {
            if ((uchar(byte) >> bit) & 1)
                return zeros >= 11;
            ++zeros;
        }
    }
    return false;
}

struct FaxMode {
    uint16_t compression;
    uint32_t options; // Group 3 or 4 options
    int faxMode; // libtiff's decoder mode
};

// None for mixed rows without end-of-line codes, which libtiff cannot read.
std::optional<FaxMode> faxModeFor(const QByteArray& data, const FaxParameters& p)
{
    const int align = p.encodedByteAlign ? FAXMODE_BYTEALIGN : 0;
    if (p.k < 0)
        return FaxMode{COMPRESSION_CCITTFAX4, 0, FAXMODE_NORTC | align};
    const uint32_t twoDimensional = p.k > 0 ? GROUP3OPT_2DENCODING : 0;
    if (startsWithEndOfLine(data))
        return FaxMode{COMPRESSION_CCITTFAX3, twoDimensional | (p.encodedByteAlign ? GROUP3OPT_FILLBITS : 0),
                       FAXMODE_CLASSIC};
    // One-dimensional rows without end-of-line codes: plain run lengths
    // (modified Huffman). libtiff finds mixed rows only by their codes.
    if (p.k == 0)
        return FaxMode{COMPRESSION_CCITTRLE, 0, FAXMODE_NORTC | FAXMODE_NOEOL | align};
    return std::nullopt;
}

TIFF* openFax(MemoryTiff& file)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF* tiff = TIFFClientOpenExt("fax", "rm", &file, readTiff, writeTiff, seekTiff, closeTiff, sizeOfTiff, mapTiff,
                                   unmapTiff, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

} // namespace

std::optional<QByteArray> decodeFaxData(const QByteArray& data, const FaxParameters& p, int64_t maxBytes)
{
    if (p.columns < 1 || p.columns > kMaxFaxColumns || p.rows < 0 || data.isEmpty() || data.size() > kMaxFaxDataBytes)
        return std::nullopt;
    const int64_t rowBytes = (p.columns + 7) / 8;
    const int64_t rowsThatFit = std::min(maxBytes / rowBytes, kMaxFaxRows);
    const int64_t rows = p.rows > 0 ? std::min(p.rows, rowsThatFit) : rowsThatFit;
    if (rows < 1)
        return std::nullopt;
    const std::optional<FaxMode> mode = faxModeFor(data, p);
    if (!mode) {
        qCInfo(lcPdf) << "CCITT fax data of mixed rows without end-of-line codes";
        return std::nullopt;
    }
    MemoryTiff file{tiffAround(data, uint32_t(p.columns), uint32_t(rows), mode->compression, mode->options)};
    TIFF* tiff = openFax(file);
    if (!tiff)
        return std::nullopt;
    QByteArray samples;
    if (TIFFSetField(tiff, TIFFTAG_FAXMODE, mode->faxMode) == 1 && TIFFScanlineSize64(tiff) == uint64_t(rowBytes)) {
        samples = QByteArray(qsizetype(rows * rowBytes), '\0'); // the fill leaves row padding as it finds it
        int64_t decoded = 0;
        while (decoded < rows && TIFFReadScanline(tiff, samples.data() + decoded * rowBytes, uint32_t(decoded)) == 1)
            ++decoded;
        samples.truncate(qsizetype(decoded * rowBytes));
    }
    TIFFClose(tiff);
    if (samples.isEmpty()) {
        qCInfo(lcPdf) << "CCITT fax data does not decode";
        return std::nullopt;
    }
    // libtiff sets a bit for black; the filter's output has 0 for black
    // unless BlackIs1.
    if (!p.blackIs1)
        for (char& byte : samples)
            byte = char(~byte);
    return samples;
}

} // namespace platform::pdf
