/*
 * Tests DecodeJPEGBuffer and EncodeJPEGBuffer against Qt's JPEG reader and by round trips through
 * each other. decode passes sentinel outputs in and records what changed, so a failure can be
 * required to write nothing. encode copies the output buffer into a QByteArray and releases it
 * with std::free. Streams come from Qt's writer through gradientJpeg, from testsupport::jpegBytes,
 * or from encode. withDensity patches the JFIF density bytes to try each unit.
 */
#include "engine/codecs/JPEGBuffer.h"
#include "tests/support/ImageFixtures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Each output starts at a sentinel: code -7, DPI -1, width and height 0. A decode that writes
// nothing on failure can thus be told apart, and pixelsSet records whether the pixel pointer was
// replaced.
struct Decoded {
    int result = -1;
    int code = -7;
    std::vector<std::uint8_t> samples;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double xDPI = -1;
    double yDPI = -1;
    bool pixelsSet = false;
};

Decoded decode(const QByteArray& jpeg)
{
    Decoded d;
    std::uint8_t* pixels = reinterpret_cast<std::uint8_t*>(&d); // a sentinel: must stay when it fails
    // size starts at 12345 for the same reason and must still hold it after any failure.
    std::size_t size = 12345;
    d.result = DecodeJPEGBuffer(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), size_t(jpeg.size()), &d.code,
                                nullptr, &pixels, &size, &d.width, &d.height, &d.xDPI, &d.yDPI);
    d.pixelsSet = pixels != reinterpret_cast<std::uint8_t*>(&d);
    // On success the decoder's buffer is copied and then released with std::free, so it has to
    // come from malloc.
    if (d.result == 0) {
        d.samples.assign(pixels, pixels + size);
        std::free(pixels);
    } else {
        EXPECT_EQ(size, 12345u);
    }
    return d;
}

QByteArray encode(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                  J_COLOR_SPACE space, int components, double dpi, int quality = 90)
{
    // out starts non-null and size at 99, so a failed encode must itself set out to null and size
    // to 0 to pass these checks.
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(1);
    std::size_t size = 99;
    EncodeJPEGBuffer(width, height, pixels.data(), space, components, &out, dpi, dpi, &size, quality);
    if (!out) {
        EXPECT_EQ(size, 0u);
        return {};
    }
    QByteArray data(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return data;
}

// A picture with something on every block, saved by Qt's own writer.
QByteArray gradientJpeg(QImage::Format format, QSize size = {37, 23})
{
    QImage image(size, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // Quality 80 through Qt's writer, so the stream comes from an encoder other than the one under
    // test.
    image.save(&buffer, "JPEG", 80);
    return data;
}

// The JFIF density fields of a stream that starts with SOI and APP0 JFIF.
QByteArray withDensity(QByteArray jpeg, int unit, int density)
{
    // Byte 13 is the unit, and bytes 14–15 and 16–17 are the big-endian X and Y density. They
    // follow SOI (2 bytes), the APP0 marker (2), its length (2), "JFIF\0" (5) and the version (2).
    // For example, 300 is written as 0x01, 0x2C.
    jpeg[13] = char(unit);
    jpeg[14] = char(density >> 8);
    jpeg[15] = char(density & 0xff);
    jpeg[16] = char(density >> 8);
    jpeg[17] = char(density & 0xff);
    return jpeg;
}

// The decoder must return exactly the bytes Qt's reader gives after conversion to RGB888 or
// Grayscale8. The expected codes are 2 for the three-sample stream and 1 for gray.
TEST(JPEGBufferTest, SamplesMatchAnotherReaderInEachColourModel)
{
    const struct {
        const char* name;
        QByteArray jpeg;
        int code;
        int components;
    } cases[] = {
        {"YCbCr", gradientJpeg(QImage::Format_RGB32), 2, 3},
        {"gray", gradientJpeg(QImage::Format_Grayscale8), 1, 1},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.jpeg);
        ASSERT_EQ(d.result, 0) << c.name;
        EXPECT_EQ(d.code, c.code) << c.name;
        ASSERT_EQ(d.samples.size(), size_t(37 * 23 * c.components)) << c.name;
        QImage other = QImage::fromData(c.jpeg, "JPEG");
        other = other.convertToFormat(c.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        // Rows are compared one by one, 37 × components bytes each, so the decoder's rows must be
        // packed with no padding.
        for (int y = 0; y < 23; ++y)
            ASSERT_EQ(0,
                      std::memcmp(other.constScanLine(y), d.samples.data() + y * 37 * c.components,
                                  size_t(37 * c.components)))
                << c.name << " row " << y;
    }
    // Adobe CMYK: the four bytes as stored.
    const Decoded cmyk = decode(testsupport::jpegBytes({16, 8}, 4));
    ASSERT_EQ(cmyk.result, 0);
    EXPECT_EQ(cmyk.code, 4);
    ASSERT_EQ(cmyk.samples.size(), size_t(16 * 8 * 4));
    // A tolerance of 2 allows for lossy coding around the values the fixture stored.
    EXPECT_NEAR(cmyk.samples[0], 200, 2);
    EXPECT_NEAR(cmyk.samples[1], 20, 2);
}

TEST(JPEGBufferTest, DensityIsReportedInDotsPerInchOnlyWhenTheStreamGivesAUnit)
{
    const QByteArray jfif = testsupport::jpegBytes({8, 8}, 3, 0, 300);
    const struct {
        int unit;
        int density;
        double expected; // -1: untouched
    } cases[] = {{1, 300, 300}, {2, 118, 299.72}, {0, 5, -1}, {3, 50, -1}};
    for (const auto& c : cases) {
        const Decoded d = decode(withDensity(jfif, c.unit, c.density));
        ASSERT_EQ(d.result, 0) << c.unit;
        EXPECT_NEAR(d.xDPI, c.expected, 0.001) << c.unit;
        EXPECT_NEAR(d.yDPI, c.expected, 0.001) << c.unit;
    }
}

TEST(JPEGBufferTest, ACutStreamDecodesToItsFullSize)
{
    // Most of the stream is its scan: the cuts fall inside it.
    const QByteArray whole = gradientJpeg(QImage::Format_RGB32, {160, 120});
    for (const double part : {0.9, 0.6}) {
        // Cut at 90% and 60%, the stream still succeeds with the header's full 160 × 120 size and
        // a buffer of 160 × 120 × 3 bytes.
        const Decoded d = decode(whole.left(qsizetype(whole.size() * part)));
        ASSERT_EQ(d.result, 0) << part;
        EXPECT_EQ(d.width, 160u);
        EXPECT_EQ(d.height, 120u);
        EXPECT_EQ(d.samples.size(), size_t(160 * 120 * 3));
    }
}

TEST(JPEGBufferTest, FailuresTouchNoOutput)
{
    QByteArray huge = testsupport::jpegBytes({8, 8}, 3);
    // In the SOF0 segment, height and width sit 5 and 7 bytes after the marker, past 2 marker
    // bytes, 2 length bytes and 1 precision byte. Both are set to 0xFFDC = 65500.
    const qsizetype frame = huge.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(frame, 0);
    for (int i : {5, 7}) { // height and width: 65500 each
        huge[frame + i] = char(0xff);
        huge[frame + i + 1] = char(0xdc);
    }
    // Written with a density of 72, so a cut stream that got as far as reading it would change
    // xDPI.
    const QByteArray jpeg = testsupport::jpegBytes({8, 8}, 3, 0, 72);
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"not a JPEG", "plain words"},
        {"only the start marker", "\xff\xd8"},
        {"a header of 65500 x 65500 pixels", huge},
        {"cut before its frame", jpeg.left(frame > 30 ? 30 : frame)},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.data);
        // Each failure returns 1 and leaves the pixel pointer, code, width and DPI as they were;
        // decode itself also checks that size stays 12345.
        EXPECT_EQ(d.result, 1) << c.name;
        EXPECT_FALSE(d.pixelsSet) << c.name;
        EXPECT_EQ(d.code, -7) << c.name;
        EXPECT_EQ(d.width, 0u) << c.name;
        EXPECT_EQ(d.xDPI, -1) << c.name;
    }
    EXPECT_EQ(decode(QByteArray()).result, 1);
}

TEST(JPEGBufferTest, CMYKIsWrittenWithItsDensityAndTheAdobeMarker)
{
    const std::vector<std::uint8_t> cmyk(size_t(10 * 6 * 4), 64);
    const QByteArray stream = encode(10, 6, cmyk, JCS_CMYK, 4, 300);
    ASSERT_FALSE(stream.isEmpty());
    // The written CMYK stream must carry both a JFIF and an Adobe marker, and must decode back
    // with code 4 and the 300 DPI given.
    EXPECT_TRUE(stream.contains("JFIF"));
    EXPECT_TRUE(stream.contains("Adobe"));
    const Decoded d = decode(stream);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.code, 4);
    EXPECT_EQ(d.xDPI, 300);
    // Byte 5 is the second channel of the second pixel; every byte was 64, within 2 after lossy
    // coding.
    EXPECT_NEAR(d.samples[5], 64, 2);

    // Densities a JFIF field cannot hold are brought into its range.
    const std::vector<std::uint8_t> gray(16, 128);
    const struct {
        double dpi;
        double written;
    } densities[] = {{70000, 65535}, {0.4, 1}, {0, 72}, {std::nan(""), 72}, {299.9, 299}};
    for (const auto& c : densities) {
        const Decoded back = decode(encode(4, 4, gray, JCS_GRAYSCALE, 1, c.dpi));
        ASSERT_EQ(back.result, 0) << c.dpi;
        EXPECT_EQ(back.xDPI, c.written) << c.dpi;
    }
}

TEST(JPEGBufferTest, PicturesLibJPEGRefusesGiveNothingAndTheProgramGoesOn)
{
    const std::vector<std::uint8_t> pixels(size_t(3 * 3), 0);
    const struct {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
        J_COLOR_SPACE space;
        int components;
    } cases[] = {
        {"no width", 0, 3, JCS_GRAYSCALE, 1},
        {"a side over 65500", 70000, 1, JCS_GRAYSCALE, 1},
        {"components the space does not have", 1, 1, JCS_CMYK, 3},
    };
    // Each refused picture must give an empty result. Reaching the next case shows that libjpeg's
    // error exit returns to the caller instead of ending the process.
    for (const auto& c : cases)
        EXPECT_TRUE(encode(c.width, c.height, pixels, c.space, c.components, 72).isEmpty()) << c.name;
}

} // namespace
