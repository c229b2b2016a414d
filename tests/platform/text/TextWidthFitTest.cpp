// Documents written for a wider page printed on US Letter with inch margins
// (468 points of text width): tables, pictures, indents and tab stops made
// to fit the text width, each alone, while the text keeps its size.
#include "platform/text/word/DocxReader.h"
#include "tests/support/LetterPrinting.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QImage>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

constexpr double kRightEdge = kLetterWidth - kLetterMargin;

QByteArray paragraph(const QByteArray& text, const QByteArray& properties = {})
{
    return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// The sample's 40-pixel blue picture shown width by height points.
QByteArray picture(int width, int height)
{
    return "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"" + QByteArray::number(width * 12700) + "\" cy=\""
        + QByteArray::number(height * 12700)
        + "\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId3\"/></pic:blipFill>"
          "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// A one-row table of cells of those widths (twips), shaded blue unless
// their content is given.
QByteArray table(const QList<int>& widths, const QByteArray& properties = {}, const QList<QByteArray>& contents = {})
{
    QByteArray grid, row;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const QByteArray width = QByteArray::number(widths[i]);
        grid += "<w:gridCol w:w=\"" + width + "\"/>";
        row += "<w:tc><w:tcPr><w:tcW w:w=\"" + width + "\" w:type=\"dxa\"/>"
            + (i < contents.size() ? QByteArray() : "<w:shd w:val=\"clear\" w:fill=\"0000FF\"/>") + "</w:tcPr>"
            + (i < contents.size() ? contents[i] : paragraph("cell")) + "</w:tc>";
    }
    return "<w:tbl><w:tblPr>" + properties + "</w:tblPr><w:tblGrid>" + grid + "</w:tblGrid><w:tr>" + row
        + "</w:tr></w:tbl>";
}

QRect bluePixels(const QImage& page)
{
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

class TextWidthFitTest : public TemporaryFolderTest {
protected:
    std::optional<int> print(const QByteArray& docx, const QString& name)
    {
        QTextDocument document;
        if (!platform::text::readDocxData(docx, document))
            return std::nullopt;
        return printOnLetter(document, path(name));
    }
    std::optional<int> printBody(const QByteArray& body, const QString& name)
    {
        return print(zipBytes(docxEntriesWithBody(body)), name);
    }
};

} // namespace

TEST_F(TextWidthFitTest, WideTablesAndPicturesFitTheTextWidthAndTheTextKeepsItsSize)
{
    const QByteArray body = paragraph("Body text");
    ASSERT_EQ(printBody(body, "reference.pdf"), 1);
    const QRectF reference = firstWordBox(path("reference.pdf"), 0, "Body");
    ASSERT_FALSE(reference.isNull());

    const struct {
        const char* name;
        QByteArray content;
        double left, right; // of the blue, in points from the paper's left edge
    } cases[] = {
        {"columns wider than the text", table({4000, 4000, 4000}), kLetterMargin, kRightEdge},
        {"table width wider than the text",
         table({4000, 4000, 4000}, "<w:tblW w:w=\"12000\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/>"),
         kLetterMargin, kRightEdge},
        {"whole-width table of wider cells", table({6000, 6000}, "<w:tblW w:w=\"5000\" w:type=\"pct\"/>"),
         kLetterMargin, kRightEdge},
        {"indented table", table({3000, 3000, 3000}, "<w:tblInd w:w=\"1440\" w:type=\"dxa\"/>"), 2 * kLetterMargin,
         kRightEdge},
        {"picture wider than the text", picture(700, 100), kLetterMargin, kRightEdge},
        // A 150-point cell less its margins of 5.4 points.
        {"picture wider than its cell", table({3000, 3000}, {}, {picture(400, 100), paragraph("x")}),
         kLetterMargin + 5.4, kLetterMargin + 150 - 5.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("%1.pdf").arg(c.name);
        ASSERT_EQ(printBody(body + c.content, name), 1);
        const QRectF word = firstWordBox(path(name), 0, "Body");
        EXPECT_NEAR(word.left(), kLetterMargin, 0.5);
        EXPECT_NEAR(word.height(), reference.height(), 0.05) << "the text keeps its size";
        const QRect blue = bluePixels(renderPdfPage(path(name), 0, 72));
        ASSERT_FALSE(blue.isNull());
        EXPECT_NEAR(blue.left(), c.left, 2);
        EXPECT_NEAR(blue.right() + 1, c.right, 2);
    }
}

// A paragraph indented for a wider page keeps a share of the width for its
// text instead of printing a letter to a line.
TEST_F(TextWidthFitTest, IndentsPastTheTextWidthLeaveItsLinesRoom)
{
    ASSERT_EQ(
        printBody(paragraph("Body text") + paragraph("Indented words", "<w:ind w:left=\"8000\" w:right=\"2000\"/>"),
                  "indented.pdf"),
        1);
    const QRectF indented = firstWordBox(path("indented.pdf"), 0, "Indented");
    const QRectF width = firstWordBox(path("indented.pdf"), 0, "words");
    EXPECT_GT(indented.left(), kLetterMargin + 100);
    EXPECT_NEAR(width.top(), indented.top(), 0.5) << "one line";
    EXPECT_LT(width.right(), kRightEdge);
    EXPECT_NEAR(indented.height(), firstWordBox(path("indented.pdf"), 0, "Body").height(), 0.05);
}

// Tab stops past the right margin stop at it, right-aligned: the text after
// them ends at the margin on the same line, in the body, a table cell and a
// footer alike.
TEST_F(TextWidthFitTest, TabStopsPastTheRightEdgeStopThereRightAligned)
{
    const auto tabbed = [](const char* kind, int position) {
        return paragraph("Left\tRight",
                         QByteArray("<w:tabs><w:tab w:val=\"") + kind + "\" w:pos=\"" + QByteArray::number(position)
                             + "\"/></w:tabs>");
    };
    const QByteArray footer = tabbed("right", 12000);
    const QByteArray sections = "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdFooter\"/>"
                                "<w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
    const struct {
        const char* name;
        QByteArray body;
        bool inFooter;
        double right; // where "Right" ends
    } cases[] = {
        {"right tab", tabbed("right", 12000), false, kRightEdge},
        {"left tab", tabbed("left", 11000), false, kRightEdge},
        {"centred tab", tabbed("center", 11000), false, kRightEdge},
        // A 150-point cell less its margins of 5.4 points.
        {"right tab in a cell", table({3000}, {}, {tabbed("right", 6000)}), false, kLetterMargin + 150 - 5.4},
        {"right tab in a footer", paragraph("Body"), true, kRightEdge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("%1.pdf").arg(c.name);
        const QByteArray docx = c.inFooter ? docxWithStories(c.body + sections, {{"rIdFooter", true, footer}})
                                           : zipBytes(docxEntriesWithBody(c.body));
        ASSERT_EQ(print(docx, name), 1);
        const QRectF left = firstWordBox(path(name), 0, "Left");
        const QRectF right = firstWordBox(path(name), 0, "Right");
        ASSERT_FALSE(left.isNull());
        ASSERT_FALSE(right.isNull());
        EXPECT_NEAR(right.top(), left.top(), 0.5) << "on the same line";
        EXPECT_NEAR(right.right(), c.right, 1.5);
    }
}

// A header's table or logo set into the right margin prints whole, as far
// as the paper goes; wider, it is narrowed to the paper's edge.
TEST_F(TextWidthFitTest, HeadersReachIntoTheMarginWithinThePaper)
{
    const QByteArray sections = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
                                "<w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
    const struct {
        const char* name;
        QByteArray header;
        double right; // where the blue ends
    } cases[] = {
        {"table into the margin", table({3400, 3400, 3400}), kLetterMargin + 510},
        {"logo into the margin", picture(520, 40), kLetterMargin + 520},
        {"table wider than the paper", table({5000, 5000, 5000}), kLetterWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("%1.pdf").arg(c.name);
        // The header's part names the sample's picture as the body does.
        QList<QPair<QString, QByteArray>> entries = docxEntriesWithBody(paragraph("Body text") + sections);
        for (auto& [part, bytes] : entries)
            if (part == u"word/_rels/document.xml.rels")
                bytes.replace("</Relationships>",
                              "<Relationship Id=\"rIdHeader\" Type=\"http://schemas.openxmlformats.org/"
                              "officeDocument/2006/relationships/header\" Target=\"header1.xml\"/></Relationships>");
        const QByteArray header = "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                                  "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                                  "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                  "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
            + c.header + "</w:hdr>";
        const QByteArray headerRelationships
            = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "image\" Target=\"media/image1.png\"/></Relationships>";
        entries.append({QStringLiteral("word/header1.xml"), header});
        entries.append({QStringLiteral("word/_rels/header1.xml.rels"), headerRelationships});
        ASSERT_EQ(print(zipBytes(entries), name), 1);
        const QRect blue = bluePixels(renderPdfPage(path(name), 0, 72));
        ASSERT_FALSE(blue.isNull());
        EXPECT_NEAR(blue.right() + 1, c.right, 2);
        EXPECT_LT(blue.bottom(), firstWordBox(path(name), 0, "Body").top()) << "in the header";
    }
}
