/*
 * Tests the WebP decoding entry points and the writers for decoded buffers, using libwebp to
 * encode small solid-colour images and hand-built RIFF chunks for an animation. WebPDecoderTest
 * decodes through DecodeWebPDataToTIFFFile and checks the TIFF both at fixed little-endian
 * offsets, read with le16 and le32, and by reading it back through libtiff. DecodedWritersTest
 * builds WebPDecBuffer objects over its own memory, filled with counting bytes so each output byte
 * can be traced to its place in the buffer, and passes them to SaveDecodedImage for each format.
 * Each save goes to a new numbered file with stderr captured, so return codes and messages are
 * checked together. Failure cases check that no file appears and that an existing file keeps its
 * contents.
 */
#include "engine/codecs/WebPDecoder.h"
#include "engine/codecs/DecodedImageWriters.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QFile>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <vector>

namespace {

// Every pixel is 200, 100, 50 with alpha 128 or 255; lossless always encodes RGBA, so its alpha
// follows the flag, while lossy encodes RGBA at quality 90 only when alpha is asked and RGB
// otherwise.
QByteArray encodeWebP(int w, int h, bool alpha, bool lossless)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        pixels[i * 4 + 0] = 200;
        pixels[i * 4 + 1] = 100;
        pixels[i * 4 + 2] = 50;
        pixels[i * 4 + 3] = alpha ? 128 : 255;
    }
    std::uint8_t* out = nullptr;
    std::size_t size = 0;
    if (lossless)
        size = WebPEncodeLosslessRGBA(pixels.data(), w, h, w * 4, &out);
    else if (alpha)
        size = WebPEncodeRGBA(pixels.data(), w, h, w * 4, 90, &out);
    else {
        // The RGB encoder takes three bytes per pixel, so the same colour is rebuilt without its
        // alpha byte.
        std::vector<std::uint8_t> rgb;
        for (int i = 0; i < w * h; ++i)
            rgb.insert(rgb.end(), {200, 100, 50});
        size = WebPEncodeRGB(rgb.data(), w, h, w * 3, 90, &out);
    }
    // The encoded buffer belongs to libwebp, so it is copied into the QByteArray before WebPFree
    // releases it.
    QByteArray data(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    WebPFree(out);
    return data;
}

// Appends the low bytes of value, least significant first; higher bytes are cut off, so a 3-byte
// field only holds values below 2^24.
void putLE(QByteArray& to, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.append(static_cast<char>(value >> (8 * i)));
}

// Builds a RIFF chunk of four-character code, little-endian payload size and payload, plus a zero
// pad byte when the size is odd so the next chunk starts on an even offset; the size field leaves
// the pad out.
QByteArray chunk(const char* fourcc, const QByteArray& payload)
{
    QByteArray out(fourcc, 4);
    putLE(out, payload.size(), 4);
    out += payload;
    if (payload.size() & 1)
        out.append('\0');
    return out;
}

// A one-frame animation around a lossless 2 x 2 frame.
QByteArray animatedWebP()
{
    // A still WebP begins with 12 bytes of "RIFF", size and "WEBP", so mid(12) keeps only its
    // image chunk for reuse inside ANMF.
    const QByteArray still = encodeWebP(2, 2, false, true);
    const QByteArray frameChunk = still.mid(12); // the VP8L chunk
    QByteArray vp8x;
    putLE(vp8x, 0x02, 4); // animation flag
    // Canvas width and height are stored minus one, so 1 means 2 pixels, matching the frame.
    putLE(vp8x, 1, 3);
    putLE(vp8x, 1, 3);
    QByteArray anim;
    // Background colour (four bytes) and loop count (two bytes), both zero.
    putLE(anim, 0, 4);
    putLE(anim, 0, 2);
    QByteArray anmf;
    // Frame x and y offsets, width and height minus one (1, so 2 x 2), duration 100 and a flags
    // byte, then the frame's own chunk.
    putLE(anmf, 0, 3);
    putLE(anmf, 0, 3);
    putLE(anmf, 1, 3);
    putLE(anmf, 1, 3);
    putLE(anmf, 100, 3);
    anmf.append('\0');
    anmf += frameChunk;
    QByteArray body = "WEBP" + chunk("VP8X", vp8x) + chunk("ANIM", anim) + chunk("ANMF", anmf);
    QByteArray riff("RIFF");
    // The RIFF size counts everything after its own field, "WEBP" included, which is why body
    // begins with it.
    putLE(riff, body.size(), 4);
    return riff + body;
}

// Each byte is cast to uint8 first so a char above 127 does not sign-extend into the high bits.
std::uint16_t le16(const QByteArray& b, int at)
{
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}
std::uint32_t le32(const QByteArray& b, int at)
{
    return le16(b, at) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

class WebPDecoderTest : public testsupport::TemporaryFolderTest {
protected:
    // A fresh config on each call keeps one decode's output settings out of the next; the result
    // is the decoder's status, 0 on success.
    int decodeToTIFF(const QByteArray& webp, const QString& name)
    {
        WebPDecoderConfig config;
        EXPECT_TRUE(WebPInitDecoderConfig(&config));
        return DecodeWebPDataToTIFFFile(reinterpret_cast<const std::uint8_t*>(webp.constData()), webp.size(), &config,
                                        QFile::encodeName(path(name)));
    }
};

TEST_F(WebPDecoderTest, LosslessWithAlphaGivesPremultipliedFifteenEntryTIFF)
{
    ASSERT_EQ(decodeToTIFF(encodeWebP(3, 2, true, true), "a.tif"), 0);
    const QByteArray tiff = testsupport::readFile(path("a.tif"));
    // 210 bytes of header and directory plus 3 x 2 pixels of 4 bytes: 234.
    ASSERT_EQ(tiff.size(), 210 + 3 * 2 * 4);
    // "II" marks little-endian order and the first directory starts at 8, so le16 at offset 8 is
    // its entry count.
    EXPECT_EQ(tiff.left(8), QByteArray("II*\0\x08\0\0\0", 8));
    EXPECT_EQ(le16(tiff, 8), 15);
    // Entries are 12 bytes each after the 2-byte count, so the fifteenth starts at 10 + 12 x 14 =
    // 178, its value at 186, and 190 holds the zero next-directory offset.
    EXPECT_EQ(le16(tiff, 178), 338);
    EXPECT_EQ(le32(tiff, 186), 1u); // associated alpha
    EXPECT_EQ(le32(tiff, 190), 0u);
    // 72 and 1 at 202 and 206 match the resolution libtiff reads back below as 72.
    EXPECT_EQ(le32(tiff, 202), 72u);
    EXPECT_EQ(le32(tiff, 206), 1u);

    TIFF* t = TIFFOpen(QFile::encodeName(path("a.tif")), "r");
    ASSERT_TRUE(t);
    std::uint32_t w = 0, h = 0;
    std::uint16_t spp = 0, extraCount = 0;
    std::uint16_t* extra = nullptr;
    float xres = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(spp, 4);
    ASSERT_EQ(extraCount, 1);
    EXPECT_EQ(extra[0], EXTRASAMPLE_ASSOCALPHA);
    EXPECT_FLOAT_EQ(xres, 72);
    std::vector<std::uint8_t> row(TIFFScanlineSize(t));
    ASSERT_EQ(TIFFReadScanline(t, row.data(), 1), 1);
    // Premultiplying scales each channel by 128/255, so 100 becomes about 50 and 50 about 25.
    EXPECT_NEAR(row[0], 100, 1); // 200 at alpha 128
    EXPECT_NEAR(row[1], 50, 1);
    EXPECT_NEAR(row[2], 25, 1);
    EXPECT_EQ(row[3], 128);
    TIFFClose(t);
}

TEST_F(WebPDecoderTest, LossyWithoutAlphaGivesFourteenEntryTIFF)
{
    ASSERT_EQ(decodeToTIFF(encodeWebP(4, 3, false, false), "b.tif"), 0);
    const QByteArray tiff = testsupport::readFile(path("b.tif"));
    // 210 + 4 x 3 pixels x 3 bytes = 246: the fixed part is as long as with 15 entries.
    ASSERT_EQ(tiff.size(), 210 + 4 * 3 * 3);
    EXPECT_EQ(le16(tiff, 8), 14);
    // With 14 entries, 178 lies just past the last one and holds the zero next-directory offset.
    EXPECT_EQ(le32(tiff, 178), 0u);
    EXPECT_EQ(tiff.mid(182, 8), QByteArray("\1\0\0\0\1\0\0\0", 8));
    // 94 and 118 are 10 + 12 x 7 and 10 + 12 x 9, the starts of the eighth and tenth entries,
    // whose values sit 8 bytes in.
    EXPECT_EQ(le16(tiff, 94 + 8), 3); // SamplesPerPixel
    // One strip of 4 x 3 pixels x 3 samples = 36 bytes.
    EXPECT_EQ(le32(tiff, 118 + 8), 4u * 3 * 3); // StripByteCounts

    TIFF* t = TIFFOpen(QFile::encodeName(path("b.tif")), "r");
    ASSERT_TRUE(t);
    std::uint16_t spp = 0;
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(spp, 3);
    std::vector<std::uint8_t> row(TIFFScanlineSize(t));
    ASSERT_EQ(TIFFReadScanline(t, row.data(), 2), 1);
    // Lossy coding shifts the colour a little, hence the tolerance of 12.
    EXPECT_NEAR(row[0], 200, 12);
    EXPECT_NEAR(row[1], 100, 12);
    TIFFClose(t);
}

TEST_F(WebPDecoderTest, OnePixelTIFFSizes)
{
    ASSERT_EQ(decodeToTIFF(encodeWebP(1, 1, false, true), "rgb.tif"), 0);
    ASSERT_EQ(decodeToTIFF(encodeWebP(1, 1, true, true), "rgba.tif"), 0);
    // The fixed 210 bytes plus one pixel of 3 or 4 samples.
    EXPECT_EQ(QFile(path("rgb.tif")).size(), 213);
    EXPECT_EQ(QFile(path("rgba.tif")).size(), 214);
}

TEST_F(WebPDecoderTest, DataThatIsNoWebPWritesNothing)
{
    // Both inputs give kWebPFeaturesFailed, and neither may leave a file behind.
    EXPECT_EQ(decodeToTIFF("RIFF\0\0\0\0WEBPVP8 garbage", "c.tif"), kWebPFeaturesFailed);
    EXPECT_EQ(decodeToTIFF(testsupport::pngBytes({2, 2}), "c.tif"), kWebPFeaturesFailed);
    EXPECT_FALSE(QFile::exists(path("c.tif")));
}

TEST_F(WebPDecoderTest, TruncatedDataFailsWithoutAFile)
{
    const QByteArray whole = encodeWebP(64, 64, false, false);
    // Half of a 64 x 64 image gets past the feature check but fails decoding, and must leave no
    // file at all in the folder.
    EXPECT_EQ(decodeToTIFF(whole.left(whole.size() / 2), "d.tif"), kWebPDecodeFailed);
    EXPECT_FALSE(QFile::exists(path("d.tif")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(WebPDecoderTest, AnimationIsAnnouncedAndAttempted)
{
    // The decoder reports animations on stderr, captured here so the message text can be compared.
    testing::internal::CaptureStderr();
    const int result = decodeToTIFF(animatedWebP(), "e.tif");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error! Decoding of an animated WebP file is not supported.\n"
                       "       Use webpmux to extract the individual frames or\n"
                       "       vwebp to view this image.\n"),
              std::string::npos);
    // The library does not decode animations: reported, and no file.
    EXPECT_EQ(result, kWebPDecodeFailed);
    EXPECT_FALSE(QFile::exists(path("e.tif")));
}

TEST_F(WebPDecoderTest, SizeIsReadWithoutDecoding)
{
    const QByteArray webp = encodeWebP(7, 5, false, false);
    int w = 0, h = 0;
    // The header alone is enough.
    EXPECT_EQ(GetWebPImageSize(reinterpret_cast<const std::uint8_t*>(webp.constData()), 30, &w, &h), 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(GetWebPImageSize(reinterpret_cast<const std::uint8_t*>("nothing"), 7, &w, &h), kWebPFeaturesFailed);
}

TEST_F(WebPDecoderTest, DecodeIntoTheCallersConfiguration)
{
    const QByteArray webp = encodeWebP(2, 2, true, true);
    WebPDecoderConfig config;
    ASSERT_TRUE(WebPInitDecoderConfig(&config));
    // The output lands in the caller's config, which then holds a decoded buffer freed below with
    // WebPFreeDecBuffer.
    ASSERT_EQ(DecodeWebPDataToRGBA(reinterpret_cast<const std::uint8_t*>(webp.constData()), webp.size(), &config), 0);
    EXPECT_EQ(config.output.colorspace, MODE_RGBA);
    // Unlike the TIFF path, the RGBA output keeps 200 at alpha 128.
    EXPECT_EQ(config.output.u.RGBA.rgba[0], 200); // straight, not premultiplied
    EXPECT_EQ(config.output.u.RGBA.rgba[3], 128);
    WebPFreeDecBuffer(&config.output);
}

// A decoded buffer over memory of the test's own.
struct Buffer {
    WebPDecBuffer b{};
    std::vector<std::uint8_t> memory;

    // is_external_memory tells libwebp the planes live in the test's own vector, which must
    // outlive b.
    Buffer(WEBP_CSP_MODE mode, int w, int h)
    {
        WebPInitDecBuffer(&b);
        b.colorspace = mode;
        b.width = w;
        b.height = h;
        b.is_external_memory = 1;
        if (mode == MODE_YUV || mode == MODE_YUVA) {
            // Chroma planes are half size rounded up: 5 x 3 gives 3 x 2.
            const int uw = (w + 1) / 2, uh = (h + 1) / 2;
            // Y and alpha take w x h each and U and V uw x uh each: for 5 x 3, 15 + 15 + 6 + 6 =
            // 42 bytes.
            memory.assign(static_cast<std::size_t>(w) * h * 2 + uw * uh * 2, 0);
            // Bytes count up from 1 so each plane shows its position: for 5 x 3, Y holds 1..15, U
            // 16..21 and V 22..27.
            for (std::size_t i = 0; i < memory.size(); ++i)
                memory[i] = static_cast<std::uint8_t>(i + 1);
            WebPYUVABuffer& p = b.u.YUVA;
            p.y = memory.data();
            p.y_stride = w;
            p.y_size = static_cast<std::size_t>(w) * h;
            p.u = p.y + p.y_size;
            p.u_stride = uw;
            p.u_size = static_cast<std::size_t>(uw) * uh;
            p.v = p.u + p.u_size;
            p.v_stride = uw;
            p.v_size = p.u_size;
            if (mode == MODE_YUVA) {
                p.a = p.v + p.v_size;
                p.a_stride = w;
                p.a_size = static_cast<std::size_t>(w) * h;
            }
        } else {
            // Three bytes per pixel for RGB and BGR, four for every other packed mode.
            const int bpp = mode == MODE_RGB || mode == MODE_BGR ? 3 : 4;
            memory.assign(static_cast<std::size_t>(w) * h * bpp, 0);
            // Byte i holds 10 + i, wrapping after 255.
            for (std::size_t i = 0; i < memory.size(); ++i)
                memory[i] = static_cast<std::uint8_t>(10 + i);
            b.u.RGBA.rgba = memory.data();
            b.u.RGBA.stride = w * bpp;
            b.u.RGBA.size = memory.size();
        }
    }
};

class DecodedWritersTest : public testsupport::TemporaryFolderTest {
protected:
    // Saves to the next numbered file, keeps stderr in m_stderr, checks the return against
    // expected (1 by default) and returns the file's bytes.
    QByteArray save(const Buffer& buffer, int format, int expected = 1)
    {
        const QString file = path(QString("out%1").arg(m_count++));
        testing::internal::CaptureStderr();
        const int result = SaveDecodedImage(&buffer.b, format, QFile::encodeName(file));
        m_stderr = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, expected) << format;
        return testsupport::readFile(file);
    }
    int m_count = 0;
    std::string m_stderr;
};

TEST_F(DecodedWritersTest, BMPRowsArePaddedAndStoredTopFirst)
{
    const QByteArray bmp = save(Buffer(MODE_BGR, 3, 2), DecodedImageBMP);
    EXPECT_NE(m_stderr.find("Saved file "), std::string::npos);
    // A 3-pixel BGR row is 9 bytes, padded to 12 for 4-byte alignment: 54 header bytes + 2 x 12.
    ASSERT_EQ(bmp.size(), 54 + 12 * 2);
    EXPECT_EQ(bmp.left(2), "BM");
    EXPECT_EQ(le32(bmp, 2), 54u + 24);
    EXPECT_EQ(le32(bmp, 10), 54u);
    EXPECT_EQ(le32(bmp, 14), 40u);
    EXPECT_EQ(le32(bmp, 18), 3u);
    // A height of -2 stores rows top first.
    EXPECT_EQ(static_cast<std::int32_t>(le32(bmp, 22)), -2);
    EXPECT_EQ(le16(bmp, 28), 24);
    EXPECT_EQ(le32(bmp, 38), 2400u);
    // The first row is buffer bytes 10..18 unchanged, then three zero pad bytes.
    EXPECT_EQ(bmp.mid(54, 12), QByteArray("\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\0\0\0", 12));
    EXPECT_EQ(le16(save(Buffer(MODE_BGRA, 1, 1), DecodedImageBMP), 28), 32);
}

TEST_F(DecodedWritersTest, PGMInterleavesChromaAndPadsOddRows)
{
    const QByteArray pgm = save(Buffer(MODE_YUV, 5, 3), DecodedImagePGM);
    // Width 6 fits the two 3-wide chroma planes side by side; height is 3 luma rows plus 2 chroma
    // rows.
    const QByteArray head = "P5\n6 5\n255\n";
    ASSERT_EQ(pgm.size(), head.size() + 6 * 5);
    EXPECT_TRUE(pgm.startsWith(head));
    const QByteArray body = pgm.mid(head.size());
    // Each 5-byte luma row is padded with a zero to the width of 6.
    EXPECT_EQ(body.mid(0, 6), QByteArray("\1\2\3\4\5\0", 6));
    EXPECT_EQ(body.mid(6, 6), QByteArray("\6\7\x08\x09\x0a\0", 6));
    // First chroma row: U 16..18, then V 22..24.
    EXPECT_EQ(body.mid(18, 6), QByteArray("\x10\x11\x12\x16\x17\x18", 6));

    const QByteArray withAlpha = save(Buffer(MODE_YUVA, 5, 3), DecodedImagePGM);
    // Alpha adds its 3 rows: 3 + 2 + 3 = 8.
    EXPECT_TRUE(withAlpha.startsWith("P5\n6 8\n255\n"));
}

TEST_F(DecodedWritersTest, RawYUVAndAlphaPlane)
{
    const QByteArray yuv = save(Buffer(MODE_YUV, 5, 3), DecodedImageYUV);
    // The 15-byte Y plane followed by the 6-byte U and V planes, with no header or padding.
    EXPECT_EQ(yuv.size(), 15 + 6 + 6);
    EXPECT_EQ(yuv.mid(15, 6), QByteArray("\x10\x11\x12\x13\x14\x15", 6)); // all U, then V

    const QByteArray alpha = save(Buffer(MODE_YUVA, 2, 2), DecodedImageAlphaPlane);
    // For 2 x 2, Y is 1..4, U is 5 and V is 6, so the alpha plane holds 7..10, written as a 2 x 2
    // PGM.
    EXPECT_EQ(alpha, QByteArray("P5\n2 2\n255\n\x07\x08\x09\x0a", 15));
    // A buffer with no alpha plane returns 0 for this format.
    save(Buffer(MODE_YUV, 2, 2), DecodedImageAlphaPlane, 0);
}

TEST_F(DecodedWritersTest, PortableMapsAndPNGReadBack)
{
    EXPECT_EQ(save(Buffer(MODE_RGB, 1, 1), DecodedImagePPM), QByteArray("P6\n1 1\n255\n\x0a\x0b\x0c"));
    EXPECT_EQ(save(Buffer(MODE_RGBA, 1, 1), DecodedImagePAM),
              QByteArray("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                         "\x0a\x0b\x0c\x0d"));

    const QByteArray png = save(Buffer(MODE_RGBA, 2, 2), DecodedImagePNG);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.constData(), png.size()));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA);
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    // Decoding the PNG back gives exactly the buffer's bytes.
    EXPECT_EQ(pixels, Buffer(MODE_RGBA, 2, 2).memory);
}

TEST_F(DecodedWritersTest, StraightAlphaIsTaggedUnassociated)
{
    const QByteArray tiff = save(Buffer(MODE_RGBA, 1, 1), DecodedImageTIFF);
    ASSERT_EQ(tiff.size(), 214);
    // Straight alpha is tagged 2 at the offset where the premultiplied decode wrote 1.
    EXPECT_EQ(le32(tiff, 186), 2u);
}

TEST_F(DecodedWritersTest, UnsuitableBuffersAreRefusedBeforeAnythingIsOpened)
{
    const struct {
        WEBP_CSP_MODE mode;
        int format;
    } refused[] = {
        {MODE_rgbA, DecodedImagePAM},
        {MODE_rgbA, DecodedImagePNG},
        {MODE_BGR, DecodedImagePNG},
        {MODE_RGBA, DecodedImagePPM},
        {MODE_RGB, DecodedImageBMP},
        {MODE_BGRA, DecodedImageTIFF},
        {MODE_RGB, DecodedImagePGM},
        {MODE_YUV, DecodedImageTIFF},
        {MODE_RGB, 8},
        {MODE_RGB, -1},
    };
    // Each refused pairing targets an existing file, which must keep its contents, and no other
    // file may appear.
    const QString existing = write("keep.bin", "old contents");
    for (const auto& c : refused) {
        Buffer buffer(c.mode, 2, 2);
        testing::internal::CaptureStderr();
        // Every pairing listed, including the out-of-range formats 8 and -1, must return 0.
        EXPECT_EQ(SaveDecodedImage(&buffer.b, c.format, QFile::encodeName(existing)), 0) << c.mode << " " << c.format;
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(testsupport::readFile(existing), "old contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.bin"});
}

TEST_F(DecodedWritersTest, BuffersShorterThanTheirRowsAreRefused)
{
    Buffer shortRGB(MODE_RGB, 4, 4);
    // One byte less than the 48 that 4 rows of 12 bytes need.
    shortRGB.b.u.RGBA.size -= 1;
    save(shortRGB, DecodedImageTIFF, 0);
    Buffer narrowStride(MODE_RGBA, 4, 4);
    // 8 bytes is less than the 16 a row of four RGBA pixels takes.
    narrowStride.b.u.RGBA.stride = 8;
    save(narrowStride, DecodedImagePNG, 0);
    Buffer shortV(MODE_YUV, 5, 3);
    // V needs 3 x 2 = 6 bytes; 5 falls short.
    shortV.b.u.YUVA.v_size = 5;
    save(shortV, DecodedImageYUV, 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DecodedWritersTest, StandardOutputAndUnopenableFiles)
{
    Buffer buffer(MODE_RGB, 1, 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // "-" sends the image to stdout, with only the notice going to stderr.
    EXPECT_EQ(SaveDecodedImage(&buffer.b, DecodedImagePPM, "-"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "scribora.engine.codecs: Saved to stdout\n");
    EXPECT_EQ(out, std::string("P6\n1 1\n255\n\x0a\x0b\x0c"));

    const QByteArray missing = QFile::encodeName(path("no/such/folder/x.ppm"));
    testing::internal::CaptureStderr();
    // A path inside missing folders cannot be opened, so the save returns 0 and names the path on
    // stderr.
    EXPECT_EQ(SaveDecodedImage(&buffer.b, DecodedImagePPM, missing), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "scribora.engine.codecs: Error opening output file " + missing.toStdString() + "\n");
}

} // namespace
