/*
 * Checks ImageConverter's state before and after loading: its defaults, how setters store their
 * arguments, loading TIFF, SGI, WebP and PDF sources, PDF passwords, and bitmaps made from images
 * that carry none. Each test builds its own converter and writes its inputs through the fixture's
 * write() and url() helpers. The WebP tests use leftovers() to check that the temporary TIFF a
 * converter makes lasts only until that converter is destroyed or loads another file.
 */
#include "engine/ImageConverter.h"
#include "platform/DictionaryKeys.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/PdfImageRep.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

namespace {

// Builds a one-page PDF in memory. At resolution 72 a point is one device unit, so the page is 100
// by 50 points, which later tests expect back as bounds and as a pixel width.
QByteArray onePagePdf()
{
    QByteArray data;
    QBuffer buffer(&data);
    // QPdfWriter needs the buffer already open for writing.
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(100, 50), QPageSize::Point));
    QPainter painter(&writer);
    painter.drawLine(0, 0, 10, 10);
    // end() finishes the document into data. The return value is copied before the painter's
    // destructor runs, so without this call an incomplete PDF would be returned.
    painter.end();
    return data;
}

class ImageConverterTest : public testsupport::TemporaryFilesTest { };

TEST_F(ImageConverterTest, FreshConverterHasNothingAndSeventyTwoDPI)
{
    ImageConverter converter;
    // A fresh converter counts as succeeded, and its resolutions are already 72 with nothing
    // loaded.
    EXPECT_TRUE(converter.m_succeeded);
    EXPECT_EQ(converter.m_outputType, 0);
    EXPECT_EQ(converter.PixelsWide(), 0);
    EXPECT_EQ(converter.PixelsHigh(), 0);
    EXPECT_EQ(converter.SourceResolutionX(), 72);
    EXPECT_EQ(converter.SourceResolutionY(), 72);
    EXPECT_FALSE(converter.SourceHasAlpha());
    EXPECT_EQ(converter.SourceSize(), QSizeF(0, 0));
    EXPECT_FALSE(converter.SourceBitmapRep());
}

TEST_F(ImageConverterTest, SettingsStoreTheirArguments)
{
    ImageConverter converter;
    // The vertical resolution comes first: 300 lands in m_verticalResolution and 150 in
    // m_horizontalResolution.
    converter.SetResolution(300, 150);
    EXPECT_EQ(converter.m_horizontalResolution, 150);
    EXPECT_EQ(converter.m_verticalResolution, 300);
    const struct {
        std::int64_t angle;
        std::int32_t orientation;
    } rotations[] = {{0, 1}, {360, 1}, {90, 6}, {-270, 6}, {180, 3}, {-180, 3}, {270, 8}, {-90, 8}, {45, 8}, {450, 8}};
    for (const auto& r : rotations) {
        converter.SetRotation(r.angle);
        EXPECT_EQ(converter.m_exifOrientation, r.orientation) << r.angle;
    }
    // The arguments are quality, output type and destination; type 7 is PNG, so the UTI, extension
    // and alpha support follow from it.
    converter.SetOutput(0.5, 7, url("out.png"));
    EXPECT_EQ(converter.m_quality, 0.5);
    EXPECT_EQ(converter.CreateOutputUTI(), "public.png");
    EXPECT_EQ(converter.OutputExtension(), "png");
    EXPECT_TRUE(converter.SupportsAlpha());
    converter.SetPageRange(2, 5, PageRangeFirstToLast);
    EXPECT_EQ(converter.m_lastPage, 5);
    WatermarkSettings watermark;
    watermark.text.previewWidth = 550;
    watermark.image.x2 = 40;
    watermark.image.alpha = 0.5;
    // Only image-watermark fields are set here, so the image watermark is on and the text one off.
    // The image box's third entry comes from x2, and the text settings are still stored although
    // text is off.
    converter.SetWatermark(watermark, false);
    EXPECT_TRUE(converter.m_imageWatermarkOn);
    EXPECT_FALSE(converter.m_textWatermarkOn);
    EXPECT_EQ(converter.m_imageWatermarkBox[2], 40);
    EXPECT_EQ(converter.m_textWatermark.previewWidth, 550);
}

TEST_F(ImageConverterTest, LoadingGivesTheRepresentations)
{
    ImageConverter converter;
    // Three TIFF pages become three representations, and the current one is the first page. Its 10
    // pixels at 144 dpi give a source width of 10 * 72 / 144 = 5.
    ASSERT_TRUE(converter.LoadImage(
        QUrl::fromLocalFile(write("p.tif", testsupport::tiffPagesBytes({{10, 8}, {4, 3}, {7, 7}}, 144)))));
    EXPECT_EQ(converter.m_representations.size(), 3);
    EXPECT_EQ(converter.PixelsWide(), 10);
    EXPECT_EQ(converter.SourceWidth(), 5);
    EXPECT_DOUBLE_EQ(converter.SourceResolutionX(), 144);
    EXPECT_EQ(converter.SourceBitmapRep(), converter.m_currentRep);
    EXPECT_EQ(converter.DetectImageType(), 10);

    ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(write("a.sgi", testsupport::sgiBytes({2, 2})))));
    EXPECT_EQ(converter.SourceImageType(), 0); // not an everyday type
    EXPECT_EQ(converter.DetectImageType(), 12); // but the decoder knows it

    // A failed load clears m_currentRep, so nothing from the SGI loaded before remains current.
    EXPECT_FALSE(converter.LoadImage(QUrl::fromLocalFile(write("b.txt", "words"))));
    EXPECT_FALSE(converter.m_currentRep);
}

TEST_F(ImageConverterTest, WebPGoesThroughATemporaryTIFFThatIsRemoved)
{
    // The original WebP must survive; only the converter's own TIFF copy is removed.
    const QString webp = write("photo.webp", testsupport::webpBytes({6, 4}, true, true));
    {
        ImageConverter converter;
        ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(webp)));
        EXPECT_TRUE(converter.m_sourceIsTemporary);
        // The converter reads the WebP through a temporary TIFF, and that TIFF becomes its source
        // URL.
        EXPECT_TRUE(converter.m_sourceURL.toLocalFile().endsWith(".tif"));
        EXPECT_TRUE(QFile::exists(converter.m_sourceURL.toLocalFile()));
        EXPECT_EQ(converter.PixelsWide(), 6);
        EXPECT_TRUE(converter.SourceHasAlpha());
        EXPECT_EQ(leftovers().size(), 1);
    }
    // Destroying the converter removed the temporary TIFF.
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(QFile::exists(webp));
}

TEST_F(ImageConverterTest, OnlyTheTemporaryFileIsEverDeleted)
{
    const QString jpeg = write("keep.jpg", testsupport::jpegBytes({5, 5}, 3));
    {
        ImageConverter converter;
        ASSERT_TRUE(
            converter.LoadImage(QUrl::fromLocalFile(write("a.webp", testsupport::webpBytes({2, 2}, false, true)))));
        // Loading a second file removes the earlier temporary TIFF and clears the temporary flag.
        ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(jpeg)));
        EXPECT_FALSE(converter.m_sourceIsTemporary);
        EXPECT_TRUE(leftovers().isEmpty());
    }
    EXPECT_TRUE(QFile::exists(jpeg));
}

TEST_F(ImageConverterTest, WebPRoadOnlyForTheLowerCaseExtensionAndGoodData)
{
    ImageConverter capitals;
    // The WebP path needs the lower-case extension; with capitals the load fails.
    EXPECT_FALSE(capitals.LoadImage(QUrl::fromLocalFile(write("a.WEBP", testsupport::webpBytes({2, 2}, false, true)))));
    ImageConverter broken;
    const QByteArray whole = testsupport::webpBytes({64, 64}, false, false);
    // Half of a valid file and an empty file both fail, and neither leaves a temporary file
    // behind.
    EXPECT_FALSE(broken.LoadImage(QUrl::fromLocalFile(write("b.webp", whole.left(whole.size() / 2)))));
    ImageConverter empty;
    EXPECT_FALSE(empty.LoadImage(QUrl::fromLocalFile(write("c.webp", ""))));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImageConverterTest, PDFDocumentsAndTheirPasswords)
{
    const QString plain = write("plain.pdf", onePagePdf());
    auto document = platform::pdf::PdfDocument::open(QUrl::fromLocalFile(plain));
    ASSERT_TRUE(document);
    // Writes an encrypted copy with both a user and an owner password for the checks below.
    ASSERT_TRUE(document->write(url("locked.pdf"),
                                {{platform::keys::kCGPDFContextUserPassword, "secret"},
                                 {platform::keys::kCGPDFContextOwnerPassword, "owner"}}));

    ImageConverter converter;
    ASSERT_TRUE(converter.OpenPDFDocument(url("locked.pdf")));
    EXPECT_TRUE(converter.IsPDFEncrypted());
    // With no password set, or a wrong one, the document still needs one; only the user password
    // unlocks it.
    EXPECT_TRUE(converter.NeedsPassword()); // no password does not unlock
    EXPECT_FALSE(converter.UnlockPDF());
    converter.SetPassword("wrong");
    EXPECT_TRUE(converter.NeedsPassword());
    converter.SetPassword("secret");
    EXPECT_FALSE(converter.NeedsPassword());
    EXPECT_TRUE(converter.UnlockPDF());

    ImageConverter open;
    ASSERT_TRUE(open.OpenPDFDocument(QUrl::fromLocalFile(plain)));
    EXPECT_FALSE(open.IsPDFEncrypted());
    EXPECT_FALSE(open.NeedsPassword());
    // A missing file cannot be opened, even on a converter that already has a document open.
    EXPECT_FALSE(open.OpenPDFDocument(url("missing.pdf")));
}

TEST_F(ImageConverterTest, PDFRepresentationsFromReadableFilesOnly)
{
    ImageConverter converter;
    ASSERT_TRUE(converter.LoadPDFImageRep(QUrl::fromLocalFile(write("a.pdf", onePagePdf()))));
    ASSERT_TRUE(converter.m_pdfImageRep);
    // The bounds are in points and match the page that onePagePdf lays out.
    EXPECT_EQ(converter.m_pdfImageRep->bounds(), QRectF(0, 0, 100, 50));
    // A file that cannot be read is no success, whatever was loaded before.
    EXPECT_FALSE(converter.LoadPDFImageRep(url("missing.pdf")));
    EXPECT_FALSE(converter.LoadPDFImageRep(QUrl::fromLocalFile(write("b.pdf", "not a PDF"))));
}

TEST_F(ImageConverterTest, BitmapOfAnImageWithoutOne)
{
    // An image made from PDF data has no bitmap representation, so BitmapRepOfImage must rasterise
    // it. The 100-point page comes out 100 pixels wide, and a null image gives a null result.
    auto image = platform::image::Image::fromData(onePagePdf());
    ASSERT_TRUE(image);
    const auto bitmap = BitmapRepOfImage(image);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixelsWide(), 100);
    EXPECT_FALSE(BitmapRepOfImage(nullptr));
}

} // namespace
