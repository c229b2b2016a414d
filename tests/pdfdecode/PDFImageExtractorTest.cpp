// Images embedded in PDF pages saved as files: names, order, forms, inline
// images, the PDF round trip, page selection and damaged resources.
#include "pdfdecode/PDFImageExtractor.h"

#include "engine/ImageType.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/PageProgress.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using testsupport::PageProgress;
using testsupport::readFile;

// A PDF assembled object by object: 1 is the catalog, 2 the page tree.
class PdfBuilder {
public:
    // Objects are numbered from 1 in list order. Slot 2 is left empty here and filled in by pdf()
    // once every page is known.
    PdfBuilder() : m_objects{"<< /Type /Catalog /Pages 2 0 R >>", ""} { }
    // Adds an object; answers its reference.
    QByteArray add(const QByteArray& body)
    {
        m_objects << body;
        // The new object's number is the list size, because numbering starts at 1.
        return QByteArray::number(m_objects.size()) + " 0 R";
    }
    QByteArray stream(const QByteArray& dictionary, const QByteArray& data)
    {
        // Length counts the data only, not the newline written before endstream.
        return add("<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
                   + "\nendstream");
    }
    // An RGB image of width x 1 pixels, each pixel's red value given.
    QByteArray rgbImage(const QList<int>& reds)
    {
        QByteArray data;
        // Three bytes per pixel: the given red, then fixed green 0x20 and blue 0x40. Only red
        // tells the images apart.
        for (int red : reds)
            data += char(red), data += char(0x20), data += char(0x40);
        return stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(reds.size())
                          + " /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                      data);
    }
    QByteArray form(const QByteArray& xobjects, const QByteArray& content = "")
    {
        // The form has its own XObject resources. Its content defaults to empty, so it draws
        // nothing.
        return stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << " + xobjects
                          + " >> >>",
                      content);
    }
    void page(const QByteArray& xobjects, const QByteArray& content)
    {
        // The content stream is added before the page dictionary, so it gets the lower object
        // number.
        m_pages << add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << " + xobjects
                       + " >> >> /Contents " + stream("", content) + " >>");
    }
    QByteArray pdf()
    {
        // The page tree is rewritten from the pages added so far each time pdf() is called.
        m_objects[1]
            = "<< /Type /Pages /Kids [" + m_pages.join(' ') + "] /Count " + QByteArray::number(m_pages.size()) + " >>";
        return testsupport::handWrittenPdf(m_objects);
    }

private:
    QList<QByteArray> m_objects;
    QList<QByteArray> m_pages;
};

// An inline 1 x 1 RGB image of the red value given.
QByteArray inlineImage(int red)
{
    // Under the ASCIIHex filter, the red value goes in as two hex digits, followed by green 20 and
    // blue 40. The > ends the data.
    return "BI /W 1 /H 1 /BPC 8 /CS /RGB /F /AHx ID " + QByteArray::number(red, 16).rightJustified(2, '0')
        + "2040> EI\n";
}

class PDFImageExtractorTest : public testsupport::TemporaryFolderTest {
protected:
    // Extracts from pdf into "out" as PNG; answers the file names.
    QStringList extract(const QByteArray& pdf, std::int32_t type = ImageTypePNG, PageRangeMode mode = PageRangeAll,
                        std::int64_t first = 0, std::int64_t last = 0, PageProgress* progress = nullptr)
    {
        PDFImageExtractor extractor;
        // The input is named Report.pdf, and the output names are expected to start with
        // Report_PageN_.
        EXPECT_TRUE(extractor.OpenPDFDocument(testsupport::writeFile(path("in/Report.pdf"), pdf)));
        QDir().mkpath(path("out"));
        extractor.SetOutput(0.9, type, url("out"));
        extractor.SetPageRange(mode, first, last);
        if (progress)
            extractor.SetProgressTarget(progress, "PageDone");
        // The call is expected to return true in every case here, including cancelled runs and
        // images that could not be written.
        EXPECT_TRUE(ExtractImagesFromPages(&extractor));
        EXPECT_EQ(extractor.m_destinationURL, url("out"));
        return outputs();
    }
    // File names are sorted as text, which holds only while each page writes fewer than ten
    // images.
    QStringList outputs() const { return QDir(path("out")).entryList(QDir::Files, QDir::Name); }
    // The red value of a PNG's first pixel; -1 when it does not read.
    int red(const QString& name) const
    {
        const QImage image(path("out/" + name));
        // Only pixel (0, 0) is read; every image here has the same red across its pixels, or only
        // one pixel.
        return image.isNull() ? -1 : qRed(image.pixel(0, 0));
    }
};

TEST_F(PDFImageExtractorTest, NamesAndOrder)
{
    PdfBuilder b;
    const QByteArray shared = b.rgbImage({10});
    const QByteArray unused = b.rgbImage({20});
    const QByteArray inForm = b.rgbImage({30});
    const QByteArray form = b.form("/Deep " + inForm, inlineImage(99)); // a form's inline image is not found
    b.page("/A " + shared, "q /A Do Q");
    // The second page lists an unused image B, a form F holding image Deep, and inline images
    // before and after the form.
    b.page("/A " + shared + " /B " + unused + " /F " + form, inlineImage(40) + "/F Do " + inlineImage(50));
    b.page("", "");
    const QStringList files = extract(b.pdf());
    // The image that page 1 already used is written again for page 2, and the empty page 3 writes
    // nothing.
    EXPECT_EQ(files,
              QStringList({"Report_Page1_1.png", "Report_Page2_1.png", "Report_Page2_2.png", "Report_Page2_3.png",
                           "Report_Page2_4.png", "Report_Page2_5.png"}));
    // The page 2 order is resource images in dictionary order, unused B included, then the form's
    // image, then inline images in content order. The form's own inline image, 99, is absent.
    const QList<int> reds = {10, 10, 20, 30, 40, 50};
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(red(files.value(i)), reds.value(i)) << files.value(i).toStdString();
}

TEST_F(PDFImageExtractorTest, PixelsOfLosslessImagesStayAsTheyAre)
{
    PdfBuilder b;
    QByteArray gray;
    for (int i = 0; i < 256; ++i)
        gray += char(i);
    // Sixteen rows of sixteen, so gray value i sits at column i % 16 of row i / 16.
    b.page("/G " + b.stream("/Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8", gray),
           "");
    ASSERT_EQ(extract(b.pdf()), QStringList({"Report_Page1_1.png"}));
    const QImage image = QImage(path("out/Report_Page1_1.png")).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(image.size(), QSize(16, 16));
    // Every one of the 256 gray levels must survive the write to PNG unchanged.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(image.constScanLine(i / 16)[i % 16], i);
}

TEST_F(PDFImageExtractorTest, PagesSelected)
{
    PdfBuilder b;
    for (int i = 1; i <= 3; ++i)
        b.page("/I " + b.rgbImage({i}), "");
    const QByteArray pdf = b.pdf();
    struct Case {
        PageRangeMode mode;
        std::int64_t first, last;
        QStringList files;
        QList<int> reported;
    };
    // A single page of 0, or of 4 on a three-page file, falls back to page 1. First 3 with last 2
    // gives only page 2. Last 7 stops at page 3.
    const Case cases[] = {
        {PageRangeAll, 0, 0, {"Report_Page1_1.png", "Report_Page2_1.png", "Report_Page3_1.png"}, {1, 2, 3}},
        {PageRangeSinglePage, 0, 0, {"Report_Page1_1.png"}, {1}},
        {PageRangeSinglePage, 4, 0, {"Report_Page1_1.png"}, {1}},
        {PageRangeSinglePage, 3, 0, {"Report_Page3_1.png"}, {3}},
        {PageRangeFirstToLast, 3, 2, {"Report_Page2_1.png"}, {2}},
        {PageRangeFirstToLast, 2, 7, {"Report_Page2_1.png", "Report_Page3_1.png"}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1, %2 to %3").arg(c.mode).arg(c.first).arg(c.last).toStdString());
        QDir(path("out")).removeRecursively();
        PageProgress progress;
        EXPECT_EQ(extract(pdf, ImageTypePNG, c.mode, c.first, c.last, &progress), c.files);
        // Progress must name exactly the pages done, and every report must reach the main thread.
        EXPECT_EQ(progress.pages(), c.reported);
        EXPECT_TRUE(progress.onMainThread());
    }
}

TEST_F(PDFImageExtractorTest, AlwaysTrueWhateverWasWritten)
{
    PdfBuilder b;
    b.page("/I " + b.rgbImage({1}), "");
    b.page("/I " + b.rgbImage({2}), "");
    const QByteArray pdf = b.pdf();
    // Cancelled after the first page.
    PageProgress progress(1);
    // Only page 1 is written before the cancel, yet the call still returns true.
    EXPECT_EQ(extract(pdf, ImageTypePNG, PageRangeAll, 0, 0, &progress), QStringList({"Report_Page1_1.png"}));
    // A type that cannot be written: nothing, and still true.
    QDir(path("out")).removeRecursively();
    EXPECT_TRUE(extract(pdf, ImageTypeMacPaint).isEmpty());
    // No pages at all.
    EXPECT_TRUE(extract(PdfBuilder().pdf()).isEmpty());
}

TEST_F(PDFImageExtractorTest, CountersSkipUndecodableImagesAndKeepUnwritableOnes)
{
    PdfBuilder b;
    const QByteArray broken
        = b.stream("/Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8", "ab");
    // The broken image has 2 bytes where 4 * 4 * 3 = 48 are needed.
    b.page("/A " + b.rgbImage({1}) + " /B " + broken + " /C " + b.rgbImage({2}) + " /D " + b.rgbImage({3}), "");
    QDir().mkpath(path("out/Report_Page1_2.png")); // a folder where the second image would go
    testsupport::writeFile(path("out/Report_Page1_3.png"), "old");
    // B cannot be decoded, so it takes no number. C takes number 2, but a folder stands at that
    // path, so its write fails while its number stays used. D becomes number 3.
    EXPECT_EQ(extract(b.pdf()), QStringList({"Report_Page1_1.png", "Report_Page1_3.png"}));
    // A red value of 3 shows that D's image replaced the old file.
    EXPECT_EQ(red("Report_Page1_3.png"), 3); // replaced
}

TEST_F(PDFImageExtractorTest, PDFOutputGoesThroughTIFF)
{
    PdfBuilder b;
    b.page("/I " + b.rgbImage({200, 100}), "");
    ASSERT_EQ(extract(b.pdf(), ImageTypePDF), QStringList({"Report_Page1_1.pdf"}));
    // The written file must open as a PDF with one page.
    const auto written = platform::pdf::PdfDocument::open(url("out/Report_Page1_1.pdf"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->pageCount(), 1);
}

TEST_F(PDFImageExtractorTest, FormsThatHoldThemselvesEnd)
{
    // Objects 3 and 4 are two forms that hold each other and an image.
    const QByteArray image = "<< /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                             "/Length 1 >>\nstream\nA\nendstream";
    const auto form = [](const QByteArray& xobjects) {
        return "<< /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << " + xobjects
            + " >> >> /Length 0 >>\nstream\n\nendstream";
    };
    // Object 3 is a form that holds itself, object 4 and image 5. Object 4 holds 3 and itself.
    // Page 6 lists both forms.
    const QByteArray pdf = testsupport::handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [6 0 R] /Count 1 >>",
        form("/Self 3 0 R /Other 4 0 R /Image 5 0 R"),
        form("/Back 3 0 R /Again 4 0 R"),
        image,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /F 3 0 R /G 4 0 R >> >> >>",
    });
    // The image is reached through both forms, but only one file is expected, and the walk must
    // end despite the loops.
    EXPECT_EQ(extract(pdf), QStringList({"Report_Page1_1.png"}));
}

} // namespace
