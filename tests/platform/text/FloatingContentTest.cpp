// Content that floats in a word-processing file (text boxes, frames,
// anchored pictures, equations, fallback pictures of charts) placed in the
// flow after its anchor and printed.
#include "platform/text/RichTextBuilder.h"
#include "platform/text/TextDefaults.h"
#include "platform/text/TextPrinter.h"
#include "platform/text/odf/OdtReader.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "platform/text/word/OfficeArtRecords_p.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/OfficeArtFixtures.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

#include <functional>

using namespace platform::text;
using namespace testsupport;

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

// Returns a copy of entries in which every entry called name now holds bytes, so duplicates are
// all updated; when nothing matched, the pair is appended at the end. Entries come by value, so
// the caller's list is left as it was.
Entries replaced(Entries entries, const QString& name, const QByteArray& bytes)
{
    bool found = false;
    for (auto& entry : entries)
        if (entry.first == name) {
            // All matches are overwritten, not only the first, so a list that names a part twice
            // still ends up with one content.
            entry.second = bytes;
            found = true;
        }
    if (!found)
        entries.append({name, bytes});
    return entries;
}

// The Word 97 helpers below default to this id, so a shape built without an explicit id is the one
// the fixture's anchors and story table name.
constexpr quint32 kShapeId = kDocShapeId;
using DocShapes = DocDrawingsFile;

// The defaults give a plain box showing story 0x10000 under kShapeId, so a case only spells out
// the properties, text id or shape id it varies.
QByteArray textBox(const QList<OfficeArtProperty>& properties = {}, quint32 textId = 0x10000, quint32 id = kShapeId)
{
    return officeArtTextBox(id, properties, textId);
}

// picture is the store index the frame points at. Index 1 is the single stored picture, while the
// "store index past the store" case passes 5 so that no entry matches.
QByteArray pictureFrame(quint32 picture = 1, quint32 id = kShapeId) { return officeArtPictureFrame(id, picture); }

// A document whose shapes show pictures alone: no text-box stories.
DocShapes withPictures(std::function<QByteArray(quint32)> drawings)
{
    // Clearing the stories and giving an empty story table leaves no text-box text in the file, so
    // whatever the document shows comes from the drawings alone.
    DocShapes file;
    // The function is called with an offset; delayed-store cases use it to place their entry
    // inside the delay stream.
    file.drawings = std::move(drawings);
    file.stories.clear();
    file.storyTable = docTextBoxStories({});
    return file;
}

// Drawing records with shapes and no pictures.
std::function<QByteArray(quint32)> drawn(const QList<QByteArray>& shapes)
{
    // The offset argument is ignored and every call returns the same shapes with an empty picture
    // store. The list is captured by value so it outlives the call.
    return [shapes](quint32) { return officeArtContent({}, shapes); };
}

// toRawText keeps Qt's paragraph and line separators. Turning both into '\n' lets counts and order
// checks run on plain lines, while object replacement characters are kept as they are.
QString textOf(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

// The tables directly in the document's root frame.
QList<QTextTable*> tablesOf(const QTextDocument& document)
{
    // Only direct children of the root frame are collected, so a table nested inside a cell is not
    // counted; the nesting test walks frames itself for that reason.
    QList<QTextTable*> tables;
    for (QTextFrame* child : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.append(table);
    return tables;
}

// A DOCX whose body is body, with word/media/image1.png replaced by picture
// (and a second picture part named media/chart.png) when given.
QByteArray docx(const QByteArray& body, const QByteArray& picture = {})
{
    // The fixture body already relates a picture part; only its bytes are swapped here, and an
    // empty picture keeps the fixture's own image.
    Entries entries = testsupport::docxEntriesWithBody(body);
    if (!picture.isEmpty())
        entries = replaced(entries, "word/media/image1.png", picture);
    return zipBytes(entries);
}

// The extent is 1270000 EMU each way; at 12700 EMU a point that is 100 points square, whatever the
// pixel size of the embedded picture.
QByteArray anchoredPicture(const char* relationshipId = "rId3")
{
    return QByteArray(
               R"(<w:r><w:drawing><wp:anchor><wp:extent cx="1270000" cy="1270000"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=")")
        + relationshipId + R"("/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)";
}

// A DrawingML text box anchored in a paragraph, its line given by line and
// its shape style by style.
QByteArray drawingBox(const QByteArray& words, const QByteArray& line = {}, const QByteArray& style = {})
{
    // The extent 2540000 by 635000 EMU gives a box of 200 by 50 points. line is placed inside spPr
    // and style after it, so leaving both empty yields a shape with no line of its own and no
    // style.
    return R"(<w:r><w:drawing><wp:anchor><wp:extent cx="2540000" cy="635000"/><a:graphic><a:graphicData><wps:wsp><wps:spPr>)"
        + line + "</wps:spPr>" + style + R"(<wps:txbx><w:txbxContent><w:p><w:r><w:t>)" + words
        + R"(</w:t></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)";
}

// A width of 6350 EMU is half a point, drawn as a solid black line.
const QByteArray kSolidLine = R"(<a:ln w="6350"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln>)";

QByteArray vmlBox(const QByteArray& words)
{
    // The VML shape is 200 by 50 points like drawingBox and gives no stroke, yet the cases expect
    // it to be framed with a border.
    return R"(<w:r><w:pict><v:shape style="width:200pt;height:50pt"><v:textbox><w:txbxContent><w:p><w:r><w:t>)" + words
        + R"(</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>)";
}

QByteArray paragraph(const QByteArray& words, const QByteArray& floating)
{
    // Everything sits in one paragraph: the words with a preserved trailing space, the floating
    // run, then "anchor end". Tests check that "anchor end" stays in the anchor's block while the
    // floating content moves after it.
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + words + " </w:t></w:r>" + floating
        + "<w:r><w:t>anchor end</w:t></w:r></w:p>";
}

// The fixture supplies path(name) inside a temporary folder, so every PDF written here lands in
// that folder.
class FloatingContentTest : public testsupport::TemporaryFolderTest {
protected:
    // Prints document on US Letter with inch margins.
    std::optional<testsupport::PdfFacts> print(QTextDocument& document, const QString& name)
    {
        // The paper is 612 by 792 points, that is 8.5 by 11 inches, with 72-point margins; page
        // positions asserted below depend on this layout.
        PrintSettings settings;
        settings.paperSize = QSizeF(612, 792);
        settings.leftMargin = settings.rightMargin = settings.topMargin = settings.bottomMargin = 72;
        // A failed print yields nullopt, so the callers' ASSERT_TRUE stops before any PDF
        // inspection.
        if (!printToPDF(document, settings, path(name)))
            return std::nullopt;
        return testsupport::inspectPdf(path(name));
    }
    // Red pixels of the first page of a PDF rendered at 72 dpi, by Poppler.
    int redPixels(const QString& name)
    {
        // Rendering at 72 dpi makes one pixel a point, so pixel counts compare directly with sizes
        // given in points.
        const QImage page = testsupport::renderPdfPage(path(name), 0, 72);
        int red = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Only strongly red pixels count: red above 200 with green and blue under 80,
                // which leaves anti-aliased edges and black text out.
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
            }
        return red;
    }
    // Image objects drawn on the pages of a PDF, by qpdf.
    int imagesOnPages(const QString& name)
    {
        QString json;
        // A qpdf failure returns -1, which matches no expected count, so the test fails instead of
        // seeing zero images.
        if (testsupport::runQpdf({"--json", "--json-key=pages", path(name)}, &json) != 0)
            return -1;
        // Each image object in the pages JSON carries a "bitspercomponent" key, so counting that
        // key counts the images drawn on the pages.
        return int(json.count(QStringLiteral("\"bitspercomponent\"")));
    }
};

QByteArray odt(const QByteArray& body, const Entries& extra = {})
{
    // Each extra entry goes through replaced, so it overwrites a fixture part of the same name or
    // is added as a new part.
    Entries entries = testsupport::odtEntriesWithBody(body);
    for (const auto& entry : extra)
        entries = replaced(entries, entry.first, entry.second);
    return zipBytes(entries);
}

QByteArray odtParagraph(const QByteArray& words, const QByteArray& floating)
{
    // The ODT counterpart of paragraph: the words, a space, the floating element and then "anchor
    // end", all in one text:p.
    return "<text:p>" + words + " " + floating + "anchor end</text:p>";
}

TEST_F(FloatingContentTest, TextBoxesStandFramedAfterTheirAnchorParagraph)
{
    const QByteArray closing = "<w:p><w:r><w:t>Closing words</w:t></w:r></w:p>";
    const QByteArray odtClosing = "<text:p>Closing words</text:p>";
    // Each case pairs a file with the reader for its format and whether the box's cell must carry
    // a visible top border.
    const struct {
        const char* name;
        QByteArray file;
        bool (*read)(const QByteArray&, QTextDocument&);
        bool border;
    } cases[] = {
        {"docx drawing", docx(paragraph("Anchor words", drawingBox("Box words", kSolidLine)) + closing), readDocxData,
         true},
        {"docx drawing without line",
         docx(paragraph("Anchor words", drawingBox("Box words", "<a:ln><a:noFill/></a:ln>")) + closing), readDocxData,
         false},
        // A shape that names no line of its own and no style draws none.
        {"docx drawing naming no line", docx(paragraph("Anchor words", drawingBox("Box words")) + closing),
         readDocxData, false},
        {"docx drawing with its style's line",
         docx(paragraph("Anchor words",
                        drawingBox("Box words", {},
                                   R"(<wps:style><a:lnRef idx="2"><a:schemeClr val="accent1"/></a:lnRef></wps:style>)"))
              + closing),
         readDocxData, true},
        {"docx vml", docx(paragraph("Anchor words", vmlBox("Box words")) + closing), readDocxData, true},
        {"docx alternate content",
         docx(paragraph("Anchor words",
                        R"(<mc:AlternateContent><mc:Choice Requires="wps">)" + drawingBox("Box words", kSolidLine)
                            + R"(</mc:Choice><mc:Fallback>)" + vmlBox("Box words")
                            + "</mc:Fallback></mc:AlternateContent>")
              + closing),
         readDocxData, true},
        {"odt frame",
         odt(odtParagraph(
                 "Anchor words",
                 R"(<draw:frame text:anchor-type="paragraph" svg:width="200pt"><draw:text-box><text:p>Box words</text:p></draw:text-box></draw:frame>)")
             + odtClosing),
         readOdtData, true},
        {"odt custom shape",
         odt(odtParagraph(
                 "Anchor words",
                 R"(<draw:custom-shape text:anchor-type="paragraph" svg:width="200pt"><text:p>Box words</text:p><draw:enhanced-geometry/></draw:custom-shape>)")
             + odtClosing),
         readOdtData, true},
        {"doc text box", DocShapes{drawn({textBox()})}.build(), readDocData, true},
        {"doc text box without line", DocShapes{drawn({textBox({{kLineFlagsProperty, kNoLine}})})}.build(), readDocData,
         false},
        {"odt ellipse",
         odt(odtParagraph(
                 "Anchor words",
                 R"(<draw:ellipse text:anchor-type="char" svg:width="200pt"><text:p>Box words</text:p></draw:ellipse>)")
             + odtClosing),
         readOdtData, true},
    };
    // Every format has to give the same result: one root-level table after the whole anchor
    // paragraph, holding the box text once.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(c.read(c.file, document));
        const QString text = textOf(document);
        // Exactly one copy must appear; for the alternate-content case this shows that only one of
        // choice and fallback was read, even though both carry the words.
        EXPECT_EQ(text.count("Box words"), 1) << qPrintable(text);
        // The box follows the complete anchor paragraph, including "anchor end", and comes before
        // the closing paragraph.
        testsupport::expectInOrder(text, {"Anchor words", "anchor end", "Box words", "Closing words"});
        // The anchor paragraph is not split where the shape was: its words and "anchor end" stay
        // in one block.
        EXPECT_TRUE(document.find("Anchor words").block().text().contains("anchor end"));
        const QList<QTextTable*> tables = tablesOf(document);
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(tables[0]->cellAt(0, 0).firstCursorPosition().block().text(), "Box words");
        // The top border width stands for the whole line. A positive width means a line was drawn,
        // and zero means the box has none.
        const double line = tables[0]->cellAt(0, 0).format().toTableCellFormat().topBorder();
        EXPECT_EQ(line > 0, c.border);

        // The case name, spaces included, becomes the PDF's file name inside the temporary folder.
        const auto pdf = print(document, QString("%1.pdf").arg(c.name));
        ASSERT_TRUE(pdf);
        // The box text must print once as well, not only appear once in the document model.
        EXPECT_EQ(pdf->pageTexts.join(' ').count("Box words"), 1);
    }
}

// The Choice requires cx1, a namespace the reader does not handle, so its Fallback picture (rId3)
// has to be used instead.
TEST_F(FloatingContentTest, AChoiceNotUnderstoodGivesWayToItsFallbackPicture)
{
    // A chart of a kind not read, with the picture Word leaves beside it.
    const QByteArray chart
        = R"(<mc:AlternateContent><mc:Choice Requires="cx1"><w:r><w:drawing><wp:inline><wp:extent cx="1270000" cy="635000"/><a:graphic><a:graphicData><cx:chart xmlns:cx="urn:chartex" r:id="rId9"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></mc:Choice><mc:Fallback><w:r><w:drawing><wp:inline><wp:extent cx="1270000" cy="635000"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rId3"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></mc:Fallback></mc:AlternateContent>)";
    QTextDocument document;
    ASSERT_TRUE(
        readDocxData(docx("<w:p>" + chart + "</w:p><w:p><w:r><w:t>After the chart</w:t></w:r></w:p>"), document));
    // Exactly one image format shows that the fallback was read once and the chart itself added
    // nothing.
    EXPECT_EQ(testsupport::imageFormatsOf(document).size(), 1);
    ASSERT_TRUE(print(document, "chart.pdf"));
    // The picture has to reach the printed page, not only the document model.
    EXPECT_EQ(imagesOnPages("chart.pdf"), 1);
}

TEST_F(FloatingContentTest, AnchoredPicturesFollowTheirParagraphInAnyReadableFormat)
{
    // images is how many pictures each format should yield; the undecodable "broken" bytes yield
    // none, yet reading must still succeed.
    const struct {
        const char* name;
        QByteArray bytes;
        int images;
    } pictures[] = {
        {"png", testsupport::pngBytes(QSize(40, 20)), 1},
        {"gif", testsupport::gifBytes(QSize(40, 20)), 1},
        {"bmp", testsupport::bmpBytes(QSize(40, 20)), 1},
        {"tiff", testsupport::tiffPagesBytes({QSize(40, 20)}), 1},
        {"wmf", testsupport::wmfBytes(QSize(1440, 720)), 1},
        {"emf", testsupport::emfBytes(QSize(40, 20), Qt::red), 1},
        {"broken", QByteArray("\x89PNG\r\n\x1a\n broken beyond repair", 30), 0},
    };
    // Each format wraps the same picture bytes as an anchored picture between "Anchor words" and
    // "Closing words".
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> file;
        bool (*read)(const QByteArray&, QTextDocument&);
    } formats[] = {
        {"docx",
         [](const QByteArray& picture) {
             // anchoredPicture's rId3 is the picture part whose bytes docx replaces with the
             // case's picture.
             return docx(paragraph("Anchor words", anchoredPicture())
                             + "<w:p><w:r><w:t>Closing words</w:t></w:r></w:p>",
                         picture);
         },
         readDocxData},
        {"odt",
         [](const QByteArray& picture) {
             // The ODT frame is 100 points square and its href is the part that the extra entry
             // replaces with the picture.
             return odt(
                 odtParagraph(
                     "Anchor words",
                     R"(<draw:frame text:anchor-type="char" svg:width="100pt" svg:height="100pt"><draw:image xlink:href="Pictures/image1.png"/></draw:frame>)")
                     + "<text:p>Closing words</text:p>",
                 {{"Pictures/image1.png", picture}});
         },
         readOdtData},
    };
    // Every picture kind is tried in every format, giving fourteen combinations, each printed to
    // its own PDF.
    for (const auto& format : formats)
        for (const auto& c : pictures) {
            SCOPED_TRACE(QString("%1 %2").arg(format.name, c.name).toStdString());
            QTextDocument document;
            ASSERT_TRUE(format.read(format.file(c.bytes), document));
            const QList<QTextImageFormat> images = testsupport::imageFormatsOf(document);
            ASSERT_EQ(images.size(), c.images);
            if (c.images > 0) {
                // Both formats give the picture 100 points square while every test picture is
                // wider than tall (40 by 20 pixels, for example), so equal sides show that the
                // size comes from the file.
                EXPECT_DOUBLE_EQ(images[0].width(), images[0].height()); // the file's size, not the pixels'
                // Not in the anchor's line: in a paragraph of its own after it.
                const QTextBlock anchor = document.find("Anchor words").block();
                // The picture leaves the anchor's line and becomes the whole of the next
                // paragraph, which holds only its object replacement character.
                EXPECT_FALSE(anchor.text().contains(QChar::ObjectReplacementCharacter));
                EXPECT_EQ(anchor.next().text(), QString(QChar::ObjectReplacementCharacter));
            }
            const QString file = QString("%1-%2.pdf").arg(format.name, c.name);
            const auto pdf = print(document, file);
            ASSERT_TRUE(pdf);
            // Printing keeps the text order even when the picture is broken and dropped.
            testsupport::expectInOrder(pdf->pageTexts.join(' '), {"Anchor words", "Closing words"});
            // The broken case prints no image, while every other case prints exactly one.
            EXPECT_EQ(imagesOnPages(file), c.images);
        }
}

TEST_F(FloatingContentTest, MetafilePicturesPrintTheirDrawing)
{
    // The metafile fills its window with red; the document shows it 100
    // points square.
    QTextDocument document;
    // The metafile is anchored through anchoredPicture, so it is shown 100 points square whatever
    // its own extent of 1440 by 720.
    ASSERT_TRUE(readDocxData(
        docx(paragraph("Anchor words", anchoredPicture()), testsupport::wmfBytes(QSize(1440, 720))), document));
    ASSERT_TRUE(print(document, "metafile.pdf"));
    const int red = redPixels("metafile.pdf");
    // At one pixel a point a fully red 100-point square is 10000 pixels; the bounds from 8100 to
    // 12100 allow for edges and scaling while still rejecting an empty or oversized drawing.
    EXPECT_GT(red, 90 * 90);
    EXPECT_LT(red, 110 * 110);
}

namespace {

// Begins with a space so that it can follow an element name directly, declaring the diagram,
// drawing-extension and DrawingML prefixes on a part's root.
const QByteArray kDiagramNamespaces
    = R"( xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram" xmlns:dsp="http://schemas.microsoft.com/office/drawing/2008/diagram" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")";

// The inline extent is 3810000 by 2540000 EMU, 300 by 200 points. Only dataRelationship varies; no
// case here adds parts for rId21 to rId23.
QByteArray diagramDrawing(const char* dataRelationship = "rId20")
{
    return QByteArray(
               R"(<w:r><w:drawing><wp:inline><wp:extent cx="3810000" cy="2540000"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/diagram"><dgm:relIds xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram" r:dm=")")
        + dataRelationship
        + R"(" r:lo="rId21" r:qs="rId22" r:cs="rId23"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)";
}

QByteArray diagramText(const char* words)
{
    // A text body of one paragraph with a single run that holds words.
    return QByteArray("<a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\"/><a:t>") + words + "</a:t></a:r></a:p>";
}

// A data part of three nodes listed out of their order, a transition and a
// presentation point; drawingRelationship names the drawing saved beside it.
QByteArray diagramData(const QByteArray& drawingRelationship)
{
    // Connections, not list order, give the structure: {0} links to {1} at order 0 and to {2} at
    // order 1, so "First step" precedes "Second step". {1} links to {5}, so "Sub point" follows
    // "First step". {5} links back to {0}, closing a cycle that must not repeat text, and the
    // parTrans and pres points never appear.
    QByteArray data = "<dgm:dataModel" + kDiagramNamespaces + "><dgm:ptLst>"
        + R"(<dgm:pt modelId="{0}" type="doc"><dgm:t><a:bodyPr/><a:p><a:endParaRPr/></a:p></dgm:t></dgm:pt>)"
        + "<dgm:pt modelId=\"{2}\"><dgm:prSet phldrT=\"[Text]\"/><dgm:t>" + diagramText("Second step")
        + "</dgm:t></dgm:pt>" + "<dgm:pt modelId=\"{1}\"><dgm:t>" + diagramText("First step") + "</dgm:t></dgm:pt>"
        + "<dgm:pt modelId=\"{5}\" type=\"node\"><dgm:t>" + diagramText("Sub point") + "</dgm:t></dgm:pt>"
        + "<dgm:pt modelId=\"{3}\" type=\"parTrans\"><dgm:t>" + diagramText("transition") + "</dgm:t></dgm:pt>"
        + "<dgm:pt modelId=\"{4}\" type=\"pres\"><dgm:prSet presName=\"box\"/></dgm:pt>" + R"(</dgm:ptLst><dgm:cxnLst>
<dgm:cxn modelId="{9}" srcId="{0}" destId="{2}" srcOrd="1" destOrd="0"/>
<dgm:cxn modelId="{8}" srcId="{0}" destId="{1}" srcOrd="0" destOrd="0"/>
<dgm:cxn modelId="{7}" srcId="{1}" destId="{5}" srcOrd="0" destOrd="0"/>
<dgm:cxn modelId="{6}" type="presOf" srcId="{5}" destId="{4}" srcOrd="0" destOrd="0"/>
<dgm:cxn modelId="{10}" srcId="{5}" destId="{0}" srcOrd="0" destOrd="0"/>
</dgm:cxnLst>)";
    // The extension names the drawing part saved beside the data. An empty id omits it, which is
    // the "no drawing" case.
    if (!drawingRelationship.isEmpty())
        data
            += R"(<dgm:extLst><a:ext uri="http://schemas.microsoft.com/office/drawing/2008/diagram"><dsp:dataModelExt relId=")"
            + drawingRelationship
            + R"(" minVer="http://schemas.openxmlformats.org/drawingml/2006/diagram"/></a:ext></dgm:extLst>)";
    return data + "</dgm:dataModel>";
}

QByteArray diagramShape(int x, int y, const QByteArray& text)
{
    // x and y are offsets in EMU, and every shape is 1270000 by 635000 EMU, 100 by 50 points. An
    // empty text leaves out txBody, giving a shape with nothing to show.
    return R"(<dsp:sp><dsp:nvSpPr><dsp:cNvPr id="1" name=""/></dsp:nvSpPr><dsp:spPr><a:xfrm><a:off x=")"
        + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y)
        + R"("/><a:ext cx="1270000" cy="635000"/></a:xfrm><a:prstGeom prst="rect"/></dsp:spPr>)"
        + (text.isEmpty() ? QByteArray() : "<dsp:txBody>" + text + "</dsp:txBody>")
        + R"(<dsp:txXfrm><a:off x="9" y="9"/><a:ext cx="9" cy="9"/></dsp:txXfrm></dsp:sp>)";
}

// Shapes listed out of reading order, and an arrow without text.
QByteArray diagramShapes()
{
    // sz is in hundredths of a point, so 1800 is 18 points, as the shape check later asserts.
    const QByteArray centredBold
        = R"(<a:bodyPr/><a:p><a:pPr algn="ctr"/><a:r><a:rPr lang="en-US" sz="1800" b="1"/><a:t>Right box</a:t></a:r></a:p>)";
    // The shapes are listed as Right (1905000, 0), Lower (0, 1270000), a text-less shape (1270000,
    // 0) and Left (0, 0). The expected order Left, Right, Lower is by row and then left to right,
    // and the text-less shape yields no box.
    return "<dsp:drawing" + kDiagramNamespaces + "><dsp:spTree><dsp:nvGrpSpPr/><dsp:grpSpPr/>"
        + diagramShape(1905000, 0, centredBold) + diagramShape(0, 1270000, diagramText("Lower box"))
        + diagramShape(1270000, 0, {}) + diagramShape(0, 0, diagramText("Left box")) + "</dsp:spTree></dsp:drawing>";
}

// A DOCX holding body, whose document relates to the diagram parts given
// (by their relationship id, rId20 being the data part).
QByteArray diagramDocx(const QByteArray& body, const QList<QPair<QByteArray, QByteArray>>& parts)
{
    // Each part is stored as word/diagrams/<id>.xml, and every one, the drawing part included, is
    // related with the diagramData type. With no parts nothing is added and rId20 has no target.
    Entries entries = testsupport::docxEntriesWithBody(body);
    QByteArray relationships;
    for (const auto& [id, bytes] : parts) {
        const QString name = QStringLiteral("word/diagrams/%1.xml").arg(QString::fromLatin1(id));
        entries.append({name, bytes});
        relationships += R"(<Relationship Id=")" + id
            + R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData" Target="diagrams/)"
            + id + R"(.xml"/>)";
    }
    // The relationships are spliced in before the closing tag of the document's rels part, so the
    // fixture's own relationships stay.
    for (auto& entry : entries)
        if (entry.first == "word/_rels/document.xml.rels")
            entry.second.replace("</Relationships>", relationships + "</Relationships>");
    return zipBytes(entries);
}

} // namespace

TEST_F(FloatingContentTest, DiagramsPrintTheirShapesElseTheTextOfTheirNodes)
{
    const QByteArray closing = "<w:p><w:r><w:t>Closing words</w:t></w:r></w:p>";
    const QByteArray body = paragraph("Anchor words", diagramDrawing()) + closing;
    // Here the diagram is the Choice and anchoredPicture the Fallback; the expectations below show
    // that the fallback picture wins even though the diagram parts are present.
    const QByteArray withFallback
        = paragraph("Anchor words",
                    "<mc:AlternateContent><mc:Choice Requires=\"dgm\">" + diagramDrawing() + "</mc:Choice><mc:Fallback>"
                        + anchoredPicture() + "</mc:Fallback></mc:AlternateContent>")
        + closing;
    const struct {
        const char* name;
        QByteArray file;
        // An empty list means no box is expected, and a multi-paragraph box is written with '\n'
        // between its paragraphs.
        QStringList boxes; // each box's paragraphs, in order
        int images;
    } cases[] = {
        {"drawing saved beside the diagram",
         diagramDocx(body, {{"rId20", diagramData("rId24")}, {"rId24", diagramShapes()}}),
         {"Left box", "Right box", "Lower box"},
         0},
        {"no drawing", diagramDocx(body, {{"rId20", diagramData({})}}), {"First step\nSub point\nSecond step"}, 0},
        {"drawing part missing",
         diagramDocx(body, {{"rId20", diagramData("rId24")}}),
         {"First step\nSub point\nSecond step"},
         0},
        {"markup-compatibility fallback picture",
         diagramDocx(withFallback, {{"rId20", diagramData("rId24")}, {"rId24", diagramShapes()}}),
         {},
         1},
        {"data part missing", diagramDocx(body, {}), {}, 0},
        {"damaged data part", diagramDocx(body, {{"rId20", "<dgm:dataModel><dgm:ptLst><dgm:pt"}}), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        // Every case reads successfully, truncated XML or absent data part included; those simply
        // give no boxes and no images.
        ASSERT_TRUE(readDocxData(c.file, document));
        const QList<QTextTable*> tables = tablesOf(document);
        // A table count that differs from the expected box count prints the document's text to
        // show what was read.
        ASSERT_EQ(tables.size(), c.boxes.size()) << qPrintable(textOf(document));
        for (int i = 0; i < tables.size(); ++i) {
            QTextCursor cell = tables[i]->cellAt(0, 0).firstCursorPosition();
            // The selection runs from the cell's first position to its last, so it covers every
            // paragraph of the box.
            cell.setPosition(tables[i]->cellAt(0, 0).lastCursorPosition().position(), QTextCursor::KeepAnchor);
            // selectedText separates paragraphs with U+2029, which is turned into '\n' to match
            // the expected strings.
            EXPECT_EQ(cell.selectedText().replace(QChar::ParagraphSeparator, '\n'), c.boxes[i]);
        }
        EXPECT_EQ(testsupport::imageFormatsOf(document).size(), c.images);
        // Boxes come after the whole anchor paragraph and before the closing words, in their
        // expected order.
        testsupport::expectInOrder(textOf(document),
                                   QStringList{"anchor end"} + c.boxes + QStringList{"Closing words"});
    }

    // Shapes keep their width, alignment and type; nodes stand without a line.
    QTextDocument shapes;
    // Reads case 0 again, the one with a saved drawing, to check the details of its shapes.
    ASSERT_TRUE(readDocxData(cases[0].file, shapes));
    const QTextTable* left = tablesOf(shapes).value(0);
    ASSERT_TRUE(left);
    // A shape 1270000 EMU wide is 100 points, which the table must keep as its column width in
    // layout units.
    EXPECT_NEAR(left->format().columnWidthConstraints().value(0).rawValue(), 100 * layoutUnitsPerPoint(), 0.5);
    EXPECT_GT(left->cellAt(0, 0).format().toTableCellFormat().topBorder(), 0);
    const QTextCursor right = shapes.find("Right box");
    // Only the horizontal bits are compared, so a vertical alignment flag cannot affect the check.
    EXPECT_EQ(right.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(right.charFormat().fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(right.charFormat().fontPointSize(), 18);
    QTextDocument nodes;
    ASSERT_TRUE(readDocxData(cases[1].file, nodes));
    ASSERT_EQ(tablesOf(nodes).size(), 1);
    // Node text shown without a saved drawing gets a cell with no top border.
    EXPECT_EQ(tablesOf(nodes)[0]->cellAt(0, 0).format().toTableCellFormat().topBorder(), 0);

    const auto pdf = print(nodes, "diagram.pdf");
    ASSERT_TRUE(pdf);
    testsupport::expectInOrder(pdf->pageTexts.join(' '),
                               {"Anchor words", "First step", "Sub point", "Second step", "Closing words"});
    // The transition point's text never reaches the printed page.
    EXPECT_FALSE(pdf->pageTexts.join(' ').contains("transition"));
}

TEST_F(FloatingContentTest, OdtFrameLinesFollowTheirGraphicStyle)
{
    // Each graphic style tests one rule: fo:border, draw:stroke none, a single edge, inheritance
    // from a parent style, border against stroke, stroke width and colour, and a zero stroke
    // width.
    const QByteArray styles
        = R"(<style:style style:name="red" style:family="graphic"><style:graphic-properties fo:border="2pt solid #ff0000" fo:padding="0pt"/></style:style>
<style:style style:name="unstroked" style:family="graphic"><style:graphic-properties draw:stroke="none"/></style:style>
<style:style style:name="top only" style:family="graphic"><style:graphic-properties fo:border="none" fo:border-top="1pt dashed #0000ff"/></style:style>
<style:style style:name="inherits" style:family="graphic" style:parent-style-name="red"><style:graphic-properties fo:padding="1pt"/></style:style>
<style:style style:name="bordered, stroke ignored" style:family="graphic"><style:graphic-properties fo:border="1pt solid #000000" draw:stroke="none"/></style:style>
<style:style style:name="green stroke" style:family="graphic"><style:graphic-properties draw:stroke="solid" svg:stroke-width="1.5pt" svg:stroke-color="#00ff00"/></style:style>
<style:style style:name="hairline" style:family="graphic"><style:graphic-properties svg:stroke-width="0cm"/></style:style>
<style:style style:name="shape over a frame style" style:family="graphic" style:parent-style-name="red"><style:graphic-properties draw:stroke="solid" svg:stroke-width="1.5pt" svg:stroke-color="#00ff00"/></style:style>)";
    const auto frame = [](const char* style) {
        return QByteArray(R"(<draw:frame draw:style-name=")") + style
            + R"(" text:anchor-type="paragraph" svg:width="200pt"><draw:text-box><text:p>Box words</text:p></draw:text-box></draw:frame>)";
    };
    const auto shape = [](const char* style) {
        return QByteArray(R"(<draw:custom-shape draw:style-name=")") + style
            + R"(" text:anchor-type="paragraph" svg:width="200pt"><text:p>Box words</text:p><draw:enhanced-geometry/></draw:custom-shape>)";
    };
    // A default BorderLine is not visible, which the edge loop treats as "no line on this edge".
    const BorderLine none;
    const BorderLine red{2, QTextFrameFormat::BorderStyle_Solid, QColor(255, 0, 0)};
    const BorderLine black{1, QTextFrameFormat::BorderStyle_Solid, Qt::black};
    // A frame naming the style "missing", which is never defined, falls back to the standard
    // text-box line of kTextBoxLinePoints.
    const BorderLine standard{kTextBoxLinePoints, QTextFrameFormat::BorderStyle_Solid, Qt::black};
    const BorderLine blueDashed{1, QTextFrameFormat::BorderStyle_Dashed, QColor(0, 0, 255)};
    const BorderLine green{1.5, QTextFrameFormat::BorderStyle_Solid, QColor(0, 255, 0)};
    // A stroke width of 0cm is expected to draw half a point, not zero.
    const BorderLine hairline{0.5, QTextFrameFormat::BorderStyle_Solid, Qt::black};
    const struct {
        const char* name;
        QByteArray floating;
        // Entries follow Edge order: top, left, bottom, right, the same order as the arrays built
        // in the loop.
        BoxLines lines; // by Edge
    } cases[] = {
        {"2pt red border", frame("red"), {red, red, red, red}},
        {"no stroke", frame("unstroked"), {none, none, none, none}},
        {"top edge only", frame("top only"), {blueDashed, none, none, none}},
        {"inherited from the parent style", frame("inherits"), {red, red, red, red}},
        {"borders over the stroke", frame("bordered, stroke ignored"), {black, black, black, black}},
        {"no style", frame("missing"), {standard, standard, standard, standard}},
        {"shape's stroke", shape("green stroke"), {green, green, green, green}},
        {"shape without stroke", shape("unstroked"), {none, none, none, none}},
        {"stroke of no width", shape("hairline"), {hairline, hairline, hairline, hairline}},
        {"shape's stroke over its frame style's border",
         shape("shape over a frame style"),
         {green, green, green, green}},
        {"frame's border over its stroke", frame("shape over a frame style"), {red, red, red, red}},
    };
    // Border widths come out in layout units, so expected point widths are scaled by this factor
    // before comparing.
    const double unit = layoutUnitsPerPoint();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(readOdtData(
            zipBytes(testsupport::odtEntriesWithBody(odtParagraph("Anchor words", c.floating), styles)), document));
        const QList<QTextTable*> tables = tablesOf(document);
        ASSERT_EQ(tables.size(), 1);
        const QTextTableCellFormat cell = tables[0]->cellAt(0, 0).format().toTableCellFormat();
        const double widths[4] = {cell.topBorder(), cell.leftBorder(), cell.bottomBorder(), cell.rightBorder()};
        const QBrush brushes[4]
            = {cell.topBorderBrush(), cell.leftBorderBrush(), cell.bottomBorderBrush(), cell.rightBorderBrush()};
        const QTextFrameFormat::BorderStyle kinds[4]
            = {cell.topBorderStyle(), cell.leftBorderStyle(), cell.bottomBorderStyle(), cell.rightBorderStyle()};
        for (int edge = 0; edge < 4; ++edge) {
            SCOPED_TRACE(edge);
            const BorderLine& line = c.lines[edge];
            // An invisible edge passes with either a zero width or the None style, since either
            // one draws nothing.
            if (!line.visible()) {
                EXPECT_TRUE(widths[edge] == 0 || kinds[edge] == QTextFrameFormat::BorderStyle_None);
                continue;
            }
            // For example, the 2pt red border is compared with 2 × unit, to within 0.01.
            EXPECT_NEAR(widths[edge], line.width * unit, 0.01);
            EXPECT_EQ(kinds[edge], line.style);
            EXPECT_EQ(brushes[edge].color(), line.color);
        }
    }

    // The red frame prints its line.
    QTextDocument document;
    ASSERT_TRUE(readOdtData(
        zipBytes(testsupport::odtEntriesWithBody(odtParagraph("Anchor words", frame("red")), styles)), document));
    // The red frame is printed to check that its line also reaches the page.
    ASSERT_TRUE(print(document, "red frame.pdf"));
    // Two edges of some 200 points, two of a line or so, two points thick.
    EXPECT_GT(redPixels("red frame.pdf"), 2 * 2 * 190);
}

TEST_F(FloatingContentTest, OdtObjectsPrintTheirFormulaElseTheirReplacementPicture)
{
    // The opening is left unclosed so that each part below can add an annotation or just close the
    // semantics and math elements.
    const QByteArray mathML
        = R"(<math xmlns="http://www.w3.org/1998/Math/MathML"><semantics><mrow><msup><mi>x</mi><mn>2</mn></msup><mo>+</mo><mfrac><mi>a</mi><mi>b</mi></mfrac><mo>+</mo><msqrt><mi>y</mi></msqrt></mrow>)";
    // Object 1 holds MathML alone, Object 2 MathML with a StarMath annotation, and Object 3
    // content with no formula; each object has its own replacement picture.
    const Entries parts = {
        {"Object 1/content.xml", mathML + "</semantics></math>"},
        {"Object 2/content.xml",
         mathML
             + R"(<annotation encoding="StarMath 5.0">x^2 + {a} over {b} + sqrt{y}</annotation></semantics></math>)"},
        {"Object 3/content.xml",
         R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"/>)"},
        {"ObjectReplacements/Object 1", testsupport::pngBytes(QSize(30, 10))},
        {"ObjectReplacements/Object 2", testsupport::pngBytes(QSize(30, 10))},
        {"ObjectReplacements/Object 3", testsupport::pngBytes(QSize(30, 10))},
    };
    // Each frame names both the object and its replacement picture, so the reader can choose the
    // formula or fall back to the picture.
    const auto object = [](const char* name) {
        return QByteArray(
                   R"(<draw:frame text:anchor-type="as-char" svg:width="60pt" svg:height="20pt"><draw:object xlink:href="./)")
            + name + R"("/><draw:image xlink:href="./ObjectReplacements/)" + name + R"("/></draw:frame>)";
    };
    const struct {
        const char* name;
        QByteArray body;
        const char* text;
        int images;
    } cases[] = {
        {"mathml", "<text:p>Formula " + object("Object 1") + "</text:p>", "Formula x^2+(a)/(b)+√(y)", 0},
        {"annotation", "<text:p>Formula " + object("Object 2") + "</text:p>", "Formula x^2 + {a} over {b} + sqrt{y}",
         0},
        {"chart", "<text:p>Chart " + object("Object 3") + "</text:p>", "Chart \uFFFC", 1},
        {"missing object", "<text:p>Chart " + object("Object 9") + "</text:p>", "Chart", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(readOdtData(odt(c.body, parts), document));
        // Trimming removes the space left after "Chart " when no object text or picture follows
        // it.
        EXPECT_EQ(document.firstBlock().text().trimmed(), QString::fromUtf8(c.text));
        EXPECT_EQ(testsupport::imageFormatsOf(document).size(), c.images);
    }
    // A flat file holds the formula inside its object.
    QTextDocument flat;
    // The formula sits inline in draw:object in the flat file, with no separate parts to read.
    ASSERT_TRUE(
        readFlatOdtData(testsupport::flatOdtWithBody("<text:p>Formula <draw:frame><draw:object>" + mathML
                                                     + "</semantics></math></draw:object></draw:frame></text:p>"),
                        flat));
    EXPECT_EQ(flat.firstBlock().text(), QString::fromUtf8("Formula x^2+(a)/(b)+√(y)"));
}

TEST_F(FloatingContentTest, OfficeMathIsWrittenAsLinearText)
{
    // Wraps text in one math run, the smallest unit the cases build from.
    const auto run = [](const char* text) { return QByteArray("<m:r><m:t>") + text + "</m:t></m:r>"; };
    const struct {
        const char* name;
        QByteArray math;
        const char* linear;
    } cases[] = {
        {"fraction", "<m:f><m:num>" + run("a") + "</m:num><m:den>" + run("b") + "</m:den></m:f>", "(a)/(b)"},
        {"superscript", "<m:sSup><m:e>" + run("x") + "</m:e><m:sup>" + run("2") + "</m:sup></m:sSup>", "x^2"},
        {"subscript", "<m:sSub><m:e>" + run("x") + "</m:e><m:sub>" + run("i") + "</m:sub></m:sSub>", "x_i"},
        {"compound script", "<m:sSup><m:e>" + run("e") + "</m:e><m:sup>" + run("n+1") + "</m:sup></m:sSup>", "e^(n+1)"},
        {"radical", "<m:rad><m:radPr><m:degHide m:val=\"1\"/></m:radPr><m:deg/><m:e>" + run("x") + "</m:e></m:rad>",
         "√(x)"},
        {"sum",
         "<m:nary><m:naryPr><m:chr m:val=\"∑\"/></m:naryPr><m:sub>" + run("i=1") + "</m:sub><m:sup>" + run("n")
             + "</m:sup><m:e>" + run("i") + "</m:e></m:nary>",
         "∑_(i=1)^n i"},
        {"delimiter",
         "<m:d><m:dPr><m:begChr m:val=\"[\"/><m:endChr m:val=\"]\"/></m:dPr><m:e>" + run("a") + "</m:e><m:e>" + run("b")
             + "</m:e></m:d>",
         "[a|b]"},
        {"matrix",
         "<m:m><m:mr><m:e>" + run("1") + "</m:e><m:e>" + run("0") + "</m:e></m:mr><m:mr><m:e>" + run("0")
             + "</m:e><m:e>" + run("1") + "</m:e></m:mr></m:m>",
         "1, 0; 0, 1"},
    };
    // Cells are joined with ", " and rows with "; ".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(readDocxData(
            docx("<w:p><w:r><w:t xml:space=\"preserve\">Equation: </w:t></w:r><m:oMath>" + c.math + "</m:oMath></w:p>"),
            document));
        // The linear form follows the preceding run in the same block with no space added.
        EXPECT_EQ(document.firstBlock().text(), QString("Equation: ") + QString::fromUtf8(c.linear));
    }
    QTextDocument display;
    // A display equation joins the fraction, a run holding "=" and the superscript inside
    // oMathPara.
    ASSERT_TRUE(readDocxData(docx("<w:p><m:oMathPara><m:oMath>" + cases[0].math + run("=") + cases[1].math
                                  + "</m:oMath></m:oMathPara></w:p>"),
                             display));
    const auto pdf = print(display, "equation.pdf");
    ASSERT_TRUE(pdf);
    // The fraction's linear form has to appear in the printed text, not only in the document
    // model.
    EXPECT_TRUE(pdf->pageTexts.join(' ').contains("(a)/(b)")) << qPrintable(pdf->pageTexts.join(' '));
}

// The column width of a text box's table, in points.
double boxWidth(const QTextTable* table)
{
    // Returns 0 when the table has no column constraint, which no expected width in the cases
    // matches.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    return widths.isEmpty() ? 0 : widths[0].rawValue() / layoutUnitsPerPoint();
}

TEST_F(FloatingContentTest, Word97TextBoxesPrintTheirStoryOnceWhereverTheyAreNamed)
{
    // Overwrites the four bytes at at with value. At offset 4 an OfficeArt record header holds its
    // length, so 0x7FFFFFF0 declares a record far longer than the bytes that follow.
    const auto patched = [](QByteArray bytes, qsizetype at, quint32 value) {
        bytes.replace(at, 4, le32(value));
        return bytes;
    };
    // Groups nested past the bound, the box innermost.
    QByteArray nested = textBox({}, 0x10000, 3000);
    // Only the outermost group, the last one wrapped, gets kShapeId, so the anchor names a group
    // whose box lies kMaxOfficeArtDepth + 4 levels down.
    for (int i = 0; i < kMaxOfficeArtDepth + 4; ++i)
        nested
            = officeArtGroup({.id = quint32(i == kMaxOfficeArtDepth + 3 ? kShapeId : 4000 + i), .kind = 0}, {nested});
    // The child anchor is 500 wide inside the group's frame of 1000, half the group, so the box is
    // 72 points where the whole anchor gives 144.
    const QByteArray member
        = officeArtShape({.id = 3000, .kind = 202, .textId = 0x10000, .childAnchor = QRect(0, 0, 500, 1000)});
    const struct {
        const char* name;
        DocShapes file;
        int boxes;
        double width; // points
    } cases[] = {
        {"text id as a property", {drawn({textBox({{kTextIdProperty, 0x10000}}, 0)})}, 1, 144},
        {"named by the story table alone", {drawn({textBox({}, 0)})}, 1, 144},
        {"no drawing records", {}, 1, 144},
        {"drawing group longer than its part",
         {[=](quint32) { return patched(officeArtContent({}, {textBox()}), 4, 0x7FFFFFF0); }},
         1,
         144},
        {"shape cut short",
         {[=](quint32) { return officeArtContent({}, {patched(textBox(), 4, 0x7FFFFFF0)}); }},
         1,
         144},
        {"a chain of two boxes",
         {drawn({textBox(), textBox({}, 0x10001, kShapeId + 1)}),
          {{13, kShapeId, 2880, 1440}, {14, kShapeId + 1, 1440, 1440}}},
         1,
         144},
        {"one shape anchored twice",
         {drawn({textBox()}), {{13, kShapeId, 2880, 1440}, {14, kShapeId, 2880, 1440}}},
         1,
         144},
        {"member of a group, half its width",
         {drawn({officeArtGroup({.id = kShapeId, .kind = 0, .groupFrame = QRect(0, 0, 1000, 1000)}, {member})}),
          {{13, kShapeId, 2880, 1440}},
          "Box words\r",
          docTextBoxStories({{10, 3000}})},
         1,
         72},
        {"story past the text-box document",
         {drawn({textBox()}), {{13, kShapeId, 2880, 1440}}, "Box words\r", docTextBoxStories({{100, kShapeId}})},
         0,
         0},
        {"text id past the story table",
         {drawn({textBox({}, 0x50000)}), {{13, kShapeId, 2880, 1440}}, "Box words\r", docTextBoxStories({{10, 7}})},
         0,
         0},
        {"groups nested past the bound",
         {drawn({nested}), {{13, kShapeId, 2880, 1440}}, "Box words\r", docTextBoxStories({{10, 3000}})},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(readDocData(c.file.build(), document));
        const QString text = textOf(document);
        // The printed text goes into the failure message to show duplicates or gaps.
        EXPECT_EQ(text.count("Box words"), c.boxes) << qPrintable(text);
        // The anchor and closing text keep their order whether or not the box is kept.
        expectInOrder(text, {"Anchor words", "anchor end", "Closing words"});
        const QList<QTextTable*> tables = tablesOf(document);
        ASSERT_EQ(tables.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(tables[0]->cellAt(0, 0).firstCursorPosition().block().text(), "Box words");
            // Widths come from boxWidth in points, with a tolerance of 0.01.
            EXPECT_NEAR(boxWidth(tables[0]), c.width, 0.01);
        }
    }
}

TEST_F(FloatingContentTest, Word97FloatingPicturesFollowTheirAnchorParagraphAtTheirSize)
{
    const QByteArray png = pngBytes(QSize(40, 20), Qt::blue);
    // The PNG is wrapped in an OfficeArt picture record, the form the store entries below hold.
    const QByteArray pngRecord = officeArtBitmap(kOfficeArtPng, 0x6E0, png);
    const auto stored = [](const QByteArray& picture, const QByteArray& shape = pictureFrame()) {
        return [=](quint32) { return officeArtContent({officeArtStoreEntry(picture)}, {shape}); };
    };
    QByteArray longRecord = pngRecord;
    // Bytes 4 to 7 are the record length, raised here 1000 bytes past the PNG so the record claims
    // more than its entry holds.
    longRecord.replace(4, 4, le32(quint32(png.size() + 1000)));
    // The member is half the group's frame wide and its full height, so the picture is drawn 72 by
    // 72 points where a whole anchor gives 144 by 72.
    const QByteArray member = officeArtShape(
        {.id = 3000, .kind = 75, .properties = {{kPictureProperty, 1}}, .childAnchor = QRect(0, 0, 500, 1000)});
    const QByteArray group
        = officeArtGroup({.id = kShapeId, .kind = 0, .groupFrame = QRect(0, 0, 1000, 1000)}, {member});
    // Red on the left half, blue on the right, the right half cut off.
    const QByteArray croppedFrame = officeArtShape(
        {.id = kShapeId, .kind = 75, .properties = {{kPictureProperty, 1}, {kCropFromRightProperty, 0x8000}}});
    // The store entry here points into the delay stream by offset and size, and the stream itself
    // is the PNG record.
    DocShapes delayed = withPictures([size = pngRecord.size()](quint32 offset) {
        return officeArtContent({officeArtDelayedStoreEntry(offset, quint32(size))}, {pictureFrame()});
    });
    delayed.delay = pngRecord;
    DocShapes delayedPastTheStream = delayed;
    // The offset is moved 1000000 bytes past the delay stream, so the entry cannot be read.
    delayedPastTheStream.drawings = [size = pngRecord.size()](quint32 offset) {
        return officeArtContent({officeArtDelayedStoreEntry(offset + 1000000, quint32(size))}, {pictureFrame()});
    };
    const struct {
        const char* name;
        DocShapes file;
        int images;
        QSizeF size;
        // The colour is read at the middle pixel; for the cropped case only the red left half is
        // left, so red sits in the middle.
        QColor colour; // of the middle pixel
    } cases[] = {
        {"png in the table stream", withPictures(stored(pngRecord)), 1, {144, 72}, Qt::blue},
        {"png in the delay stream", delayed, 1, {144, 72}, Qt::blue},
        {"device-independent bitmap",
         withPictures(stored(officeArtBitmap(kOfficeArtDib, 0x7A8, bmpBytes(QSize(40, 20)).mid(14)))),
         1,
         {144, 72},
         QColor(10, 20, 30)},
        {"bitmap with a palette",
         withPictures(stored(
             officeArtBitmap(kOfficeArtDib, 0x7A8, indexedBmpBytes(QSize(40, 20), QColor(200, 30, 60)).mid(14)))),
         1,
         {144, 72},
         QColor(200, 30, 60)},
        {"tiff",
         withPictures(stored(officeArtBitmap(kOfficeArtTiff, 0x6E4, tiffPagesBytes({QSize(40, 20)})))),
         1,
         {144, 72},
         QColor(40, 40, 40)},
        {"picture fill of a shape",
         withPictures(stored(
             pngRecord,
             officeArtShape(
                 {.id = kShapeId, .kind = 1, .properties = {{kFillTypeProperty, 3}, {kFillPictureProperty, 1}}}))),
         1,
         {144, 72},
         Qt::blue},
        {"member of a group", withPictures(stored(pngRecord, group)), 1, {72, 72}, Qt::blue},
        {"cropped",
         withPictures(stored(officeArtBitmap(kOfficeArtPng, 0x6E0, pngHalvesBytes(QSize(40, 20), Qt::red, Qt::blue)),
                             croppedFrame)),
         1,
         {144, 72},
         Qt::red},
        {"broken png",
         withPictures(stored(officeArtBitmap(kOfficeArtPng, 0x6E0, QByteArray("\x89PNG\r\n\x1a\n broken", 16)))),
         0,
         {},
         {}},
        {"store entry past the delay stream", delayedPastTheStream, 0, {}, {}},
        {"picture record longer than its entry", withPictures(stored(longRecord)), 0, {}, {}},
        {"store index past the store", withPictures(stored(pngRecord, pictureFrame(5))), 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(readDocData(c.file.build(), document));
        const QList<QTextImageFormat> images = imageFormatsOf(document);
        ASSERT_EQ(images.size(), c.images);
        if (c.images) {
            // Sizes are compared in points after dividing by the layout unit.
            EXPECT_NEAR(images[0].width() / layoutUnitsPerPoint(), c.size.width(), 0.01);
            EXPECT_NEAR(images[0].height() / layoutUnitsPerPoint(), c.size.height(), 0.01);
            const QImage image
                = document.resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), c.colour.rgb());
            const QTextBlock anchor = document.find("Anchor words").block();
            // As with DOCX and ODT, the picture leaves the anchor's line and stands alone in the
            // next paragraph.
            EXPECT_FALSE(anchor.text().contains(QChar::ObjectReplacementCharacter));
            EXPECT_EQ(anchor.next().text(), QString(QChar::ObjectReplacementCharacter));
        }
        const QString file = QString("doc-%1.pdf").arg(c.name);
        const auto pdf = print(document, file);
        ASSERT_TRUE(pdf);
        expectInOrder(pdf->pageTexts.join(' '), {"Anchor words", "anchor end", "Closing words"});
        // Cases that drop the picture must still print and must draw no image.
        EXPECT_EQ(imagesOnPages(file), c.images);
    }
}

TEST_F(FloatingContentTest, Word97InlineAndFloatingPicturesPrintOnceEachAtTheirSize)
{
    // A blue picture floating at an inch square, a dark bitmap inline at an
    // inch by half an inch.
    const QByteArray png = officeArtBitmap(kOfficeArtPng, 0x6E0, pngBytes(QSize(40, 40), Qt::blue));
    // The floating picture is the 40 by 40 blue PNG, shown at its anchor of 1440 by 1440 twips, 72
    // points square.
    DocShapes file
        = withPictures([=](quint32) { return officeArtContent({officeArtStoreEntry(png)}, {pictureFrame()}); });
    file.anchors = {{13, kShapeId, 1440, 1440}};
    file.closing = {{"Closing words ", {}}, {QString(QChar(1)), sprm8(0x0855, 1) + sprm32(0x6A03, 0)}, {"\r", {}}};
    // The inline bitmap is sized 1440 by 720 twips, 72 by 36 points.
    file.data = docPictureData(
        officeArtStoreEntry(officeArtBitmap(kOfficeArtDib, 0x7A8, bmpBytes(QSize(40, 20)).mid(14))), 1440, 720);
    QTextDocument document;
    ASSERT_TRUE(readDocData(file.build(), document));
    ASSERT_TRUE(print(document, "doc-pictures.pdf"));
    // Exactly two images, one for each picture, which shows neither is printed twice.
    EXPECT_EQ(imagesOnPages("doc-pictures.pdf"), 2);
    // Poppler draws each picture once, over its size: at 72 dots an inch,
    // a dot a point.
    const QImage page = renderPdfPage(path("doc-pictures.pdf"), 0, 72);
    int blue = 0, dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Blue pixels count the floating PNG, and the dark ones, within 12 of (10, 20, 30) in
            // each channel, count the bitmap.
            blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            dark += std::abs(c.red() - 10) < 12 && std::abs(c.green() - 20) < 12 && std::abs(c.blue() - 30) < 12;
        }
    // The floating picture covers 72 × 72 = 5184 pixels; 288 pixels, four rows, of slack allow for
    // edges.
    EXPECT_NEAR(blue, 72 * 72, 72 * 4);
    // The inline bitmap covers 72 × 36 = 2592 pixels, with the same slack.
    EXPECT_NEAR(dark, 72 * 36, 72 * 4);
}

// A picture and a text box floating in the default header print there,
// once, above the body, the picture at the size its anchor gives it.
TEST_F(FloatingContentTest, Word97ShapesOfTheHeadersPrintInTheirHeader)
{
    const QByteArray png = officeArtBitmap(kOfficeArtPng, 0x6E0, pngBytes(QSize(40, 40), Qt::blue));
    DocShapes file = withPictures([=](quint32) {
        // The header's drawings hold both a picture frame (3000) and a text box (3001) that takes
        // its story from the header's story table.
        return officeArtContent({officeArtStoreEntry(png)}, {}, {pictureFrame(1, 3000), textBox({}, 0, 3001)});
    });
    // The body's text-box document holds a story no shape shows.
    file.anchors = {};
    file.stories = "Box words\r";
    file.storyTable = docTextBoxStories({{10, kShapeId}});
    file.header = QString("Header words ") + QChar(8) + QChar(8) + "\r";
    // The picture's anchor is 1440 by 720 twips, 72 by 36 points, which the blue box measured
    // below must match.
    file.headerAnchors = {{13, 3000, 1440, 720}, {14, 3001, 2880, 720}};
    file.headerStories = "Letterhead box\r";
    // The story ends at 15, the length of "Letterhead box\r", and belongs to shape 3001.
    file.headerStoryTable = docTextBoxStories({{15, 3001}});
    QTextDocument document;
    ASSERT_TRUE(readDocData(file.build(), document));
    ASSERT_TRUE(print(document, "doc-header.pdf"));
    // Only the header picture is printed, not a copy per page element or anything from the body.
    EXPECT_EQ(imagesOnPages("doc-header.pdf"), 1);
    const QImage page = testsupport::renderPdfPage(path("doc-header.pdf"), 0, 72);
    QRect blue;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                blue |= QRect(x, y, 1, 1);
        }
    EXPECT_NEAR(blue.width(), 72, 2);
    EXPECT_NEAR(blue.height(), 36, 2);
    // The picture lies entirely above the body's first word and starts below the top of the header
    // text.
    EXPECT_LT(blue.bottom(), testsupport::firstWordBox(path("doc-header.pdf"), 0, "Anchor").top());
    EXPECT_GT(blue.top(), testsupport::firstWordBox(path("doc-header.pdf"), 0, "Header").top());
    const QString printed = testsupport::foldedPageTexts(path("doc-header.pdf")).join(' ');
    // The folded text of every page holds the header box's story exactly once and the unanchored
    // body story not at all.
    EXPECT_EQ(printed.count("Letterhead box"), 1) << qPrintable(printed);
    EXPECT_FALSE(printed.contains("Box words")) << qPrintable(printed);
    EXPECT_LT(testsupport::firstWordBox(path("doc-header.pdf"), 0, "Letterhead").bottom(),
              testsupport::firstWordBox(path("doc-header.pdf"), 0, "Anchor").top());
}

} // namespace

namespace {

TEST(FloatingContentNestingTest, BoxesNestedPastTheBoundKeepTheirText)
{
    // Eight levels are meant to go past the bound, so the expected depth below is the bound
    // itself, not eight.
    constexpr int kLevels = 8;
    QByteArray docxBox = "<w:r><w:t>Innermost words</w:t></w:r>";
    QByteArray odtBox = "Innermost words";
    for (int i = 0; i < kLevels; ++i) {
        // Each pass wraps the previous box in another DOCX text box run, so the innermost words
        // end up kLevels boxes deep.
        docxBox = "<w:r><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent><w:p>"
            + docxBox
            + "</w:p></w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
        odtBox
            = R"(<draw:custom-shape text:anchor-type="paragraph"><text:p>)" + odtBox + "</text:p></draw:custom-shape>";
    }
    QTextDocument fromDocx, fromOdt;
    ASSERT_TRUE(readDocxData(docx("<w:p>" + docxBox + "</w:p>"), fromDocx));
    ASSERT_TRUE(readOdtData(odt("<text:p>" + odtBox + "</text:p>"), fromOdt));
    // Both readers have to keep the innermost words exactly once even though the boxes are
    // flattened at the bound.
    for (const QTextDocument* document : {&fromDocx, &fromOdt}) {
        EXPECT_EQ(textOf(*document).count("Innermost words"), 1);
        int depth = 0;
        // Following the first child frame down to a frame with none counts the nesting depth of
        // the frames.
        for (QTextFrame* frame = document->rootFrame(); !frame->childFrames().isEmpty();
             frame = frame->childFrames().first())
            ++depth;
        EXPECT_EQ(depth, kMaxTextBoxDepth);
    }
}

} // namespace
