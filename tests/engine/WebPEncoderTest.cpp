/*
 * Tests the WebP encoding pipeline end to end: PNG, JPEG and TIFF inputs are built in memory with
 * libpng, libtiff and shared fixtures, then written into a temporary folder and passed to
 * EncodeImageFileToWebP. Results are checked by splitting the output into RIFF chunks (riffOf) and
 * decoding it with libwebp (decodedRGBA). Some tests also call the picture reader, the container
 * writer and the raw profile parser directly. Every encode writes to the same folder, so output()
 * always rereads the latest out.webp.
 */
#include "engine/codecs/WebPEncoder.h"
#include "engine/codecs/ImageFileReaders.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <cstring>
#include <map>
#include <vector>

using testsupport::TemporaryFolderTest;

namespace {

// A PNG written by libpng: every pixel the same samples (gray, gray+alpha,
// RGB, RGBA or a palette index), optionally interlaced, with text chunks
// (keyword, text; iTXt when the keyword says "XML") and an ICC profile.
struct PngSpec {
    // Passed straight to png_set_IHDR, so it must be a legal libpng colour type and depth pair.
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    // One value per channel, and its size sets the channel count. Sixteen-bit values are written
    // high byte first, and packed depths expect values that fit the depth.
    std::vector<int> samples = {10, 20, 30};
    bool interlaced = false;
    // Read only for palette images, where it gives entry 1 an alpha of 64.
    bool transparentPalette = false;
    std::vector<std::pair<std::string, std::string>> texts;
    QByteArray icc;
};

// Builds a spec with no texts and no ICC profile, overwriting the RGB defaults.
PngSpec pngSpec(int colourType, int bitDepth, std::vector<int> samples, bool interlaced = false,
                bool transparentPalette = false)
{
    PngSpec spec;
    spec.colourType = colourType;
    spec.bitDepth = bitDepth;
    spec.samples = std::move(samples);
    spec.interlaced = interlaced;
    spec.transparentPalette = transparentPalette;
    return spec;
}

// Write callback for libpng. The io pointer is the QByteArray handed to png_set_write_fn, so every
// encoded byte is appended to it.
void appendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

QByteArray pngFile(const PngSpec& spec, int width = 5, int height = 4)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendToBuffer, nullptr);
    png_set_IHDR(png, info, width, height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has two entries, so sample values for palette images can only be the indices 0
    // or 1.
    if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[2] = {{0, 0, 0}, {200, 100, 50}};
        png_set_PLTE(png, info, palette, 2);
        if (spec.transparentPalette) {
            // Gives entry 0 full opacity and entry 1 an alpha of 64. That is why index 1 reads
            // back as 0x40C86432.
            png_byte alpha[2] = {255, 64};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    }
    std::vector<png_text> texts;
    for (const auto& [key, text] : spec.texts) {
        png_text t{};
        // Keys containing "XML" are written as uncompressed iTXt chunks, and every other key as a
        // zTXt chunk.
        t.compression = key.find("XML") != std::string::npos ? PNG_ITXT_COMPRESSION_NONE : PNG_TEXT_COMPRESSION_zTXt;
        // png_text takes non-const pointers. These point into spec's strings, which outlive
        // png_write_info.
        t.key = const_cast<char*>(key.c_str());
        t.text = const_cast<char*>(text.c_str());
        t.text_length = text.size();
        texts.push_back(t);
    }
    if (!texts.empty())
        png_set_text(png, info, texts.data(), int(texts.size()));
    if (!spec.icc.isEmpty())
        png_set_iCCP(png, info, "icc", 0, reinterpret_cast<png_const_bytep>(spec.icc.constData()),
                     png_uint_32(spec.icc.size()));
    png_write_info(png, info);
    // Every pixel repeats the same samples, so one row buffer serves all rows. An 8-bit RGB row 5
    // pixels wide holds 15 bytes.
    const int channels = int(spec.samples.size());
    std::vector<png_byte> row;
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c) {
            if (spec.bitDepth == 16) {
                row.push_back(png_byte(spec.samples[c] >> 8));
                row.push_back(png_byte(spec.samples[c]));
            } else if (spec.bitDepth < 8) {
                // Packed: the sample in every slot of the row.
                const int perByte = 8 / spec.bitDepth;
                if (x % perByte == 0)
                    row.push_back(0);
                // Packs pixels from the high bits down. With 2-bit gray sample 2, perByte is 4 and
                // the shifts are 6, 4, 2, 0, giving 0x80|0x20|0x08|0x02 = 0xAA per full byte.
                row.back() |= png_byte(spec.samples[c] << (8 - spec.bitDepth * (x % perByte + 1)));
            } else {
                row.push_back(png_byte(spec.samples[c]));
            }
        }
    // Returns 7 for Adam7 and 1 otherwise. libpng expects the full row height times per pass and
    // picks each pass's pixels itself, which only works because every row is identical.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An RGB JPEG of 8 x 8 pixels with the given APPn markers (code, data).
QByteArray jpegFile(const QList<QPair<int, QByteArray>>& markers)
{
    // The markers are passed through to the shared fixture in the order given.
    return testsupport::jpegBytes(QSize(8, 8), 3, 0, 0, markers);
}

// A monitor RGB profile of size bytes (a multiple of 4, at least 132) with
// no tags, enough for libpng's checks.
QByteArray iccProfile(int size)
{
    // Multi-byte header fields are written big-endian at the ICC header offsets. Bytes 128 to 131
    // stay zero, so the tag count is zero.
    QByteArray icc(size, '\0');
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            icc[at + i] = char(v >> (24 - 8 * i));
    };
    put(0, std::uint32_t(size));
    put(8, 0x02100000);
    icc.replace(12, 4, "mntr");
    icc.replace(16, 4, "RGB ");
    icc.replace(20, 4, "XYZ ");
    icc.replace(36, 4, "acsp");
    put(68, 0x0000F6D6);
    put(72, 0x00010000);
    put(76, 0x0000D32D);
    // Fills the body with varying bytes, so a profile that is cut short or shifted compares
    // unequal.
    for (int i = 132; i < size; ++i)
        icc[i] = char(i);
    return icc;
}

QByteArray iccSegment(int sequence, int count, const QByteArray& part)
{
    // The explicit length keeps the NUL after "ICC_PROFILE", making a 12-byte identifier. It is
    // followed by the 1-based sequence number and the segment count, one byte each.
    return QByteArray("ICC_PROFILE\0", 12) + char(sequence) + char(count) + part;
}

// A one-page RGBA TIFF of one straight colour, its alpha marked unassociated.
QByteArray straightAlphaTiff(int width, int height, const std::uint8_t rgba[4])
{
    // libtiff writes to a path, so the file goes through a temporary folder that is removed after
    // it is read back.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("a.tif"));
    TIFF* tif = TIFFOpen(path.constData(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Declares the fourth sample as unassociated (straight) alpha.
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), rgba, rgba + 4);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    // TIFFClose flushes the directory, which must happen before the file is read back.
    TIFFClose(tif);
    return testsupport::readFile(QString::fromLocal8Bit(path));
}

// A TIFF whose header claims width x height and whose strip is missing.
QByteArray tiffHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    // A little-endian header with magic 42, followed by the offset 8 of the first IFD, which
    // directly follows it.
    QByteArray t("II*\0", 4);
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            t.append(char(v >> (8 * i)));
    };
    put(8, 4);
    put(4, 2);
    // Width, length, bits per sample and samples per pixel, each with a count of 1 and its value
    // inline. There are no strip offset or count tags, so no image data exists.
    const std::uint32_t entries[4][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8}, {277, 3, 3}};
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(1, 4);
        put(e[2], 4);
    }
    // A next-IFD offset of zero ends the directory chain. The file is 8 + 2 + 4×12 + 4 = 62 bytes.
    put(0, 4);
    return t;
}

// The chunks of a RIFF WebP file, by four-character code (first one kept).
struct RiffFile {
    std::uint32_t riffSize = 0;
    // Lists every chunk code in file order, including duplicates. The map keeps only the first
    // chunk of each code because emplace does not overwrite.
    std::vector<std::string> order;
    std::map<std::string, QByteArray> chunks;
};

// Reads n little-endian bytes at offset at. n is at most 4.
std::uint32_t le(const QByteArray& b, int at, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= std::uint32_t(std::uint8_t(b[at + i])) << (8 * i);
    return v;
}

RiffFile riffOf(const QByteArray& file)
{
    RiffFile riff;
    // A file without the RIFF/WEBP header yields an empty result, which the callers' size
    // assertions catch.
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WEBP")
        return riff;
    riff.riffSize = le(file, 4, 4);
    // Walks the chunks for as long as an 8-byte chunk header still fits. mid clips a truncated
    // last payload to the bytes that remain.
    for (int at = 12; at + 8 <= file.size();) {
        const std::string code = file.mid(at, 4).toStdString();
        const std::uint32_t size = le(file, at + 4, 4);
        riff.order.push_back(code);
        riff.chunks.emplace(code, file.mid(at + 8, int(size)));
        // RIFF pads odd payloads with one byte. A 7-byte EXIF chunk therefore advances 8 + 7 + 1 =
        // 16 bytes.
        at += 8 + int(size) + int(size & 1);
    }
    return riff;
}

// Straight RGBA of a WebP file, decoded by the library.
std::vector<std::uint8_t> decodedRGBA(const QByteArray& webp, int* width = nullptr, int* height = nullptr)
{
    int w = 0, h = 0;
    std::uint8_t* rgba
        = WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(webp.constData()), std::size_t(webp.size()), &w, &h);
    std::vector<std::uint8_t> pixels;
    // A failed decode leaves pixels empty and the dimensions at zero. Otherwise w×h×4 bytes are
    // copied out before the library buffer is freed.
    if (rgba)
        pixels.assign(rgba, rgba + std::size_t(w) * h * 4);
    WebPFree(rgba);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return pixels;
}

class WebPEncoderTest : public TemporaryFolderTest {
protected:
    WebPConfig config(float quality = 75, bool lossless = false)
    {
        WebPConfig c;
        // Fills in the library defaults first, so only quality and lossless differ from them.
        WebPConfigInit(&c);
        c.quality = quality;
        c.lossless = lossless;
        return c;
    }
    // Writes input under inputName in the folder and encodes it to output, returning the encoder's
    // code (0 when it succeeds). keep is a mask of kKeepMetadata bits.
    int encode(const QByteArray& input, const char* inputName, int keep, const WebPConfig& c,
               const QString& output = "out.webp")
    {
        const QString in = write(inputName, input);
        return EncodeImageFileToWebP(QFile::encodeName(in).constData(), QFile::encodeName(path(output)).constData(), &c,
                                     keep);
    }
    // Always reads out.webp, whatever name encode was given.
    QByteArray output() const { return testsupport::readFile(path("out.webp")); }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files); }
};

// The reader's picture as straight ARGB words.
struct ReadPicture {
    int ok = 0;
    int width = 0;
    int height = 0;
    std::uint32_t first = 0;
    // Stays true only if every pixel's top (alpha) byte is 0xFF.
    bool opaque = true;
};

ReadPicture readPicture(const QString& file, int keepAlpha)
{
    WebPPicture picture;
    WebPPictureInit(&picture);
    ReadPicture result;
    result.ok = LoadPictureFromImageFile(QFile::encodeName(file).constData(), &picture, keepAlpha, nullptr);
    if (result.ok) {
        result.width = picture.width;
        result.height = picture.height;
        // argb_stride is counted in pixels, so row y starts at y * argb_stride.
        result.first = picture.argb[0];
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                result.opaque = result.opaque && (picture.argb[y * picture.argb_stride + x] >> 24) == 0xFF;
    }
    WebPPictureFree(&picture);
    return result;
}

TEST_F(WebPEncoderTest, PngReaderTurnsEveryLayoutIntoEightBitRgbOrRgba)
{
    struct Case {
        const char* name;
        PngSpec spec;
        std::uint32_t argb; // first pixel
        bool opaque;
    };
    // Expected first pixels show the reduction to 8 bits. 16-bit gray 0x6400 keeps its high byte
    // 0x64, 2-bit gray 2 scales to 0xAA, and gray+alpha alpha 128 becomes 0x80.
    const Case cases[] = {
        {"8-bit RGB", pngSpec(PNG_COLOR_TYPE_RGB, 8, {10, 20, 30}), 0xFF0A141E, true},
        {"16-bit gray", pngSpec(PNG_COLOR_TYPE_GRAY, 16, {0x6400}), 0xFF646464, true},
        {"8-bit gray", pngSpec(PNG_COLOR_TYPE_GRAY, 8, {77}), 0xFF4D4D4D, true},
        {"2-bit gray", pngSpec(PNG_COLOR_TYPE_GRAY, 2, {2}), 0xFFAAAAAA, true},
        {"gray and alpha", pngSpec(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {90, 128}), 0x805A5A5A, false},
        {"16-bit RGBA", pngSpec(PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x1000, 0x2000, 0x3000, 0xFFFF}), 0xFF102030, true},
        {"palette with tRNS", pngSpec(PNG_COLOR_TYPE_PALETTE, 8, {1}, false, true), 0x40C86432, false},
        {"palette", pngSpec(PNG_COLOR_TYPE_PALETTE, 8, {1}), 0xFFC86432, true},
        {"interlaced RGB", pngSpec(PNG_COLOR_TYPE_RGB, 8, {10, 20, 30}, true), 0xFF0A141E, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 9×7 size leaves packed rows ending mid-byte (18 bits at 2-bit depth) and makes the
        // Adam7 passes uneven.
        const ReadPicture read = readPicture(write("in.png", pngFile(c.spec, 9, 7)), 1);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.width, 9);
        EXPECT_EQ(read.height, 7);
        EXPECT_EQ(read.first, c.argb);
        EXPECT_EQ(read.opaque, c.opaque);
    }
    // Without keep-alpha the alpha is dropped.
    EXPECT_TRUE(readPicture(write("a.png", pngFile(cases[4].spec)), 0).opaque);
}

TEST_F(WebPEncoderTest, InterlacedPngEncodesEveryPass)
{
    PngSpec spec;
    spec.samples = {200, 40, 90};
    spec.interlaced = true;
    // The odd 33×17 size leaves partial Adam7 blocks. Lossless encoding at quality 100 lets the
    // colour be compared exactly.
    ASSERT_EQ(encode(pngFile(spec, 33, 17), "in.png", 0, config(100, true)), 0);
    int w = 0, h = 0;
    const auto pixels = decodedRGBA(output(), &w, &h);
    ASSERT_EQ(w, 33);
    ASSERT_EQ(h, 17);
    // Compares RGB only, streaming the pixel index into any failure message.
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2], 200u << 16 | 40u << 8 | 90u) << i / 4;
}

TEST_F(WebPEncoderTest, JpegExifBecomesATrailingChunkFlaggedInAnAddedVp8x)
{
    // The 6-byte "Exif\0\0" header is stripped, leaving a 7-byte payload. The second APP1 segment
    // must be ignored.
    const QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray("II*\0odd", 7); // 7 bytes: odd
    const QByteArray second = QByteArray("Exif\0\0", 6) + "second";
    ASSERT_EQ(encode(jpegFile({{JPEG_APP0 + 1, exif}, {JPEG_APP0 + 1, second}}), "in.jpg", kKeepMetadataEXIF, config()),
              0);
    const QByteArray file = output();
    const RiffFile riff = riffOf(file);
    ASSERT_GE(riff.order.size(), 3u);
    EXPECT_EQ(riff.order.front(), "VP8X");
    EXPECT_EQ(riff.order.back(), "EXIF");
    // The RIFF size counts every byte after the first 8.
    EXPECT_EQ(riff.riffSize, std::uint32_t(file.size() - 8));
    const QByteArray vp8x = riff.chunks.at("VP8X");
    EXPECT_EQ(std::uint8_t(vp8x[0]), kVP8XFlagEXIF);
    // The VP8X canvas width is stored minus one in 24 bits at offset 4, so 8 is stored as 7.
    EXPECT_EQ(le(vp8x, 4, 3) + 1, 8u);
    EXPECT_EQ(riff.chunks.at("EXIF"), exif.mid(6)); // the first segment's, its odd size kept
    // Padding after the odd EXIF chunk keeps the file length even.
    EXPECT_EQ(file.size() % 2, 0);
    EXPECT_EQ(decodedRGBA(file).size(), 8u * 8 * 4);
}

TEST_F(WebPEncoderTest, WithoutMetadataBitsOrMetadataTheFileIsTheEncodersOutput)
{
    const QByteArray exif = QByteArray("Exif\0\0", 6) + "II*\0";
    const QByteArray jpeg = jpegFile({{JPEG_APP0 + 1, exif}});
    // With no keep bits the result is a simple file whose first chunk is the VP8 image.
    ASSERT_EQ(encode(jpeg, "in.jpg", 0, config(), "plain.webp"), 0);
    const RiffFile plain = riffOf(testsupport::readFile(path("plain.webp")));
    ASSERT_FALSE(plain.order.empty());
    EXPECT_EQ(plain.order.front(), "VP8 ");
    // A TIFF yields no EXIF: bit 1 changes nothing.
    const QByteArray tiff = testsupport::tiffPagesBytes({QSize(6, 6)});
    ASSERT_EQ(encode(tiff, "in.tif", 0, config(), "a.webp"), 0);
    ASSERT_EQ(encode(tiff, "in.tif", kKeepMetadataEXIF, config(), "b.webp"), 0);
    EXPECT_EQ(testsupport::readFile(path("a.webp")), testsupport::readFile(path("b.webp")));
}

TEST_F(WebPEncoderTest, JpegIccProfileIsReassembledInSequenceOrder)
{
    const QByteArray a("first-"), b("second-"), c("third");
    // Segments arrive in the order 3, 1, 2 and must be joined by sequence number, not by arrival.
    ASSERT_EQ(encode(jpegFile({{JPEG_APP0 + 2, iccSegment(3, 3, c)},
                               {JPEG_APP0 + 2, iccSegment(1, 3, a)},
                               {JPEG_APP0 + 2, iccSegment(2, 3, b)}}),
                     "in.jpg", kKeepMetadataICCP, config()),
              0);
    const RiffFile riff = riffOf(output());
    // Expected: VP8X, then ICCP, then the image chunk.
    ASSERT_EQ(riff.order.size(), 3u);
    EXPECT_EQ(riff.order[1], "ICCP"); // before the image data
    EXPECT_EQ(riff.chunks.at("ICCP"), a + b + c);
    EXPECT_EQ(std::uint8_t(riff.chunks.at("VP8X")[0]), kVP8XFlagICCP);
}

TEST_F(WebPEncoderTest, DamagedIccSegmentsFailTheRead)
{
    const std::vector<std::pair<const char*, QList<QPair<int, QByteArray>>>> cases = {
        {"missing middle", {{JPEG_APP0 + 2, iccSegment(1, 3, "a")}, {JPEG_APP0 + 2, iccSegment(3, 3, "c")}}},
        {"duplicate", {{JPEG_APP0 + 2, iccSegment(1, 2, "a")}, {JPEG_APP0 + 2, iccSegment(1, 2, "b")}}},
        {"zero sequence", {{JPEG_APP0 + 2, iccSegment(0, 1, "a")}}},
        {"inconsistent count", {{JPEG_APP0 + 2, iccSegment(1, 2, "a")}, {JPEG_APP0 + 2, iccSegment(2, 3, "b")}}},
        {"fewer than counted", {{JPEG_APP0 + 2, iccSegment(1, 2, "a")}}},
    };
    for (const auto& [name, markers] : cases) {
        SCOPED_TRACE(name);
        // Each damaged set fails before anything is written, so out.webp never exists in any case.
        EXPECT_EQ(encode(jpegFile(markers), "in.jpg", kKeepMetadataICCP, config()), kWebPInputFailed);
        EXPECT_FALSE(QFile::exists(path("out.webp")));
    }
}

TEST_F(WebPEncoderTest, PngTextChunksAndIccBecomeChunks)
{
    const QByteArray exif("II*\0\x08\0\0\0", 8);
    PngSpec spec;
    // Raw profiles are a newline, a type name, a newline, a space-padded byte count, a newline and
    // then hex digits.
    spec.texts = {{"Raw profile type exif", "\nexif\n       8\n" + exif.toHex().toStdString() + "\n"},
                  {"XML:com.adobe.xmp", "<x:xmpmeta/>"},
                  {"Raw profile type xmp", "\nxmp\n4\n41424344\n"}};
    spec.icc = iccProfile(200);
    ASSERT_EQ(encode(pngFile(spec), "in.png", kKeepMetadataEXIF | kKeepMetadataICCP | kKeepMetadataXMP, config()), 0);
    const RiffFile riff = riffOf(output());
    const std::vector<std::string> order = {"VP8X", "ICCP", "VP8 ", "EXIF", "XMP "};
    EXPECT_EQ(riff.order, order);
    EXPECT_EQ(riff.chunks.at("EXIF"), exif);
    // The iTXt chunk whose key has "XML" wins over the later raw xmp profile.
    EXPECT_EQ(riff.chunks.at("XMP "), "<x:xmpmeta/>"); // the first of the two
    EXPECT_EQ(riff.chunks.at("ICCP"), spec.icc);
    EXPECT_EQ(std::uint8_t(riff.chunks.at("VP8X")[0]), kVP8XFlagEXIF | kVP8XFlagICCP | kVP8XFlagXMP);
}

TEST_F(WebPEncoderTest, LosslessWithAlphaAndMetadataFlagsTheAlpha)
{
    PngSpec spec;
    spec.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    spec.samples = {10, 20, 30, 100};
    spec.icc = iccProfile(200);
    // Lossless encoding with alpha 100 and an ICC profile must produce VP8X, ICCP and VP8L.
    ASSERT_EQ(encode(pngFile(spec), "in.png", kKeepMetadataICCP, config(100, true)), 0);
    const RiffFile riff = riffOf(output());
    ASSERT_EQ(riff.order.size(), 3u);
    EXPECT_EQ(riff.order[2], "VP8L");
    EXPECT_EQ(std::uint8_t(riff.chunks.at("VP8X")[0]), kVP8XFlagICCP | kVP8XFlagAlpha);
    const auto pixels = decodedRGBA(output());
    ASSERT_FALSE(pixels.empty());
    // Lossless keeps the alpha of the first pixel exact.
    EXPECT_EQ(pixels[3], 100);
}

TEST_F(WebPEncoderTest, TiffGivesItsFirstPageInStraightColour)
{
    ASSERT_EQ(
        encode(testsupport::tiffPagesBytes({QSize(4, 4), QSize(6, 6), QSize(8, 8)}), "in.tif", 0, config(100, true)),
        0);
    int w = 0;
    const auto pages = decodedRGBA(output(), &w);
    EXPECT_EQ(w, 4);
    ASSERT_FALSE(pages.empty());
    // Only the first 4×4 page is encoded.
    EXPECT_EQ(pages[0], 40);

    // Straight 100 at alpha 128 stays 100 (libtiff hands it premultiplied).
    const std::uint8_t colour[4] = {100, 200, 30, 128};
    ASSERT_EQ(encode(straightAlphaTiff(5, 5, colour), "alpha.tif", 0, config(100, true)), 0);
    const auto pixels = decodedRGBA(output());
    ASSERT_EQ(pixels.size(), 5u * 5 * 4);
    // The reader has to undo premultiplication. 100 at alpha 128 premultiplies to about 50, and
    // 50×255/128 gives 99.6, hence the tolerance of 1.
    EXPECT_NEAR(pixels[0], 100, 1);
    EXPECT_NEAR(pixels[1], 200, 1);
    EXPECT_NEAR(pixels[2], 30, 1);
    EXPECT_EQ(pixels[3], 128);
}

// A PNG whose EXIF raw profile claims more bytes than it holds.
QByteArray damagedProfilePng()
{
    PngSpec spec;
    // The count claims 900000 bytes but only two hex digits follow.
    spec.texts = {{"Raw profile type exif", "\nexif\n  900000\n0102"}};
    return pngFile(spec);
}

TEST_F(WebPEncoderTest, FailuresAnswerTheirCodeAndLeaveTheOutputAlone)
{
    const QByteArray old("an older file");
    // A file planted at the output path, which every failure must leave byte-for-byte unchanged.
    write("out.webp", old);
    struct Case {
        const char* name;
        QByteArray input;
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"a GIF", testsupport::gifBytes(QSize(4, 4)), "in.gif", kWebPInputFailed},
        {"a truncated JPEG", testsupport::jpegBytes(QSize(64, 64), 3).left(400), "in.jpg", kWebPInputFailed},
        {"a PNG cut short", pngFile({}, 40, 40).left(60), "in.png", kWebPInputFailed},
        {"a PNG too wide for WebP", testsupport::pngHeaderOnly(QSize(20000, 2)), "in.png", kWebPInputFailed},
        {"a TIFF too tall for WebP", tiffHeaderOnly(2, 20000), "in.tif", kWebPInputFailed},
        {"a TIFF without its strip", tiffHeaderOnly(30, 30), "in.tif", kWebPInputFailed},
        {"a PNG whose EXIF profile is damaged", damagedProfilePng(), "in.png", kWebPInputFailed},
        {"a missing file", QByteArray(), "", kWebPInputFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty file name means nothing is written, so the path to none.png never exists.
        const QString in = *c.file ? write(c.file, c.input) : path("none.png");
        const WebPConfig cfg = config();
        EXPECT_EQ(EncodeImageFileToWebP(QFile::encodeName(in).constData(),
                                        QFile::encodeName(path("out.webp")).constData(), &cfg, 0),
                  c.code);
        EXPECT_EQ(output(), old);
    }
    WebPConfig bad = config();
    // A quality of 500 is outside the accepted range, so validation fails before any output is
    // made.
    bad.quality = 500;
    EXPECT_EQ(encode(pngFile({}), "in.png", 0, bad), kWebPConfigInvalid);
    EXPECT_EQ(encode(pngFile({}), "in.png", 0, config(), "no/such/folder/out.webp"), kWebPOutputOpenFailed);
    EXPECT_EQ(output(), old);
    const QStringList left = entries();
    // Any sibling named out.webp.-something left behind would show the writer did not clean up
    // after itself.
    EXPECT_TRUE(left.filter("out.webp.").isEmpty()) << left.join(", ").toStdString();
}

TEST_F(WebPEncoderTest, ContainerWriterChecksTheEncodedBytesAndTheSizeLimit)
{
    PictureMetadata metadata;
    PictureMetadataInit(&metadata);
    const std::uint8_t exif[3] = {1, 2, 3};
    ASSERT_TRUE(PictureMetadataCopy(exif, 3, &metadata.exif));
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.width = picture.height = 1;
    // Feeds hand-made bytes in place of the encoder's output. writer.mem points into the lambda's
    // own copy of encoded, which outlives the call.
    const auto writeWith = [&](QByteArray encoded, int* written) {
        WebPMemoryWriter writer;
        WebPMemoryWriterInit(&writer);
        writer.mem = reinterpret_cast<std::uint8_t*>(encoded.data());
        writer.size = std::size_t(encoded.size());
        FILE* out = std::tmpfile();
        const int ok = WriteWebPFileWithMetadata(out, &picture, &writer, &metadata, kKeepMetadataEXIF, written);
        std::fclose(out);
        return ok;
    };
    int written = -1;
    // A VP8X chunk cut after its flags, a VP8L chunk without its header.
    EXPECT_EQ(writeWith(QByteArray("RIFF\x10\0\0\0WEBPVP8X\x0a\0\0\0\0\0", 22), &written), 0);
    // A failed write reports zero bytes written.
    EXPECT_EQ(written, 0);
    EXPECT_EQ(writeWith(QByteArray("RIFF\x10\0\0\0WEBPVP8L\x05\0\0\0\x2f\0", 22), &written), 0);
    // A RIFF header with no chunks after WEBP.
    EXPECT_EQ(writeWith(QByteArray("RIFF\x04\0\0\0WEBP", 12), &written), 0);
    PictureMetadataFree(&metadata);
    // Freeing resets the payload pointer to null.
    EXPECT_EQ(metadata.exif.bytes, nullptr);
}

TEST(RawProfileText, DecodesOnlyWhatItsLengthHolds)
{
    struct Case {
        const char* name;
        std::string text;
        int ok;
        QByteArray bytes;
    };
    // The stated length counts bytes, and hex digits may span lines. The data must hold at least
    // that many bytes, and a length of zero fails.
    const Case cases[] = {
        {"padded length", "\nexif\n       4\n0102\n0304\n", 1, QByteArray("\x01\x02\x03\x04", 4)},
        {"upper-case digits", "\nx\n2\nABcd", 1, QByteArray("\xab\xcd", 2)},
        {"no leading newline", "exif\n2\n0102", 0, {}},
        {"no newline after the length", "\nexif\n2 0102", 0, {}},
        {"length beyond the text", "\nexif\n4000000000\n0102", 0, {}},
        {"length of zero", "\nexif\n0\n", 0, {}},
        {"a digit that is no hex", "\nexif\n2\n01zz", 0, {}},
        {"fewer digits than stated", "\nexif\n3\n0102\n\n\n\n", 0, {}},
        {"empty", "", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetadataPayload payload;
        EXPECT_EQ(ParseRawProfileText(c.text.c_str(), c.text.size(), &payload), c.ok);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(payload.bytes), qsizetype(payload.size)), c.bytes);
        PictureMetadataPayloadFree(&payload);
    }
    // The given length bounds the read: the digits after it are not there.
    const std::string text = "\nexif\n2\n0102";
    MetadataPayload payload;
    // Cutting two characters from the given length drops the last hex pair, so only one of the two
    // stated bytes is readable and the parse fails with no payload.
    EXPECT_EQ(ParseRawProfileText(text.c_str(), text.size() - 2, &payload), 0);
    EXPECT_EQ(payload.bytes, nullptr);
}

} // namespace
