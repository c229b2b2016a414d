/*
 * Checks ImageDestination, which collects images with optional property maps and, when finalize is
 * called, writes them in a named type to a file or a byte array. Each written file is read back by
 * a separate decoder (ImageMagick, libpng, libtiff, Qt's icns reader or PdfImageRep) or by
 * ImageSource. The tests cover which types are writable, refusal of other types, alpha and CMYK
 * handling, properties reaching TIFF tags and EXIF, multi-page TIFF, failures that keep an
 * existing file and add none, and Image's TIFF representation of its bitmap representations.
 */
#include "platform/image/ImageDestination.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/Image.h"
#include "platform/image/ImagePropertyKeys.h"
#include "platform/image/ImageSource.h"
#include "platform/image/PdfImageRep.h"
#include "tests/support/TemporaryFolderTest.h"

#include <Magick++.h>
#include <QImageReader>
#include <gtest/gtest.h>
#include <optional>
#include <png.h>
#include <tiffio.h>

using namespace platform::image;
namespace k = platform::image::keys;

namespace {

// A 6 x 4 picture: red left half, blue right half, alpha 255 or 128.
Bitmap picture(bool alpha = false, std::optional<ColorModel> model = std::nullopt)
{
    // Six pixels a row, three 8-bit samples each plus an alpha byte of 128 when alpha is asked
    // for, so 72 or 96 bytes in all.
    QByteArray pixels;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            pixels += x < 3 ? QByteArray("\xff\0\0", 3) : QByteArray("\0\0\xff", 3);
            if (alpha)
                pixels += char(128);
        }
    const Bitmap rgb = Bitmap::fromPixels(6, 4, ColorModel::RGB, alpha ? Bitmap::Alpha::Straight : Bitmap::Alpha::None,
                                          SampleFormat::UInt8, pixels);
    // Converts only when a model other than RGB is asked for; otherwise the RGB bitmap is returned
    // as built.
    return !model || *model == rgb.colorModel() ? rgb : rgb.convertedTo(*model);
}

class ImageDestinationTest : public testsupport::TemporaryFolderTest { };

TEST_F(ImageDestinationTest, EveryWritableTypeReadsBackInAnotherReader)
{
    // The loop runs over whatever writableTypes reports, so each type it lists must write a 6 x 4
    // picture that another reader accepts.
    for (const QString& type : ImageDestination::writableTypes()) {
        const QString file = path("out-" + type);
        ImageDestination destination(file, type, 1);
        destination.addImage(picture());
        ASSERT_TRUE(destination.finalize()) << type.toStdString() << " " << destination.errorString().toStdString();
        const QByteArray bytes = testsupport::readFile(file);
        ASSERT_FALSE(bytes.isEmpty()) << type.toStdString();
        int width = 0, height = 0;
        // PDF and Illustrator output are measured through PdfImageRep's pixel size, icns through
        // Qt's reader, and every other type through ImageMagick.
        if (type == u"com.adobe.pdf" || type == u"com.adobe.illustrator.ai-image") {
            const auto pdf = PdfImageRep::fromData(bytes);
            ASSERT_TRUE(pdf) << type.toStdString();
            width = pdf->pixelsWide();
            height = pdf->pixelsHigh();
        } else if (type == u"com.apple.icns") {
            QImageReader reader(file, "icns");
            const QImage image = reader.read();
            width = image.width();
            height = image.height();
        } else {
            // ImageMagick, a reader of its own, told the type by the file.
            Magick::Image image;
            // Formats without a signature are named.
            if (type == u"com.truevision.tga-image")
                image.magick("TGA");
            if (type == u"com.microsoft.ico")
                image.magick("ICO");
            try {
                image.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
            } catch (const std::exception& error) {
                ADD_FAILURE() << type.toStdString() << ": " << error.what();
                // After the failure is recorded, continue skips the size checks for a type
                // ImageMagick could not read.
                continue;
            }
            width = int(image.columns());
            height = int(image.rows());
        }
        // For icns only a positive width is required, not the source's 6 x 4.
        if (type == u"com.apple.icns") {
            EXPECT_GT(width, 0);
            continue;
        }
        EXPECT_EQ(width, 6) << type.toStdString();
        EXPECT_EQ(height, 4) << type.toStdString();
    }
}

TEST_F(ImageDestinationTest, TypesNothingWritesFailCleanly)
{
    // canWrite must refuse each of these types, and finalize must then fail with a non-empty
    // message and create no file at the path.
    for (const char* type : {"com.apple.macpaint-image", "com.apple.quicktime-image", "com.kodak.flashpix.image",
                             "public.camera-raw-image", "public.nothing"}) {
        EXPECT_FALSE(ImageDestination::canWrite(type)) << type;
        ImageDestination destination(path("x"), type, 1);
        destination.addImage(picture());
        EXPECT_FALSE(destination.finalize()) << type;
        EXPECT_FALSE(destination.errorString().isEmpty());
        EXPECT_FALSE(QFile::exists(path("x"))) << type;
    }
}

TEST_F(ImageDestinationTest, ColoursAndAlphaSurviveWhereTheTypeKeepsThem)
{
    QByteArray png;
    ImageDestination destination(&png, "public.png", 1);
    destination.addImage(picture(true));
    ASSERT_TRUE(destination.finalize());
    // Through libpng's simplified API with format RGBA each pixel is four bytes: pixel 0's red is
    // byte 0 and its alpha byte 3, and pixel 5's blue is byte 22.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.constData(), size_t(png.size())));
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[3], 128);
    EXPECT_EQ(pixels[5 * 4 + 2], 255);

    // JPEG has no alpha: laid over white.
    QByteArray jpeg;
    ImageDestination noAlpha(&jpeg, "public.jpeg", 1);
    // Quality 1.0 keeps JPEG error small; red at alpha 128 over white gives green near 255 * (1 -
    // 128/255) = 127, within 6.
    noAlpha.addImage(picture(true), {{k::kCGImageDestinationLossyCompressionQuality, 1.0}});
    ASSERT_TRUE(noAlpha.finalize());
    const Bitmap back = ImageSource::fromData(jpeg)->image(0);
    EXPECT_EQ(back.colorModel(), ColorModel::RGB);
    const QImage q = back.toQImage();
    EXPECT_NEAR(q.pixelColor(0, 0).green(), 127, 6);
}

TEST_F(ImageDestinationTest, CMYKStaysCMYKInTIFFAndJPEG)
{
    // A CMYK bitmap is written as TIFF and as JPEG, and each must report the CMYK model when read
    // back.
    for (const char* type : {"public.tiff", "public.jpeg"}) {
        QByteArray data;
        ImageDestination destination(&data, type, 1);
        destination.addImage(picture(false, ColorModel::CMYK));
        ASSERT_TRUE(destination.finalize()) << type;
        const auto source = ImageSource::fromData(data);
        ASSERT_TRUE(source) << type;
        EXPECT_EQ(source->properties(0).value(k::kCGImagePropertyColorModel).toString(), "CMYK") << type;
    }
}

TEST_F(ImageDestinationTest, PropertiesReachTheFile)
{
    const QString file = path("a.tif");
    ImageDestination destination(file, "public.tiff", 1);
    // TIFF-specific tags go in their own map under the TIFF dictionary key, beside the top-level
    // DPI and orientation keys.
    QVariantMap tiff{{k::kCGImagePropertyTIFFCompression, 5}};
    destination.addImage(picture(),
                         {{k::kCGImagePropertyDPIWidth, 300.0},
                          {k::kCGImagePropertyDPIHeight, 150.0},
                          {k::kCGImagePropertyOrientation, 6},
                          {k::kCGImagePropertyTIFFDictionary, tiff}});
    ASSERT_TRUE(destination.finalize()) << destination.errorString().toStdString();
    TIFF* t = TIFFOpen(QFile::encodeName(file), "r");
    ASSERT_TRUE(t);
    uint16_t compression = 0, orientation = 0;
    float xres = 0, yres = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(t, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
    TIFFClose(t);
    // The 5 given as TIFF compression arrives as libtiff's COMPRESSION_LZW, and DPI width and
    // height arrive as the X and Y resolution tags.
    EXPECT_EQ(compression, COMPRESSION_LZW);
    EXPECT_EQ(orientation, 6);
    EXPECT_NEAR(xres, 300, 0.01);
    EXPECT_NEAR(yres, 150, 0.01);

    QByteArray jpeg;
    ImageDestination exif(&jpeg, "public.jpeg", 1);
    // For JPEG, orientation and an EXIF user comment are written and then read back through
    // ImageSource's properties.
    exif.addImage(picture(),
                  {{k::kCGImagePropertyOrientation, 8},
                   {k::kCGImagePropertyExifDictionary, QVariantMap{{"kCGImagePropertyExifUserComment", "hello"}}}});
    ASSERT_TRUE(exif.finalize()) << exif.errorString().toStdString();
    const QVariantMap p = ImageSource::fromData(jpeg)->properties(0);
    EXPECT_EQ(p.value(k::kCGImagePropertyOrientation).toInt(), 8);
    EXPECT_TRUE(p.value(k::kCGImagePropertyExifDictionary).toMap().contains("kCGImagePropertyExifUserComment"));
}

TEST_F(ImageDestinationTest, PagesOfDifferentSizesMakeOneTIFF)
{
    const QString file = path("pages.tif");
    // Three frames are declared and three added: 6 x 4, 3 x 9, and 6 x 4 with alpha; directory 1
    // is the 3 x 9 page.
    ImageDestination destination(file, "public.tiff", 3);
    destination.addImage(picture());
    destination.addImage(picture().resized(3, 9));
    destination.addImage(picture(true));
    ASSERT_TRUE(destination.finalize()) << destination.errorString().toStdString();
    TIFF* t = TIFFOpen(QFile::encodeName(file), "r");
    ASSERT_TRUE(t);
    EXPECT_EQ(TIFFNumberOfDirectories(t), 3);
    TIFFSetDirectory(t, 1);
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 9u);
    TIFFClose(t);
}

TEST_F(ImageDestinationTest, FailuresLeaveTheOldFile)
{
    const QString file = write("keep.png", "old");
    // Three failures against the same existing file: one image where two were declared, a null
    // Bitmap, and a 300 x 300 icon.
    ImageDestination wrongCount(file, "public.png", 2);
    wrongCount.addImage(picture());
    EXPECT_FALSE(wrongCount.finalize());
    ImageDestination noPixels(file, "public.png", 1);
    noPixels.addImage(Bitmap());
    EXPECT_FALSE(noPixels.finalize());
    // An icon is at most 256 pixels wide.
    ImageDestination tooLarge(file, "com.microsoft.ico", 1);
    tooLarge.addImage(picture().resized(300, 300));
    EXPECT_FALSE(tooLarge.finalize());
    EXPECT_EQ(testsupport::readFile(file), "old");
    // Only keep.png is left in the folder, so none of the failed writes leave another file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.png"});
}

TEST_F(ImageDestinationTest, ImagesGiveTheirTIFFRepresentation)
{
    Image image;
    // Two bitmap representations, 6 x 4 and 2 x 2, become two TIFF frames in the order they were
    // added, so frame 1 is 2 pixels wide.
    image.addRepresentation(std::make_shared<BitmapImageRep>(picture()));
    image.addRepresentation(std::make_shared<BitmapImageRep>(picture().resized(2, 2)));
    const QByteArray tiff = image.tiffRepresentation();
    const auto source = ImageSource::fromData(tiff);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->typeIdentifier(), "public.tiff");
    EXPECT_EQ(source->count(), 2);
    EXPECT_EQ(source->image(1).width(), 2);
}

} // namespace
