/*
 * Checks ImageSource, which opens a file or byte array, names its type from the content, reports
 * per-frame properties as nested maps keyed by the kCGImageProperty names, and decodes frames to
 * Bitmaps by index. Inputs come from the testsupport fixtures or are built by hand, and the
 * fixture's open helper writes them to a temporary folder before opening them. The tests cover
 * each decoder's type, size, model, alpha and depth, palette frames, default resolution,
 * orientation and metadata groups, and multi-page TIFF. They also cover refusal of oversized,
 * truncated, damaged or unsupported data, and a TIFF tag holding several values.
 */
#include "platform/image/ImageSource.h"
#include "platform/image/ImagePropertyKeys.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace platform::image;
namespace k = platform::image::keys;

namespace {

class ImageSourceTest : public testsupport::TemporaryFolderTest {
protected:
    // Writes the bytes under the given name in the temporary folder and opens the written path, so
    // the extension may disagree with the content.
    std::shared_ptr<ImageSource> open(const QString& name, const QByteArray& bytes)
    {
        return ImageSource::open(write(name, bytes));
    }
};

TEST_F(ImageSourceTest, EachDecoderNamesItsType)
{
    // Each row gives the expected type identifier and frame 0's properties; depth is bits per
    // sample, so the 16-bit PNG reports 16.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* uti;
        int width, height;
        const char* model;
        bool alpha;
        int depth;
    } cases[] = {
        {"a.jpg", testsupport::jpegBytes({30, 20}, 3), "public.jpeg", 30, 20, "RGB", false, 8},
        {"b.png", testsupport::png16AlphaBytes({5, 4}), "public.png", 5, 4, "RGB", true, 16},
        {"c.gif", testsupport::gifBytes({4, 2}), "com.compuserve.gif", 4, 2, "RGB", false, 8},
        {"d.bmp", testsupport::bmpBytes({3, 2}), "com.microsoft.bmp", 3, 2, "RGB", false, 8},
        {"e.sgi", testsupport::sgiBytes({2, 2}), "com.sgi.sgi-image", 2, 2, "RGB", false, 8},
        {"f.tif", testsupport::tiffPagesBytes({{6, 5}}), "public.tiff", 6, 5, "RGB", false, 8},
        {"g.jpg", testsupport::jpegBytes({8, 8}, 4), "public.jpeg", 8, 8, "CMYK", false, 8},
        {"h.jpg", testsupport::jpegBytes({8, 8}, 1), "public.jpeg", 8, 8, "Gray", false, 8},
        // Named for another type: the content decides.
        {"i.png", testsupport::jpegBytes({9, 9}, 3), "public.jpeg", 9, 9, "RGB", false, 8},
        // Drawn by ImageMagick at 150 dpi: an inch by half an inch.
        {"j.wmf", testsupport::wmfBytes({1440, 720}), "com.microsoft.wmf", 150, 75, "RGB", true, 8},
    };
    for (const auto& c : cases) {
        const auto source = open(c.name, c.bytes);
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->typeIdentifier(), c.uti) << c.name;
        const QVariantMap p = source->properties(0);
        EXPECT_EQ(p.value(k::kCGImagePropertyPixelWidth).toInt(), c.width) << c.name;
        EXPECT_EQ(p.value(k::kCGImagePropertyPixelHeight).toInt(), c.height) << c.name;
        EXPECT_EQ(p.value(k::kCGImagePropertyColorModel).toString(), c.model) << c.name;
        EXPECT_EQ(p.value(k::kCGImagePropertyHasAlpha).toBool(), c.alpha) << c.name;
        EXPECT_EQ(p.value(k::kCGImagePropertyDepth).toInt(), c.depth) << c.name;
        // Decoding frame 0 must give the size its properties announced.
        const Bitmap bitmap = source->image(0);
        ASSERT_FALSE(bitmap.isNull()) << c.name;
        EXPECT_EQ(bitmap.width(), c.width) << c.name;
        EXPECT_EQ(bitmap.height(), c.height) << c.name;
    }
}

TEST_F(ImageSourceTest, PixelsAndModelsOfDecodedFrames)
{
    const Bitmap png = open("a.png", testsupport::png16AlphaBytes({5, 1}))->image(0);
    EXPECT_EQ(png.colorModel(), ColorModel::RGB);
    // The 16-bit PNG with alpha decodes to straight, not premultiplied, alpha and keeps 16-bit
    // samples.
    EXPECT_EQ(png.alpha(), Bitmap::Alpha::Straight);
    EXPECT_EQ(png.sampleFormat(), SampleFormat::UInt16);
    EXPECT_FALSE(png.isPremultiplied());

    const Bitmap cmyk = open("b.jpg", testsupport::jpegBytes({4, 4}, 4))->image(0);
    EXPECT_EQ(cmyk.colorModel(), ColorModel::CMYK);
    EXPECT_EQ(cmyk.samplesPerPixel(), 4);

    const Bitmap sgi = open("c.sgi", testsupport::sgiBytes({2, 2}))->image(0);
    ASSERT_EQ(sgi.colorModel(), ColorModel::RGB);
    // The first three bytes, one RGB pixel, are checked against exact values, so the decoded
    // samples must come through without any change.
    EXPECT_EQ(sgi.pixels().left(3), QByteArray("\1\2\3", 3));

    const Bitmap bmp = open("d.bmp", testsupport::bmpBytes({3, 2}))->image(0);
    EXPECT_EQ(bmp.pixels().left(3), QByteArray("\x0a\x14\x1e", 3));

    const Bitmap gif = open("e.gif", testsupport::gifBytes({4, 2}))->image(0);
    const QImage image = gif.toQImage();
    // The GIF fixture's first two pixels must decode as white and then black.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(Qt::black));
}

TEST_F(ImageSourceTest, PaletteFramesSayTheyAreIndexedAndDecodeToColours)
{
    QImage palette(3, 2, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(0, 0, 0), qRgb(200, 10, 10)});
    // Every pixel holds index 1 of the two-entry colour table, saved by Qt as PNG into the buffer.
    palette.fill(1);
    QByteArray palettePng;
    QBuffer buffer(&palettePng);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && palette.save(&buffer, "PNG"));
    const struct {
        const char* name;
        QByteArray bytes;
        bool indexed;
    } cases[] = {
        {"a.gif", testsupport::gifBytes({4, 2}), true},
        {"b.png", palettePng, true},
        {"c.png", testsupport::pngBytes({3, 2}), false},
        {"d.jpg", testsupport::jpegBytes({2, 2}, 1), false},
    };
    for (const auto& c : cases) {
        const auto source = open(c.name, c.bytes);
        ASSERT_TRUE(source) << c.name;
        // Indexed must be true for the GIF and the palette PNG, and false for the true-colour PNG
        // and the gray JPEG.
        EXPECT_EQ(source->properties(0).value(k::kCGImagePropertyIsIndexed).toBool(), c.indexed) << c.name;
    }
    const Bitmap png = open("e.png", palettePng)->image(0);
    EXPECT_EQ(png.colorModel(), ColorModel::RGB);
    // The palette frame decodes to RGB, with index 1 expanded to that table entry's red, green and
    // blue.
    EXPECT_EQ(png.pixels().left(3), QByteArray("\xc8\x0a\x0a", 3));
}

TEST_F(ImageSourceTest, MissingOrNonsensicalResolutionIsSeventyTwo)
{
    const struct {
        const char* name;
        QByteArray bytes;
        double dpi;
    } cases[] = {
        {"a.bmp", testsupport::bmpBytes({2, 2}), 72}, // none: the library says 0
        {"b.sgi", testsupport::sgiBytes({2, 2}), 72}, // none: the library says 25.4
        {"c.jpg", testsupport::jpegBytes({2, 2}, 3), 72},
        {"d.jpg", testsupport::jpegBytes({2, 2}, 3, 0, 300), 300},
        {"e.tif", testsupport::tiffPagesBytes({{2, 2}}, 150), 150},
    };
    // For each file the DPI width and height properties and the decoded bitmap's dpiX must agree:
    // c.jpg, built without a density argument, reports 72, and d.jpg, built with 300, reports 300.
    for (const auto& c : cases) {
        const auto source = open(c.name, c.bytes);
        ASSERT_TRUE(source) << c.name;
        const QVariantMap p = source->properties(0);
        EXPECT_NEAR(p.value(k::kCGImagePropertyDPIWidth).toDouble(), c.dpi, 0.01) << c.name;
        EXPECT_NEAR(p.value(k::kCGImagePropertyDPIHeight).toDouble(), c.dpi, 0.01) << c.name;
        EXPECT_NEAR(source->image(0).dpiX(), c.dpi, 0.01) << c.name;
    }
}

TEST_F(ImageSourceTest, OrientationAndMetadataGroups)
{
    // The checks below read this JPEG back with orientation 6 and a JFIF density of 200.
    const auto source = open("a.jpg", testsupport::jpegBytes({30, 20}, 3, 6, 200));
    ASSERT_TRUE(source);
    const QVariantMap p = source->properties(0);
    EXPECT_EQ(p.value(k::kCGImagePropertyOrientation).toInt(), 6);
    const QVariantMap tiff = p.value(k::kCGImagePropertyTIFFDictionary).toMap();
    // Orientation appears both at the top level and inside the TIFF group; JFIF density unit 1
    // means dots per inch.
    EXPECT_EQ(tiff.value(k::kCGImagePropertyTIFFOrientation).toInt(), 6);
    const QVariantMap jfif = p.value(k::kCGImagePropertyJFIFDictionary).toMap();
    EXPECT_EQ(jfif.value(k::kCGImagePropertyJFIFXDensity).toInt(), 200);
    EXPECT_EQ(jfif.value(k::kCGImagePropertyJFIFDensityUnit).toInt(), 1);
    // The pixels are as stored: turning them is the caller's business.
    EXPECT_EQ(source->image(0).width(), 30);

    const QVariantMap png = open("b.png", testsupport::png16AlphaBytes({2, 2}))->properties(0);
    // The PNG gets its own metadata group, and the GIF group reports a global colour map.
    EXPECT_TRUE(png.contains(k::kCGImagePropertyPNGDictionary));
    const QVariantMap gif = open("c.gif", testsupport::gifBytes({2, 2}))->properties(0);
    EXPECT_TRUE(
        gif.value(k::kCGImagePropertyGIFDictionary).toMap().value(k::kCGImagePropertyGIFHasGlobalColorMap).toBool());
}

TEST_F(ImageSourceTest, PagesOfDifferentSizesAreFramesLoadedOneByOne)
{
    // Three pages of different sizes; page i's first sample is expected to be 40 * (i + 1), that
    // is 40, 80 and 120, which tells the frames apart.
    const auto source = open("pages.tif", testsupport::tiffPagesBytes({{10, 8}, {4, 3}, {7, 7}}));
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 3);
    const QSize sizes[] = {{10, 8}, {4, 3}, {7, 7}};
    for (int i = 0; i < 3; ++i) {
        const Bitmap page = source->image(i);
        ASSERT_FALSE(page.isNull()) << i;
        EXPECT_EQ(QSize(page.width(), page.height()), sizes[i]);
        EXPECT_EQ(quint8(page.pixels()[0]), 40 * (i + 1));
        EXPECT_EQ(source->properties(i).value(k::kCGImagePropertyPixelWidth).toInt(), sizes[i].width());
    }
    // An index past the end or a negative one gives a null Bitmap and empty properties, not an
    // error.
    EXPECT_TRUE(source->image(3).isNull());
    EXPECT_TRUE(source->image(-1).isNull());
    EXPECT_TRUE(source->properties(3).isEmpty());
}

TEST_F(ImageSourceTest, DataSourcesReadLikeFiles)
{
    const auto source = ImageSource::fromData(testsupport::jpegBytes({12, 7}, 3));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), "public.jpeg");
    EXPECT_EQ(source->image(0).width(), 12);
    // Empty data, and text in no image format, are refused with an empty pointer.
    EXPECT_FALSE(ImageSource::fromData(QByteArray()));
    EXPECT_FALSE(ImageSource::fromData("plain words, no image"));
}

TEST_F(ImageSourceTest, DamagedTruncatedAndOversizedImagesFail)
{
    // Headers claiming far more pixels than the limit are refused before decoding.
    EXPECT_FALSE(open("huge.png", testsupport::pngHeaderOnly({100000, 100000})));
    // With ImageSourceOptions{1000}, even a 64 x 64 JPEG of 4096 pixels is refused at open.
    const auto limited
        = ImageSource::open(write("small.jpg", testsupport::jpegBytes({64, 64}, 3)), ImageSourceOptions{1000});
    EXPECT_FALSE(limited);

    const QByteArray jpeg = testsupport::jpegBytes({256, 256}, 3);
    const auto halfJpeg = open("half.jpg", jpeg.left(jpeg.size() / 2));
    // A truncated file may be refused at open, or opened with frame 0 then failing to decode;
    // either outcome passes, and the same holds for each format below.
    EXPECT_TRUE(!halfJpeg || halfJpeg->image(0).isNull());

    const QByteArray png = testsupport::png16AlphaBytes({128, 128});
    const auto halfPng = open("half.png", png.left(png.size() / 2));
    EXPECT_TRUE(!halfPng || halfPng->image(0).isNull());

    const QByteArray tiff = testsupport::tiffPagesBytes({{64, 64}});
    const auto halfTiff = open("half.tif", tiff.left(tiff.size() / 2));
    EXPECT_TRUE(!halfTiff || halfTiff->image(0).isNull());

    const QByteArray sgi = testsupport::sgiBytes({64, 64});
    const auto halfSgi = open("half.sgi", sgi.left(sgi.size() / 2));
    EXPECT_TRUE(!halfSgi || halfSgi->image(0).isNull());

    const QByteArray bmp = testsupport::bmpBytes({64, 64});
    const auto halfBmp = open("half.bmp", bmp.left(bmp.size() / 2));
    EXPECT_TRUE(!halfBmp || halfBmp->image(0).isNull());

    const QByteArray gif = testsupport::gifBytes({64, 64});
    const auto halfGif = open("half.gif", gif.left(gif.size() / 2));
    EXPECT_TRUE(!halfGif || halfGif->image(0).isNull());

    EXPECT_FALSE(open("empty.jpg", QByteArray()));
    // A GIF signature followed by only four more bytes is refused at open.
    EXPECT_FALSE(open("noise.gif", QByteArray("GIF89a\xff\xff\xff\xff", 10)));
    // A path that does not exist gives an empty pointer.
    EXPECT_FALSE(ImageSource::open(path("missing.png")));
}

TEST_F(ImageSourceTest, ADamagedFrameDecodedWholeFailsEveryTime)
{
    // libvips's pool could report a small frame whose decoding failed as
    // made, one time in a few: the test reads each many times.
    QByteArray png = testsupport::pngBytes({40, 40}, Qt::blue);
    // indexOf finds the chunk name, and eight bytes on lies inside the chunk's compressed data;
    // XOR with a non-zero value always changes that byte.
    const qsizetype pixels = png.indexOf("IDAT") + 8;
    png[pixels] = char(png[pixels] ^ 0x5A);
    const QByteArray jpeg = testsupport::jpegBytes({48, 32}, 3);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"PNG with a damaged pixel chunk", png}, {"JPEG cut in its scan", jpeg.left(jpeg.size() * 7 / 10)}};
    for (const auto& c : cases)
        for (int round = 0; round < 40; ++round) {
            // A copy each time, as each picture of a document comes.
            const auto source = ImageSource::fromData(QByteArray(c.bytes.constData(), c.bytes.size()));
            // Each of the 40 fresh sources per case must refuse the data or give a null frame; a
            // single decode that reports success fails the test.
            ASSERT_TRUE(!source || source->image(0).isNull()) << c.name << ", round " << round;
        }
}

TEST_F(ImageSourceTest, WebPAndPDFAreNoImageSources)
{
    // WebP data and a minimal PDF are both refused at open.
    EXPECT_FALSE(open("a.webp", testsupport::webpBytes({4, 4}, false, true)));
    EXPECT_FALSE(open("a.pdf", "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"));
}

} // namespace

TEST_F(ImageSourceTest, EachElementOfAManyValuedTagIsListedOnce)
{
    // A gray pixel and a tag of the IFD type holding three numbers: each
    // element was once the whole value spelled out again, which took a
    // hostile TIFF of 200 KB minutes and gigabytes to open.
    QByteArray tiff("II*\0\x16\0\0\0\x80\0\x07\0\0\0\x08\0\0\0\x09\0\0\0", 22);
    const struct {
        quint16 tag, type;
        quint32 count, value;
    } entries[] = {{256, 4, 1, 1}, {257, 4, 1, 1}, {258, 4, 1, 8}, {259, 4, 1, 1},    {262, 4, 1, 1},
                   {273, 4, 1, 8}, {278, 4, 1, 1}, {279, 4, 1, 1}, {50000, 13, 3, 10}};
    const auto put = [&](auto value) {
        char bytes[sizeof value];
        qToLittleEndian(value, bytes);
        tiff.append(bytes, sizeof value);
    };
    // The directory starts with its record count in 16 bits, here 9; the zero 32-bit offset after
    // the records marks that no further directory follows.
    put(quint16(std::size(entries)));
    for (const auto& entry : entries) {
        put(entry.tag);
        put(entry.type);
        put(entry.count);
        put(entry.value);
    }
    put(quint32(0));
    const auto source = open("many.tif", tiff);
    ASSERT_TRUE(source);
    const QVariantMap group = source->properties(0).value(k::kCGImagePropertyTIFFDictionary).toMap();
    // The tag 50000 has no name and is keyed by its hex form, 0xc350; its three values must appear
    // once each, as 7, 8 and 9.
    EXPECT_EQ(group.value(QStringLiteral("kCGImagePropertyTIFF0xc350")).toList(), QVariantList({7, 8, 9}));
}
