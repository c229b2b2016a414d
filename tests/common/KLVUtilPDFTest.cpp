/*
 * Checks CreateFlattenedPDFData, which redraws each page of a PdfDocument into new PDF bytes. The
 * tests cover rotation baked into the output, page size taken from the crop box or media box, no
 * output when any page cannot be drawn, zero-area pages left out, and empty results for null or
 * page-less documents. Input PDFs come either from QPdfWriter or from pdfOfPages, which writes the
 * objects by hand through testsupport::handWrittenPdf so that odd boxes and damaged streams can be
 * set. Each result is written to a temporary file and read back with inspectPdf and renderPdfPage.
 */
#include "Common UI Code/KLVUtil.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Page 1: A4 portrait with a black square in its top-left corner; page 2:
// A4 landscape.
QByteArray twoPagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At resolution 72 painter units are PDF points, so the square is 100 pt on a side and A4
    // portrait is about 595 by 842 pt.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, 100, 100), Qt::black);
    painter.drawText(QPointF(200, 400), "First page");
    // The landscape layout is set before newPage so that the second page takes it.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, {}));
    writer.newPage();
    painter.drawText(QPointF(200, 300), "Second page");
    painter.end();
    return buffer.data();
}

// A PDF of pages with the given page-box entries and content streams (their
// dictionary's extra entries first), written by hand so that any box and any
// stream can be set.
QByteArray pdfOfPages(const QList<std::pair<QByteArray, QByteArray>>& pages, const QByteArray& streamEntries = {})
{
    QByteArray kids;
    // Object 1 is the catalog. Object 2, the page tree, stays empty until the loop knows all the
    // kids.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    for (const auto& [boxes, content] : pages) {
        // Numbers follow list positions. With two objects already listed, the first page is 3 and
        // its stream 4, and the next page gets 5 and 6.
        const int page = int(objects.size()) + 1;
        kids += QByteArray::number(page) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R " + boxes + " /Contents " + QByteArray::number(page + 1) + " 0 R >>"
                << "<< " + streamEntries + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                + "\nendstream";
    }
    // Filling the page tree last keeps the kids array and /Count in step with the pages actually
    // added.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    return testsupport::handWrittenPdf(objects);
}

// A one-page PDF with the given page-box entries.
QByteArray pdfWithBoxes(const QByteArray& boxes) { return pdfOfPages({{boxes, "0 0 m 10 10 l S"}}); }

// A grey level below 64 on the 0 to 255 scale counts as dark.
bool isDark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 64; }

} // namespace

TEST(KLVUtilPDF, FlattenedPagesCarryTheirRotation)
{
    const auto document = platform::pdf::PdfDocument::fromData(twoPagePdf());
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 2);
    // Only the first page is turned. Its 595 by 842 pt then reads as 842 by 595, matching the
    // landscape second page, which is why both sizes below are expected as 842 by 595 within 1 pt.
    document->page(0).setRotation(90);

    const QByteArray flattened = CreateFlattenedPDFData(document.get());
    ASSERT_FALSE(flattened.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath("flat.pdf");
    testsupport::writeFile(path, flattened);
    const auto facts = testsupport::inspectPdf(path);
    ASSERT_TRUE(facts.has_value());
    ASSERT_EQ(facts->pageCount, 2);
    EXPECT_NEAR(facts->pageSizes[0].width(), 842, 1);
    EXPECT_NEAR(facts->pageSizes[0].height(), 595, 1);
    EXPECT_NEAR(facts->pageSizes[1].width(), 842, 1);
    EXPECT_NEAR(facts->pageSizes[1].height(), 595, 1);
    EXPECT_TRUE(facts->pageTexts[0].contains("First page"));
    EXPECT_TRUE(facts->pageTexts[1].contains("Second page"));

    // Turned a quarter clockwise, the top-left square now stands top-right.
    const QImage page = testsupport::renderPdfPage(path, 0, 72);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(isDark(page, page.width() - 20, 20));
    EXPECT_FALSE(isDark(page, 20, 20));
    EXPECT_FALSE(isDark(page, page.width() - 20, page.height() - 20));
}

TEST(KLVUtilPDF, PageBoxChoice)
{
    // A crop box of [50 50 250 150] gives 200 by 100. A crop box with zero width or height is
    // ignored in favour of the media box. Rotate 270 swaps the crop box's sides, turning 200 by
    // 100 into 100 by 200.
    const struct {
        const char* name;
        QByteArray boxes;
        QSizeF size;
    } cases[] = {
        {"crop box", "/MediaBox [0 0 400 300] /CropBox [50 50 250 150]", {200, 100}},
        {"no crop box", "/MediaBox [0 0 400 300]", {400, 300}},
        {"crop box of no width", "/MediaBox [0 0 400 300] /CropBox [10 10 10 200]", {400, 300}},
        {"crop box of no height", "/MediaBox [0 0 400 300] /CropBox [10 10 200 10]", {400, 300}},
        {"turned crop box", "/MediaBox [0 0 400 300] /CropBox [0 0 200 100] /Rotate 270", {100, 200}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const auto document = platform::pdf::PdfDocument::fromData(pdfWithBoxes(c.boxes));
        ASSERT_TRUE(document) << c.name;
        const QString path = dir.filePath("flat.pdf");
        // The same path is reused for each case, and each write replaces the previous case's
        // output.
        testsupport::writeFile(path, CreateFlattenedPDFData(document.get()));
        const auto facts = testsupport::inspectPdf(path);
        ASSERT_TRUE(facts.has_value()) << c.name;
        ASSERT_EQ(facts->pageCount, 1) << c.name;
        // Sizes must match within half a point.
        EXPECT_NEAR(facts->pageSizes[0].width(), c.size.width(), 0.5) << c.name;
        EXPECT_NEAR(facts->pageSizes[0].height(), c.size.height(), 0.5) << c.name;
    }
}

TEST(KLVUtilPDF, APageThatCannotBeDrawnGivesNoFlattenedPDF)
{
    const QByteArray box = "/MediaBox [0 0 200 100]";
    const QByteArray line = "0 0 m 10 10 l S";
    // A stream that says it is deflated and is not: its page cannot be
    // read, and would come out blank.
    const auto damaged = platform::pdf::PdfDocument::fromData(
        pdfOfPages({{box, line}, {box, "not deflated at all"}}, "/Filter /FlateDecode"));
    ASSERT_TRUE(damaged);
    // The document still opens with both pages, so the failure shows up only while drawing, and
    // the whole result is empty rather than holding blank pages.
    ASSERT_EQ(damaged->pageCount(), 2);
    EXPECT_TRUE(CreateFlattenedPDFData(damaged.get()).isEmpty());

    // A page of no area starts no page: it is left out, the others kept.
    const auto flat
        = platform::pdf::PdfDocument::fromData(pdfOfPages({{box, line}, {"/MediaBox [0 0 0 100]", line}, {box, line}}));
    // The middle page's media box has zero width. The test expects the output to keep only the two
    // pages around it.
    ASSERT_TRUE(flat);
    QTemporaryDir dir;
    const QString path = dir.filePath("flat.pdf");
    testsupport::writeFile(path, CreateFlattenedPDFData(flat.get()));
    const auto facts = testsupport::inspectPdf(path);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->pageCount, 2);
}

TEST(KLVUtilPDF, NothingToFlatten)
{
    // A null pointer and a document with no pages both give empty bytes rather than an empty PDF.
    EXPECT_TRUE(CreateFlattenedPDFData(nullptr).isEmpty());
    const auto empty = platform::pdf::PdfDocument::create();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(CreateFlattenedPDFData(empty.get()).isEmpty());
}
