// Text boxes and pictures of a DOCX that the text flows over (no wrapping),
// set at offsets from the page, the margin or their paragraph: printed at
// that place on the page where their anchor paragraph starts, taking no room
// in the text; and boxes the text wraps around, standing beside its lines.
#include "platform/text/odf/OdtReader.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LetterPrinting.h"
#include "tests/support/OfficeArtFixtures.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QSet>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace platform::text;
using namespace testsupport;

namespace {

constexpr double kEmuPerPoint = 12700;
constexpr double kPaperWidth = kLetterWidth, kPaperHeight = kLetterHeight, kMargin = kLetterMargin;

QByteArray offset(double points)
{
    return "<wp:posOffset>" + QByteArray::number(qint64(points * kEmuPerPoint)) + "</wp:posOffset>";
}

struct Anchor {
    QByteArray wrap = "<wp:wrapNone/>";
    QByteArray horizontalFrom = "page";
    QByteArray vertical = offset(400);
    QByteArray verticalFrom = "page";
    double x = 300; // points
    QByteArray horizontal = {}; // none: at x
};

// An anchored drawing of graphic (a text box or picture) 200 by 50 points.
QByteArray anchored(const Anchor& anchor, const QByteArray& graphic)
{
    return R"(<w:r><w:drawing><wp:anchor simplePos="0" behindDoc="0"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom=")"
        + anchor.horizontalFrom + R"(">)" + (anchor.horizontal.isEmpty() ? offset(anchor.x) : anchor.horizontal)
        + R"(</wp:positionH><wp:positionV relativeFrom=")" + anchor.verticalFrom + R"(">)" + anchor.vertical
        + R"(</wp:positionV><wp:extent cx="2540000" cy="635000"/>)" + anchor.wrap + R"(<a:graphic><a:graphicData>)"
        + graphic + "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}

QByteArray windowBox(const Anchor& anchor)
{
    return anchored(
        anchor,
        R"(<wps:wsp><wps:spPr><a:ln w="6350"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>Window words</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp>)");
}

QByteArray windowPicture(const Anchor& anchor)
{
    return anchored(anchor, R"(<pic:pic><pic:blipFill><a:blip r:embed="rId3"/></pic:blipFill></pic:pic>)");
}

QByteArray paragraph(const QByteArray& words, const QByteArray& drawing = {})
{
    return "<w:p><w:r><w:t>" + words + "</w:t></w:r>" + drawing + "</w:p>";
}

const QByteArray kPageBreak = R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";

// The box or picture floats in the one paragraph that holds drawing,
// between an opening and a closing paragraph.
QByteArray letter(const QByteArray& drawing, const QByteArray& beforeAnchor = {})
{
    return paragraph("Opening words") + beforeAnchor + paragraph("Anchor words", drawing) + paragraph("Closing words");
}

class PagePlacedBoxTest : public TemporaryFolderTest {
protected:
    // Prints the DOCX of body (with picture as its picture part when given)
    // to name on US Letter with inch margins; answers its page count as
    // Poppler reads it.
    std::optional<int> print(const QByteArray& body, const QString& name, const QByteArray& picture = {})
    {
        QList<QPair<QString, QByteArray>> entries = docxEntriesWithBody(body);
        for (auto& entry : entries)
            if (!picture.isEmpty() && entry.first == "word/media/image1.png")
                entry.second = picture;
        QTextDocument document;
        if (!readDocxData(zipBytes(entries), document))
            return std::nullopt;
        return printOnLetter(document, path(name));
    }
    QRectF wordBox(const QString& name, int page, const QString& word) { return firstWordBox(path(name), page, word); }
    // The box of "Window words", 200 points wide, stands at the right (or
    // left) of the text on the first page of name, and the lines of
    // "Running words beside" beside its line run short of it.
    void expectBeside(const QString& name, bool right);
};

// Where a word processor starts a text box's text by default: its insets
// within the box's edges, in points.
constexpr double kInsetLeft = 7.2, kInsetTop = 3.6;
// Points a printed word may lie from where it is expected.
constexpr double kNear = 2;

void PagePlacedBoxTest::expectBeside(const QString& name, bool right)
{
    const QRectF window = wordBox(name, 0, "Window");
    ASSERT_FALSE(window.isNull());
    const double boxLeft = right ? kPaperWidth - kMargin - 200 : kMargin;
    EXPECT_NEAR(window.left(), boxLeft + kInsetLeft, kNear + 1);
    // The box is 50 points tall, though its text takes one line: the lines
    // beside all of it run short of it.
    const QRectF box(boxLeft, window.top(), 200, 50 - 2 * kInsetTop);
    QSet<int> linesBeside;
    for (const PdfWord& word : pageWords(path(name), 0)) {
        if (window.adjusted(0, 0, 100, 0).contains(word.box.center()))
            continue; // the box's own words
        EXPECT_FALSE(word.box.intersects(box)) << qPrintable(word.text) << " at " << word.box.top();
        if (word.box.top() < box.bottom() && word.box.bottom() > box.top())
            linesBeside.insert(qRound(word.box.top()));
    }
    EXPECT_GE(linesBeside.size(), 3);
    EXPECT_TRUE(foldedPageTexts(path(name)).join(' ').endsWith("Running words beside Closing words"));
}

QByteArray runningWords()
{
    QByteArray words;
    for (int i = 0; i < 60; ++i)
        words += "Running words beside ";
    return words;
}

TEST_F(PagePlacedBoxTest, BoxesOverTheTextPrintAtTheirPlaceTakingNoRoom)
{
    ASSERT_EQ(print(letter({}), "none.pdf"), 1);
    const QRectF closing = wordBox("none.pdf", 0, "Closing");
    ASSERT_FALSE(closing.isNull());
    const struct {
        const char* name;
        Anchor anchor;
        QPointF place; // of the box on the paper
    } cases[] = {
        {"from the page", {}, {300, 400}},
        {"from the margin", {.horizontalFrom = "margin", .verticalFrom = "margin"}, {kMargin + 300, kMargin + 400}},
        {"from the page across, the margin down", {.verticalFrom = "margin"}, {300, kMargin + 400}},
        {"from the column", {.horizontalFrom = "column"}, {kMargin + 300, 400}},
        {"at the top of the page", {.vertical = "<wp:align>top</wp:align>"}, {300, 0}},
        {"at the right of the page", {.horizontal = "<wp:align>right</wp:align>"}, {kPaperWidth - 200, 400}},
        {"centred in the margins, at their foot",
         {.horizontalFrom = "margin",
          .vertical = "<wp:align>bottom</wp:align>",
          .verticalFrom = "margin",
          .horizontal = "<wp:align>center</wp:align>"},
         {kMargin + (kPaperWidth - 2 * kMargin - 200) / 2, kPaperHeight - kMargin - 50}},
        {"off the paper's right edge, moved onto it", {.x = 700}, {kPaperWidth - 200, 400}},
        {"above the paper's top edge, moved onto it", {.vertical = offset(-100)}, {300, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("%1.pdf").arg(c.name);
        ASSERT_EQ(print(letter(windowBox(c.anchor)), name), 1);
        const QRectF window = wordBox(name, 0, "Window");
        ASSERT_FALSE(window.isNull());
        EXPECT_NEAR(window.left(), c.place.x() + kInsetLeft, kNear);
        EXPECT_NEAR(window.top(), c.place.y() + kInsetTop, kNear);
        EXPECT_NEAR(wordBox(name, 0, "Closing").top(), closing.top(), 0.1);
        EXPECT_EQ(foldedPageTexts(path(name)).join(' ').count("Window words"), 1);
    }
}

TEST_F(PagePlacedBoxTest, BoxesPrintOnThePageTheirParagraphStartsOn)
{
    const Anchor second{.x = 100};
    const QByteArray drawings = windowBox({}) + windowBox(second);
    ASSERT_EQ(print(letter(drawings, kPageBreak), "second page.pdf"), 2);
    EXPECT_FALSE(foldedPageTexts(path("second page.pdf")).at(0).contains("Window"));
    QList<double> lefts;
    for (const PdfWord& word : pageWords(path("second page.pdf"), 1))
        if (word.text == "Window") {
            lefts.append(word.box.left());
            EXPECT_NEAR(word.box.top(), 400 + kInsetTop, kNear);
        }
    std::sort(lefts.begin(), lefts.end());
    ASSERT_EQ(lefts.size(), 2);
    EXPECT_NEAR(lefts[0], 100 + kInsetLeft, kNear);
    EXPECT_NEAR(lefts[1], 300 + kInsetLeft, kNear);
}

TEST_F(PagePlacedBoxTest, PicturesOverTheTextPrintAtTheirPlace)
{
    const QByteArray red = indexedBmpBytes(QSize(40, 10), Qt::red);
    ASSERT_EQ(print(letter(windowPicture({})), "picture.pdf", red), 1);
    const QImage page = renderPdfPage(path("picture.pdf"), 0, 72);
    const QRect place(300, 400, 200, 50);
    int inside = 0, outside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++(place.adjusted(-2, -2, 2, 2).contains(x, y) ? inside : outside);
        }
    EXPECT_GT(inside, place.width() * place.height() * 9 / 10);
    EXPECT_EQ(outside, 0);
}

// Down the page from the top of the anchor paragraph's first line, on the
// page it starts on.
TEST_F(PagePlacedBoxTest, BoxesPlacedFromTheirParagraphPrintBelowItsFirstLine)
{
    for (const char* from : {"paragraph", "line"}) {
        SCOPED_TRACE(from);
        const QString name = QString("%1.pdf").arg(from);
        const Anchor anchor{.vertical = offset(30), .verticalFrom = from};
        QByteArray before;
        for (int i = 0; i < 20; ++i)
            before += paragraph("Filling words");
        ASSERT_EQ(print(letter(windowBox(anchor), before + kPageBreak + before), name), 2);
        const QRectF anchorWords = wordBox(name, 1, "Anchor");
        const QRectF window = wordBox(name, 1, "Window");
        ASSERT_FALSE(anchorWords.isNull());
        ASSERT_FALSE(window.isNull());
        EXPECT_NEAR(window.top(), anchorWords.top() + 30 + kInsetTop, kNear + 1);
        EXPECT_NEAR(window.left(), 300 + kInsetLeft, kNear);
    }
}

// A box with square or tight wrapping stands at the side of the text its
// place is nearer, from the anchor paragraph on, and the lines beside it
// run short of it: no word of the text prints over the box.
TEST_F(PagePlacedBoxTest, WrappedBoxesStandBesideTheText)
{
    const QByteArray words = runningWords();
    const struct {
        const char* name;
        Anchor anchor;
        bool right;
        bool first = false; // anchored in the document's first paragraph
    } cases[] = {
        {"square at the right", {.wrap = R"(<wp:wrapSquare wrapText="bothSides"/>)", .x = 350}, true},
        {"tight at the left",
         {.wrap = R"(<wp:wrapTight wrapText="bothSides"/>)", .horizontalFrom = "margin", .x = 0},
         false},
        {"aligned right",
         {.wrap = R"(<wp:wrapSquare wrapText="bothSides"/>)",
          .horizontalFrom = "margin",
          .horizontal = "<wp:align>right</wp:align>"},
         true},
        {"in the first paragraph", {.wrap = R"(<wp:wrapSquare wrapText="bothSides"/>)", .x = 350}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("%1.pdf").arg(c.name);
        const QByteArray opening = c.first ? QByteArray() : paragraph("Opening words");
        ASSERT_EQ(print(opening + paragraph(words, windowBox(c.anchor)) + paragraph("Closing words"), name), 1);
        const QRectF window = wordBox(name, 0, "Window");
        ASSERT_FALSE(window.isNull());
        if (!c.first)
            EXPECT_GT(window.top(), wordBox(name, 0, "Opening").bottom());
        else
            EXPECT_NEAR(window.top(), kMargin + kInsetTop, kNear + 2);
        expectBeside(name, c.right);
    }
}

// Boxes with top-and-bottom wrapping, or none named, still print after
// their anchor paragraph and take their room.
TEST_F(PagePlacedBoxTest, OtherBoxesStayInTheFlowAfterTheirParagraph)
{
    ASSERT_EQ(print(letter({}), "none.pdf"), 1);
    const QRectF closing = wordBox("none.pdf", 0, "Closing");
    const struct {
        const char* name;
        Anchor anchor;
    } cases[] = {
        {"top and bottom wrapping", {.wrap = "<wp:wrapTopAndBottom/>"}},
        {"no wrapping named", {.wrap = ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("%1.pdf").arg(c.name);
        ASSERT_EQ(print(letter(windowBox(c.anchor)), name), 1);
        const QString text = foldedPageTexts(path(name)).join(' ');
        EXPECT_TRUE(text.contains("Anchor words Window words Closing words")) << qPrintable(text);
        EXPECT_GT(wordBox(name, 0, "Closing").top(), closing.top() + 10);
    }
}

// OpenDocument frames by their graphic style: the text runs beside them
// (parallel, dynamic, or at one side only) or through them (set on the page
// at svg:x and svg:y from the page, or from the paragraph's first line).
TEST_F(PagePlacedBoxTest, OdtFramesStandWhereTheirStyleSetsThem)
{
    const auto style = [](const char* name, const QByteArray& properties) {
        return QByteArray(R"(<style:style style:family="graphic" style:name=")") + name
            + R"("><style:graphic-properties fo:border="0.5pt solid #000000" fo:padding="0" )" + properties
            + "/></style:style>";
    };
    const QByteArray styles = style("right", R"(style:wrap="parallel" style:horizontal-pos="right")")
        + style("textRight", R"(style:wrap="right" style:horizontal-pos="from-left")")
        + style("dynamicRight", R"(style:wrap="dynamic" style:horizontal-pos="from-left")")
        + style("through", R"(style:wrap="run-through")")
        + style("throughCentred",
                R"(style:wrap="run-through" style:horizontal-pos="center" )"
                R"(style:horizontal-rel="paragraph" style:vertical-pos="top" )"
                R"(style:vertical-rel="page")");
    const auto frame = [](const char* style, const char* anchor, const QByteArray& x, const QByteArray& y) {
        return QByteArray(R"(<draw:frame draw:style-name=")") + style + R"(" text:anchor-type=")" + anchor
            + R"(" svg:width="200pt" svg:height="50pt" svg:x=")" + x + R"(" svg:y=")" + y
            + R"("><draw:text-box><text:p>Window words</text:p></draw:text-box></draw:frame>)";
    };
    const auto print = [&](const QByteArray& body, const QString& name) {
        QTextDocument document;
        return readFlatOdtData(flatOdtWithBody(body, styles), document) ? printOnLetter(document, path(name))
                                                                        : std::optional<int>();
    };
    const QByteArray words = runningWords();
    const struct {
        const char* name;
        QByteArray frame;
        bool right;
    } beside[] = {
        {"parallel, aligned right", frame("right", "paragraph", "0pt", "0pt"), true},
        {"text at the right", frame("textRight", "paragraph", "0pt", "0pt"), false},
        {"dynamic, set right", frame("dynamicRight", "char", "300pt", "0pt"), true},
    };
    for (const auto& c : beside) {
        SCOPED_TRACE(c.name);
        const QString name = QString("odt %1.pdf").arg(c.name);
        ASSERT_EQ(print("<text:p>Opening words</text:p><text:p>" + c.frame + words
                            + "</text:p><text:p>Closing words</text:p>",
                        name),
                  1);
        expectBeside(name, c.right);
    }

    // Through the text: on the page, at its place, taking no room.
    ASSERT_EQ(print("<text:p>Opening words</text:p><text:p>Anchor words</text:p><text:p>Closing words</text:p>",
                    "odt none.pdf"),
              1);
    const QRectF closing = wordBox("odt none.pdf", 0, "Closing");
    const struct {
        const char* name;
        QByteArray frame;
        bool fromParagraph;
        QPointF place; // from the paper's corner, or across from it and down from the anchor's line
    } through[] = {
        {"anchored to the page", frame("through", "page", "300pt", "400pt"), false, {300, 400}},
        {"anchored to the paragraph", frame("through", "paragraph", "100pt", "30pt"), true, {kMargin + 100, 30}},
        {"centred at the top of the page",
         frame("throughCentred", "paragraph", "0pt", "0pt"),
         false,
         {kMargin + (kPaperWidth - 2 * kMargin - 200) / 2, 0}},
    };
    for (const auto& c : through) {
        SCOPED_TRACE(c.name);
        const QString name = QString("odt %1.pdf").arg(c.name);
        ASSERT_EQ(print("<text:p>Opening words</text:p><text:p>" + c.frame
                            + "Anchor words</text:p><text:p>Closing words</text:p>",
                        name),
                  1);
        const QRectF window = wordBox(name, 0, "Window");
        ASSERT_FALSE(window.isNull());
        const double top = c.fromParagraph ? wordBox(name, 0, "Anchor").top() + c.place.y() : c.place.y();
        EXPECT_NEAR(window.left(), c.place.x() + kInsetLeft, kNear + 1);
        EXPECT_NEAR(window.top(), top, kNear + 1);
        EXPECT_NEAR(wordBox(name, 0, "Closing").top(), closing.top(), 0.1);
    }
}

// Word 97 text boxes by their anchors: beside the text where it wraps
// around them, at the side their place is nearer; over the text at their
// offsets from the page, the margin or the paragraph's first line.
TEST_F(PagePlacedBoxTest, Word97BoxesStandWhereTheirAnchorSetsThem)
{
    const auto print = [&](const DocShapeAnchor& anchor, const QString& name,
                           const QList<OfficeArtProperty>& properties = {}) {
        DocDrawingsFile file;
        file.drawings = [=](quint32) { return officeArtContent({}, {officeArtTextBox(kDocShapeId, properties)}); };
        file.anchors = {anchor};
        QTextDocument document;
        return readDocData(file.build(), document) ? printOnLetter(document, path(name)) : std::optional<int>();
    };
    constexpr double kBoxWidth = 144;
    const struct {
        const char* name;
        DocShapeAnchor anchor;
        bool right;
    } beside[] = {
        {"square at the right", {13, kDocShapeId, 2880, 1440, kDocWrapSquare, 5040, 0}, true},
        {"square at the left", {13, kDocShapeId, 2880, 1440, kDocWrapSquare, 0, 0}, false},
        {"around, set on the page at the right", {13, kDocShapeId, 2880, 1440, kDocAcrossFromPage, 7200, 0}, true},
    };
    for (const auto& c : beside) {
        SCOPED_TRACE(c.name);
        const QString name = QString("doc %1.pdf").arg(c.name);
        ASSERT_EQ(print(c.anchor, name), 1);
        const QRectF box = wordBox(name, 0, "Box");
        const QRectF anchorWords = wordBox(name, 0, "Anchor");
        ASSERT_FALSE(box.isNull());
        ASSERT_FALSE(anchorWords.isNull());
        const double boxLeft = c.right ? kPaperWidth - kMargin - kBoxWidth : kMargin;
        EXPECT_NEAR(box.left(), boxLeft + kInsetLeft, kNear + 1);
        // The anchor paragraph's line runs beside the box, short of it.
        EXPECT_LT(std::abs(anchorWords.top() - box.top()), 3);
        if (c.right)
            EXPECT_LT(wordBox(name, 0, "end").right(), boxLeft);
        else
            EXPECT_GT(anchorWords.left(), boxLeft + kBoxWidth);
    }

    // The shape's own position: aligned right across the margins, at the
    // foot of the page down.
    const QList<OfficeArtProperty> aligned = {{0x038F, 3}, {0x0390, 0}, {0x0391, 3}, {0x0392, 1}};
    const struct {
        const char* name;
        DocShapeAnchor anchor;
        bool fromParagraph;
        QPointF place; // from the paper's corner, or across from it and down from the anchor's line
        QList<OfficeArtProperty> properties = {};
    } over[] = {
        {"over the text, from the page",
         {13, kDocShapeId, 2880, 1440, kDocWrapNone | kDocAcrossFromPage | kDocDownFromPage, 6000, 8000},
         false,
         {300, 400}},
        {"over the text, from the margin",
         {13, kDocShapeId, 2880, 1440, kDocWrapNone, 2000, 4000},
         false,
         {kMargin + 100, kMargin + 200}},
        {"over the text, from the paragraph",
         {13, kDocShapeId, 2880, 1440, kDocWrapNone | kDocDownFromParagraph, 2000, 600},
         true,
         {kMargin + 100, 30}},
        {"over the text, aligned",
         {13, kDocShapeId, 2880, 1440, kDocWrapNone, 2000, 600},
         false,
         {kPaperWidth - kMargin - kBoxWidth, kPaperHeight - 72},
         aligned},
    };
    for (const auto& c : over) {
        SCOPED_TRACE(c.name);
        const QString name = QString("doc %1.pdf").arg(c.name);
        ASSERT_EQ(print(c.anchor, name, c.properties), 1);
        const QRectF box = wordBox(name, 0, "Box");
        const QRectF anchorWords = wordBox(name, 0, "Anchor");
        ASSERT_FALSE(box.isNull());
        const double top = c.fromParagraph ? anchorWords.top() + c.place.y() : c.place.y();
        EXPECT_NEAR(box.left(), c.place.x() + kInsetLeft, kNear + 1);
        EXPECT_NEAR(box.top(), top + kInsetTop, kNear + 1);
        // The box takes no room: the closing paragraph follows the anchor's.
        EXPECT_LT(wordBox(name, 0, "Closing").top() - anchorWords.top(), 30);
    }
}

} // namespace
