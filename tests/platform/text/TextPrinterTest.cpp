/*
 * Tests for the platform::text printing and document helpers: text-area arithmetic, PDF output
 * through printToPDF, attribute application, character counting and document appending. Most tests
 * build a QTextDocument, print it into a file inside the fixture's temporary directory, and read
 * the result back. Pages are checked either with Poppler word boxes, with testsupport::inspectPdf
 * facts (page count, sizes, texts, font names), or by rendering a page and measuring the bounding
 * box of coloured pixels. PDF coordinates are in points, so rendering at 72 dpi gives one pixel
 * per point and 144 dpi gives two. Margin and paper checks therefore compare points or pixels
 * directly.
 */
#include "platform/text/TextPrinter.h"
#include "platform/DictionaryKeys.h"
#include "platform/text/TextDefaults.h"
#include "platform/text/TextReader.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using platform::text::PrintSettings;

namespace {

// A4 paper in points with one margin on all four sides, 72 points by default. The paper size is
// always given upright; the landscape flag alone asks for it to be turned.
PrintSettings a4(bool landscape = false, double margin = 72)
{
    PrintSettings settings;
    settings.paperSize = QSizeF(595.3, 841.9);
    settings.landscape = landscape;
    settings.leftMargin = settings.rightMargin = margin;
    settings.topMargin = settings.bottomMargin = margin;
    return settings;
}

// Every plain document uses 12-point DejaVu Sans, so line heights, tab stops and word boxes
// measured below are predictable. No undo history is recorded while the text is set.
std::unique_ptr<QTextDocument> plainDocument(const QString& text)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    document->setPlainText(text);
    return document;
}

// Bounding box of the pixels where pick() holds; null when there are none.
template <typename Pick> QRect pixelsWhere(const QImage& image, Pick pick)
{
    QRect box;
    // Converting to RGB32 lets pixel() return plain RGB values whatever format the renderer
    // produced.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (pick(QColor(rgb.pixel(x, y))))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pure red fills render near (255, 0, 0); the thresholds leave out grey antialiased edge pixels
// that are only partly red.
bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
// Black fills and dark glyph pixels fall below lightness 128, while the white page does not.
bool isDark(const QColor& c) { return c.lightness() < 128; }

// Each test gets a fresh QTemporaryDir, removed with the fixture, so output files never meet
// across tests. pdfPath defaults to out.pdf, which a test overwrites when it prints several times.
class TextPrinterTest : public ::testing::Test {
protected:
    QString pdfPath(const QString& name = QStringLiteral("out.pdf")) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Worked numbers: portrait 595.3 − 2·72 = 451.3 by 841.9 − 144 = 697.9; landscape swaps the paper
// first, giving 697.9 by 451.3. Uneven margins give 595.3 − 10.25 − 20.5 = 564.55 and 841.9 − 0 −
// 41.9 = 800. Two margins of 297.65 use up the 595.3 width exactly, leaving 0 by 246.6. The 1e-9
// tolerance expects plain subtraction with no rounding.
TEST(TextAreaTest, IsTheTurnedPaperLessTheMargins)
{
    struct Case {
        const char* name;
        PrintSettings settings;
        QSizeF area;
    };
    PrintSettings uneven = a4();
    uneven.leftMargin = 10.25;
    uneven.rightMargin = 20.5;
    uneven.topMargin = 0;
    uneven.bottomMargin = 41.9;
    const Case cases[] = {
        {"portrait", a4(false), QSizeF(451.3, 697.9)},
        {"landscape", a4(true), QSizeF(697.9, 451.3)},
        {"uneven margins", uneven, QSizeF(564.55, 800)},
        {"margins fill the paper", a4(false, 297.65), QSizeF(0, 246.6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSizeF area = platform::text::textArea(c.settings);
        EXPECT_NEAR(area.width(), c.area.width(), 1e-9);
        EXPECT_NEAR(area.height(), c.area.height(), 1e-9);
    }
}

// Every page, not just the first, must equal the turned paper to within 0.01 point, including
// fractional sizes that a whole-point or millimetre paper size would round off.
TEST_F(TextPrinterTest, PagesHaveExactlyTheTurnedPaperSize)
{
    struct Case {
        const char* name;
        PrintSettings settings;
        QSizeF page;
    };
    PrintSettings letter;
    letter.paperSize = QSizeF(612.45, 791.6);
    letter.leftMargin = 36.5;
    letter.rightMargin = 18.25;
    letter.topMargin = 50.75;
    letter.bottomMargin = 12.125;
    const Case cases[] = {
        {"A4 portrait", a4(false), QSizeF(595.3, 841.9)},
        {"A4 landscape", a4(true), QSizeF(841.9, 595.3)},
        {"fractional paper and margins", letter, QSizeF(612.45, 791.6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = plainDocument(QStringLiteral("Some text\n").repeated(120));
        // Each case writes its own file, named after the case.
        const QString path = pdfPath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        ASSERT_TRUE(platform::text::printToPDF(*document, c.settings, path));
        const auto facts = testsupport::inspectPdf(path);
        ASSERT_TRUE(facts);
        ASSERT_GE(facts->pageCount, 2);
        for (const QSizeF& size : facts->pageSizes) {
            EXPECT_NEAR(size.width(), c.page.width(), 0.01);
            EXPECT_NEAR(size.height(), c.page.height(), 0.01);
        }
    }
}

TEST_F(TextPrinterTest, TextStartsAtTheFractionalMarginsAndFillsTheTextArea)
{
    // A wide dark rule as the first line shows where the text area begins
    // and how wide it is.
    PrintSettings settings = a4(true);
    settings.leftMargin = 100.5;
    settings.rightMargin = 43.4;
    settings.topMargin = 80.25;
    QTextDocument document;
    document.setHtml(QStringLiteral("<table width='100%' cellspacing='0' cellpadding='0' "
                                    "bgcolor='#000000'><tr><td height='40'></td></tr></table>"));
    ASSERT_TRUE(platform::text::printToPDF(document, settings, pdfPath()));
    // Rendered at 144 dpi, two pixels per point, so the 1.5-pixel tolerance is under one point.
    const QImage page = testsupport::renderPdfPage(pdfPath(), 0, 144);
    const QRect dark = pixelsWhere(page, isDark);
    ASSERT_FALSE(dark.isNull());
    const double pixelsPerPoint = 2;
    // The turned paper is 841.9 wide. The rule should start at 100.5·2 = 201 pixels and 80.25·2 =
    // 160.5 pixels, and end at (841.9 − 43.4)·2 = 1597 pixels. right() is the last pixel
    // inclusive, hence the +1.
    EXPECT_NEAR(dark.left(), settings.leftMargin * pixelsPerPoint, 1.5);
    EXPECT_NEAR(dark.top(), settings.topMargin * pixelsPerPoint, 1.5);
    EXPECT_NEAR(dark.right() + 1, (841.9 - settings.rightMargin) * pixelsPerPoint, 1.5);
}

TEST_F(TextPrinterTest, PrintedTextIsSelectableAndEqualToTheInput)
{
    // The serif font draws "fi", "fl", "ff" and "ffi" as single ligature
    // glyphs; they must still read as their letters.
    const QString text = QStringLiteral("Selectable text: caf\u00e9, \u00fcber, 42 \u20ac; first office flow.");
    // Both a sans and a serif family are printed; the serif one exercises the ligatures.
    for (const char* family : {"DejaVu Sans", "DejaVu Serif"}) {
        SCOPED_TRACE(family);
        auto document = plainDocument(text);
        document->setDefaultFont(QFont(QString::fromLatin1(family), 12));
        ASSERT_TRUE(platform::text::printToPDF(*document, a4(), pdfPath()));
        const auto facts = testsupport::inspectPdf(pdfPath());
        ASSERT_TRUE(facts);
        ASSERT_EQ(facts->pageCount, 1);
        // Extracted page text can carry surrounding whitespace or a line end, which trimmed()
        // drops before the exact comparison.
        EXPECT_EQ(facts->pageTexts.at(0).trimmed().toStdString(), text.toStdString());
        EXPECT_FALSE(facts->fontNames.isEmpty()) << "fonts are embedded";
    }
}

TEST_F(TextPrinterTest, LongTextRunsOverManyPagesWithoutCuttingLines)
{
    QStringList lines;
    // Zero-padding to four digits makes each number a single word that follows "Line" in the word
    // list.
    for (int i = 0; i < 1500; ++i)
        lines << QStringLiteral("Line %1 of the long text").arg(i, 4, 10, QLatin1Char('0'));
    // A long paragraph that wraps over many lines and so crosses page ends.
    lines << QStringLiteral("wrapping words ").repeated(2000).trimmed();
    auto document = plainDocument(lines.join(QLatin1Char('\n')));
    const PrintSettings settings = a4();
    ASSERT_TRUE(platform::text::printToPDF(*document, settings, pdfPath()));

    // Poppler is loaded directly here because the test needs each word's box and the word after
    // it.
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(pdfPath());
    ASSERT_TRUE(pdf);
    ASSERT_GT(pdf->numPages(), 30);
    QStringList seen;
    int wrappingWords = 0;
    for (int p = 0; p < pdf->numPages(); ++p) {
        std::unique_ptr<Poppler::Page> page = pdf->page(p);
        for (const auto& box : page->textList()) {
            // Every word lies wholly inside the text area: a line that was
            // cut at a page end would stick out of it (and show twice).
            const QRectF r = box->boundingBox();
            // Half a point of slack allows for glyph box rounding; the bottom limit is 841.9 − 72
            // = 769.9.
            EXPECT_GE(r.top(), settings.topMargin - 0.5) << "page " << p;
            EXPECT_LE(r.bottom(), 841.9 - settings.bottomMargin + 0.5) << "page " << p;
            if (box->text() == QLatin1String("Line"))
                seen << box->nextWord()->text();
            else if (box->text() == QLatin1String("wrapping"))
                ++wrappingWords;
        }
    }
    ASSERT_EQ(seen.size(), 1500) << "each line printed exactly once";
    for (int i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen.at(i).toInt(), i);
    // "wrapping words " was repeated 2000 times, so exactly 2000 "wrapping" words must survive the
    // page ends.
    EXPECT_EQ(wrappingWords, 2000);
}

TEST_F(TextPrinterTest, TabsAndLongWordsLayOutLikeATextView)
{
    // Tab stops every 28 points from the text area's left edge; a word longer
    // than a line breaks inside it rather than shrinking the page to fit.
    auto document = plainDocument(QStringLiteral("a\tb\t\tc\n") + QStringLiteral("x").repeated(3000));
    const PrintSettings settings = a4();
    ASSERT_TRUE(platform::text::printToPDF(*document, settings, pdfPath()));
    std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(pdfPath());
    ASSERT_TRUE(pdf);
    std::unique_ptr<Poppler::Page> page = pdf->page(0);
    QMap<QString, QRectF> boxes;
    int longLines = 0;
    for (const auto& box : page->textList()) {
        const QRectF r = box->boundingBox();
        EXPECT_GE(r.left(), settings.leftMargin - 0.5);
        EXPECT_LE(r.right(), 595.3 - settings.rightMargin + 0.5);
        if (box->text().startsWith(QLatin1Char('x'))) {
            ++longLines;
            // A box about 14 points high shows the unbroken run of x was wrapped at 12 points
            // instead of being scaled down to fit one line.
            EXPECT_NEAR(r.height(), 14, 1.5) << "12-point text, not scaled down";
        }
        // Later boxes with the same text overwrite earlier ones, but "b" and "c" each occur once.
        boxes.insert(box->text(), r);
    }
    EXPECT_GT(longLines, 30);
    EXPECT_NEAR(boxes.value(QStringLiteral("b")).left(), settings.leftMargin + 28, 0.5);
    EXPECT_NEAR(boxes.value(QStringLiteral("c")).left(), settings.leftMargin + 84, 0.5);
}

TEST_F(TextPrinterTest, AMegabyteOfTextPrintsEveryLine)
{
    QString text;
    int lines = 0;
    // The loop stops once the text reaches a million characters; lines is then the number of lines
    // appended, so the last one is lines − 1.
    for (; text.size() < 1'000'000; ++lines)
        text += QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog again and again.\n").arg(lines);
    auto document = plainDocument(text);
    ASSERT_TRUE(platform::text::printToPDF(*document, a4(), pdfPath()));
    const auto facts = testsupport::inspectPdf(pdfPath());
    ASSERT_TRUE(facts);
    EXPECT_GT(facts->pageCount, 250);
    EXPECT_TRUE(facts->pageTexts.first().contains(QLatin1String("Line 0:")));
    EXPECT_TRUE(facts->pageTexts.last().contains(QStringLiteral("Line %1:").arg(lines - 1)));
    // Pages far into the document start where the layout put them: the
    // first line of a page is not also in the text of the page before.
    QList<int> seen(lines, 0);
    static const QRegularExpression number(QStringLiteral("Line (\\d+):"));
    for (const QString& page : facts->pageTexts)
        for (const QRegularExpressionMatch& match : number.globalMatch(page))
            ++seen[std::clamp(match.captured(1).toInt(), 0, lines - 1)];
    QStringList wrong;
    for (int line = 0; line < lines; ++line)
        if (seen[line] != 1)
            wrong << QStringLiteral("line %1 printed %2 times").arg(line).arg(seen[line]);
    // Only the number of wrong lines and the first three are reported, to keep a failure message
    // short.
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong, " << wrong.mid(0, 3).join(", ").toStdString();
}

TEST_F(TextPrinterTest, FontAndColourFromAttributesReachThePdf)
{
    auto document = plainDocument(QStringLiteral("Red serif words in bold italic"));
    QVariantMap attributes;
    QFont font(QStringLiteral("DejaVu Serif"), 30);
    font.setBold(true);
    font.setItalic(true);
    // The NS-named keys carry a QFont and a QColor; here both cover the whole text, from 0 for
    // characterCount characters.
    attributes.insert(platform::keys::NSFontAttributeName, font);
    attributes.insert(platform::keys::NSForegroundColorAttributeName, QColor(Qt::red));
    platform::text::addAttributes(*document, attributes, 0, platform::text::characterCount(*document));
    ASSERT_TRUE(platform::text::printToPDF(*document, a4(), pdfPath()));

    const auto facts = testsupport::inspectPdf(pdfPath());
    ASSERT_TRUE(facts);
    // The embedded font name shows that the bold italic face of the serif family was chosen, not a
    // synthesised style.
    EXPECT_TRUE(facts->fontNames.join(' ').contains(QLatin1String("DejaVuSerif-BoldItalic")))
        << facts->fontNames.join(' ').toStdString();
    // At 72 dpi one pixel is one point, so red glyphs more than 18 pixels tall come from the
    // 30-point font.
    const QRect red = pixelsWhere(testsupport::renderPdfPage(pdfPath(), 0, 72), isRed);
    ASSERT_FALSE(red.isNull());
    EXPECT_GT(red.height(), 18) << "30-point glyphs";
}

TEST_F(TextPrinterTest, EmptyTextAreaOrPaperWritesNothing)
{
    struct Case {
        const char* name;
        QSizeF paper;
        bool landscape;
        double horizontal, vertical;
    };
    // NaN paper must also be refused, since it compares false against every bound.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first case's margins use up the width exactly: 2·297.65 = 595.3. Landscape makes 841.9
    // the width and 595.3 the height, so 297.65 margins leave no height. The negative case would
    // leave 100 points of difference, yet the paper itself is negative. 1e9 points exceeds any
    // page a PDF can describe.
    const Case cases[] = {
        {"margins as wide as the paper", QSizeF(595.3, 841.9), false, 297.65, 10},
        {"margins as high as the turned paper", QSizeF(595.3, 841.9), true, 10, 297.65},
        {"margins beyond the paper", QSizeF(200, 200), false, 150, 10},
        {"no paper", QSizeF(0, 0), false, 0, 0},
        {"negative paper with negative margins", QSizeF(-100, -100), false, -100, -100},
        {"not a number", QSizeF(nan, 841.9), false, 10, 10},
        {"paper larger than a PDF page can be", QSizeF(1e9, 1e9), false, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintSettings settings;
        settings.paperSize = c.paper;
        settings.landscape = c.landscape;
        settings.leftMargin = settings.rightMargin = c.horizontal;
        settings.topMargin = settings.bottomMargin = c.vertical;
        auto document = plainDocument(QStringLiteral("text"));
        EXPECT_FALSE(platform::text::printToPDF(*document, settings, pdfPath()));
        // A refused print must leave no file behind, not even an empty one.
        EXPECT_FALSE(QFile::exists(pdfPath()));
    }
}

TEST_F(TextPrinterTest, DocumentTooTallToLayOutFails)
{
    // Tens of thousands of pages of huge lines: refused, not printed with
    // positions that have wrapped around.
    auto document = plainDocument(QStringLiteral("x\n").repeated(160000));
    document->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 100));
    EXPECT_FALSE(platform::text::printToPDF(*document, a4(), pdfPath()));
    EXPECT_FALSE(QFile::exists(pdfPath()));
}

TEST_F(TextPrinterTest, UnwritablePathFails)
{
    auto document = plainDocument(QStringLiteral("text"));
    // The nested folders do not exist inside the temporary directory, so the file cannot be
    // created and printToPDF must report false.
    EXPECT_FALSE(platform::text::printToPDF(*document, a4(), dir.filePath(QStringLiteral("no/such/folder/out.pdf"))));
}

TEST_F(TextPrinterTest, PageBreaksStartNewPages)
{
    const QString htmlPath = dir.filePath(QStringLiteral("breaks.html"));
    // HTML breaks before "second" and after "third"; the RTF file puts \page after "first" and
    // after "third". Both should give the pages "first", "second third" and "fourth".
    testsupport::writeFile(htmlPath,
                           "<p>first</p><p style='page-break-before: always'>second</p>"
                           "<p style='page-break-after: always'>third</p><p>fourth</p>");
    const QString rtfPath = dir.filePath(QStringLiteral("breaks.rtf"));
    testsupport::writeFile(rtfPath, "{\\rtf1\\ansi first\\page second\\par third\\page fourth\\par}");
    for (const QString& path : {htmlPath, rtfPath}) {
        SCOPED_TRACE(path.toStdString());
        const std::unique_ptr<QTextDocument> document = platform::text::readDocumentFromPath(path);
        ASSERT_TRUE(document);
        ASSERT_TRUE(platform::text::printToPDF(*document, a4(), pdfPath()));
        const auto facts = testsupport::inspectPdf(pdfPath());
        ASSERT_TRUE(facts);
        ASSERT_EQ(facts->pageCount, 3);
        // simplified() collapses the paragraph break between second and third into one space.
        const auto text = [&](int page) { return facts->pageTexts.at(page).simplified().toStdString(); };
        EXPECT_EQ(text(0), "first");
        EXPECT_EQ(text(1), "second third");
        EXPECT_EQ(text(2), "fourth");
    }
}

TEST_F(TextPrinterTest, WideContentIsFittedToTheTextWidth)
{
    struct Case {
        const char* name;
        QString html;
    };
    const Case cases[] = {
        {"wide image", QStringLiteral("<p>before</p><img src='wide.png'><p>after</p>")},
        {"wide table",
         QStringLiteral("<table width='2400' cellspacing='0' bgcolor='#ff0000'>"
                        "<tr><td height='100'>cell</td></tr></table>")},
    };
    // A 2400-pixel image and a 2400-wide table are both far wider than the 451.3-point A4 text
    // width.
    QImage wide(2400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const PrintSettings settings = a4();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        // The resource is added before setHtml so the img tag resolves to this image.
        document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("wide.png")), wide);
        document.setHtml(c.html);
        ASSERT_TRUE(platform::text::printToPDF(document, settings, pdfPath()));
        const auto facts = testsupport::inspectPdf(pdfPath());
        ASSERT_TRUE(facts);
        // Scaled by width alone, the content still fits on one page.
        EXPECT_EQ(facts->pageCount, 1);
        const QRect red = pixelsWhere(testsupport::renderPdfPage(pdfPath(), 0, 72), isRed);
        ASSERT_FALSE(red.isNull());
        // The red area must run exactly from the left margin at 72 to 595.3 − 72 = 523.3.
        EXPECT_NEAR(red.left(), settings.leftMargin, 1.5);
        EXPECT_NEAR(red.right() + 1, 595.3 - settings.rightMargin, 1.5);
        // At least four characters, such as "cell" or "beforeafter", must still be extractable
        // after scaling.
        EXPECT_GE(facts->pageTexts.at(0).size(), 4) << "text stays text when scaled";
    }
}

TEST_F(TextPrinterTest, TablesKeepTheirColumnWidthsOrShareTheTextWidth)
{
    // Column widths of word-processing tables are fixed lengths; one table
    // wider than the text shares out the text width instead of shrinking
    // the whole page.
    QTextDocument document;
    QTextCursor cursor(&document);
    // Widths are given in points and multiplied by layoutUnitsPerPoint, turning them into the
    // lengths the layout uses.
    const double unit = platform::text::layoutUnitsPerPoint();
    const auto addTable = [&](QList<double> points, const QColor& colour) {
        QTextTableFormat format;
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        QList<QTextLength> widths;
        for (double p : points)
            widths.append(QTextLength(QTextLength::FixedLength, p * unit));
        format.setColumnWidthConstraints(widths);
        // One row with a column per width; every cell gets the colour and the word "cell".
        QTextTable* table = cursor.insertTable(1, int(points.size()), format);
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCellFormat cell;
            cell.setBackground(colour);
            table->cellAt(0, c).setFormat(cell);
            table->cellAt(0, c).firstCursorPosition().insertText(QStringLiteral("cell"));
        }
        // After insertTable the cursor sits in the first cell; moving past the table's last
        // position and inserting a block puts the next table in a new paragraph after this one.
        cursor.setPosition(table->lastPosition() + 1);
        cursor.insertBlock();
    };
    addTable({60, 40}, Qt::red);
    addTable({400, 400}, Qt::blue);
    const PrintSettings settings = a4();
    ASSERT_TRUE(platform::text::printToPDF(document, settings, pdfPath()));
    const QImage page = testsupport::renderPdfPage(pdfPath(), 0, 72);
    const QRect red = pixelsWhere(page, isRed);
    const QRect blue = pixelsWhere(page, [](const QColor& c) { return c.blue() > 200 && c.red() < 80; });
    ASSERT_FALSE(red.isNull());
    ASSERT_FALSE(blue.isNull());
    // The red table is 60 + 40 = 100 points, so it spans 72 to 172 unchanged.
    EXPECT_NEAR(red.left(), 72, 1.5);
    EXPECT_NEAR(red.right() + 1, 172, 1.5);
    // The blue table asks for 800 points, more than the 451.3-point text width, so its columns
    // share that width and it spans 72 to 523.3.
    EXPECT_NEAR(blue.left(), 72, 1.5);
    EXPECT_NEAR(blue.right() + 1, 595.3 - 72, 1.5);
}

TEST_F(TextPrinterTest, PrintedCharactersAreWhatEachPageReadsBack)
{
    // The counts stand in for reading a page's text back: on no page may
    // they be more than the page's text holds.
    const auto nonSpace = [](const QString& text) {
        // Counts characters that are not whitespace, so the comparison ignores the spacing that
        // text extraction adds or drops.
        return int(std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); }));
    };
    const QString longLines = QString(QStringLiteral("line of text\n")).repeated(120);
    const struct {
        const char* name;
        QString html;
        QList<int> exact; // the counts when they are known exactly
    } cases[] = {
        {"page breaks",
         QStringLiteral("<p>first page</p><p style='page-break-before: always'>ab</p>"
                        "<p style='page-break-before: always'>&nbsp;</p>"),
         {9, 2, 0}},
        {"table and list",
         QStringLiteral("<ul><li>one</li><li>two</li></ul><table border=1><tr>"
                        "<td>cell a</td><td>cell b</td></tr></table>"),
         {16}},
        {"lines over pages", QStringLiteral("<pre>%1</pre>").arg(longLines), {}},
        {"white text", QStringLiteral("<p style='color:white'>invisible words</p>"), {14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setHtml(c.html);
        QList<int> counts;
        // The optional fourth argument receives one count per printed page.
        ASSERT_TRUE(platform::text::printToPDF(document, a4(), pdfPath(), &counts));
        const auto facts = testsupport::inspectPdf(pdfPath());
        ASSERT_TRUE(facts);
        ASSERT_EQ(counts.size(), facts->pageCount);
        if (!c.exact.isEmpty()) {
            EXPECT_EQ(counts, c.exact);
        }
        int total = 0;
        for (int page = 0; page < facts->pageCount; ++page) {
            // Extracted text may hold more than was counted, such as list bullets, but never less.
            EXPECT_LE(counts[page], nonSpace(facts->pageTexts[page])) << "page " << page;
            total += counts[page];
        }
        // Summed over all pages, the counts must match the whole document's non-space text.
        EXPECT_EQ(total, nonSpace(document.toPlainText()));
    }

    // Content cut at the right edge is in no page's text: no counts. A line
    // that may not wrap is as wide as its text, here some hundred text widths.
    QTextDocument cut;
    // With 20000 x's, a pre line that may not wrap runs far past the right edge.
    cut.setHtml(QStringLiteral("<pre>left%1right</pre>").arg(QString(20000, QLatin1Char('x'))));
    // Starting the list as {1} shows that printToPDF cleared it rather than leaving it untouched.
    QList<int> counts{1};
    ASSERT_TRUE(platform::text::printToPDF(cut, a4(), pdfPath(), &counts));
    EXPECT_TRUE(counts.isEmpty());
}

TEST(AddAttributesTest, SetsOnlyWhatItNamesOverTheRange)
{
    QFont big(QStringLiteral("DejaVu Serif"), 20);
    big.setWeight(QFont::Bold);
    QVariantMap fontOnly{{platform::keys::NSFontAttributeName, big}};
    QVariantMap colourOnly{{platform::keys::NSForegroundColorAttributeName, QColor(Qt::blue)}};
    // The underline key is not one addAttributes uses, and a colour given as a string is the wrong
    // kind of value, so neither may change anything.
    QVariantMap unrelated{{QStringLiteral("NSUnderlineStyleAttributeName"), 1},
                          {platform::keys::NSForegroundColorAttributeName, QStringLiteral("red")}};

    struct Case {
        const char* name;
        QVariantMap attributes;
        int from, length;
        int firstChanged, endChanged; // expected range that changed
    };
    // Worked ranges: a font from 2 for 3 gives 2 to 5. Colour from 4 for 100 stops at the text's
    // end, 10. Start −5 for 7 ends at −5 + 7 = 2 and is clamped to begin at 0. A zero length or a
    // start past the end changes nothing.
    const Case cases[] = {
        {"font inside", fontOnly, 2, 3, 2, 5},
        {"colour to the end", colourOnly, 4, 100, 4, 10},
        {"negative start is clamped", colourOnly, -5, 7, 0, 2},
        {"zero length", fontOnly, 3, 0, 0, 0},
        {"start past the end", fontOnly, 50, 5, 0, 0},
        {"values of the wrong kind are ignored", unrelated, 0, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        document.setPlainText(QStringLiteral("0123456789"));
        // Underlined, italic, green text: the attributes must leave what
        // they do not name.
        QTextCharFormat original;
        original.setFontUnderline(true);
        original.setFontItalic(true);
        original.setForeground(QColor(Qt::green));
        QTextCursor all(&document);
        all.select(QTextCursor::Document);
        all.setCharFormat(original);

        platform::text::addAttributes(document, c.attributes, c.from, c.length);
        for (int position = 0; position < 10; ++position) {
            SCOPED_TRACE(position);
            QTextCursor cursor(&document);
            // A cursor's charFormat is that of the character before it, so position + 1 reads the
            // character at position.
            cursor.setPosition(position + 1);
            const QTextCharFormat format = cursor.charFormat();
            const bool changed = position >= c.firstChanged && position < c.endChanged;
            EXPECT_TRUE(format.fontUnderline());
            if (changed && c.attributes.contains(platform::keys::NSFontAttributeName)) {
                EXPECT_EQ(format.font().family(), QLatin1String("DejaVu Serif"));
                EXPECT_EQ(format.fontPointSize(), 20);
                EXPECT_EQ(format.fontWeight(), QFont::Bold);
                EXPECT_FALSE(format.fontItalic()) << "the font's own style replaces the old one";
            } else {
                EXPECT_TRUE(format.fontItalic());
            }
            // Blue is expected only inside the changed range and only when the colour value really
            // is a QColor.
            const QColor expected = changed
                    && c.attributes.value(platform::keys::NSForegroundColorAttributeName).metaType()
                        == QMetaType::fromType<QColor>()
                ? QColor(Qt::blue)
                : QColor(Qt::green);
            EXPECT_EQ(format.foreground().color(), expected);
        }
    }
}

TEST(CharacterCountTest, CountsTheTextWithoutTheClosingSeparator)
{
    const struct {
        QString text;
        int count;
    } cases[] = {{QString(), 0}, {QStringLiteral("a"), 1}, {QStringLiteral("ab\ncd"), 5}};
    for (const auto& c : cases) {
        QTextDocument document;
        document.setPlainText(c.text);
        EXPECT_EQ(platform::text::characterCount(document), c.count) << c.text.toStdString();
    }
}

TEST(AppendDocumentTest, CarriesTextDefaultsAndImages)
{
    QTextDocument source;
    source.setDefaultFont(QFont(QStringLiteral("DejaVu Serif"), 17));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    source.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")), image);
    source.setHtml(QStringLiteral("<p>plain</p><p><b>bold</b><img src='pic.png'></p>"));

    QTextDocument empty;
    // Appending into an empty document also takes over the source's default font, 17 points, and
    // its image resource.
    platform::text::appendDocument(empty, source);
    EXPECT_EQ(empty.toPlainText(), source.toPlainText());
    EXPECT_EQ(empty.defaultFont().pointSize(), 17);
    const QImage carried
        = empty.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png"))).value<QImage>();
    EXPECT_EQ(carried.size(), QSize(30, 20));

    QTextDocument filled;
    filled.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    filled.setPlainText(QStringLiteral("already here"));
    platform::text::appendDocument(filled, source);
    EXPECT_TRUE(filled.toPlainText().startsWith(QLatin1String("already here")));
    EXPECT_TRUE(filled.toPlainText().endsWith(source.toPlainText()));
    QTextCursor first(&filled);
    // Position 3 reads the character before it, inside "already", which keeps its 9-point format.
    first.setPosition(3);
    EXPECT_EQ(first.charFormat().font().pointSize(), 9) << "old text keeps its look";
    // find returns a cursor selecting "bold"; its charFormat is taken at the selection's end,
    // inside the bold word.
    QTextCursor appended(filled.find(QStringLiteral("bold")));
    EXPECT_EQ(appended.charFormat().font().pointSize(), 17) << "appended text keeps its look";
    EXPECT_EQ(appended.charFormat().fontWeight(), QFont::Bold);
}

// The first paragraph keeps its own format in a document that was empty,
// even when it holds no text: its alignment, spacing and what readers note
// on it (boxes placed on its page, say) gave way to the empty document's.
TEST(AppendDocumentTest, TheFirstParagraphKeepsItsFormat)
{
    // A custom block property holding a list of ints shows that properties outside Qt's own set
    // are carried along too.
    constexpr int kNote = QTextFormat::UserProperty + 0x7A;
    // The case with empty text checks that an empty first paragraph still keeps its format.
    for (const QString& text : {QStringLiteral("first"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        QTextDocument source;
        QTextCursor cursor(&source);
        QTextBlockFormat first;
        first.setAlignment(Qt::AlignRight);
        first.setTopMargin(12);
        first.setProperty(kNote, QVariant::fromValue(QList<int>{0, 1}));
        cursor.setBlockFormat(first);
        cursor.insertText(text);
        cursor.insertBlock(QTextBlockFormat());
        cursor.insertText(QStringLiteral("second"));

        QTextDocument empty;
        platform::text::appendDocument(empty, source);
        const QTextBlockFormat carried = empty.begin().blockFormat();
        EXPECT_EQ(carried.alignment(), Qt::AlignRight);
        EXPECT_EQ(carried.topMargin(), 12);
        EXPECT_EQ(carried.property(kNote).value<QList<int>>(), (QList<int>{0, 1}));
        EXPECT_EQ(empty.begin().next().blockFormat().alignment(), QTextBlockFormat().alignment());
    }
}

} // namespace
