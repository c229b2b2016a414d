/*
 * Checks Bitmap's pixel operations (transforms onto a canvas, embedding, cropping, compositing
 * painted layers, alpha removal, blurring, sharpening, resizing and model conversion) on bitmaps
 * held in memory and on bitmaps decoded on demand through ImageSource. Pictures are built from raw
 * 8-bit samples with fromPixels. Results are read back through pixels, pixelAt or toQImage and
 * compared sample by sample. The fixture writes a bitmap with ImageDestination to a temporary
 * file, reopens it, and keeps each opened ImageSource in a member vector for the rest of the test.
 * The last test checks that a truncated file gives a bitmap with no pixels and that a failed write
 * leaves the existing file as it was.
 */
#include "platform/image/Bitmap.h"
#include "platform/image/ImageDestination.h"
#include "platform/image/ImageSource.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

using namespace platform::image;

namespace {

// A picture whose every pixel says where it is: red grows with x, green
// with y, so that a mirrored or turned result cannot pass for another.
QRgb marker(int x, int y) { return qRgb(10 + 40 * x, 20 + 30 * y, 99); }

// Samples are laid out row by row, three 8-bit samples per pixel in red, green, blue order, with
// no alpha and no padding between rows, which is the layout passed to fromPixels for RGB UInt8; a
// 5 x 3 picture is 45 bytes.
Bitmap markedBitmap(int width, int height)
{
    QByteArray samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int sample : {qRed(marker(x, y)), qGreen(marker(x, y)), qBlue(marker(x, y))})
                samples += char(sample);
    return Bitmap::fromPixels(width, height, ColorModel::RGB, Bitmap::Alpha::None, SampleFormat::UInt8, samples);
}

// Each value is narrowed to a single char, so n values give n bytes; {255, 0, 0}, for example, is
// one 8-bit RGB pixel.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result += char(value);
    return result;
}

// Repeats one pixel's samples width * height times, so pixel must hold exactly one pixel's samples
// for the model and alpha given; RGB with straight alpha needs four bytes, and a 2 x 2 picture
// then gets 16.
Bitmap solid(int width, int height, ColorModel model, const QByteArray& pixel,
             Bitmap::Alpha alpha = Bitmap::Alpha::None)
{
    return Bitmap::fromPixels(width, height, model, alpha, SampleFormat::UInt8, pixel.repeated(width * height));
}

// Assumes tightly packed rows: the offset is (y * width + x) * samplesPerPixel, so pixel (1, 1) of
// a 4-wide RGB bitmap starts at byte 15. The cast to qsizetype keeps the product in 64 bits for
// large pictures.
QByteArray pixelAt(const Bitmap& bitmap, int x, int y)
{
    const int samples = bitmap.samplesPerPixel();
    return bitmap.pixels().mid((qsizetype(y) * bitmap.width() + x) * samples, samples);
}

class BitmapTest : public testsupport::TemporaryFolderTest {
protected:
    // The bitmap written losslessly in type and read back as the image
    // converter reads files: decoded as its rows are asked for.
    Bitmap onDemand(const Bitmap& bitmap, const QString& type, const QString& name)
    {
        // One frame is declared to match the single addImage below; ImageDestinationTest shows
        // finalize failing when fewer images arrive than were declared.
        ImageDestination destination(path(name), type, 1);
        destination.addImage(bitmap);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void; after a failed write the open below yields an empty pointer and a null
        // Bitmap comes back.
        EXPECT_TRUE(destination.finalize()) << destination.errorString().toStdString();
        // The source is stored in the fixture before the on-demand bitmap is taken from it, so it
        // stays alive until the test body and its local bitmaps are gone; callers assert on isNull
        // for the case where open fails.
        sources.push_back(ImageSource::open(path(name)));
        return sources.back() ? sources.back()->imageOnDemand(0) : Bitmap();
    }

    // Grows by one per onDemand call, and its size also serves to make file names unique.
    std::vector<std::shared_ptr<ImageSource>> sources;
};

// Where source pixel (x, y) of a w x h picture lands, for each transform.
struct Placement {
    const char* name;
    QTransform transform; // of the pixel area, x right and y down
    bool turned; // the canvas is h x w
    // Maps source (x, y) of a w x h picture to the result pixel it must land on, written
    // independently of transform so that the matrix and the expected place are checked against
    // each other.
    std::function<QPoint(int x, int y, int w, int h)> target;
};

// Each matrix maps the pixel area [0, w] x [0, h] onto the canvas, so its offsets are w or h
// rather than w - 1 or h - 1, while target uses w - 1 - x because an index names a cell's left
// edge. Mirrored left to right with w = 5 sends area point x = 0 to 5 and the cell [0, 1] to [4,
// 5], index 4. For the clockwise quarter turn x' = h - y and y' = x, so corner (0, 0) lands at (h,
// 0).
std::vector<Placement> placements(int w, int h)
{
    return {
        {"unchanged", QTransform(), false, [](int x, int y, int, int) { return QPoint(x, y); }},
        {"mirrored left to right", QTransform(-1, 0, 0, 1, w, 0), false,
         [](int x, int y, int w, int) { return QPoint(w - 1 - x, y); }},
        {"mirrored top to bottom", QTransform(1, 0, 0, -1, 0, h), false,
         [](int x, int y, int, int h) { return QPoint(x, h - 1 - y); }},
        {"half turn", QTransform(-1, 0, 0, -1, w, h), false,
         [](int x, int y, int w, int h) { return QPoint(w - 1 - x, h - 1 - y); }},
        // Clockwise on the screen: the top left corner goes to the top right.
        {"quarter turn clockwise", QTransform(0, 1, -1, 0, h, 0), true,
         [](int x, int y, int, int h) { return QPoint(h - 1 - y, x); }},
        {"quarter turn counter-clockwise", QTransform(0, -1, 1, 0, 0, w), true,
         [](int x, int y, int w, int) { return QPoint(y, w - 1 - x); }},
        {"transposed", QTransform(0, 1, 1, 0, 0, 0), true, [](int x, int y, int, int) { return QPoint(y, x); }},
        {"transposed across the other diagonal", QTransform(0, -1, -1, 0, h, w), true,
         [](int x, int y, int w, int h) { return QPoint(h - 1 - y, w - 1 - x); }},
    };
}

// Runs eight placements over three sources: the bitmap in memory and the same pixels written to
// TIFF and to PNG and decoded on demand. Both file types are lossless, so every pixel must match
// exactly.
TEST_F(BitmapTest, TurnsAndMirrorsPutEveryPixelWhereTheTransformSays)
{
    const int w = 5, h = 3;
    const Bitmap memory = markedBitmap(w, h);
    const Bitmap sources[]
        = {memory, onDemand(memory, "public.tiff", "marked.tif"), onDemand(memory, "public.png", "marked.png")};
    for (const Bitmap& source : sources) {
        ASSERT_FALSE(source.isNull());
        for (const Placement& p : placements(w, h)) {
            // A turned placement swaps the sides, here giving a 3 x 5 canvas.
            const QSize canvas = p.turned ? QSize(h, w) : QSize(w, h);
            const QImage result = source.transformed(p.transform, canvas).toQImage();
            ASSERT_EQ(result.size(), canvas) << p.name;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const QPoint at = p.target(x, y, w, h);
                    // At 5 x 3, marker gives every pixel its own colour, so any misplaced pixel
                    // fails; the clockwise quarter turn, for instance, puts source (0, 0) at (2,
                    // 0) of the 3 x 5 canvas.
                    EXPECT_EQ(result.pixel(at), marker(x, y)) << p.name << " " << x << "," << y;
                }
        }
    }
}

TEST_F(BitmapTest, ScalingAndMovingAlongTheAxesLeavesTheRestZero)
{
    const Bitmap red = solid(4, 2, ColorModel::RGB, bytes({255, 0, 0}));
    // Doubled and moved by (1, 1) on a 10 x 6 canvas.
    const QImage moved = red.transformed(QTransform(2, 0, 0, 2, 1, 1), {10, 6}).toQImage();
    ASSERT_EQ(moved.size(), QSize(10, 6));
    // Doubled, the 4 x 2 picture covers 8 x 4 pixels, and moved by (1, 1) it spans x 1..8 and y
    // 1..4, so (1, 1) and (8, 4) are its corners while (0, 0) and (9, 5) lie outside it and are
    // zero.
    EXPECT_EQ(moved.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(moved.pixel(8, 4), qRgb(255, 0, 0));
    EXPECT_EQ(moved.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(moved.pixel(9, 5), qRgb(0, 0, 0));

    // With alpha, what is not covered is transparent; CMYK is no ink.
    const Bitmap clear = solid(2, 2, ColorModel::RGB, bytes({0, 255, 0, 255}), Bitmap::Alpha::Straight);
    // Moved two columns right on a 4-wide canvas, the square leaves columns 0 and 1 uncovered, and
    // there all four samples, alpha included, are zero.
    EXPECT_EQ(pixelAt(clear.transformed(QTransform::fromTranslate(2, 0), {4, 2}), 0, 0), QByteArray(4, 0));
    const Bitmap ink = solid(2, 2, ColorModel::CMYK, bytes({16, 32, 48, 64}));
    // Moved two rows down on a 2 x 4 canvas, the picture leaves row 0 uncovered, and there the
    // four CMYK samples are zero as well.
    EXPECT_EQ(pixelAt(ink.transformed(QTransform::fromTranslate(0, 2), {2, 4}), 1, 0), QByteArray(4, 0));

    // A transform that no whole pixel follows is resampled onto the canvas.
    const Bitmap turned
        = markedBitmap(8, 8).transformed(QTransform().translate(8, 8).rotate(45).translate(-4, -4), {16, 16});
    ASSERT_EQ(turned.width(), 16);
    EXPECT_EQ(pixelAt(turned, 0, 0), QByteArray(3, 0));
    EXPECT_NE(pixelAt(turned, 8, 8), QByteArray(3, 0));

    // A zero-width canvas, and an all-zero matrix that collapses every point to the origin, both
    // give a null Bitmap rather than an empty picture.
    EXPECT_TRUE(red.transformed(QTransform(), {0, 4}).isNull());
    EXPECT_TRUE(red.transformed(QTransform(0, 0, 0, 0, 0, 0), {4, 4}).isNull());
}

TEST_F(BitmapTest, EmbedAndCropInTheBitmapsOwnModel)
{
    // Each case embeds a 2 x 2 bitmap at (1, 1) on a 4 x 3 canvas and checks the uncovered corner
    // for the background expressed in the bitmap's own model: white is one byte of 255 in Gray but
    // four zero samples in CMYK.
    const struct {
        const char* name;
        Bitmap bitmap;
        QColor background;
        QByteArray expected;
    } cases[] = {
        {"RGB on yellow", solid(2, 2, ColorModel::RGB, bytes({1, 2, 3})), QColor(255, 255, 0), bytes({255, 255, 0})},
        {"gray on white", solid(2, 2, ColorModel::Gray, bytes({64})), Qt::white, bytes({255})},
        {"CMYK on white: no ink", solid(2, 2, ColorModel::CMYK, bytes({1, 2, 3, 4})), Qt::white, QByteArray(4, 0)},
        {"CMYK on a CMYK colour", solid(2, 2, ColorModel::CMYK, bytes({1, 2, 3, 4})), QColor::fromCmyk(0, 0, 0, 255),
         bytes({0, 0, 0, 255})},
        {"RGBA on transparent", solid(2, 2, ColorModel::RGB, bytes({1, 2, 3, 4}), Bitmap::Alpha::Straight),
         Qt::transparent, QByteArray(4, 0)},
    };
    for (const auto& c : cases) {
        const Bitmap placed = c.bitmap.embedded({1, 1}, {4, 3}, c.background);
        ASSERT_EQ(placed.width(), 4) << c.name;
        EXPECT_EQ(pixelAt(placed, 0, 0), c.expected) << c.name;
        // The embedded picture's top left lands at (1, 1), so that pixel must equal source pixel
        // (0, 0).
        EXPECT_EQ(pixelAt(placed, 1, 1), pixelAt(c.bitmap, 0, 0)) << c.name;
    }
    const Bitmap marked = markedBitmap(5, 3);
    // The crop rectangle is clipped to the 5 x 3 bitmap: from (3, 1) only columns 3..4 and rows
    // 1..2 remain, which gives 2 x 2.
    const Bitmap part = marked.cropped(QRect(3, 1, 10, 10));
    ASSERT_EQ(part.width(), 2);
    ASSERT_EQ(part.height(), 2);
    EXPECT_EQ(part.toQImage().pixel(0, 0), marker(3, 1));
    // A rectangle wholly outside, starting at x = 6 past a width of 5, gives a null Bitmap.
    EXPECT_TRUE(marked.cropped(QRect(6, 0, 2, 2)).isNull());
}

TEST_F(BitmapTest, PaintedLayersAndAlphaRemovalMixInEachModel)
{
    QImage layer(2, 1, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter(&layer).fillRect(QRect(0, 0, 1, 1), QColor(0, 0, 0, 128)); // half black, left pixel
    const Bitmap white = solid(2, 1, ColorModel::RGB, bytes({255, 255, 255}));
    const Bitmap darkened = white.composited(layer);
    ASSERT_FALSE(darkened.isNull());
    // Black at alpha 128 over white leaves about 255 * (1 - 128/255) = 127 in each sample, within
    // 2 for rounding; the right pixel, clear in the layer, stays white.
    EXPECT_NEAR(quint8(pixelAt(darkened, 0, 0)[0]), 127, 2);
    EXPECT_EQ(pixelAt(darkened, 1, 0), bytes({255, 255, 255}));

    // Black over no ink adds ink (black above all); gray darkens.
    const Bitmap inked = solid(2, 1, ColorModel::CMYK, QByteArray(4, 0)).composited(layer);
    ASSERT_EQ(inked.colorModel(), ColorModel::CMYK);
    // At half opacity the fourth sample, K, must exceed 60, while the pixel under the clear part
    // of the layer keeps zero in all four samples.
    EXPECT_GT(quint8(pixelAt(inked, 0, 0)[3]), 60);
    EXPECT_EQ(pixelAt(inked, 1, 0), QByteArray(4, 0));
    // In Gray the same layer takes the single sample from 255 to about 127.
    EXPECT_NEAR(quint8(pixelAt(solid(2, 1, ColorModel::Gray, bytes({255})).composited(layer), 0, 0)[0]), 127, 2);

    // Over a transparent bitmap the layer brings its own alpha.
    const Bitmap clear = solid(2, 1, ColorModel::RGB, QByteArray(4, 0), Bitmap::Alpha::Straight).composited(layer);
    // Over fully transparent pixels the result's alpha is the layer's: about 128 where it is
    // painted and 0 where it is clear.
    EXPECT_NEAR(quint8(pixelAt(clear, 0, 0)[3]), 128, 1);
    EXPECT_EQ(quint8(pixelAt(clear, 1, 0)[3]), 0);
    // A layer whose size differs from the bitmap's, 3 x 1 against 2 x 1, gives a null result.
    EXPECT_TRUE(white.composited(QImage(3, 1, QImage::Format_ARGB32)).isNull());

    // Half-transparent red laid over a colour.
    const Bitmap half = solid(1, 1, ColorModel::RGB, bytes({255, 0, 0, 128}), Bitmap::Alpha::Straight);
    // Red at alpha 128 over blue: red is 255 * 128/255 = 128 and blue 255 * 127/255 = 127.
    const QByteArray onBlue = pixelAt(half.withoutAlpha(Qt::blue), 0, 0);
    EXPECT_NEAR(quint8(onBlue[0]), 128, 1);
    EXPECT_NEAR(quint8(onBlue[2]), 127, 1);
    // Premultiplied first, with no background argument, the result keeps red at 255 and takes
    // green to about 127, which is red at half alpha laid over white.
    const QByteArray onWhite = pixelAt(half.premultiplied().withoutAlpha(), 0, 0);
    EXPECT_EQ(quint8(onWhite[0]), 255);
    EXPECT_NEAR(quint8(onWhite[1]), 127, 1);
}

TEST_F(BitmapTest, ALayerAtAnOffsetCoversOnlyWhereItLies)
{
    // Opaque black, 3 x 2, laid with its top left at (2, 1) on a 4 x 4
    // marked picture: it covers (2..3, 1..2) and hangs over the right edge.
    QImage layer(3, 2, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::black);
    const Bitmap marked = markedBitmap(4, 4);
    for (const ColorModel model : {ColorModel::RGB, ColorModel::Gray}) {
        // Gray is run as well, and before comes from the converted bitmap, so uncovered pixels are
        // compared within the same model.
        const Bitmap under = marked.convertedTo(model);
        // composited takes a list of layer and offset pairs; the layer is clipped to the bitmap,
        // so only x 2..3 of its three columns land on the 4-wide picture.
        const QImage result = under.composited({{layer, QPoint(2, 1)}}).toQImage();
        const QImage before = under.toQImage();
        ASSERT_EQ(result.size(), QSize(4, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool covered = x >= 2 && y >= 1 && y <= 2;
                EXPECT_EQ(result.pixel(x, y), covered ? qRgb(0, 0, 0) : before.pixel(x, y)) << x << "," << y;
            }
    }
    // An offset wholly outside the picture leaves it unchanged, while a null layer image makes the
    // whole result null.
    EXPECT_EQ(marked.composited({{layer, QPoint(9, 9)}}).toQImage(), marked.toQImage()); // off the bitmap
    EXPECT_TRUE(marked.composited({{QImage(), QPoint(0, 0)}}).isNull());

    // A picture decoded as its rows are read is read once, in order, near
    // its top as well as anywhere else.
    const Bitmap large = onDemand(solid(3000, 2500, ColorModel::RGB, bytes({200, 200, 200})), "public.jpeg", "l.jpg");
    for (const int top : {50, 1200}) {
        const QByteArray pixels = large.composited({{layer.scaled(300, 200), QPoint(100, top)}}).pixels();
        ASSERT_EQ(pixels.size(), 3000 * 2500 * 3) << top;
        // (110, top + 10) lies inside the black layer and must be near 0; (110, top + 210) is ten
        // rows below the layer's last row and must be back near the gray of 200, within JPEG
        // error.
        EXPECT_LT(quint8(pixels[(qsizetype(top + 10) * 3000 + 110) * 3]), 10) << top;
        EXPECT_GT(quint8(pixels[(qsizetype(top + 210) * 3000 + 110) * 3]), 190) << top;
    }
}

TEST_F(BitmapTest, BlurSpreadsAndSharpeningSteepensLightnessOnly)
{
    // A gray step: dark on the left, light on the right.
    QByteArray step;
    // One row of 20 gray samples: 60 for x 0..9 and 200 for x 10..19, with the edge between
    // samples 9 and 10.
    for (int x = 0; x < 20; ++x)
        step += char(x < 10 ? 60 : 200);
    const Bitmap gray
        = Bitmap::fromPixels(20, 1, ColorModel::Gray, Bitmap::Alpha::None, SampleFormat::UInt8, step.repeated(1));
    const QByteArray blurred = gray.blurred(2).pixels();
    ASSERT_EQ(blurred.size(), 20);
    // Blurring draws the two samples beside the edge toward each other: 9 rises above 60 and 10
    // falls below 200.
    EXPECT_GT(quint8(blurred[9]), 60);
    EXPECT_LT(quint8(blurred[10]), 200);

    const QByteArray sharp = gray.sharpenedLuminance(1, 1.5).pixels();
    ASSERT_EQ(sharp.size(), 20);
    EXPECT_LT(quint8(sharp[9]), 60); // the dark side darker at the edge
    EXPECT_GT(quint8(sharp[10]), 200); // the light side lighter
    EXPECT_EQ(quint8(sharp[0]), 60); // flat parts unchanged
    // With a first argument of 0 the samples come back byte for byte unchanged.
    EXPECT_EQ(gray.sharpenedLuminance(0, 1.5).pixels(), step);

    // In RGB a gray edge stays gray; alpha is kept.
    const Bitmap rgb = gray.convertedTo(ColorModel::RGB).withAlpha();
    const QByteArray rgbSharp = rgb.sharpenedLuminance(1, 1.5).pixels();
    ASSERT_EQ(rgbSharp.size(), 80);
    // Pixel 9's red (byte 36) and blue (byte 38) stay within 2 of each other, so the edge is not
    // tinted, and its alpha (byte 39) stays opaque.
    EXPECT_NEAR(quint8(rgbSharp[36]), quint8(rgbSharp[38]), 2);
    EXPECT_EQ(quint8(rgbSharp[39]), 255);
    const Bitmap ink = solid(20, 1, ColorModel::CMYK, bytes({0, 0, 0, 128}));
    EXPECT_EQ(ink.sharpenedLuminance(0.5, 1).pixels(), ink.pixels()); // flat: nothing to steepen
    // A zero blur argument and a negative second sharpening argument are refused with a null
    // Bitmap.
    EXPECT_TRUE(gray.blurred(0).isNull());
    EXPECT_TRUE(gray.sharpenedLuminance(1, -1).isNull());
}

TEST_F(BitmapTest, DecodedOnDemandEveryOperationReadsTheFileInOrder)
{
    // Large enough for several strips and tiles.
    const Bitmap memory = markedBitmap(300, 500).resized(600, 1000);
    ASSERT_FALSE(memory.isNull());
    for (const char* type : {"public.tiff", "public.png", "public.jpeg"}) {
        const Bitmap source = onDemand(memory, type, QString("big-%1").arg(sources.size()));
        ASSERT_FALSE(source.isNull()) << type;
        // Each operation runs on the on-demand source; each result must be non-null and hold
        // exactly width * height * samplesPerPixel bytes, so a 200 x 300 RGB result holds 180000.
        // The two transforms are placements' top-to-bottom mirror and clockwise quarter turn with
        // w = 600 and h = 1000, the turn onto a 1000 x 600 canvas.
        const Bitmap results[] = {
            source.convertedTo(ColorModel::CMYK),
            source.resized(200, 300),
            source.resized(700, 1100),
            source.blurred(3),
            source.sharpenedLuminance(0.25, 1.69),
            source.transformed(QTransform(1, 0, 0, -1, 0, 1000), {600, 1000}),
            source.transformed(QTransform(0, 1, -1, 0, 1000, 0), {1000, 600}),
            source.withAlpha().premultiplied().withoutAlpha(),
        };
        for (const Bitmap& result : results) {
            ASSERT_FALSE(result.isNull()) << type;
            EXPECT_EQ(result.pixels().size(), qsizetype(result.width()) * result.height() * result.samplesPerPixel())
                << type;
        }
        // Read twice: the decoder starts again.
        EXPECT_EQ(source.pixels(), source.pixels()) << type;
        // The same on-demand bitmap is encoded to PNG in memory twice, and both writes must
        // succeed.
        for (int time = 0; time < 2; ++time) {
            QByteArray png;
            ImageDestination destination(&png, "public.png", 1);
            destination.addImage(source);
            EXPECT_TRUE(destination.finalize()) << type << destination.errorString().toStdString();
        }
    }
}

TEST_F(BitmapTest, AFileThatStopsHalfWayFailsItsReader)
{
    const QByteArray jpeg = testsupport::jpegBytes({256, 256}, 3);
    // Half of a 256 x 256 three-component JPEG: open succeeds and the bitmap is not null, but its
    // pixels cannot be fully decoded.
    const auto source = ImageSource::open(write("half.jpg", jpeg.left(jpeg.size() / 2)));
    ASSERT_TRUE(source);
    const Bitmap bitmap = source->imageOnDemand(0);
    ASSERT_FALSE(bitmap.isNull());
    // The failed decode shows as empty pixels and a null inMemory copy, not as a null Bitmap.
    EXPECT_TRUE(bitmap.pixels().isEmpty());
    EXPECT_TRUE(bitmap.inMemory().isNull());
    // The target already holds other content; when encoding the undecodable bitmap fails, finalize
    // returns false and the old bytes remain.
    write("out.png", "an earlier file");
    ImageDestination destination(path("out.png"), "public.png", 1);
    destination.addImage(bitmap.convertedTo(ColorModel::Gray));
    EXPECT_FALSE(destination.finalize());
    EXPECT_EQ(testsupport::readFile(path("out.png")), "an earlier file");
}

} // namespace
