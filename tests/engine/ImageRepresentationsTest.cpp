/*
 * Checks how ImageConverter writes a loaded image's representations. Several pages go either into
 * a folder named after the destination's stem or into one PDF, while a single representation goes
 * to the destination path itself. WebP picks its chunk by quality, a failed write leaves no
 * temporary file, and PDF pages are rendered to numbered images. Inputs are TIFF, PNG and minimal
 * PDF bytes written inside the TemporaryFilesTest folder, and results are read back with Qt,
 * libwebp or the PDF inspector.
 */
#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>
#include <webp/decode.h>

using testsupport::TemporaryFilesTest;

namespace {

// A PDF of count pages of width x height points, without content.
QByteArray pagesPdf(int count, int width, int height)
{
    // The catalog comes first and refers to the page tree as object 2, so list order fixes the
    // object numbers that the references below rely on.
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray kids;
    // Page objects follow the tree, so page i is object i + 3; for a count of 2 the kids are "3 0
    // R 4 0 R ".
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(i + 3) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>";
    // Every page gets the same MediaBox in points and no content stream, so only its size reaches
    // a renderer.
    for (int i = 0; i < count; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " "
                + QByteArray::number(height) + "] >>";
    return testsupport::handWrittenPdf(objects);
}

// QImageReader reads only the header here, so the size comes without decoding pixels; an
// unreadable file gives an invalid QSize.
QSize imageSize(const QString& path) { return QImageReader(path).size(); }

// The chunk after the RIFF header of a WebP file.
QByteArray firstChunk(const QString& path) { return testsupport::readFile(path).mid(12, 4); }

class ImageRepresentationsTest : public TemporaryFilesTest {
protected:
    // A converter over a three-page TIFF (10 x 8, 12 x 9, 14 x 10 pixels).
    void loadThreePages(ImageConverter& converter)
    {
        const QString tiff
            = write("in/pages.tif", testsupport::tiffPagesBytes({QSize(10, 8), QSize(12, 9), QSize(14, 10)}));
        // ASSERT_TRUE in a helper returns only from this helper, so a failed load is reported but
        // the calling test keeps running.
        ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(tiff)));
    }
};

TEST_F(ImageRepresentationsTest, SeveralRepresentationsGoIntoAFolderOrOnePdf)
{
    ImageConverter png;
    loadThreePages(png);
    // The destination names a .png file, but three pages make the converter write a folder named
    // after its stem instead.
    png.SetOutput(0.8, ImageTypePNG, url("out/out.png"));
    ASSERT_TRUE(png.WriteAllRepresentations());
    // entryList sorts by name, so the first page, written as "out.png" with no number, comes after
    // "out 1.png" and "out 2.png".
    EXPECT_EQ(QDir(path("out/out")).entryList(QDir::Files), QStringList({"out 1.png", "out 2.png", "out.png"}));
    EXPECT_EQ(imageSize(path("out/out/out.png")), QSize(10, 8));
    EXPECT_EQ(imageSize(path("out/out/out 2.png")), QSize(14, 10));
    EXPECT_FALSE(QFile::exists(path("out/out.png")));

    ImageConverter pdf;
    loadThreePages(pdf);
    // The same .png destination, but the PDF type puts all three pages into that one file.
    pdf.SetOutput(0.8, ImageTypePDF, url("out/out.png"));
    ASSERT_TRUE(pdf.WriteAllRepresentations());
    const auto facts = testsupport::inspectPdf(path("out/out.png"));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->pageCount, 3);
    // pageSizes is zero-based, so index 1 is the second page, whose 12 x 9 pixels must come out as
    // 12 x 9 points.
    EXPECT_EQ(facts->pageSizes.value(1), QSizeF(12, 9));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImageRepresentationsTest, OneRepresentationIsWrittenToTheDestinationItself)
{
    ImageConverter converter;
    ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(write("a.png", testsupport::pngBytes(QSize(7, 5))))));
    converter.SetOutput(0.9, ImageTypeJPEG, url("b.jpg"));
    // Keeping the source resolution must still leave the pixel size at 7 x 5.
    converter.SetKeepSourceResolution(true);
    ASSERT_TRUE(converter.WriteAllRepresentations());
    EXPECT_EQ(QImageReader(path("b.jpg")).format(), "jpeg");
    EXPECT_EQ(imageSize(path("b.jpg")), QSize(7, 5));
    // With one representation, no folder named after the stem is made.
    EXPECT_FALSE(QFileInfo::exists(path("b")));
}

TEST_F(ImageRepresentationsTest, WebPIsLosslessAtFullQualityAndLossyBelow)
{
    // Quality 1.0 must give the lossless VP8L chunk and 0.8 the lossy "VP8 " one; both passes
    // reuse the same file names.
    for (const double quality : {1.0, 0.8}) {
        SCOPED_TRACE(quality);
        ImageConverter converter;
        ASSERT_TRUE(
            converter.LoadImage(QUrl::fromLocalFile(write("a.png", testsupport::pngBytes(QSize(9, 6), Qt::red)))));
        converter.SetOutput(quality, ImageTypeWebP, url("a.webp"));
        ASSERT_TRUE(converter.WriteAllRepresentations());
        EXPECT_EQ(firstChunk(path("a.webp")), quality == 1.0 ? "VP8L" : "VP8 ");
        int w = 0, h = 0;
        const QByteArray data = testsupport::readFile(path("a.webp"));
        // WebPGetInfo parses only the header, so this checks the stored size without decoding the
        // picture.
        ASSERT_TRUE(
            WebPGetInfo(reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size()), &w, &h));
        EXPECT_EQ(QSize(w, h), QSize(9, 6));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
    }
}

TEST_F(ImageRepresentationsTest, AFailedWebPWriteLeavesNoTemporaryFile)
{
    ImageConverter converter;
    ASSERT_TRUE(converter.LoadImage(QUrl::fromLocalFile(write("a.png", testsupport::pngBytes(QSize(9, 6))))));
    // The folder "missing" is never created, so the write has nowhere to go and must fail.
    converter.SetOutput(0.8, ImageTypeWebP, url("missing/a.webp"));
    EXPECT_FALSE(converter.WriteAllRepresentations());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImageRepresentationsTest, PdfPagesBecomeNumberedImagesAtTwiceTheirSize)
{
    ImageConverter converter;
    // Twelve pages of 100 x 50 points; the output names come from the PDF's base name.
    ASSERT_TRUE(converter.LoadPDFImageRep(QUrl::fromLocalFile(write("name.pdf", pagesPdf(12, 100, 50)))));
    QDir().mkpath(path("x"));
    // The destination is an existing folder, so each page gets its own name inside it.
    converter.SetOutput(0.8, ImageTypePNG, url("x"));
    ASSERT_TRUE(converter.ConvertPDFRepToImages());
    QStringList expected;
    // Three-digit zero padding makes the sorted listing match page order, from name-001 to
    // name-012.
    for (int i = 1; i <= 12; ++i)
        expected << QStringLiteral("name-%1.png").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(QDir(path("x")).entryList(QDir::Files), expected);
    // 100 x 50 points rendered at twice their size give 200 x 100 pixels, on the first and the
    // last page alike.
    EXPECT_EQ(imageSize(path("x/name-001.png")), QSize(200, 100));
    EXPECT_EQ(imageSize(path("x/name-012.png")), QSize(200, 100));
}

} // namespace
