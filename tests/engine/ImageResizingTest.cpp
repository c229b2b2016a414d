/*
 * Checks ImageConverter::Resize. It covers fit, fill, crop and stretch sizes, length units turned
 * into pixels through a resolution, refusal of unreachable targets, resolution-only changes that
 * keep the pixels, and the per-representation sink and prepare callbacks. Each source is a
 * gradient whose red encodes its column, so the red of an output column shows which source column
 * was drawn there. converterOf loads such a gradient, points output at out.png and sets
 * m_keepRenderedImage, so the tests can read m_renderedImage after Resize. The options helper
 * always sets resize to 1; the resolution-only tests overwrite it.
 */
#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::image::Bitmap;

namespace {

// Red rises from 0 at the left column to 255 at the right one: where a
// column of the output came from shows in its red.
QByteArray gradientPng(QSize size, int dpi = 72, const char* format = "PNG")
{
    // RGB888 has no alpha channel, so PNG and JPEG both store the same three channels.
    QImage image(size, QImage::Format_RGB888);
    // For a width of 1000, column 250 gets 255 * 250 / 999 = 63 by integer division; std::max(1,
    // ...) keeps a one-pixel-wide image from dividing by zero.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(255 * x / std::max(1, size.width() - 1), 80, 160));
    // Qt keeps resolution in dots per metre: 72 dpi becomes round(72 / 0.0254) = 2835.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // The quality of 95 only matters for lossy formats such as JPEG.
    image.save(&buffer, format, 95);
    return data;
}

ResizeOptions options(double width, double height, std::int32_t fit, bool keepAspect, bool enlarge = true,
                      std::int32_t unit = SizeUnitPixels, std::int64_t resolution = 0)
{
    ResizeOptions o;
    o.keepAspectRatio = keepAspect;
    // Tests that give this another value exercise the resolution-only path.
    o.resize = 1;
    o.allowEnlarging = enlarge;
    o.resolution = resolution;
    o.width = width;
    o.height = height;
    o.unit = unit;
    o.fitMode = fit;
    return o;
}

class ImageResizingTest : public testsupport::TemporaryFolderTest {
protected:
    // A converter over a gradient of size that keeps what it renders.
    std::unique_ptr<ImageConverter> converterOf(QSize size, int dpi = 72)
    {
        auto c = std::make_unique<ImageConverter>();
        // The name carries size and dpi, so different sources within one test never overwrite each
        // other's files.
        const QString file = write(QStringLiteral("in-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(dpi),
                                   gradientPng(size, dpi));
        EXPECT_TRUE(c->LoadImage(QUrl::fromLocalFile(file)));
        c->SetOutput(0.9, ImageTypePNG, url("out.png"));
        // The tests inspect m_renderedImage after Resize, which this flag keeps.
        c->m_keepRenderedImage = true;
        return c;
    }
};

TEST_F(ImageResizingTest, FitFillCropAndStretchGiveTheirSizesAndPlaces)
{
    // -1 can never be a red value, so it marks cases whose column check is skipped.
    constexpr int none = -1;
    // Length units become pixels through the given resolution: 2 x 1 inches at 150 give 300 x 150,
    // 2.54 cm at 100 give 100, 254 x 127 mm at 10 give 100 x 50, and 72 x 36 points at 144 give
    // 144 x 72. Percent ignores the resolution, so 50 percent of 640 x 480 is 320 x 240.
    const struct {
        const char* name;
        QSize source;
        ResizeOptions options;
        QSize expected;
        int redAtLeft; // red of the output's left column, or none
    } cases[] = {
        {"fit inside", {1000, 500}, options(300, 300, FitModeFit, true), {300, 150}, 0},
        {"fill", {1000, 500}, options(300, 300, FitModeFill, true), {600, 300}, 0},
        // 600 x 300 drawn at x = -150: the left column is source column 250.
        {"fill and crop", {1000, 500}, options(300, 300, FitModeFillAndCrop, true), {300, 300}, 64},
        // Cropped at the source's scale, drawn at (-100, 0).
        {"crop at source scale", {400, 300}, options(200, 500, FitModeCropAtSourceScale, false), {200, 300}, 64},
        {"no enlarging keeps the source", {100, 100}, options(200, 200, FitModeFit, true, false), {100, 100}, 0},
        {"enlarging", {100, 100}, options(200, 200, FitModeFit, true, true), {200, 200}, 0},
        {"one side too large keeps both", {100, 100}, options(200, 50, 0, false, false), {100, 100}, none},
        {"stretch", {100, 100}, options(200, 50, 0, false, true), {200, 50}, 0},
        {"by the width alone", {1000, 500}, options(250, 0, 0, true), {250, 125}, 0},
        {"by the height alone", {1000, 500}, options(0, 100, 0, true), {200, 100}, 0},
        // Halves round to even.
        {"2.5 pixels", {4, 4}, options(2.5, 100, FitModeFit, true), {2, 2}, none},
        {"3.5 pixels", {4, 4}, options(3.5, 100, FitModeFit, true, false), {4, 4}, none},
        {"percent, whatever the resolution",
         {640, 480},
         options(50, 50, 0, false, true, SizeUnitPercent, 300),
         {320, 240},
         0},
        {"inches at a resolution", {1000, 500}, options(2, 1, 0, false, true, SizeUnitInches, 150), {300, 150}, 0},
        {"centimetres", {1000, 500}, options(2.54, 2.54, 0, false, true, SizeUnitCentimetres, 100), {100, 100}, 0},
        {"millimetres", {1000, 500}, options(254, 127, 0, false, true, SizeUnitMillimetres, 10), {100, 50}, 0},
        {"points", {1000, 500}, options(72, 36, 0, false, true, SizeUnitPoints, 144), {144, 72}, 0},
    };
    // In "crop at source scale", 400 x 300 is cut to 200 wide at x = -100, so the left column is
    // source column 100, with red 255 * 100 / 399 = 63, within 4 of 64; "fill and crop" reaches
    // column 250 and red 63 the same way.
    for (const auto& c : cases) {
        auto converter = converterOf(c.source);
        // With the aspect kept and one side given, that side sets the scale: 250 wide from 1000 x
        // 500 gives 125 high, and 100 high gives 200 wide.
        ASSERT_TRUE(converter->Resize(c.options)) << c.name;
        const QImage out = converter->m_renderedImage.toQImage();
        EXPECT_EQ(out.size(), c.expected) << c.name;
        // A null output is only reported by the size check above, not probed for pixels.
        if (c.redAtLeft != none && !out.isNull()) {
            EXPECT_NEAR(qRed(out.pixel(0, out.height() / 2)), c.redAtLeft, 4) << c.name;
            // The right column must come from the source's right half, red above 128, so a
            // mirrored drawing fails too.
            EXPECT_GT(qRed(out.pixel(out.width() - 1, out.height() / 2)), 128) << c.name;
        }
    }
}

TEST_F(ImageResizingTest, AJPEGDrawnSmallIsDecodedSmallerAndPlacedAlike)
{
    // Decoded at a quarter while decoding: the same picture, resampled less.
    ImageConverter converter;
    // A 1600 x 1000 gradient saved as JPEG, so it can be scaled down while decoding.
    ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(write("large.jpg", gradientPng({1600, 1000}, 72, "JPEG")))));
    converter.SetOutput(0.9, ImageTypePNG, QUrl());
    converter.m_keepRenderedImage = true;
    // Filling 200 x 200 scales 1600 x 1000 by 200 / 1000 = 0.2 to 320 x 200, then crops 60 from
    // each side.
    ASSERT_TRUE(converter.Resize(options(200, 200, FitModeFillAndCrop, true)));
    const QImage out = converter.m_renderedImage.toQImage();
    ASSERT_EQ(out.size(), QSize(200, 200));
    // 320 x 200 drawn at x = -60: the left column is source column 300.
    EXPECT_NEAR(qRed(out.pixel(0, 100)), 255 * 300 / 1599, 4);
    // Column 199 sits at 259 in the 320-wide drawing, which is source column 259 / 0.2 = 1295,
    // within tolerance of the 1300 used here.
    EXPECT_NEAR(qRed(out.pixel(199, 100)), 255 * 1300 / 1599, 4);
    // Blue is 160 everywhere in the source, so the top row must keep it through JPEG and scaling.
    EXPECT_NEAR(qBlue(out.pixel(100, 0)), 160, 4);
}

TEST_F(ImageResizingTest, TargetsThatCannotBeReachedFail)
{
    // NaN and infinity check that non-finite sizes are refused instead of being turned into pixel
    // counts.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        ResizeOptions options;
    } cases[] = {
        {"negative width", options(-300, 300, FitModeFit, true)},
        {"negative height, stretched", options(300, -1, 0, false)},
        {"undefined", options(nan, 300, 0, false)},
        {"infinite", options(std::numeric_limits<double>::infinity(), 300, FitModeFit, true)},
        {"both sides given without a fit mode", options(300, 300, 0, true)},
        {"neither side given", options(0, 0, 0, true)},
        {"beyond the pixel limit", options(1e9, 1e9, 0, false)},
        {"filled far beyond it", options(1e12, 1, FitModeFillAndCrop, true)},
        {"a resolution-only target below 0",
         [] {
             // With resize 0 the width is a resolution-only target, and a negative one must be
             // refused as well.
             ResizeOptions o = options(-5, 0, 0, false);
             o.resize = 0;
             return o;
         }()},
    };
    for (const auto& c : cases) {
        auto converter = converterOf({10, 5});
        EXPECT_FALSE(converter->Resize(c.options)) << c.name;
        // After a failed Resize no rendered image is kept, even though the converter was told to
        // keep one.
        EXPECT_TRUE(converter->m_renderedImage.isNull()) << c.name;
    }
    ImageConverter empty;
    // A converter with nothing loaded has no source to scale, so Resize fails.
    EXPECT_FALSE(empty.Resize(options(10, 10, FitModeFit, true)));
}

TEST_F(ImageResizingTest, ResolutionOnlyKeepsThePixels)
{
    // PNG keeps 72 dpi as 2835 pixels per metre.
    const double png72 = 2835 * 0.0254;
    const struct {
        const char* name;
        double width;
        double height;
        double dpi;
    } cases[] = {
        {"by the width", 300, 0, 144},
        {"by the height", 0, 150, 144},
        {"the width wins", 300, 600, 144},
        {"a target of 0 keeps the resolution", 0, 0, png72},
    };
    // The 600 x 300 source keeps its pixels and gets a new resolution. 600 pixels over 300 points,
    // or 300 / 72 inches, give 144 dpi; 300 pixels over 150 points also give 144. With both sides
    // given the width decides, since the height alone would give 36.
    for (const auto& c : cases) {
        ImageConverter converter;
        ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(write("wide.png", gradientPng({600, 300})))));
        // ImageTypeNone leaves the output in the source's own type, checked below as PNG.
        converter.SetOutput(0.9, ImageTypeNone, url("out.png"));
        ResizeOptions o = options(c.width, c.height, 0, false);
        o.resize = 0; // anything but 1
        ASSERT_TRUE(converter.Resize(o)) << c.name;
        EXPECT_EQ(converter.m_outputType, ImageTypePNG) << c.name; // the source's own type
        EXPECT_NEAR(converter.m_horizontalResolution, c.dpi, 1e-9) << c.name;
        EXPECT_NEAR(converter.m_verticalResolution, c.dpi, 1e-9) << c.name;
        // The written file must carry the new resolution while its pixels stay as loaded, with the
        // right column still fully red.
        QImageReader reader(path("out.png"));
        const QImage written = reader.read();
        ASSERT_EQ(written.size(), QSize(600, 300)) << c.name;
        EXPECT_NEAR(written.dotsPerMeterX() * 0.0254, c.dpi, 0.05) << c.name;
        EXPECT_EQ(written.pixel(599, 0), qRgb(255, 80, 160)) << c.name;
    }
    // A colour mode makes it render, at the source's size.
    auto gray = converterOf({60, 30});
    // A colour mode makes the resolution-only path render a bitmap.
    gray->SetColorMode(ColorModeGray);
    ResizeOptions o = options(30, 0, 0, false);
    // A value other than 1, so still resolution-only: 60 pixels over 30 points give 144 dpi, and
    // the width stays 60.
    o.resize = 2;
    ASSERT_TRUE(gray->Resize(o));
    EXPECT_EQ(gray->m_renderedImage.colorModel(), platform::image::ColorModel::Gray);
    EXPECT_EQ(gray->m_renderedImage.width(), 60);
    EXPECT_NEAR(gray->m_horizontalResolution, 144, 1e-9);
}

// Collects what both callbacks see, through the context pointers the converter passes back to
// them.
struct SinkRecord {
    QList<QSize> sizes;
    QList<int> preparedWidths; // the representation each prepare call saw
};

TEST_F(ImageResizingTest, ADataSinkGetsEveryRepresentationEachPrepared)
{
    const QString tiff = write("pages.tif", testsupport::tiffPagesBytes({{40, 30}, {20, 10}, {8, 8}}));
    SinkRecord record;
    ImageConverter converter;
    ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(tiff)));
    converter.SetOutput(0.9, ImageTypePNG, url("out.png"));
    // The context pointer is handed back to the callbacks, so the lambdas need no captures.
    converter.m_dataSinkContext = &record;
    converter.m_dataSink = [](const QByteArray& data, void* context) {
        Bitmap image;
        // Each representation arrives encoded, so decoding it shows the size that was actually
        // written.
        ASSERT_TRUE(DecodeImage(data, &image));
        static_cast<SinkRecord*>(context)->sizes.append(QSize(image.width(), image.height()));
    };
    converter.m_prepareContext = &record;
    converter.m_prepareCallback = [](ImageConverter* c, ResizeOptions* o, void* context) {
        static_cast<SinkRecord*>(context)->preparedWidths.append(int(c->PixelsWide()));
        // The third page, 8 wide, is set to 100 percent, so it arrives as 8 x 8 instead of 4 x 4.
        if (c->PixelsWide() == 8)
            o->width = o->height = 100; // the last one at its own size
    };
    // At 50 percent, 40 x 30 and 20 x 10 become 20 x 15 and 10 x 5.
    ASSERT_TRUE(converter.Resize(options(50, 50, 0, false, true, SizeUnitPercent)));
    EXPECT_EQ(record.sizes, (QList<QSize>{{20, 15}, {10, 5}, {8, 8}}));
    // Two prepare calls for three pages, reporting 20 and 8, the second and third pages' widths:
    // the first page is resized without a prepare call.
    EXPECT_EQ(record.preparedWidths, (QList<int>{20, 8}));
    // With a sink set, every representation goes to it and no file is written.
    EXPECT_FALSE(QFile::exists(path("out.png")));

    // Without a sink the first page alone is written.
    ImageConverter first;
    ASSERT_TRUE(first.LoadImage(QUrl::fromLocalFile(tiff)));
    first.SetOutput(0.9, ImageTypePNG, url("first.png"));
    ASSERT_TRUE(first.Resize(options(50, 50, 0, false, true, SizeUnitPercent)));
    // Only the first page, 40 x 30 at 50 percent, reaches first.png.
    EXPECT_EQ(QImage(path("first.png")).size(), QSize(20, 15));
}

TEST_F(ImageResizingTest, ARepresentationMissingFromTheLoadedListFails)
{
    ImageConverter converter;
    ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(write("one.png", gradientPng({10, 10})))));
    converter.SetOutput(0.9, ImageTypePNG, QUrl());
    QList<QByteArray> received;
    converter.m_dataSinkContext = &received;
    converter.m_dataSink
        = [](const QByteArray& data, void* context) { static_cast<QList<QByteArray>*>(context)->append(data); };
    // The image gained a representation the loaded list does not have.
    converter.m_image->addRepresentation(converter.m_representations.first());
    // The first representation converts and reaches the sink, then Resize fails on the second.
    EXPECT_FALSE(converter.Resize(options(5, 5, 0, false)));
    EXPECT_EQ(received.size(), 1); // the first was converted; the second had no size to scale
}

TEST(UnitConversionTest, LengthsInPointsAndInches)
{
    const struct {
        std::int32_t unit;
        double length;
        double points;
        double inches;
    } cases[] = {
        {SizeUnitMillimetres, 25.4, 72, 25.4 * 0.03937007859349251},
        {SizeUnitCentimetres, 2.54, 72, 2.54 * 0.3937007784843445},
        {SizeUnitInches, 2, 144, 2.0 / 72},
        {SizeUnitPoints, 36, 36 * 72, 0.5},
        {SizeUnitPixels, 1, 72, 1.0 / 72},
    };
    // Points are compared within a few units in the last place, while inches must be exactly
    // equal.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(UnitToPoints(c.unit, c.length), c.points) << c.unit;
        EXPECT_EQ(UnitToInches(c.unit, c.length), c.inches) << c.unit;
    }
}

} // namespace
