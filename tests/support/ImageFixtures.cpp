/*
 * Builds small image files in memory for tests, one function per format. JPEG, 16-bit PNG, TIFF
 * pages, WebP and JPEG 2000 go through their libraries. GIF, BMP, SGI, WMF, EMF, gzip and the
 * broken or misleading files are put together byte by byte with put16 and put32, which write
 * little- or big-endian as each format needs, and crc32Of for the PNG and gzip checksums. The JPEG
 * 2000 encoder writes into an OutputBytes through three stream callbacks, and withIccColourBox
 * then rewrites the JP2 header when a profile is wanted.
 */
#include "tests/support/ImageFixtures.h"

#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <QFile>
#include <QTemporaryDir>

namespace testsupport {

namespace {

void put16(QByteArray& to, quint16 v, bool big)
{
    char b[2];
    big ? qToBigEndian(v, b) : qToLittleEndian(v, b);
    to.append(b, 2);
}

void put32(QByteArray& to, quint32 v, bool big)
{
    char b[4];
    big ? qToBigEndian(v, b) : qToLittleEndian(v, b);
    to.append(b, 4);
}

// Computes a CRC-32 bit by bit, with no table. The register starts as all ones, each byte is
// folded in low bit first, and the result is inverted. The PNG chunk checksums and the gzip
// trailer both use it.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xffffffffu;
}

// Builds an APP1 payload: the Exif prefix, then a little-endian TIFF header. The first directory
// lies at offset 8, counted from the TIFF header and not from the prefix, and holds the single
// orientation entry.
QByteArray exifWithOrientation(int orientation)
{
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("II*\0", 4);
    put32(exif, 8, false);
    put16(exif, 1, false); // one entry
    put16(exif, 0x0112, false); // Orientation
    put16(exif, 3, false); // SHORT
    put32(exif, 1, false);
    // A SHORT fills only the first two bytes of the four-byte value field, so two zero bytes
    // follow it.
    put16(exif, quint16(orientation), false);
    put16(exif, 0, false);
    put32(exif, 0, false); // no next directory
    return exif;
}

} // namespace

QByteArray jpegBytes(QSize size, int components, int exifOrientation, int dpi,
                     const QList<QPair<int, QByteArray>>& markers)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = size.width();
    cinfo.image_height = size.height();
    cinfo.input_components = components;
    // Any component count other than 1 or 3 is treated as CMYK. jpeg_set_defaults reads
    // in_color_space, so in_color_space has to be set before that call.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    if (dpi) {
        cinfo.write_JFIF_header = TRUE;
        // Density unit 1 means the X and Y densities are dots per inch.
        cinfo.density_unit = 1;
        cinfo.X_density = dpi;
        cinfo.Y_density = dpi;
    }
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg takes markers only after jpeg_start_compress and before the first scanline, so the
    // Exif segment and the caller's markers are written here. Each caller pair is a marker code,
    // such as JPEG_APP0 + n, and its payload.
    if (exifOrientation) {
        const QByteArray exif = exifWithOrientation(exifOrientation);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()), exif.size());
    }
    for (const auto& [code, data] : markers)
        jpeg_write_marker(&cinfo, code, reinterpret_cast<const JOCTET*>(data.constData()), data.size());
    // Every scanline is this same row. CMYK gets 200 in the first channel and 20 in the others.
    // Other layouts get 120 + 40 × channel, for example 120, 160, 200 for RGB.
    std::vector<unsigned char> row(size_t(size.width()) * components);
    for (int x = 0; x < size.width(); ++x)
        for (int c = 0; c < components; ++c)
            row[size_t(x) * components + c] = components == 4 ? (c == 0 ? 200 : 20) : 120 + 40 * c;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer, so it is copied into the QByteArray and then released
    // with free.
    QByteArray data(reinterpret_cast<const char*>(out), qsizetype(outSize));
    free(out);
    return data;
}

QByteArray png16AlphaBytes(QSize size)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = size.width();
    image.height = size.height();
    image.format = PNG_FORMAT_LINEAR_RGB_ALPHA; // 16-bit samples
    std::vector<png_uint_16> pixels(size_t(size.width()) * size.height() * 4);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            png_uint_16* p = &pixels[(size_t(y) * size.width() + x) * 4];
            // Red rises by 1000 per column and wraps past 65535 through the 16-bit cast: column 66
            // gives 66000 − 65536 = 464. An alpha of 0x8000 is about half opacity.
            p[0] = png_uint_16(x * 1000);
            p[1] = 0;
            p[2] = 0;
            p[3] = 0x8000;
        }
    png_alloc_size_t bytes = 0;
    // The first call, with no buffer, only reports the size needed; the second call writes into a
    // buffer of that size. A row stride of 0 lets libpng work the stride out from the width.
    png_image_write_to_memory(&image, nullptr, &bytes, 0, pixels.data(), 0, nullptr);
    QByteArray data(qsizetype(bytes), '\0');
    png_image_write_to_memory(&image, data.data(), &bytes, 0, pixels.data(), 0, nullptr);
    return data;
}

// Makes a PNG with a valid IHDR but an empty IDAT, so a reader can get the size while there is no
// pixel data.
QByteArray pngHeaderOnly(QSize size)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr("IHDR");
    put32(ihdr, quint32(size.width()), true);
    put32(ihdr, quint32(size.height()), true);
    // These five bytes complete the 13 data bytes stated below: 4 for the width + 4 for the height
    // + 5.
    ihdr.append("\x08\x02\0\0\0", 5);
    put32(png, 13, true);
    png += ihdr;
    // A chunk's CRC covers its type and data but not its length, so it is taken over ihdr, which
    // holds just the type and data.
    put32(png, crc32Of(ihdr), true);
    QByteArray idat("IDAT");
    put32(png, 0, true);
    png += idat;
    put32(png, crc32Of(idat), true);
    QByteArray iend("IEND");
    put32(png, 0, true);
    png += iend;
    put32(png, crc32Of(iend), true);
    return png;
}

QByteArray tiffPagesBytes(const QList<QSize>& pages, int dpi)
{
    // libtiff writes to a path, so the pages go to a temporary file. The file is read back, then
    // removed when dir goes out of scope.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("pages.tif"));
    TIFF* tiff = TIFFOpen(path.constData(), "w");
    for (int i = 0; i < pages.size(); ++i) {
        const QSize size = pages[i];
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, size.width());
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, size.height());
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpi));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpi));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Sets the page number and page count. Each TIFFWriteDirectory below closes one page, so
        // the next fields describe a new page.
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, i, int(pages.size()));
        // Each page is one flat grey of 40 × (page index + 1), that is 40, 80, 120 and so on, so
        // the pages can be told apart. From the seventh page on, the value wraps past 255.
        std::vector<unsigned char> row(size_t(size.width()) * 3, static_cast<unsigned char>(40 * (i + 1)));
        for (int y = 0; y < size.height(); ++y)
            TIFFWriteScanline(tiff, row.data(), y, 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    QFile file(QString::fromLocal8Bit(path));
    // Empty if the file cannot be read back.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray gifBytes(QSize size)
{
    // Two colours, minimum code size 2; the pixels as one literal code each,
    // with a clear code often enough that the code size stays at 3 bits.
    QByteArray gif("GIF87a");
    put16(gif, quint16(size.width()), false);
    put16(gif, quint16(size.height()), false);
    gif.append(char(0x80)); // global colour table of 2 entries
    gif.append('\0');
    gif.append('\0');
    gif.append(QByteArray("\0\0\0\xff\xff\xff", 6));
    gif.append(',');
    put16(gif, 0, false);
    put16(gif, 0, false);
    put16(gif, quint16(size.width()), false);
    put16(gif, quint16(size.height()), false);
    gif.append('\0');
    gif.append('\x02'); // LZW minimum code size
    // With a minimum code size of 2, codes 0 and 1 are the two colours, 4 clears the table and 5
    // ends the data. After a clear, a decoder adds one table entry for each code after the first.
    // Clearing before every second pixel therefore keeps the table under 8 entries and every code
    // at 3 bits. The first pixel is colour 1 and every other pixel is colour 0.
    QList<int> codes;
    const int pixels = size.width() * size.height();
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            codes << 4; // clear
        codes << (i == 0 ? 1 : 0);
    }
    codes << 5; // end of information
    QByteArray packed;
    quint32 bits = 0;
    int count = 0;
    // Codes are packed low bit first. Each code adds 3 bits above those already held, and whole
    // bytes leave from the bottom. After codes 4 and 1 the register holds 001100, six bits that
    // wait for two more before a byte is written.
    for (int code : codes) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            packed.append(char(bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count)
        packed.append(char(bits & 0xff));
    // The packed data goes out in sub-blocks of at most 255 bytes, each after its length byte. A
    // zero-length block then ends the image, and ';' ends the file.
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const QByteArray block = packed.mid(at, 255);
        gif.append(char(block.size()));
        gif += block;
    }
    gif.append('\0');
    gif.append(';');
    return gif;
}

QByteArray bmpBytes(QSize size)
{
    // BMP rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets 16.
    const int rowSize = (size.width() * 3 + 3) & ~3;
    QByteArray bmp("BM");
    // The file size is 54 header bytes (14 for the file header and 40 for the info header) plus
    // the padded rows.
    put32(bmp, quint32(54 + rowSize * size.height()), false);
    put32(bmp, 0, false);
    put32(bmp, 54, false);
    put32(bmp, 40, false);
    put32(bmp, quint32(size.width()), false);
    // The height is positive. Every row is the same, so the row order does not matter here.
    put32(bmp, quint32(size.height()), false);
    put16(bmp, 1, false);
    put16(bmp, 24, false);
    for (int i = 0; i < 6; ++i)
        put32(bmp, 0, false); // no compression, size, resolution, palette
    QByteArray row;
    for (int x = 0; x < size.width(); ++x)
        row.append("\x1e\x14\x0a", 3); // B, G, R
    row.append(QByteArray(rowSize - row.size(), '\0'));
    for (int y = 0; y < size.height(); ++y)
        bmp += row;
    return bmp;
}

QByteArray indexedBmpBytes(QSize size, QColor colour)
{
    // One byte per pixel, rounded up to a multiple of four: width 5 needs 5 bytes and gets 8.
    const int rowSize = (size.width() + 3) & ~3;
    // The pixel data starts after the two headers and a palette of two four-byte entries: 14 + 40
    // + 8 = 62.
    const quint32 pixels = 14 + 40 + 2 * 4;
    QByteArray bmp("BM");
    put32(bmp, quint32(pixels + rowSize * size.height()), false);
    put32(bmp, 0, false);
    put32(bmp, pixels, false);
    put32(bmp, 40, false);
    put32(bmp, quint32(size.width()), false);
    put32(bmp, quint32(size.height()), false);
    put16(bmp, 1, false);
    put16(bmp, 8, false);
    for (int i = 0; i < 4; ++i)
        put32(bmp, 0, false); // no compression, size, resolution
    put32(bmp, 2, false); // colours used
    put32(bmp, 0, false);
    put32(bmp, 0x00FFFFFF, false); // white, then the colour: B, G, R, 0
    put32(bmp, quint32(colour.blue()) | quint32(colour.green()) << 8 | quint32(colour.red()) << 16, false);
    // Every pixel is index 1, the palette entry that holds colour; index 0, white, is never used.
    const QByteArray row = QByteArray(size.width(), '\1') + QByteArray(rowSize - size.width(), '\0');
    for (int y = 0; y < size.height(); ++y)
        bmp += row;
    return bmp;
}

// The header is padded with zeros to 512 bytes. The three channels then follow as whole planes of
// one byte per sample, and every sample of channel c holds c + 1.
QByteArray sgiBytes(QSize size)
{
    QByteArray sgi;
    put16(sgi, 474, true);
    sgi.append('\0'); // verbatim
    sgi.append('\1');
    put16(sgi, 3, true);
    put16(sgi, quint16(size.width()), true);
    put16(sgi, quint16(size.height()), true);
    put16(sgi, 3, true);
    put32(sgi, 0, true);
    put32(sgi, 255, true);
    sgi.append(QByteArray(512 - sgi.size(), '\0'));
    for (int channel = 0; channel < 3; ++channel)
        sgi.append(QByteArray(size.width() * size.height(), char(channel + 1)));
    return sgi;
}

QByteArray webpBytes(QSize size, bool alpha, bool lossless)
{
    const int w = size.width(), h = size.height();
    std::vector<std::uint8_t> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        pixels[i * 4 + 0] = 200;
        pixels[i * 4 + 1] = 100;
        pixels[i * 4 + 2] = 50;
        pixels[i * 4 + 3] = alpha ? 128 : 255;
    }
    std::uint8_t* out = nullptr;
    size_t bytes = 0;
    // Lossless output always encodes RGBA. Lossy output encodes RGBA at quality 90 when alpha is
    // wanted, and otherwise a separate copy with three bytes per pixel, so that file has no alpha
    // at all. When alpha is wanted it is 128 in every pixel.
    if (lossless)
        bytes = WebPEncodeLosslessRGBA(pixels.data(), w, h, w * 4, &out);
    else if (alpha)
        bytes = WebPEncodeRGBA(pixels.data(), w, h, w * 4, 90, &out);
    else {
        std::vector<std::uint8_t> rgb;
        for (size_t i = 0; i < size_t(w) * h; ++i)
            rgb.insert(rgb.end(), {200, 100, 50});
        bytes = WebPEncodeRGB(rgb.data(), w, h, w * 3, 90, &out);
    }
    // The encoder allocated out, so it is copied and then released with WebPFree.
    QByteArray data(reinterpret_cast<const char*>(out), qsizetype(bytes));
    WebPFree(out);
    return data;
}

} // namespace testsupport

namespace testsupport {

namespace {

// Writes one metafile record: first a 32-bit size counted in 16-bit words, which is three for the
// size and function plus one per parameter, then the function and the parameters.
void metafileRecord(QByteArray& to, quint16 function, const QList<quint16>& parameters)
{
    put32(to, quint32(3 + parameters.size()), false);
    put16(to, function, false);
    for (quint16 p : parameters)
        put16(to, p, false);
}

} // namespace

QByteArray wmfBytes(QSize units, QColor colour, std::optional<int> unitsPerInch)
{
    const quint16 w = quint16(units.width()), h = quint16(units.height());
    // Packed with red in the low byte, then split into two 16-bit brush parameters, low word
    // first.
    const quint32 rgb = quint32(colour.red()) | quint32(colour.green()) << 8 | quint32(colour.blue()) << 16;
    QByteArray records;
    metafileRecord(records, 0x0103, {8}); // anisotropic mapping
    metafileRecord(records, 0x020B, {0, 0}); // window origin
    metafileRecord(records, 0x020C, {h, w}); // window extent
    metafileRecord(records, 0x02FC, {0, quint16(rgb & 0xFFFF), quint16(rgb >> 16), 0}); // a solid brush
    metafileRecord(records, 0x012D, {0}); // selected
    metafileRecord(records, 0x041B, {h, w, 0, 0}); // the rectangle, bottom right first
    metafileRecord(records, 0x0000, {}); // end
    QByteArray metafile;
    put16(metafile, 1, false); // in memory
    put16(metafile, 9, false); // header words
    put16(metafile, 0x0300, false);
    // The file size is counted in 16-bit words: the 9-word, 18-byte header plus the records.
    put32(metafile, quint32((18 + records.size()) / 2), false);
    put16(metafile, 1, false); // objects
    // The brush and rectangle records are the largest, at 3 + 4 = 7 words each.
    put32(metafile, 7, false); // largest record
    put16(metafile, 0, false);
    metafile += records;
    // Without unitsPerInch, the bare metafile is returned. With it, a 22-byte header goes in
    // front: 4 for the key, 12 for six words, 4 for the zero value and 2 for the checksum.
    if (!unitsPerInch)
        return metafile;
    QByteArray header;
    put32(header, 0x9AC6CDD7, false);
    // A zero word, then the bounds 0, 0, w, h, then the units per inch.
    for (quint16 v : {quint16(0), quint16(0), quint16(0), w, h, quint16(*unitsPerInch)})
        put16(header, v, false);
    put32(header, 0, false);
    quint16 checksum = 0;
    // The checksum XORs the ten 16-bit words before it: two from the key, the six just written,
    // and two from the zero 32-bit value.
    for (int i = 0; i < 10; ++i)
        checksum ^= qFromLittleEndian<quint16>(header.constData() + 2 * i);
    put16(header, checksum, false);
    return header + metafile;
}

QByteArray emfBytes(QSize size, std::optional<QColor> fill)
{
    // The drawing: a solid brush made and chosen, a rectangle, the end.
    QByteArray records;
    // Each record is its type, then its size in bytes, then its fields. The brush record is six
    // 32-bit words (24 bytes), the selection record three (12 bytes), and the rectangle record six
    // (24 bytes).
    if (fill) {
        for (quint32 v :
             {39u, 24u, 1u, 0u, quint32(qRed(fill->rgb()) | qGreen(fill->rgb()) << 8 | qBlue(fill->rgb()) << 16), 0u})
            put32(records, v, false);
        for (quint32 v : {37u, 12u, 1u})
            put32(records, v, false);
        // The rectangle's right and bottom edges are the last pixel, so they are the size minus
        // one.
        for (qint32 v : {43, 24, 0, 0, size.width() - 1, size.height() - 1})
            put32(records, quint32(v), false);
    }
    // Five 32-bit words, the 20 bytes that it states as its size.
    for (quint32 v : {14u, 20u, 0u, 16u, 20u})
        put32(records, v, false); // end of file
    QByteArray emf;
    put32(emf, 1, false); // the header record
    // 88 bytes: 8 for the type and size, 16 for the bounds, 16 for the frame, 4 each for the
    // signature, version, file size and record count, 2 and 2 for the handles and the reserved
    // word, 12 for the description and palette fields, and 16 for the reference device.
    put32(emf, 88, false); // its size
    for (qint32 v : {0, 0, size.width() - 1, size.height() - 1})
        put32(emf, quint32(v), false); // bounds in device units
    // One pixel at 96 dpi is 25.4 / 96 ≈ 0.26 mm, so each pixel is counted as 26 hundredths of a
    // millimetre; a width of 100 pixels gives 2600.
    for (qint32 v : {0, 0, size.width() * 26, size.height() * 26})
        put32(emf, quint32(v), false); // frame in hundredths of a millimetre
    put32(emf, 0x464D4520, false); // " EMF"
    put32(emf, 0x00010000, false); // version
    put32(emf, quint32(88 + records.size()), false); // file size
    // The record count is the header, the three drawing records when there is a fill, and the end
    // record. The handle count rises by one for the brush.
    put32(emf, fill ? 5 : 2, false); // records
    put16(emf, fill ? 2 : 1, false); // handles
    put16(emf, 0, false);
    put32(emf, 0, false); // description
    put32(emf, 0, false);
    put32(emf, 0, false); // palette entries
    // 1024 pixels over 271 mm gives 1024 / 271 × 25.4 ≈ 96 pixels per inch.
    for (qint32 v : {1024, 768, 271, 203})
        put32(emf, quint32(v), false); // reference device: pixels, millimetres (96 dpi)
    return emf + records;
}

namespace {

// The encoder's output in memory; the JP2 writer goes back to fill in the
// lengths of its boxes.
struct OutputBytes {
    QByteArray bytes;
    // The position the next write goes to. A seek back leaves the bytes in place, so a later write
    // overwrites them.
    qsizetype at = 0;
};

// Writes at the current position, growing the array when the write reaches past its end, and
// always reports the full size as written.
OPJ_SIZE_T writeOutput(void* buffer, OPJ_SIZE_T size, void* data)
{
    auto* out = static_cast<OutputBytes*>(data);
    if (out->bytes.size() < out->at + qsizetype(size))
        out->bytes.resize(out->at + qsizetype(size));
    std::memcpy(out->bytes.data() + out->at, buffer, size);
    out->at += qsizetype(size);
    return size;
}

// Moves forward by count, padding with zeros if that passes the end. seekOutput below jumps to an
// absolute offset and pads the same way, so a box length can be filled in after its content is
// written.
OPJ_OFF_T skipOutput(OPJ_OFF_T count, void* data)
{
    auto* out = static_cast<OutputBytes*>(data);
    out->at += qsizetype(count);
    if (out->bytes.size() < out->at)
        out->bytes.resize(out->at, '\0');
    return count;
}

OPJ_BOOL seekOutput(OPJ_OFF_T to, void* data)
{
    auto* out = static_cast<OutputBytes*>(data);
    out->at = qsizetype(to);
    if (out->bytes.size() < out->at)
        out->bytes.resize(out->at, '\0');
    return OPJ_TRUE;
}

} // namespace

// OpenJPEG 2.5.0 cannot write a profile: the JP2 header's colour box is
// replaced by one that carries it.
QByteArray withIccColourBox(const QByteArray& jp2, const QByteArray& profile)
{
    const auto box = [](const QByteArray& type, const QByteArray& content) {
        QByteArray bytes;
        put32(bytes, quint32(8 + content.size()), true);
        return bytes + type + content;
    };
    QByteArray out;
    // Walks the top-level boxes. Each box starts with a big-endian 32-bit length that includes its
    // own 8-byte length and type. A length below 8 is taken as a box that runs to the end of the
    // file, and that box is copied whole.
    for (qsizetype at = 0; at + 8 <= jp2.size();) {
        const qsizetype length = qFromBigEndian<quint32>(jp2.constData() + at);
        const QByteArray type = jp2.mid(at + 4, 4);
        if (length < 8) { // the last box, up to the end
            out += jp2.mid(at);
            break;
        }
        if (type != "jp2h") {
            out += jp2.mid(at, length);
        } else {
            QByteArray header;
            // Inside jp2h the boxes are copied one by one, except colr, which is replaced. jp2h is
            // then rebuilt with its new length. For example, a 500-byte profile makes colr 8 + 3 +
            // 500 = 511 bytes long.
            for (qsizetype in = at + 8; in < at + length;) {
                const qsizetype inner = qFromBigEndian<quint32>(jp2.constData() + in);
                header += jp2.mid(in + 4, 4) == "colr" ? box("colr", QByteArray("\x02\0\0", 3) + profile)
                                                       : jp2.mid(in, inner);
                in += inner;
            }
            out += box("jp2h", header);
        }
        at += length;
    }
    return out;
}

QByteArray jpeg2000Bytes(QSize size, QColor colour, bool codestream)
{
    // Three unsigned 8-bit sRGB components at full resolution; every sample of component c is the
    // colour's channel c.
    const int samples[3] = {colour.red(), colour.green(), colour.blue()};
    return jpeg2000Bytes(Jpeg2000Picture{size, 3, 8, false, OPJ_CLRSPC_SRGB, 1,
                                         [&](int c, int, int) { return samples[c]; }, codestream});
}

QByteArray jpeg2000Bytes(const Jpeg2000Picture& picture)
{
    const int w = picture.size.width(), h = picture.size.height();
    std::vector<opj_image_cmptparm_t> parameters(std::size_t(picture.components));
    for (std::size_t c = 0; c < parameters.size(); ++c) {
        opj_image_cmptparm_t& component = parameters[c];
        // Component 0 is always full size. The other components are subsampled and their sizes
        // rounded up: width 5 with subsampling 2 gives 3.
        component.dx = component.dy = OPJ_UINT32(c == 0 ? 1 : picture.subsampling);
        component.w = OPJ_UINT32((w + int(component.dx) - 1) / int(component.dx));
        component.h = OPJ_UINT32((h + int(component.dy) - 1) / int(component.dy));
        component.prec = OPJ_UINT32(picture.precision);
        component.sgnd = picture.isSigned;
    }
    opj_image_t* image
        = opj_image_create(OPJ_UINT32(picture.components), parameters.data(), OPJ_COLOR_SPACE(picture.colourSpace));
    // The image area is set to the picture size here, after opj_image_create.
    image->x1 = OPJ_UINT32(w);
    image->y1 = OPJ_UINT32(h);
    for (int c = 0; c < picture.components; ++c) {
        const opj_image_comp_t& component = image->comps[c];
        for (OPJ_UINT32 y = 0; y < component.h; ++y)
            for (OPJ_UINT32 x = 0; x < component.w; ++x)
                component.data[y * component.w + x] = picture.sample(c, int(x), int(y));
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    // One lossless layer, one resolution: the pictures are a few pixels.
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;
    settings.cp_disto_alloc = 1;
    settings.numresolution = 1;
    opj_codec_t* codec = opj_create_compress(picture.codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    OutputBytes out;
    // OPJ_FALSE makes this an output stream. The three callbacks write into out, which must
    // outlive the encoding.
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, writeOutput);
    opj_stream_set_skip_function(stream, skipOutput);
    opj_stream_set_seek_function(stream, seekOutput);
    // The steps run in order and stop at the first failure. The stream, codec and image are
    // released either way, and a failure returns an empty array.
    const bool written = opj_setup_encoder(codec, &settings, image) && opj_start_compress(codec, image, stream)
        && opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!written)
        return {};
    // A raw codestream has no boxes, so a profile is put in only for JP2 output.
    return picture.iccProfile.isEmpty() || picture.codestream ? out.bytes
                                                              : withIccColourBox(out.bytes, picture.iccProfile);
}

QByteArray svgBytes(QSize size, QColor colour)
{
    // colour.name() gives #rrggbb, so any alpha in colour is dropped.
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%2">)"
                          R"(<rect width="%1" height="%2" fill="%3"/></svg>)")
        .arg(size.width())
        .arg(size.height())
        .arg(colour.name())
        .toUtf8();
}

QByteArray gzipBytes(const QByteArray& data)
{
    // One stored deflate block: no compressor needed for a small file.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    // 0x01 marks the only block as final and stored. Its length follows, then the ones' complement
    // of that length, then the raw data, then the CRC and the size. data must stay under 65536
    // bytes, because a stored block's length is 16 bits.
    out.append(char(0x01));
    put16(out, quint16(data.size()), false);
    put16(out, quint16(~data.size()), false);
    out += data;
    put32(out, crc32Of(data), false);
    put32(out, quint32(data.size()), false);
    return out;
}

QByteArray tiffStripPastEndBytes()
{
    // A little-endian TIFF whose only directory, at offset 8, has six entries of one value each.
    // The file ends after 8 + 2 + 6 × 12 + 4 = 86 bytes.
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const auto put = [&](int bytes, quint32 value) {
        char b[4];
        qToLittleEndian(value, b);
        tiff.append(b, bytes);
    };
    const struct {
        quint16 tag, type;
        quint32 value;
    } entries[] = {{256, 4, 4000}, {257, 4, 4000}, {258, 3, 8}, {262, 3, 1}, {273, 4, 0x7FFFFFF0}, {279, 4, 16000000}};
    put(2, 6);
    for (const auto& entry : entries) {
        put(2, entry.tag);
        put(2, entry.type);
        // Every entry holds one value. put(4, …) writes it little-endian, so a SHORT sits in the
        // first two bytes of the field.
        put(4, 1);
        put(4, entry.value);
    }
    put(4, 0);
    return tiff;
}

QByteArray jpeg2000Claiming(QSize size)
{
    // The pixel data stays that of an 8 × 8 picture; only the stated size changes.
    QByteArray j2k = jpeg2000Bytes({8, 8}, Qt::red, true);
    // Xsiz and Ysiz of the SIZ segment that follows the start marker.
    qToBigEndian<quint32>(quint32(size.width()), j2k.data() + 8);
    // The start marker, the SIZ marker, the SIZ length and Rsiz take two bytes each, so Xsiz
    // starts at offset 8 and Ysiz at offset 12.
    qToBigEndian<quint32>(quint32(size.height()), j2k.data() + 12);
    return j2k;
}

} // namespace testsupport
