/*
 * Checks ImageConverter's rendering: the OrientationTransform matrix for each angle and flip, and
 * how RenderImage turns, mirrors and resizes. It also covers the choice of colour model and alpha,
 * fitting the resolution to a target page, sharpening, CMYK JPEG through libjpeg on older systems,
 * and colour conversion. Most tests go through Rendering, which sets an output type and colour
 * mode with m_keepRenderedImage on, so the result is read from m_renderedImage. Sources come from
 * marked, whose pixels encode their own coordinates, and solid, where every byte has one value.
 */
#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "engine/codecs/JPEGBuffer.h"
#include "platform/SystemInfo.h"
#include "platform/image/BitmapImageRep.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>

using platform::image::Bitmap;
using platform::image::ColorModel;
using platform::image::SampleFormat;

namespace {

// Red grows to the right and green downwards: a turned or mirrored result
// cannot pass for another.
QRgb marker(int x, int y) { return qRgb(10 + 40 * x, 20 + 30 * y, 99); }

// Drawn as RGB888 and then converted, so the bitmap has three 8-bit channels and no alpha.
Bitmap marked(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, marker(x, y));
    return Bitmap::fromQImage(image);
}

Bitmap solid(int width, int height, ColorModel model, Bitmap::Alpha alpha, int value)
{
    // One sample per colour component, plus one when the bitmap has alpha.
    const int samples = componentsOf(model) + (alpha == Bitmap::Alpha::None ? 0 : 1);
    return Bitmap::fromPixels(width, height, model, alpha, SampleFormat::UInt8,
                              QByteArray(qsizetype(width) * height * samples, char(value)));
}

// A converter that keeps what it renders.
struct Rendering {
    ImageConverter converter;
    Rendering(std::int32_t type = ImageTypePNG, std::int32_t mode = ColorModeKeep)
    {
        // The output URL is empty; the tests read the kept rendering rather than a file.
        converter.SetOutput(0.9, type, QUrl());
        converter.SetColorMode(mode);
        converter.m_keepRenderedImage = true;
    }
    Bitmap render(const Bitmap& image, std::uint64_t width, std::uint64_t height, bool sharpen = false)
    {
        // The target rectangle always covers the whole requested size, and a failure returns a
        // null Bitmap.
        if (!converter.RenderImage(image, width, height, sharpen, QRectF(0, 0, double(width), double(height))))
            return {};
        return converter.m_renderedImage;
    }
};

TEST(OrientationTransformTest, AngleAndFlipChooseTheMatrix)
{
    const double W = 40, H = 30;
    // The expected matrices for a 40 by 30 image. Each translation moves a turned or mirrored
    // image back into positive coordinates; for example, the horizontal mirror maps x to 40 - x.
    const QTransform matrices[8] = {
        QTransform(1, 0, 0, 1, 0, 0),  QTransform(-1, 0, 0, 1, W, 0),  QTransform(-1, 0, 0, -1, W, H),
        QTransform(1, 0, 0, -1, 0, H), QTransform(0, -1, -1, 0, H, W), QTransform(0, -1, 1, 0, 0, W),
        QTransform(0, 1, 1, 0, 0, 0),  QTransform(0, 1, -1, 0, H, 0),
    };
    const struct {
        std::int64_t angle;
        std::int32_t flip;
        int index;
    } cases[] = {
        {90, 0, 7},
        {-270, 1, 6},
        {90, 2, 4},
        {180, 0, 2},
        {-180, 1, 3},
        {180, 2, 1},
        {270, 0, 5},
        {-90, 1, 4},
        {270, 2, 6},
        {0, 0, 0},
        {45, 1, 1},
        {360, 2, 3},
        {0, 3, 2},
        {180, 3, 0},
        {90, 3, 5}, // both flips: a half
                    // turn more
        {0, 5, 1},
        {0, -2, 3},
        {0, 7, 2}, // flips beyond 0 to 3 are taken modulo 4
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrientationTransform(40, 30, c.flip, c.angle), matrices[c.index]) << c.angle << " " << c.flip;
}

// On a 5 by 3 source, a 90-degree turn moves pixel (0, 0) to (0, 4) of a 3 by 5 result; flips 1
// and 2 mirror across the vertical and the horizontal axis.
TEST(ImageRenderingTest, TurnsAndMirrorsAreThoseOfACanvasWhoseYAxisPointsUp)
{
    const int w = 5, h = 3;
    const struct {
        std::int64_t angle;
        std::int32_t flip;
        bool turned;
        // Where pixel (x, y) of the source lands.
        QPoint (*target)(int x, int y);
    } cases[] = {
        // 90 degrees turn counter-clockwise: the top left corner goes to the bottom left.
        {90, 0, true, [](int x, int y) { return QPoint(y, w - 1 - x); }},
        {-270, 0, true, [](int x, int y) { return QPoint(y, w - 1 - x); }},
        {270, 0, true, [](int x, int y) { return QPoint(h - 1 - y, x); }},
        {180, 0, false, [](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); }},
        {0, 1, false, [](int x, int y) { return QPoint(w - 1 - x, y); }},
        {0, 2, false, [](int x, int y) { return QPoint(x, h - 1 - y); }},
        {45, 0, false, [](int x, int y) { return QPoint(x, y); }},
    };
    for (const auto& c : cases) {
        Rendering r;
        // Rotation and flip are set on the fields directly, not through SetRotation, so the angle
        // is used as given.
        r.converter.m_rotation = c.angle;
        r.converter.m_flip = c.flip;
        const QImage result = r.render(marked(w, h), w, h).toQImage();
        ASSERT_EQ(result.size(), c.turned ? QSize(h, w) : QSize(w, h)) << c.angle;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(result.pixel(c.target(x, y)), marker(x, y))
                    << c.angle << " " << c.flip << " " << x << "," << y;
    }
}

TEST(ImageRenderingTest, QuarterTurnsExchangeTheSizeAndTheResolutions)
{
    for (const std::int64_t angle : {90, -90, 45}) {
        Rendering r;
        // After a quarter turn the 200 and 100 dpi trade axes along with the pixel sizes. A
        // 45-degree angle changes neither.
        r.converter.SetResolution(200, 100); // vertical, horizontal
        r.converter.m_rotation = angle;
        const Bitmap result = r.render(solid(400, 300, ColorModel::RGB, Bitmap::Alpha::None, 128), 400, 300);
        const bool turned = angle != 45;
        EXPECT_EQ(result.width(), turned ? 300 : 400) << angle;
        EXPECT_EQ(result.height(), turned ? 400 : 300) << angle;
        EXPECT_EQ(r.converter.m_horizontalResolution, turned ? 200 : 100) << angle;
        EXPECT_EQ(r.converter.m_verticalResolution, turned ? 100 : 200) << angle;
    }
}

TEST(ImageRenderingTest, TransparencyAndColourModelsFollowTheOutput)
{
    const Bitmap rgba = solid(4, 4, ColorModel::RGB, Bitmap::Alpha::Straight, 100);
    const Bitmap cmyka = solid(4, 4, ColorModel::CMYK, Bitmap::Alpha::Straight, 100);
    const Bitmap opaque = solid(4, 4, ColorModel::RGB, Bitmap::Alpha::None, 100);
    const struct {
        const char* name;
        Bitmap source;
        std::int32_t type;
        std::int32_t mode;
        ColorModel model;
        bool alpha;
        std::int32_t modeAfter;
    } cases[] = {
        {"PNG with transparency in RGB", rgba, ImageTypePNG, ColorModeRGB, ColorModel::RGB, true, ColorModeRGB},
        {"PNG with transparency in gray", rgba, ImageTypePNG, ColorModeGray, ColorModel::Gray, false, ColorModeGray},
        {"CMYK with alpha as JPEG", cmyka, ImageTypeJPEG, ColorModeKeep, ColorModel::RGB, true, ColorModeRGB},
        {"CMYK with alpha as TIFF", cmyka, ImageTypeTIFF, ColorModeKeep, ColorModel::CMYK, true, ColorModeKeep},
        {"anything as CMYK TIFF", rgba, ImageTypeCMYKTIFF, ColorModeRGB, ColorModel::CMYK, true, ColorModeRGB},
        {"an opaque image gains no alpha", opaque, ImageTypePNG, ColorModeRGB, ColorModel::RGB, false, ColorModeRGB},
        {"its own model kept", cmyka.withoutAlpha(), ImageTypeTIFF, ColorModeKeep, ColorModel::CMYK, false,
         ColorModeKeep},
    };
    for (const auto& c : cases) {
        Rendering r(c.type, c.mode);
        const Bitmap result = r.render(c.source, 4, 4);
        ASSERT_FALSE(result.isNull()) << c.name;
        EXPECT_EQ(result.colorModel(), c.model) << c.name;
        EXPECT_EQ(result.hasAlpha(), c.alpha) << c.name;
        EXPECT_EQ(r.converter.m_colorMode, c.modeAfter) << c.name;
    }
    // The transparency kept in RGB is the source's.
    Rendering rgb(ImageTypePNG, ColorModeRGB);
    // Byte 3 is the first pixel's alpha in RGBA order, and it keeps the source's 100.
    EXPECT_EQ(quint8(rgb.render(rgba, 4, 4).pixels()[3]), 100);
}

class PaletteRenderingTest : public testsupport::TemporaryFolderTest { };

TEST_F(PaletteRenderingTest, PaletteImagesKeptInTheirOwnModelAreDrawnInRGB)
{
    const QString gif = write("palette.gif", testsupport::gifBytes({6, 4}));
    const struct {
        std::int32_t type;
        std::int32_t mode;
        ColorModel model;
        std::int32_t modeAfter;
    } cases[] = {
        {ImageTypePNG, ColorModeKeep, ColorModel::RGB, ColorModeRGB},
        // A model asked for is no palette: it stays.
        {ImageTypePNG, ColorModeGray, ColorModel::Gray, ColorModeGray},
        {ImageTypeTIFF, ColorModeCMYK, ColorModel::CMYK, ColorModeCMYK},
        {ImageTypeCMYKTIFF, ColorModeKeep, ColorModel::CMYK, ColorModeKeep},
    };
    for (const auto& c : cases) {
        ImageConverter converter;
        // Each case loads the GIF afresh, so the colour mode changed by one case cannot carry into
        // the next.
        ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(gif)));
        converter.SetOutput(0.9, c.type, QUrl());
        converter.SetColorMode(c.mode);
        converter.m_keepRenderedImage = true;
        ASSERT_TRUE(converter.RenderImage(converter.SourceBitmapRep()->bitmap(), 6, 4, false, QRectF(0, 0, 6, 4)));
        // A palette image kept in its own model is drawn as RGB and the mode becomes RGB; modes
        // asked for explicitly stay as they are.
        EXPECT_EQ(converter.m_renderedImage.colorModel(), c.model) << c.type << " " << c.mode;
        EXPECT_EQ(converter.m_colorMode, c.modeAfter) << c.type << " " << c.mode;
    }
}

TEST(ImageRenderingTest, ResolutionIsForcedOrFittedToTheTargetPage)
{
    const struct {
        int width;
        int height;
        double forced;
        double expected;
    } cases[] = {
        {3000, 2000, 0, 72.0 * 3000 / 612}, // wider than the page: printed no larger
        {500, 400, 0, 96}, // fits: the resolution stays
        {500, 400, 150, 150},
    };
    for (const auto& c : cases) {
        Rendering r;
        // With no forced resolution, a 3000-pixel width on a 612-point page raises the resolution
        // to 72 * 3000 / 612, about 352.94 dpi, so the image prints at the page width. 500 pixels
        // at 96 dpi is 375 points, which fits, so 96 stays. A forced 150 overrides both.
        r.converter.SetResolution(96, 96);
        r.converter.m_targetPageWidth = 612;
        r.converter.m_targetPageHeight = 792;
        r.converter.m_forcedResolution = c.forced;
        const Bitmap result
            = r.render(solid(c.width, c.height, ColorModel::Gray, Bitmap::Alpha::None, 9), c.width, c.height);
        ASSERT_FALSE(result.isNull());
        EXPECT_NEAR(r.converter.m_horizontalResolution, c.expected, 0.01) << c.width;
        EXPECT_NEAR(r.converter.m_verticalResolution, c.expected, 0.01) << c.width;
        EXPECT_NEAR(result.dpiX(), c.expected, 0.01) << c.width;
    }
}

TEST(ImageRenderingTest, BitmapsThatCannotBeMadeFailAndNothingIsWritten)
{
    const Bitmap small = solid(2, 2, ColorModel::RGB, Bitmap::Alpha::None, 1);
    Rendering r;
    // A zero width, a size over the pixel limit and a null source all fail, and m_renderedImage
    // stays null afterwards.
    EXPECT_TRUE(r.render(small, 0, 2).isNull());
    EXPECT_TRUE(r.render(small, 20000, 20000).isNull()); // over the pixel limit, refused before any pixel
    EXPECT_TRUE(r.render(Bitmap(), 2, 2).isNull());
    EXPECT_TRUE(r.converter.m_renderedImage.isNull());
}

TEST(ImageRenderingTest, SharpeningSteepensEdges)
{
    // A step from 60 to 200 between columns 5 and 6, one byte per pixel.
    QImage step(12, 4, QImage::Format_Grayscale8);
    step.fill(60);
    for (int y = 0; y < 4; ++y)
        for (int x = 6; x < 12; ++x)
            step.setPixel(x, y, qRgb(200, 200, 200));
    const Bitmap source = Bitmap::fromQImage(step);
    Rendering plain, sharp;
    const QByteArray before = plain.render(source, 12, 4).pixels();
    const QByteArray after = sharp.render(source, 12, 4, true).pixels();
    ASSERT_EQ(before.size(), after.size());
    // Unsharpened, column 5 stays at 60. Sharpening pushes it below 60 and column 6 above 200.
    EXPECT_EQ(before[5], char(60));
    EXPECT_LT(quint8(after[5]), 60);
    EXPECT_GT(quint8(after[6]), 200);
}

TEST(ImageRenderingTest, CMYKJPEGOnOlderSystemsGoesThroughLibJPEG)
{
    // Simulates system version 10.6.8 for this test.
    platform::setSystemVersionForTesting(platform::SystemVersion{10, 6, 8});
    ImageConverter c;
    c.SetOutput(0.9, ImageTypeJPEG, QUrl());
    c.SetColorMode(ColorModeCMYK);
    c.SetResolution(300, 300);
    QList<QByteArray> received;
    c.m_dataSink
        = [](const QByteArray& data, void* context) { static_cast<QList<QByteArray>*>(context)->append(data); };
    c.m_dataSinkContext = &received;
    c.m_keepRenderedImage = true; // no part on this road
    const bool rendered
        = c.RenderImage(solid(8, 6, ColorModel::RGB, Bitmap::Alpha::None, 40), 8, 6, false, QRectF(0, 0, 8, 6));
    // The override is cleared before any ASSERT, which could return early and leave it set for
    // later tests.
    platform::setSystemVersionForTesting(std::nullopt);
    ASSERT_TRUE(rendered);
    ASSERT_EQ(received.size(), 1);
    // The encoded JPEG went to the sink once and is no longer held in m_outputData.
    EXPECT_FALSE(c.m_outputData); // released: not kept in memory
    int code = 0;
    std::uint8_t* pixels = nullptr;
    std::size_t size = 0;
    std::uint32_t width = 0, height = 0;
    double xDPI = 0, yDPI = 0;
    ASSERT_EQ(DecodeJPEGBuffer(reinterpret_cast<const std::uint8_t*>(received[0].constData()),
                               size_t(received[0].size()), &code, nullptr, &pixels, &size, &width, &height, &xDPI,
                               &yDPI),
              0);
    // The decoded pixels are not used further, so they are released right away.
    std::free(pixels);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(xDPI, 300);
    EXPECT_TRUE(received[0].contains("Adobe"));
    // A zero width is refused before anything is encoded.
    EXPECT_FALSE(c.EncodeJPEGWithLibJPEG(0, 6, reinterpret_cast<const std::uint8_t*>("x"), JCS_CMYK, 4));
}

TEST(ImageRenderingTest, RecordColoursKeepTheirModel)
{
    // An invalid QColor gives no result; a CMYK colour stays CMYK, and red converts to an equal
    // red.
    EXPECT_FALSE(CreateCGColorFromNSColor(QColor()));
    EXPECT_EQ(CreateCGColorFromNSColor(QColor::fromCmykF(0.1, 0.2, 0.3, 0.4))->spec(), QColor::Cmyk);
    EXPECT_EQ(*CreateCGColorFromNSColor(Qt::red), QColor(Qt::red));
}

} // namespace
