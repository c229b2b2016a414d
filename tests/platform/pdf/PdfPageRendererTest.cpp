/*
 * Tests PdfPageRenderer, which draws one page of a PdfDocument into a QImage from a page index, a
 * scale, an output size and an optional cancel predicate. Most tests build a small hand-written
 * page with squarePage and check the rendered image's size, format, chosen pixels and grey shades.
 * One test compares images drawn by several threads at once with one drawn alone. Others expect a
 * null image for an out-of-range request or a cancelled draw, including a hostile page that would
 * otherwise take far too long.
 */
#include "platform/pdf/PdfPageRenderer.h"

#include "platform/pdf/PdfDocument.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/HostilePdf.h"

#include <QElapsedTimer>

#include <QThread>
#include <gtest/gtest.h>

#include <set>

using platform::pdf::PdfDocument;
using platform::pdf::PdfPageRenderer;

namespace {

// One 200 x 300 pt page with a black 50 pt square in its bottom left corner
// and a thick diagonal line, turned by rotate.
std::shared_ptr<PdfDocument> squarePage(int rotate = 0)
{
    // In PDF space, "0 0 50 50 re f" fills the square at the bottom-left origin, and "20 w" makes
    // the stroke from (100,100) to (190,250) 20 pt wide.
    const QByteArray content = "0 0 50 50 re f 20 w 100 100 m 190 250 l S";
    return PdfDocument::fromData(testsupport::handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Rotate " + QByteArray::number(rotate)
            + " /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
    }));
}

// The alpha byte is masked off, so only the colour has to be zero.
bool isBlack(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; }

TEST(PdfPageRendererTest, DrawsTheTurnedPageAtItsSize)
{
    struct Case {
        int rotate;
        QSize size;
        QPoint black; // inside the square
        QPoint white;
    };
    // A quarter turn swaps width and height. At 90 the unturned bottom-left square lands at the
    // image's top left, so (10,10) is black and the far corner (290,190) is white. At 0 it sits at
    // the bottom left, where (10,290) is black.
    const Case cases[] = {
        {0, {200, 300}, {10, 290}, {10, 10}},
        {90, {300, 200}, {10, 10}, {290, 190}},
        {180, {200, 300}, {190, 10}, {10, 290}},
        {270, {300, 200}, {290, 190}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate);
        const auto document = squarePage(c.rotate);
        ASSERT_TRUE(document);
        const QImage image = PdfPageRenderer(*document).render(0, 1, c.size);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(isBlack(image, c.black.x(), c.black.y()));
        EXPECT_EQ(image.pixel(c.white), 0xFFFFFFFFu);
    }
}

TEST(PdfPageRendererTest, EdgesAreAntialiasedAndPastThePageIsWhite)
{
    const auto document = squarePage();
    // Scale 2 draws the page as 400 x 600 pixels, so the 410 x 620 target leaves strips 10 px wide
    // on the right and 20 px deep at the bottom, beyond the page.
    const QImage image = PdfPageRenderer(*document).render(0, 2, QSize(410, 620));
    ASSERT_FALSE(image.isNull());
    std::set<int> grays;
    // Only the page's own 400 x 600 area is sampled, so the grey count ignores the strips beyond
    // the page.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 400; ++x)
            grays.insert(qGray(image.pixel(x, y)));
    EXPECT_GT(grays.size(), 10u); // shades along the diagonal, not black and white alone
    EXPECT_EQ(image.pixel(405, 300), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(100, 615), 0xFFFFFFFFu);
}

TEST(PdfPageRendererTest, ThreadsDrawTheSamePixels)
{
    const auto document = squarePage(90);
    // One const renderer is shared by every thread, so render must be callable concurrently and
    // give the same pixels as a single call.
    const PdfPageRenderer renderer(*document);
    const QImage alone = renderer.render(0, 1.5, QSize(450, 300));
    ASSERT_FALSE(alone.isNull());
    QList<QImage> drawn(6);
    QList<QThread*> threads;
    for (int i = 0; i < drawn.size(); ++i)
        threads << QThread::create([&, i] { drawn[i] = renderer.render(0, 1.5, QSize(450, 300)); });
    for (QThread* thread : threads)
        thread->start();
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    for (const QImage& image : drawn)
        EXPECT_EQ(image, alone);
}

TEST(PdfPageRendererTest, RefusesWhatCannotBeDrawn)
{
    const auto document = squarePage();
    const PdfPageRenderer renderer(*document);
    // Every case gives a null image: index 1 is past the only page, -1 is negative, the scale is
    // zero, a width is zero, 40000 x 40000 is too large, and the cancel predicate answers true at
    // once.
    EXPECT_TRUE(renderer.render(1, 1, QSize(200, 300)).isNull());
    EXPECT_TRUE(renderer.render(-1, 1, QSize(200, 300)).isNull());
    EXPECT_TRUE(renderer.render(0, 0, QSize(200, 300)).isNull());
    EXPECT_TRUE(renderer.render(0, 1, QSize(0, 300)).isNull());
    EXPECT_TRUE(renderer.render(0, 1, QSize(40000, 40000)).isNull());
    EXPECT_TRUE(renderer.render(0, 1, QSize(200, 300), [] { return true; }).isNull());
}

TEST(PdfPageRendererTest, AnEndlessPageEndsWhenCancelled)
{
    // The second page draws a billion words through forms in forms.
    const auto document = PdfDocument::fromData(testsupport::pdfWithEndlessPage());
    ASSERT_TRUE(document);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(
        PdfPageRenderer(*document).render(1, 0.5, QSize(306, 396), [&] { return timer.elapsed() > 500; }).isNull());
    EXPECT_LT(timer.elapsed(), 10000);
}

} // namespace
