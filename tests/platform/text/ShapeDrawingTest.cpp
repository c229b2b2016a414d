// Shapes of word-processing documents drawn where the document puts them:
// DrawingML shapes, groups and free forms, checked on the rendered page.
#include "platform/text/ShapeDrawing.h"
#include "platform/text/odf/OdtReader.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/LetterPrinting.h"
#include "tests/support/OfficeArtFixtures.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr int kEmu = 12700; // per point

QByteArray fill(const char* rgb)
{
    return rgb ? QByteArray("<a:solidFill><a:srgbClr val=\"") + rgb + "\"/></a:solidFill>" : "<a:noFill/>";
}

QByteArray outline(const char* rgb, int points = 1, bool arrow = false)
{
    if (!rgb)
        return "<a:ln><a:noFill/></a:ln>";
    return "<a:ln w=\"" + QByteArray::number(points * kEmu) + "\">" + fill(rgb)
        + (arrow ? "<a:tailEnd type=\"triangle\"/>" : "") + "</a:ln>";
}

// A shape at x, y (points) of w by h, its geometry given.
QByteArray shape(int x, int y, int w, int h, const QByteArray& geometry, const QByteArray& look)
{
    return "<wps:wsp><wps:spPr><a:xfrm><a:off x=\"" + QByteArray::number(x * kEmu) + "\" y=\""
        + QByteArray::number(y * kEmu) + "\"/><a:ext cx=\"" + QByteArray::number(w * kEmu) + "\" cy=\""
        + QByteArray::number(h * kEmu) + "\"/></a:xfrm>" + geometry + look + "</wps:spPr><wps:bodyPr/></wps:wsp>";
}

QByteArray preset(const char* name) { return QByteArray("<a:prstGeom prst=\"") + name + "\"/>"; }

QByteArray extent(int w, int h)
{
    return "<wp:extent cx=\"" + QByteArray::number(w * kEmu) + "\" cy=\"" + QByteArray::number(h * kEmu) + "\"/>";
}

// A drawing placed on the page at x, y (points from the paper's corner),
// the text flowing over it, or under it.
QByteArray anchored(int x, int y, int w, int h, const QByteArray& graphic, bool behind = false)
{
    return "<w:p><w:r><w:t>Anchor</w:t></w:r><w:r><w:drawing><wp:anchor simplePos=\"0\" behindDoc=\""
        + QByteArray(behind ? "1" : "0")
        + "\">"
          "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"page\"><wp:posOffset>"
        + QByteArray::number(x * kEmu)
        + "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"page\">"
          "<wp:posOffset>"
        + QByteArray::number(y * kEmu) + "</wp:posOffset></wp:positionV>" + extent(w, h)
        + "<wp:wrapNone/><a:graphic><a:graphicData>" + graphic
        + "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>";
}

QRect pixelsNear(const QImage& page, QColor colour)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The pixels near colour on page (72 dpi) span where, each edge within its
// tolerance in points (a line's width, an arrow's head).
void expectDrawnOver(const QImage& page, QColor colour, QRect where, QMargins tolerance)
{
    const QRect drawn = pixelsNear(page, colour);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_NEAR(drawn.left(), where.left(), tolerance.left());
    EXPECT_NEAR(drawn.top(), where.top(), tolerance.top());
    EXPECT_NEAR(drawn.right() + 1, where.right() + 1, tolerance.right());
    EXPECT_NEAR(drawn.bottom() + 1, where.bottom() + 1, tolerance.bottom());
}

class ShapeDrawingTest : public TemporaryFolderTest {
protected:
    QImage printBody(const QByteArray& body)
    {
        QTextDocument document;
        if (!platform::text::readDocxData(zipBytes(docxEntriesWithBody(body)), document)
            || printOnLetter(document, path("out.pdf")) != 1)
            return {};
        return renderPdfPage(path("out.pdf"), 0, 72);
    }
};

} // namespace

TEST_F(ShapeDrawingTest, ShapesAreDrawnWhereTheDocumentPutsThem)
{
    // A group of 300 by 150 points at (100, 300) on the paper: a red box, a
    // blue ellipse, a green arrow, a purple free form; an orange triangle
    // in the text.
    const QByteArray group = "<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\""
        + QByteArray::number(300 * kEmu) + "\" cy=\"" + QByteArray::number(150 * kEmu)
        + "\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"" + QByteArray::number(600 * kEmu) + "\" cy=\""
        + QByteArray::number(300 * kEmu) + "\"/></a:xfrm></wpg:grpSpPr>"
        + shape(0, 0, 200, 120, preset("rect"), fill("FF0000") + outline("000000"))
        + shape(240, 0, 200, 120, preset("ellipse"), fill("0000FF") + outline(nullptr))
        + shape(0, 180, 500, 0, preset("straightConnector1"), fill(nullptr) + outline("00A000", 6, true))
        + shape(520, 160, 80, 140,
                "<a:custGeom><a:pathLst><a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"100\"/></a:moveTo>"
                "<a:lnTo><a:pt x=\"50\" y=\"0\"/></a:lnTo><a:lnTo><a:pt x=\"100\" y=\"100\"/></a:lnTo><a:close/>"
                "</a:path></a:pathLst></a:custGeom>",
                fill("800080") + outline(nullptr))
        + "</wpg:wgp>";
    const QByteArray inlineShape
        = "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:r><w:drawing><wp:inline>" + extent(40, 40)
        + "<a:graphic><a:graphicData>" + shape(0, 0, 40, 40, preset("triangle"), fill("FF8000") + outline(nullptr))
        + "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r><w:r>"
          "<w:t xml:space=\"preserve\"> after</w:t></w:r></w:p>";
    const QImage page = printBody(inlineShape + anchored(100, 300, 300, 150, group));
    ASSERT_FALSE(page.isNull());
    const struct {
        const char* name;
        QColor colour;
        QRect where; // points on the paper
    } cases[] = {
        {"box", Qt::red, QRect(100, 300, 100, 60)},
        {"ellipse", Qt::blue, QRect(220, 300, 100, 60)},
        // A line of 3 points, its head 12 points long and wider.
        {"arrow", QColor(0, 160, 0), QRect(100, 382, 250, 16)},
        {"free form", QColor(128, 0, 128), QRect(360, 380, 40, 70)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDrawnOver(page, c.colour, c.where, QMargins(2, 3, 6, 3));
    }
    const QRect triangle = pixelsNear(page, QColor(255, 128, 0));
    ASSERT_FALSE(triangle.isNull());
    EXPECT_NEAR(triangle.width(), 40, 2);
    EXPECT_GT(triangle.left(), firstWordBox(path("out.pdf"), 0, "Before").right());
    EXPECT_LT(triangle.right(), firstWordBox(path("out.pdf"), 0, "after").left());
}

// A shape behind the text is drawn under it: the text over it shows.
TEST_F(ShapeDrawingTest, ShapesBehindTheTextAreDrawnUnderIt)
{
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind ? "behind" : "in front");
        const QImage page = printBody(
            anchored(60, 60, 200, 40, shape(0, 0, 200, 40, preset("rect"), fill("FF0000") + outline(nullptr)), behind));
        ASSERT_FALSE(page.isNull());
        const QRect word = firstWordBox(path("out.pdf"), 0, "Anchor").toAlignedRect();
        ASSERT_FALSE(word.isEmpty());
        int dark = 0, red = 0;
        for (int y = word.top(); y <= word.bottom(); ++y)
            for (int x = word.left(); x <= word.right(); ++x) {
                const QColor c = page.pixelColor(x, y);
                dark += c.red() < 100 && c.green() < 100;
                red += c.red() > 200 && c.green() < 80;
            }
        EXPECT_GT(red, 0);
        if (behind)
            EXPECT_GT(dark, 10);
        else
            EXPECT_EQ(dark, 0);
    }
}

// Word 97 shapes that show no text or picture are drawn for what they are,
// with their fill and line: a group's members at their places in it, a
// shape alone over its anchor's box, flipped as it says.
TEST_F(ShapeDrawingTest, Word97ShapesAreDrawnWhereTheirAnchorsSetThem)
{
    enum : quint16 {
        kFillColor = 0x0181,
        kLineColor = 0x01C0,
        kLineWidth = 0x01CB,
        kEndArrow = 0x01D1,
        kLineFlags = 0x01FF,
        kGeometryRight = 0x0142,
        kGeometryBottom = 0x0143,
        kVertices = 0x8145, // complex
        kSegments = 0x8146,
    };
    // Colours as red, green and blue bytes from the lowest.
    const auto rgb = [](int r, int g, int b) { return quint32(r | g << 8 | b << 16); };
    const quint32 noLine = 0x00080000; // the line flag's "used" bit, the flag off
    // A free-form triangle: three vertices of two 16-bit values, then a
    // move, two lines, a close and the end.
    const QByteArray vertices
        = le16(3) + le16(3) + le16(0xFFF0) + le16(0) + le16(1000) + le16(500) + le16(0) + le16(1000) + le16(1000);
    const QByteArray segments = le16(5) + le16(5) + le16(2) + le16(0x4000) + le16(0x0002) + le16(0x6001) + le16(0x8000);
    const auto member = [](quint32 id, quint16 kind, const QList<OfficeArtProperty>& properties, int column,
                           const QByteArray& complex = {}) {
        return officeArtShape({.id = id,
                               .kind = kind,
                               .properties = properties,
                               .childAnchor = QRect(column * 1000, 0, 1000, 1000),
                               .complexData = complex});
    };
    const QByteArray group
        = officeArtGroup({.id = kDocShapeId, .kind = 0, .groupFrame = QRect(0, 0, 4000, 1000)},
                         {member(3001, 1, {{kFillColor, rgb(255, 0, 0)}, {kLineColor, rgb(0, 0, 0)}}, 0),
                          member(3002, 3, {{kFillColor, rgb(0, 0, 255)}, {kLineFlags, noLine}}, 1),
                          member(3003, 20, {{kLineColor, rgb(0, 160, 0)}, {kLineWidth, 3 * 12700}, {kEndArrow, 1}}, 2),
                          member(3004, 0,
                                 {{kGeometryRight, 1000},
                                  {kGeometryBottom, 1000},
                                  {kVertices, quint32(vertices.size())},
                                  {kSegments, quint32(segments.size())},
                                  {kFillColor, rgb(128, 0, 128)},
                                  {kLineFlags, noLine}},
                                 3, vertices + segments)});
    // A line alone, flipped down: from the bottom-left corner to the top
    // right.
    const QByteArray line = officeArtShape({.id = 3010,
                                            .kind = 20,
                                            .flags = 0x0A80,
                                            .properties = {{kLineColor, rgb(255, 128, 0)}, {kLineWidth, 2 * 12700}}});
    DocDrawingsFile file;
    file.drawings = [=](quint32) { return officeArtContent({}, {group, line}); };
    file.stories.clear();
    file.storyTable = docTextBoxStories({});
    const quint16 onPage = kDocWrapNone | kDocAcrossFromPage | kDocDownFromPage;
    // The group 288 by 72 points at (72, 400), the line 72 square at (400, 400).
    file.anchors = {{13, kDocShapeId, 5760, 1440, onPage, 1440, 8000}, {14, 3010, 1440, 1440, onPage, 8000, 8000}};
    QTextDocument document;
    ASSERT_TRUE(platform::text::readDocData(file.build(), document));
    ASSERT_EQ(printOnLetter(document, path("doc.pdf")), 1);
    const QImage page = renderPdfPage(path("doc.pdf"), 0, 72);
    const struct {
        const char* name;
        QColor colour;
        QRect where; // points on the paper
    } cases[] = {
        {"rectangle", Qt::red, QRect(72, 400, 72, 72)},
        {"ellipse", Qt::blue, QRect(144, 400, 72, 72)},
        {"line with its arrow", QColor(0, 160, 0), QRect(216, 400, 72, 72)},
        {"free form", QColor(128, 0, 128), QRect(288, 400, 72, 72)},
        {"flipped line", QColor(255, 128, 0), QRect(400, 400, 72, 72)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDrawnOver(page, c.colour, c.where, QMargins(3, 3, 3, 3));
    }
    // Each drawn as the kind it is: the ellipse leaves its box's corners
    // white, the triangle its top corners, the lines run corner to corner.
    const auto colourAt = [&](int x, int y) { return page.pixelColor(x, y); };
    EXPECT_EQ(colourAt(147, 403), QColor(Qt::white));
    EXPECT_EQ(colourAt(180, 436), QColor(Qt::blue));
    EXPECT_EQ(colourAt(292, 404), QColor(Qt::white));
    EXPECT_EQ(colourAt(324, 460), QColor(128, 0, 128));
    EXPECT_EQ(colourAt(404, 410), QColor(Qt::white));
    EXPECT_EQ(colourAt(420, 452), QColor(255, 128, 0));
    EXPECT_EQ(colourAt(236, 420), QColor(0, 160, 0));
}

// VML shapes in the text, and a header's watermark: text set as a shape,
// turned, centred on the text area behind the body's text on every page.
TEST_F(ShapeDrawingTest, VmlShapesAndAHeaderWatermarkAreDrawn)
{
    const QByteArray shapes
        = "<w:p><w:r><w:pict><v:rect style=\"width:100pt;height:40pt\" fillcolor=\"#FF0000\" stroked=\"f\"/>"
          "</w:pict></w:r></w:p>"
          "<w:p><w:r><w:pict><v:oval style=\"width:60pt;height:60pt\" fillcolor=\"blue\" stroked=\"f\"/></w:pict>"
          "</w:r></w:p>"
          "<w:p><w:r><w:pict><v:line from=\"0,0\" to=\"200pt,0\" strokecolor=\"#00A000\" strokeweight=\"4pt\">"
          "<v:stroke endarrow=\"block\"/></v:line></w:pict></w:r></w:p>";
    const QByteArray watermark
        = "<w:p><w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shapetype id=\"_x0000_t136\"><v:textpath "
          "on=\"t\" fitshape=\"t\"/></v:shapetype>"
          "<v:shape type=\"#_x0000_t136\" style=\"position:absolute;margin-left:0;margin-top:0;width:400pt;"
          "height:100pt;rotation:315;z-index:-251658240;mso-position-horizontal:center;"
          "mso-position-horizontal-relative:margin;mso-position-vertical:center;mso-position-vertical-relative:"
          "margin\" "
          "fillcolor=\"#C0C0C0\" stroked=\"f\"><v:textpath style=\"font-family:&quot;DejaVu Sans&quot;\" "
          "string=\"DRAFT\"/></v:shape></w:pict></w:r></w:p>";
    const QByteArray sections = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
                                "<w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
    QTextDocument document;
    ASSERT_TRUE(platform::text::readDocxData(
        docxWithStories("<w:p><w:r><w:t>Body</w:t></w:r></w:p>" + shapes + sections,
                        {{"rIdHeader", false, "<w:p><w:r><w:t>Letterhead</w:t></w:r></w:p>" + watermark}}),
        document));
    ASSERT_EQ(printOnLetter(document, path("out.pdf")), 1);
    const QImage page = renderPdfPage(path("out.pdf"), 0, 72);
    EXPECT_NEAR(pixelsNear(page, Qt::red).width(), 100, 2);
    EXPECT_NEAR(pixelsNear(page, Qt::blue).height(), 60, 2);
    EXPECT_NEAR(pixelsNear(page, QColor(0, 160, 0)).width(), 200, 3);
    // The watermark's letters lie around the middle of the text area.
    const QRect grey = pixelsNear(page, QColor(192, 192, 192));
    ASSERT_FALSE(grey.isNull());
    EXPECT_NEAR(grey.center().x(), kLetterWidth / 2, 15);
    EXPECT_NEAR(grey.center().y(), kLetterHeight / 2, 15);
    EXPECT_GT(grey.height(), 150) << "turned";
    EXPECT_EQ(foldedPageTexts(path("out.pdf")).value(0), "Letterhead Body") << "shapes print no text";
}

// OpenDocument shapes with the fill and stroke of their graphic styles: a
// rectangle, an ellipse, a line with an arrow, a custom shape's triangle

// A tall bar in a header, set 2 cm left of the margin over the text, takes
// no room in the header: the body starts at the top of the page, beside the
// bar drawn in the margin.
TEST_F(ShapeDrawingTest, Word97HeaderBarTakesNoRoom)
{
    // Filled red (its fill colour, bytes from red), without a line.
    const QByteArray bar
        = officeArtShape({.id = 3000, .kind = 1, .properties = {{0x0181, 0x0000FF}, {0x01FF, 0x00080000}}});
    DocDrawingsFile file;
    file.drawings = [=](quint32) { return officeArtContent({}, {}, {bar}); };
    file.anchors = {};
    file.header = QString("Header words ") + QChar(8) + "\r";
    // 1 cm by 20 cm.
    file.headerAnchors = {{13, 3000, 567, 11340, quint16(kDocWrapNone | kDocDownFromParagraph), -1134, 0}};
    QTextDocument document;
    ASSERT_TRUE(platform::text::readDocData(file.build(), document));
    ASSERT_EQ(printOnLetter(document, path("bar.pdf")), 1);
    const QRectF body = testsupport::firstWordBox(path("bar.pdf"), 0, "Anchor");
    ASSERT_FALSE(body.isNull());
    EXPECT_LT(body.top(), 792 / 4);
    const QImage page = renderPdfPage(path("bar.pdf"), 0, 72);
    const int y = int(body.center().y());
    int red = 0;
    for (int x = 0; x < int(body.left()); ++x)
        red += page.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GT(red, 10);
    EXPECT_EQ(page.pixelColor(int(body.left()) - 2, y), QColor(Qt::white));
}
// and a group of two squares.
TEST_F(ShapeDrawingTest, OpenDocumentShapesAreDrawn)
{
    const QByteArray styles
        = "<style:style style:name=\"red\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" "
          "draw:fill-color=\"#ff0000\" draw:stroke=\"none\"/></style:style>"
          "<style:style style:name=\"blue\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" "
          "draw:fill-color=\"#0000ff\" draw:stroke=\"none\"/></style:style>"
          "<style:style style:name=\"arrow\" style:family=\"graphic\"><style:graphic-properties draw:stroke=\"solid\" "
          "svg:stroke-color=\"#00a000\" svg:stroke-width=\"3pt\" draw:marker-end=\"Arrow\"/></style:style>"
          "<style:style style:name=\"orange\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" "
          "draw:fill-color=\"#ff8000\" draw:stroke=\"none\"/></style:style>"
          "<style:style style:name=\"purple\" style:family=\"graphic\"><style:graphic-properties draw:fill=\"solid\" "
          "draw:fill-color=\"#800080\" draw:stroke=\"none\"/></style:style>";
    const QByteArray body
        = "<text:p>Shapes<draw:rect draw:style-name=\"red\" text:anchor-type=\"paragraph\" svg:width=\"100pt\" "
          "svg:height=\"40pt\" svg:x=\"0pt\" svg:y=\"0pt\"/></text:p>"
          "<text:p><draw:ellipse draw:style-name=\"blue\" text:anchor-type=\"paragraph\" svg:width=\"60pt\" "
          "svg:height=\"60pt\" svg:x=\"0pt\" svg:y=\"0pt\"/></text:p>"
          "<text:p><draw:line draw:style-name=\"arrow\" text:anchor-type=\"paragraph\" svg:x1=\"0pt\" svg:y1=\"0pt\" "
          "svg:x2=\"200pt\" svg:y2=\"0pt\"/></text:p>"
          "<text:p><draw:custom-shape draw:style-name=\"orange\" text:anchor-type=\"as-char\" svg:width=\"40pt\" "
          "svg:height=\"40pt\"><draw:enhanced-geometry draw:type=\"isosceles-triangle\"/></draw:custom-shape></text:p>"
          "<text:p><draw:g text:anchor-type=\"paragraph\"><draw:rect draw:style-name=\"purple\" svg:width=\"30pt\" "
          "svg:height=\"30pt\" svg:x=\"0pt\" svg:y=\"0pt\"/><draw:rect draw:style-name=\"purple\" "
          "svg:width=\"30pt\" svg:height=\"30pt\" svg:x=\"90pt\" svg:y=\"0pt\"/></draw:g></text:p>";
    QTextDocument document;
    ASSERT_TRUE(platform::text::readOdtData(zipBytes(odtEntriesWithBody(body, styles)), document));
    ASSERT_EQ(printOnLetter(document, path("out.pdf")), 1);
    const QImage page = renderPdfPage(path("out.pdf"), 0, 72);
    const QRect red = pixelsNear(page, Qt::red), blue = pixelsNear(page, Qt::blue);
    EXPECT_NEAR(red.width(), 100, 2);
    EXPECT_NEAR(red.height(), 40, 2);
    EXPECT_NEAR(blue.height(), 60, 2);
    EXPECT_GT(blue.top(), red.bottom()) << "each after its paragraph";
    EXPECT_NEAR(pixelsNear(page, QColor(0, 160, 0)).width(), 200, 3);
    EXPECT_NEAR(pixelsNear(page, QColor(255, 128, 0)).width(), 40, 2);
    EXPECT_NEAR(pixelsNear(page, QColor(128, 0, 128)).width(), 120, 2) << "the group's squares 60 points apart";
}

// A drawing survives being kept in a format, and bytes that are no drawing
// draw nothing.
TEST(ShapeDrawingBytesTest, RoundTripsAndRefusesDamage)
{
    platform::text::ShapeDrawing drawing;
    drawing.size = QSizeF(50, 20);
    platform::text::DrawnShape s;
    s.path.addEllipse(QRectF(0, 0, 50, 20));
    s.fill = QColor(Qt::red);
    s.arrowAtEnd = true;
    drawing.shapes.append(s);
    const platform::text::ShapeDrawing back = platform::text::ShapeDrawing::fromBytes(drawing.toBytes());
    ASSERT_EQ(back.shapes.size(), 1);
    EXPECT_EQ(back.size, drawing.size);
    EXPECT_EQ(back.shapes[0].fill, QColor(Qt::red));
    EXPECT_FALSE(back.shapes[0].line.has_value());
    EXPECT_TRUE(back.shapes[0].arrowAtEnd);
    EXPECT_TRUE(platform::text::ShapeDrawing::fromBytes(drawing.toBytes().left(20)).isEmpty());
    EXPECT_TRUE(platform::text::ShapeDrawing::fromBytes("garbage").isEmpty());
}
