#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/Image.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QFontDatabase>
#include <QImage>
#include <gtest/gtest.h>

using platform::image::Bitmap;
using platform::image::ColorModel;
using platform::image::SampleFormat;

namespace {

Bitmap solid(int width, int height, ColorModel model, int value)
{
    return Bitmap::fromPixels(width, height, model, Bitmap::Alpha::None, SampleFormat::UInt8,
                              QByteArray(qsizetype(width) * height * componentsOf(model), char(value)));
}

// A text watermark of the box (x1, y1)-(x2, y2) on a 550 x 400 preview,
// axes pointing up.
TextWatermarkSettings textMark(const QString& text, QRectF box, std::int64_t size, const QColor& colour)
{
    TextWatermarkSettings t;
    t.text = text;
    t.x1 = box.left();
    t.y1 = box.top();
    t.x2 = box.right();
    t.y2 = box.bottom();
    t.previewWidth = 550;
    t.previewHeight = 400;
    t.font = QFont(QStringLiteral("DejaVu Sans"));
    t.font.setBold(true);
    t.fontSize = size;
    t.colour = colour;
    t.alpha = 1;
    return t;
}

// An image watermark of one colour, its box on the same preview.
ImageWatermarkSettings imageMark(QSize size, const QColor& colour, QRectF box, double scale = 1)
{
    QImage pixels(size, QImage::Format_RGB888);
    pixels.fill(colour);
    auto image = std::make_shared<platform::image::Image>();
    image->addRepresentation(std::make_shared<platform::image::BitmapImageRep>(Bitmap::fromQImage(pixels)));
    return {box.left(), box.top(), box.right(), box.bottom(), image, 1, scale};
}

// The converter draws its watermarks on a white picture and keeps it.
QImage watermarked(ImageConverter& converter, QSize size, ColorModel model = ColorModel::RGB)
{
    converter.SetOutput(0.9, ImageTypePNG, QUrl());
    converter.m_keepRenderedImage = true;
    const int white = model == ColorModel::CMYK ? 0 : 255;
    if (!converter.RenderImage(solid(size.width(), size.height(), model, white), std::uint64_t(size.width()),
                               std::uint64_t(size.height()), false, QRectF(QPointF(0, 0), size)))
        return {};
    return converter.m_renderedImage.toQImage();
}

QImage withText(const TextWatermarkSettings& text, QSize size = {550, 400})
{
    ImageConverter converter;
    converter.SetWatermark({text, {}}, true);
    return watermarked(converter, size);
}

// The pixels that are not (nearly) white.
QRect inkOf(const QImage& image, int tolerance = 40)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 255 - tolerance || qGreen(p) < 255 - tolerance || qBlue(p) < 255 - tolerance)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

TEST(WatermarkPlacementTest, BoxesAnchorToTheNearestOfEdgesAndCentre)
{
    ImageConverter converter;
    converter.m_textWatermark.previewWidth = 550;
    converter.m_textWatermark.previewHeight = 400;
    const struct {
        QSizeF output;
        double factor;
    } factors[] = {{{1100, 800}, 2}, {{275, 100}, 0.5}, {{550, 10}, 1}};
    for (const auto& f : factors) {
        double s = 0;
        converter.AnchorTextWatermark(f.output.width(), f.output.height(), s, 0, 0, 10, 10);
        EXPECT_EQ(s, f.factor) << f.output.width();
    }
    const struct {
        double x1, x2;
        double x;
    } boxes[] = {
        {10, 110, 20}, // near edge: its gap doubled
        {225, 325, 450}, // centre: 200 wide, centred on 550
        {430, 540, 860}, // far edge: 220 wide, ending 20 from the edge
        {100, 250, 0}, // as far from the near edge as from the centre
    };
    for (const auto& b : boxes) {
        double s = 0;
        const QPointF at = converter.AnchorTextWatermark(1100, 800, s, b.x1, 10, b.x2, 60);
        EXPECT_DOUBLE_EQ(at.x(), b.x) << b.x1;
        EXPECT_DOUBLE_EQ(at.y(), 20) << b.x1;
    }
    // Each axis with its own output, preview and factor.
    EXPECT_EQ(AnchorWatermarkPosition(10, 350, 110, 390, 1100, 800, 550, 400, 2, 3),
              QPointF(20, 800 - 10 * 2 - 40 * 3));
}

class WatermarkTest : public testsupport::TemporaryFolderTest { };

TEST_F(WatermarkTest, WatermarksLandWhereTheirBoxesSay)
{
    ImageConverter converter;
    // A red 100 x 50 image at the bottom right: 860 from the left (the far
    // edge), 20 up from the bottom (the near edge), drawn twice its size.
    converter.SetWatermark({textMark("TT", QRectF(QPointF(20, 340), QPointF(200, 390)), 30, Qt::blue),
                            imageMark({100, 50}, Qt::red, QRectF(QPointF(430, 10), QPointF(540, 60)))},
                           false);
    converter.SetWatermark({textMark("TT", QRectF(QPointF(20, 340), QPointF(200, 390)), 30, Qt::blue), {}}, true);
    converter.SetOutput(0.9, ImageTypePNG, url("out.png"));
    ASSERT_TRUE(
        converter.RenderImage(solid(1100, 800, ColorModel::RGB, 255), 1100, 800, false, QRectF(0, 0, 1100, 800)));
    const QImage out(path("out.png"));
    ASSERT_EQ(out.size(), QSize(1100, 800));
    QRect red, blue;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                red |= QRect(x, y, 1, 1);
            else if (qBlue(p) > 200 && qRed(p) < 60)
                blue |= QRect(x, y, 1, 1);
        }
    EXPECT_EQ(red, QRect(860, 800 - 20 - 100, 200, 100));
    // The text of a box near the preview's top stands near the output's
    // top: the box's top 20 below it (its gap doubled), the text's baseline
    // on the box's bottom, 100 further down (the box's height doubled).
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_NEAR(blue.left(), 40, 6);
    EXPECT_GT(blue.top(), 20);
    EXPECT_NEAR(blue.bottom(), 119, 2);
}

TEST_F(WatermarkTest, TextTurnsCounterClockwise)
{
    TextWatermarkSettings text = textMark("IIIIIIIIIIII", QRectF(QPointF(200, 150), QPointF(350, 250)), 30, Qt::black);
    text.rotation = 30;
    const QImage out = withText(text);
    const QRect ink = inkOf(out);
    ASSERT_FALSE(ink.isEmpty());
    // The left end stands lower than the right one, by tan 30 of the width.
    auto meanRow = [&](int x) {
        int sum = 0, count = 0;
        for (int y = 0; y < out.height(); ++y)
            if (qRed(out.pixel(x, y)) < 128)
                sum += y, ++count;
        return count ? double(sum) / count : -1;
    };
    const double left = meanRow(ink.left() + 8), right = meanRow(ink.right() - 8);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    EXPECT_GT(left - right, 0.4 * (ink.width() - 16));
}

TEST_F(WatermarkTest, DrawingModesAlphaSpacingAndFonts)
{
    // A wide stem: its middle is inside the glyph, its edge on the outline.
    const TextWatermarkSettings base = textMark("I", QRectF(QPointF(200, 150), QPointF(300, 250)), 200, Qt::red);
    const QRect stem = inkOf(withText(base));
    ASSERT_GT(stem.width(), 30);
    const QPoint middle = stem.center();
    const struct {
        std::int32_t mode;
        QRgb middleColour;
        bool inked;
    } modes[] = {
        {0, qRgb(255, 0, 0), true},      {1, qRgb(255, 255, 255), true}, {2, qRgb(0, 0, 0), true},
        {3, qRgb(255, 255, 255), false}, {4, qRgb(0, 0, 0), true},       {5, qRgb(255, 255, 255), true},
        {7, qRgb(255, 255, 255), false}, {42, qRgb(0, 0, 0), true},
    };
    for (const auto& m : modes) {
        TextWatermarkSettings t = base;
        t.drawingMode = m.mode;
        t.strokeWidth = 4;
        const QImage out = withText(t);
        EXPECT_EQ(out.pixel(middle), m.middleColour) << m.mode;
        EXPECT_EQ(!inkOf(out).isEmpty(), m.inked) << m.mode;
        if (m.mode == 1 || m.mode == 2) {
            EXPECT_EQ(out.pixel(stem.left(), middle.y()), qRgb(255, 0, 0)) << m.mode; // the stroke's colour
        }
    }

    TextWatermarkSettings half = base;
    half.alpha = 0.5;
    EXPECT_NEAR(qGreen(withText(half).pixel(middle)), 128, 2);

    // Spacing is added after each glyph, at the output's scale.
    TextWatermarkSettings pair = textMark("II", QRectF(QPointF(100, 150), QPointF(300, 250)), 40, Qt::black);
    const int packed = inkOf(withText(pair)).width();
    pair.characterSpacing = 10;
    EXPECT_NEAR(inkOf(withText(pair, {1100, 800})).width() - 2 * packed, 2 * 10, 3);

    // A family the system does not know draws in the default font.
    TextWatermarkSettings unknown = textMark("Abc", QRectF(QPointF(100, 150), QPointF(300, 250)), 40, Qt::black);
    TextWatermarkSettings fallback = unknown;
    unknown.font = QFont(QStringLiteral("No Such Family Anywhere"));
    fallback.font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QImage drawn = withText(unknown);
    EXPECT_FALSE(inkOf(drawn).isEmpty());
    EXPECT_EQ(drawn, withText(fallback));
}

TEST_F(WatermarkTest, ShadowIsABlurredTintedCopyBesideTheText)
{
    TextWatermarkSettings text = textMark("I", QRectF(QPointF(200, 150), QPointF(300, 250)), 100, Qt::red);
    const QRect plain = inkOf(withText(text));
    text.shadow = true;
    text.shadowColour = Qt::blue;
    text.shadowOffsetX = 30;
    text.shadowOffsetY = -20; // down, on axes pointing up
    text.shadowBlur = 4;
    const QImage out = withText(text);
    const QPoint shadowMiddle = plain.center() + QPoint(30, 20);
    ASSERT_FALSE(plain.contains(shadowMiddle));
    EXPECT_GT(qBlue(out.pixel(shadowMiddle)), 200);
    EXPECT_LT(qRed(out.pixel(shadowMiddle)), 40);
    EXPECT_EQ(out.pixel(plain.center()), qRgb(255, 0, 0)); // the text over its shadow
    // Blurred: its edge fades over a few pixels instead of stepping.
    int fading = 0;
    for (int x = plain.right() + 30 - 6; x < plain.right() + 30 + 6; ++x) {
        const int red = qRed(out.pixel(x, shadowMiddle.y()));
        fading += red > 30 && red < 225;
    }
    EXPECT_GE(fading, 3);
    // No shadow colour: no shadow.
    text.shadowColour = QColor();
    EXPECT_EQ(inkOf(withText(text)), plain);
}

TEST_F(WatermarkTest, GrayAndCMYKPicturesKeepTheirModel)
{
    for (const ColorModel model : {ColorModel::Gray, ColorModel::CMYK}) {
        ImageConverter converter;
        converter.SetWatermark({textMark("Mark", QRectF(QPointF(100, 150), QPointF(300, 250)), 60, Qt::black), {}},
                               true);
        converter.SetOutput(0.9, ImageTypeTIFF, QUrl());
        converter.m_keepRenderedImage = true;
        const int white = model == ColorModel::CMYK ? 0 : 255;
        ASSERT_TRUE(converter.RenderImage(solid(550, 400, model, white), 550, 400, false, QRectF(0, 0, 550, 400)));
        const Bitmap out = converter.m_renderedImage;
        EXPECT_EQ(out.colorModel(), model);
        EXPECT_EQ(converter.m_colorMode, ColorModeKeep);
        EXPECT_FALSE(inkOf(out.toQImage()).isEmpty());
        if (model == ColorModel::CMYK) {
            // Black text is ink, most of it black ink.
            const QByteArray pixels = out.pixels();
            int darkest = 0;
            for (qsizetype i = 3; i < pixels.size(); i += 4)
                darkest = std::max(darkest, int(quint8(pixels[i])));
            EXPECT_GT(darkest, 150);
        }
    }
}

TEST_F(WatermarkTest, LargeImagesAreDrawnFromALimitedSize)
{
    ImageConverter converter;
    converter.SetWatermark(
        {textMark({}, {}, 0, {}), imageMark({1200, 600}, Qt::red, QRectF(QPointF(10, 10), QPointF(100, 100)), 0.5)},
        false);
    // 550 x 275 at half its scale on an output of the preview's size.
    const QRect ink = inkOf(watermarked(converter, {550, 400}));
    EXPECT_EQ(ink.width(), 275);
    EXPECT_NEAR(ink.height(), 137.5, 0.5);
}

TEST_F(WatermarkTest, NothingToPlaceDrawsNothing)
{
    const QImage white = [] {
        ImageConverter plain;
        return watermarked(plain, {200, 100});
    }();
    const TextWatermarkSettings text = textMark("Mark", QRectF(QPointF(10, 10), QPointF(200, 100)), 40, Qt::black);
    const struct {
        const char* name;
        WatermarkSettings settings;
        bool isText;
    } cases[] = {
        {"text on a preview without a width",
         {[&] {
              auto t = text;
              t.previewWidth = 0;
              return t;
          }(),
          {}},
         true},
        {"text on a preview of negative height",
         {[&] {
              auto t = text;
              t.previewHeight = -5;
              return t;
          }(),
          {}},
         true},
        {"an image on a preview without a size",
         {[&] {
              auto t = text;
              t.previewWidth = t.previewHeight = 0;
              return t;
          }(),
          imageMark({10, 10}, Qt::red, QRectF(0, 0, 50, 50))},
         false},
        {"no image", {text, {0, 0, 50, 50, nullptr, 1, 1}}, false},
        {"an image with no pixels", {text, {0, 0, 50, 50, std::make_shared<platform::image::Image>(), 1, 1}}, false},
        {"no text",
         {[&] {
              auto t = text;
              t.text.clear();
              return t;
          }(),
          {}},
         true},
        {"a font of no size",
         {[&] {
              auto t = text;
              t.fontSize = 0;
              return t;
          }(),
          {}},
         true},
    };
    for (const auto& c : cases) {
        ImageConverter converter;
        converter.SetWatermark(c.settings, c.isText);
        EXPECT_EQ(watermarked(converter, {200, 100}), white) << c.name;
    }
}

TEST_F(WatermarkTest, TheSameSettingsDrawTheSameTwiceAndShadowsStayBounded)
{
    TextWatermarkSettings text = textMark("Twice", QRectF(QPointF(100, 150), QPointF(300, 250)), 50, Qt::black);
    text.shadow = true;
    text.shadowColour = Qt::gray;
    text.shadowBlur = 1000000000; // far beyond any picture: a faint haze
    ImageConverter converter;
    converter.SetWatermark({text, {}}, true);
    const QImage first = watermarked(converter, {550, 400});
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(watermarked(converter, {550, 400}), first);
    EXPECT_EQ(converter.m_textWatermark.shadowBlur, 1000000000); // the settings are read, never changed

    // Far out of the picture: drawn as far as it lies on it, nothing more.
    TextWatermarkSettings far = text;
    far.shadowOffsetX = far.shadowOffsetY = std::int64_t(1) << 50;
    far.fontSize = std::int64_t(1) << 40;
    far.strokeWidth = std::int64_t(1) << 40;
    far.drawingMode = 2;
    ImageConverter huge;
    huge.SetWatermark({far, {}}, true);
    EXPECT_FALSE(watermarked(huge, {550, 400}).isNull());
}

} // namespace
