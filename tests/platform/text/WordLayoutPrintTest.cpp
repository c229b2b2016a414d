// Word documents (Word 97, Word 6, DOCX) printed and read back from the
// PDF: the words, where they stand on the page, and the lines drawn.
#include "platform/text/odf/OdtReader.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/LetterPrinting.h"
#include "tests/support/OfficeArtFixtures.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Word6Builder.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <optional>

using namespace platform::text;
using namespace testsupport;

namespace {

// Word 97 modifiers the tests write.
enum : quint16 {
    PFInTable = 0x2416,
    PFTtp = 0x2417,
    TDefTable = 0xD608,
    TMerge = 0x5624,
    TVertMerge = 0xD62B,
    TTableBorders = 0xD605,
    TDxaGapHalf = 0x9602,
};
// A cell's merge flags in a row definition.
enum : quint16 { FirstMerged = 0x01, Merged = 0x02, VerticalMerge = 0x20, VerticalRestart = 0x40 };

// A row definition: the cells' edges in twips and each cell's flags.
QByteArray rowDefinition(const QList<qint16>& edges, const QList<quint16>& flags)
{
    QByteArray cells(1, char(flags.size()));
    for (qint16 edge : edges)
        cells += le16(quint16(edge));
    for (quint16 f : flags)
        cells += le16(f) + QByteArray(18, '\0');
    return le16(TDefTable) + le16(quint16(cells.size() + 1)) + cells;
}

// Single black lines all round and between the cells.
QByteArray tableLines()
{
    QByteArray lines(1, char(24));
    for (int edge = 0; edge < 6; ++edge)
        lines += QByteArray("\x04\x01\x01\x00", 4);
    return le16(TTableBorders) + lines;
}

constexpr double kPaperWidth = kLetterWidth, kMargin = kLetterMargin;

class WordLayoutPrintTest : public TemporaryFolderTest {
protected:
    // Reads the file (a Word 97 or Word 6 one, else a DOCX) and prints it
    // to name; its page count as Poppler reads it.
    std::optional<int> print(const QByteArray& file, const QString& name, bool docx = false)
    {
        return print(file, name, docx ? &readDocxData : &readDocData);
    }
    std::optional<int> print(const QByteArray& file, const QString& name,
                             bool (*read)(const QByteArray&, QTextDocument&))
    {
        QTextDocument document;
        if (!read(file, document))
            return std::nullopt;
        return printOnLetter(document, path(name));
    }
    QString text(const QString& name) { return foldedPageTexts(path(name)).join(' '); }
    QRectF wordBox(const QString& name, int page, const QString& word) { return firstWordBox(path(name), page, word); }
};

} // namespace

TEST_F(WordLayoutPrintTest, Word6AndWord95FilesPrintTheirText)
{
    const struct {
        const char* name;
        quint16 signature, version;
    } cases[] = {
        {"Word 6", Word6Builder::kSignature, Word6Builder::kWord6},
        {"Word 95", Word6Builder::kSignature, Word6Builder::kWord95},
        {"Word 6 of the Macintosh", Word6Builder::kMacintoshSignature, Word6Builder::kWord6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Word6Builder b;
        b.setSignature(c.signature);
        b.setVersion(c.version);
        b.paragraph({{"Quarterly report\r", {}}});
        b.paragraph({{"Sales rose in every region\r", {}}});
        const QString name = QString("%1.pdf").arg(c.name);
        ASSERT_EQ(print(b.build(), name), 1);
        EXPECT_EQ(text(name), "Quarterly report Sales rose in every region");
    }
}

// A table whose cells start 5.4 points left of the text (their text's
// margin within them), so that their text lines up with the text's edge,
// as Word and LibreOffice print it: Alpha, Bravo, Charlie 72 points apart; "Delta
// merged across" over the first two cells, Charlie's cell merged down over
// the row below; Echo and Foxtrot on edges of their own, 108 points apart;
// Golf over the whole width.
TEST_F(WordLayoutPrintTest, TableRowsLieOnTheirOwnEdgesAndMergedCellsSpan)
{
    DocBuilder b;
    const QByteArray inTable = sprm8(PFInTable, 1);
    const auto row = [&](const QStringList& cells, const QByteArray& definition) {
        for (const QString& cell : cells)
            b.paragraph({{cell + "\a", {}}}, inTable);
        b.paragraph({{"\a", {}}}, inTable + sprm8(PFTtp, 1) + sprm16(TDxaGapHalf, 108) + definition + tableLines());
    };
    b.paragraph({{"Before the table\r", {}}});
    const QList<qint16> even = {-108, 1332, 2772, 4212};
    row({"Alpha", "Bravo", "Charlie"}, rowDefinition(even, {0, 0, VerticalMerge | VerticalRestart}));
    // Merged across by the cells' flags, down by a modifier after the definition.
    row({"Delta merged across", "", ""},
        rowDefinition(even, {FirstMerged, Merged, 0}) + le16(TVertMerge) + QByteArray("\x02\x02\x01", 3));
    row({"Echo", "Foxtrot"}, rowDefinition({-108, 2052, 4212}, {0, 0}));
    // Merged across by a modifier after the definition.
    row({"Golf over all", "", ""}, rowDefinition(even, {0, 0, 0}) + le16(TMerge) + QByteArray("\x00\x03", 2));
    b.paragraph({{"After the table\r", {}}});
    ASSERT_EQ(print(b.build({}), "table.pdf"), 1);

    const struct {
        const char* word;
        double x; // from the margin
    } cases[] = {
        {"Before", 0}, {"Alpha", 0},     {"Bravo", 72}, {"Charlie", 144}, {"Delta", 0},
        {"Echo", 0},   {"Foxtrot", 108}, {"Golf", 0},   {"After", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const QRectF box = wordBox("table.pdf", 0, c.word);
        ASSERT_FALSE(box.isNull());
        EXPECT_NEAR(box.left(), kMargin + c.x, 1);
    }
    // Merged cells hold their text on one line.
    EXPECT_NEAR(wordBox("table.pdf", 0, "across").top(), wordBox("table.pdf", 0, "Delta").top(), 0.5);
    EXPECT_NEAR(wordBox("table.pdf", 0, "all").top(), wordBox("table.pdf", 0, "Golf").top(), 0.5);

    // No line between Charlie's cell and the row below in the third column,
    // a line there in the first.
    const QImage page = renderPdfPage(path("table.pdf"), 0, 72);
    const double between = (wordBox("table.pdf", 0, "Alpha").bottom() + wordBox("table.pdf", 0, "Delta").top()) / 2;
    const auto darkAcross = [&](double from, double to) {
        int dark = 0;
        for (int x = int(kMargin + from); x < int(kMargin + to); ++x)
            for (int y = int(between) - 3; y <= int(between) + 3; ++y)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(darkAcross(10, 60), 30);
    EXPECT_EQ(darkAcross(154, 204), 0);
}

// Rows of a DOCX that leave grid columns empty before their first cell or
// after their last: each cell on its own grid columns, the empty places
// drawn with no lines.
TEST_F(WordLayoutPrintTest, DocxRowsStartAndEndOnTheirGridColumns)
{
    const auto cell = [](const char* text, int span = 1) {
        return QByteArray("<w:tc><w:tcPr>")
            + (span > 1 ? "<w:gridSpan w:val=\"" + QByteArray::number(span) + "\"/>" : "") + "</w:tcPr><w:p><w:r><w:t>"
            + text + "</w:t></w:r></w:p></w:tc>";
    };
    QByteArray lines = "<w:tblBorders>";
    for (const char* edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
        lines += QByteArray("<w:") + edge + " w:val=\"single\" w:sz=\"8\"/>";
    lines += "</w:tblBorders>";
    const QByteArray table = "<w:tbl><w:tblPr>" + lines
        + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"2880\"/>"
          "<w:gridCol w:w=\"1440\"/></w:tblGrid>"
          "<w:tr>"
        + cell("Alpha") + cell("Bravo") + cell("Charlie")
        + "</w:tr>"
          "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>"
        + cell("Delta", 2)
        + "</w:tr>"
          "<w:tr><w:trPr><w:gridAfter w:val=\"2\"/></w:trPr>"
        + cell("Echo") + "</w:tr></w:tbl>";
    const QByteArray body
        = "<w:p><w:r><w:t>Before</w:t></w:r></w:p>" + table + "<w:p><w:r><w:t>After</w:t></w:r></w:p>";
    ASSERT_EQ(print(zipBytes(docxEntriesWithBody(body)), "grid.pdf", true), 1);
    const double alpha = wordBox("grid.pdf", 0, "Alpha").left();
    EXPECT_NEAR(wordBox("grid.pdf", 0, "Bravo").left() - alpha, 72, 1);
    EXPECT_NEAR(wordBox("grid.pdf", 0, "Charlie").left() - alpha, 216, 1);
    EXPECT_NEAR(wordBox("grid.pdf", 0, "Delta").left() - alpha, 72, 1);
    EXPECT_NEAR(wordBox("grid.pdf", 0, "Echo").left() - alpha, 0, 1);

    // The empty places draw no line at the table's left edge beside Delta's
    // row, nor at its right edge beside Echo's: the edges lie the cells'
    // margin (5.4 points) left of their text.
    const QImage page = renderPdfPage(path("grid.pdf"), 0, 72);
    const double left = alpha - 5.4, right = left + 288;
    const auto darkDown = [&](double x, const char* word) {
        const QRectF box = wordBox("grid.pdf", 0, word);
        int dark = 0;
        for (int y = int(box.top()) + 2; y < int(box.bottom()) - 2; ++y)
            for (int dx = -3; dx <= 3; ++dx)
                dark += qGray(page.pixel(int(x) + dx, y)) < 128;
        return dark;
    };
    EXPECT_GT(darkDown(left, "Alpha"), 5);
    EXPECT_EQ(darkDown(left, "Delta"), 0);
    EXPECT_GT(darkDown(right, "Charlie"), 5);
    EXPECT_EQ(darkDown(right, "Echo"), 0);
}

namespace {

// Tab stops changed: none deleted, stops added at their places in twips
// with their descriptors (alignment, leader << 3).
QByteArray addTabs(const QList<QPair<qint16, quint8>>& stops, const QList<qint16>& deleted = {})
{
    QByteArray operand(1, char(deleted.size()));
    for (qint16 d : deleted)
        operand += le16(quint16(d));
    operand += char(stops.size());
    for (const auto& stop : stops)
        operand += le16(quint16(stop.first));
    for (const auto& stop : stops)
        operand += char(stop.second);
    return le16(0xC60D) + char(operand.size()) + operand;
}

enum : quint8 { TabLeft = 0, TabCentre = 1, TabRight = 2, Dots = 1 << 3, Underline = 3 << 3 };

// A single black line of one point, as Word 97 keeps it.
QByteArray line80(quint16 sprm) { return le16(sprm) + QByteArray("\x08\x01\x01\x00", 4); }

constexpr quint16 PBrcTop80 = 0x6424, PBrcBottom80 = 0x6426;

} // namespace

// A contents page whose style sets a right stop at the margin with dot
// leaders; a paragraph that deletes it and sets a centred stop; a form line
// filled with underscores up to its stop; a footer of centred and right
// stops; a ruled heading, and a header and footer ruled too.
TEST_F(WordLayoutPrintTest, TabStopsAndParagraphLinesOfAWord97Document)
{
    DocBuilder b;
    const QByteArray contentsStop = addTabs({{9360, TabRight | Dots}});
    b.setStyles({{DocBuilder::Style::Paragraph, 0, 0xFFF, "Normal", {}, {}},
                 {DocBuilder::Style::Paragraph, 19, 0, "toc 1", contentsStop, {}}});
    b.paragraph({{"Ruled heading\r", {}}}, line80(PBrcBottom80));
    b.paragraph({{"Introduction\t7\r", {}}}, {}, 1);
    b.paragraph({{"Conclusions\t42\r", {}}}, {}, 1);
    b.paragraph({{"\tCentred\r", {}}}, addTabs({{4680, TabCentre}}, {9360}), 1);
    b.paragraph({{"Name:\t\r", {}}}, addTabs({{5040, TabLeft | Underline}}));
    b.paragraph({{"Body text\r", {}}});
    const QString header = "Header words\r";
    const QString footer = "Left\tMiddle\tRight\r";
    b.paragraph({{header, {}}}, line80(PBrcBottom80));
    b.paragraph({{footer, {}}}, addTabs({{4680, TabCentre}, {9360, TabRight}}) + line80(PBrcTop80));
    QByteArray starts;
    for (int separator = 0; separator <= 6; ++separator)
        starts += le32(0);
    // Where each story ends: even header, default header, even footer,
    // default footer, first-page header and footer.
    const quint32 headerEnd = quint32(header.size()), footerEnd = headerEnd + quint32(footer.size());
    for (quint32 at : {0u, headerEnd, headerEnd, footerEnd, footerEnd, footerEnd})
        starts += le32(at);
    b.setStoryLengths(0, footerEnd, 0);
    b.addTablePart(11, starts);
    b.setSections(
        {{quint32(QString("Ruled heading\rIntroduction\t7\rConclusions\t42\r\tCentred\rName:\t\rBody text\r").size()),
          2}});
    ASSERT_EQ(print(b.build({}), "tabs.pdf"), 1);

    const double textRight = kPaperWidth - kMargin;
    EXPECT_NEAR(wordBox("tabs.pdf", 0, "7").right(), textRight, 1.5);
    EXPECT_NEAR(wordBox("tabs.pdf", 0, "42").right(), textRight, 1.5);
    const QRectF centred = wordBox("tabs.pdf", 0, "Centred");
    EXPECT_NEAR(centred.center().x(), kMargin + 234, 1.5);
    EXPECT_NEAR(wordBox("tabs.pdf", 0, "Right").right(), textRight, 1.5);
    EXPECT_NEAR(wordBox("tabs.pdf", 0, "Middle").center().x(), kMargin + 234, 1.5);
    const QString printed = foldedPageTexts(path("tabs.pdf")).value(0);
    EXPECT_TRUE(printed.contains(QRegularExpression("Introduction ?\\.{20,} ?7"))) << qPrintable(printed);
    EXPECT_TRUE(printed.contains(QRegularExpression("Name: ?_{10,}"))) << qPrintable(printed);

    // A line under the heading and the header, one over the footer.
    const QImage page = renderPdfPage(path("tabs.pdf"), 0, 72);
    const auto darkRowsBetween = [&](double from, double to) {
        int rows = 0;
        for (int y = int(from); y <= int(to); ++y) {
            int dark = 0;
            for (int x = int(kMargin); x < int(textRight); ++x)
                dark += qGray(page.pixel(x, y)) < 128;
            rows += dark > 400;
        }
        return rows;
    };
    const QRectF heading = wordBox("tabs.pdf", 0, "Ruled");
    const QRectF contents = wordBox("tabs.pdf", 0, "Introduction");
    EXPECT_GE(darkRowsBetween(heading.bottom(), contents.top()), 1);
    const QRectF headerBox = wordBox("tabs.pdf", 0, "Header");
    EXPECT_GE(darkRowsBetween(headerBox.bottom(), headerBox.bottom() + 8), 1);
    const QRectF footerBox = wordBox("tabs.pdf", 0, "Left");
    EXPECT_GE(darkRowsBetween(footerBox.top() - 8, footerBox.top()), 1);
    EXPECT_EQ(darkRowsBetween(contents.top(), centred.bottom()), 0);
}

namespace {

// Word 2000's single black line of one point.
QByteArray line2000(quint16 sprm) { return le16(sprm) + char(8) + QByteArray("\x00\x00\x00\x00\x08\x01\x00\x00", 8); }

// Rows of the page across the text width that are mostly dark, grouped:
// the y of each horizontal line drawn from top to bottom.
QList<int> horizontalLines(const QImage& page, double top, double bottom)
{
    QList<int> lines;
    int last = -2;
    for (int y = std::max(0, int(top)); y <= int(bottom) && y < page.height(); ++y) {
        int dark = 0;
        for (int x = int(kMargin); x < int(kPaperWidth - kMargin); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
        if (dark > 400 && y != last + 1)
            lines.append(y);
        if (dark > 400)
            last = y;
    }
    return lines;
}

} // namespace

// Three boxed paragraphs with lines between them, then one without: one box
// with a line between each two of its paragraphs, in Word 97's lines of
// both kinds and in DOCX.
TEST_F(WordLayoutPrintTest, ParagraphsOfOneBoxDrawTheLinesBetweenThem)
{
    const auto doc = [](QByteArray (*line)(quint16), quint16 first) {
        QByteArray box;
        for (quint16 edge = 0; edge <= 4; ++edge)
            box += line(quint16(first + edge));
        DocBuilder b;
        for (const char* words : {"First boxed\r", "Second boxed\r", "Third boxed\r"})
            b.paragraph({{words, {}}}, box);
        b.paragraph({{"Plain words\r", {}}});
        return b.build({});
    };
    QByteArray box = "<w:pBdr>";
    for (const char* edge : {"top", "left", "bottom", "right", "between"})
        box += QByteArray("<w:") + edge + " w:val=\"single\" w:sz=\"8\"/>";
    box += "</w:pBdr>";
    QByteArray body;
    for (const char* words : {"First boxed", "Second boxed", "Third boxed"})
        body += "<w:p><w:pPr>" + box + "</w:pPr><w:r><w:t>" + words + "</w:t></w:r></w:p>";
    body += "<w:p><w:r><w:t>Plain words</w:t></w:r></w:p>";
    const struct {
        const char* name;
        QByteArray file;
        bool docx;
    } cases[] = {{"word97", doc(line80, 0x6424), false},
                 {"word2000", doc(line2000, 0xC64E), false},
                 {"docx", zipBytes(docxEntriesWithBody(body)), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("box-%1.pdf").arg(c.name);
        ASSERT_EQ(print(c.file, name, c.docx), 1);
        const QImage page = renderPdfPage(path(name), 0, 72);
        const QRectF first = wordBox(name, 0, "First"), second = wordBox(name, 0, "Second");
        const QRectF third = wordBox(name, 0, "Third"), plain = wordBox(name, 0, "Plain");
        const QList<int> lines = horizontalLines(page, first.top() - 12, plain.top());
        ASSERT_EQ(lines.size(), 4) << qPrintable(QString::number(lines.size()));
        EXPECT_LT(lines[0], first.top());
        EXPECT_TRUE(lines[1] > first.bottom() && lines[1] < second.top());
        EXPECT_TRUE(lines[2] > second.bottom() && lines[2] < third.top());
        EXPECT_TRUE(lines[3] > third.bottom() && lines[3] < plain.top());
    }
}

namespace {

// Pixels of the printed page (72 dpi) near a colour.
int pixelsOf(const QImage& page, QColor colour)
{
    int count = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 60;
        }
    return count;
}

// A Word 97 paragraph with the picture whose descriptor is at the start of
// the Data stream data.
QByteArray paragraphWithPicture(const QByteArray& data)
{
    DocBuilder b;
    b.paragraph({{"Before ", {}}, {QString(QChar(1)), sprm8(0x0855, 1) + sprm32(0x6A03, 0)}, {" after\r", {}}});
    return b.build(data);
}

} // namespace

// A picture of 150 by 75 points, red on its left half and blue on its
// right, shown at four thirds of its size with its right half cut off: a
// red square of 100 points.
TEST_F(WordLayoutPrintTest, CroppedPicturesPrintWhatIsLeftAtTheirSize)
{
    QByteArray data
        = docPicture(pngHalvesBytes(QSize(200, 100), Qt::red, Qt::blue), 0xF01E, 0x6E0, 3000, 1500, 1333, 1333);
    put16(data, 40, 1500); // twips cut off the right edge
    ASSERT_EQ(print(paragraphWithPicture(data), "cropped.pdf"), 1);
    const QImage page = renderPdfPage(path("cropped.pdf"), 0, 72);
    EXPECT_NEAR(pixelsOf(page, Qt::red), 100 * 100, 400);
    EXPECT_EQ(pixelsOf(page, Qt::blue), 0);
    EXPECT_NEAR(wordBox("cropped.pdf", 0, "after").left() - wordBox("cropped.pdf", 0, "Before").right(), 100, 8);
}

// An enhanced metafile, as charts and embedded objects keep their
// preview, prints its drawing at the size the document gives it.
TEST_F(WordLayoutPrintTest, EnhancedMetafilesPrint)
{
    const QColor green(0, 128, 0);
    const QByteArray chart = officeArtMetafile(0xF01A, 0x3D4, emfBytes(QSize(300, 200), green), QRect(0, 0, 300, 200),
                                               QSize(381000, 254000));
    // 2 by 1 inches: 144 by 72 points.
    ASSERT_EQ(print(paragraphWithPicture(docPictureData(officeArtStoreEntry(chart), 2880, 1440)), "chart.pdf"), 1);
    const QImage page = renderPdfPage(path("chart.pdf"), 0, 72);
    EXPECT_NEAR(pixelsOf(page, green), 144 * 72, 600);
}

namespace {

bool readRtfBytes(const QByteArray& data, QTextDocument& document) { return readRtfData(data, document, QString()); }

} // namespace

// Words spaced out by 10 points after each character, and drawn 1 point
// closer, below the same words plain: in Word 97, DOCX and OpenDocument
// alike.
TEST_F(WordLayoutPrintTest, CharacterSpacingWidensAndNarrowsRuns)
{
    DocBuilder doc;
    doc.paragraph({{"SPACED CLOSER\r", {}}});
    doc.paragraph({{"SPACED\r", le16(0x8840) + le16(200)}});
    doc.paragraph({{"CLOSER\r", le16(0x8840) + le16(quint16(-20))}});
    const auto docxRun = [](const char* text, const char* spacing) {
        return QByteArray("<w:p><w:r>")
            + (spacing ? QByteArray("<w:rPr><w:spacing w:val=\"") + spacing + "\"/></w:rPr>" : "") + "<w:t>" + text
            + "</w:t></w:r></w:p>";
    };
    const QByteArray docx = zipBytes(
        docxEntriesWithBody(docxRun("SPACED CLOSER", nullptr) + docxRun("SPACED", "200") + docxRun("CLOSER", "-20")));
    const QByteArray odt = zipBytes(odtEntriesWithBody(
        "<text:p>SPACED CLOSER</text:p><text:p text:style-name=\"Spaced\">SPACED</text:p><text:p "
        "text:style-name=\"Closer\">CLOSER</text:p>",
        R"(<style:style style:name="Spaced" style:family="paragraph"><style:text-properties fo:letter-spacing="10pt"/></style:style>)"
        R"(<style:style style:name="Closer" style:family="paragraph"><style:text-properties fo:letter-spacing="-1pt"/></style:style>)"));
    const struct {
        const char* name;
        QByteArray file;
        bool (*read)(const QByteArray&, QTextDocument&);
    } cases[] = {{"doc", doc.build({}), readDocData}, {"docx", docx, readDocxData}, {"odt", odt, readOdtData}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString("%1.pdf").arg(c.name);
        ASSERT_EQ(print(c.file, name, c.read), 1);
        const QList<PdfWord> words = pageWords(path(name), 0);
        ASSERT_GE(words.size(), 2);
        const QRectF plainSpaced = words[0].box, plainCloser = words[1].box;
        // The spaced line, which Poppler may split into its letters.
        QRectF spaced, closer;
        for (const PdfWord& w : words) {
            if (w.box.top() > plainSpaced.bottom() && w.text != "CLOSER")
                spaced = spaced.united(w.box);
            if (w.box.top() > plainSpaced.bottom() && w.text == "CLOSER")
                closer = w.box;
        }
        EXPECT_NEAR(spaced.width(), plainSpaced.width() + 50, 6);
        EXPECT_NEAR(closer.width(), plainCloser.width() - 5, 2);
    }
}

// RTF that names no font prints in the serif word processors use for it.
TEST_F(WordLayoutPrintTest, RtfWithoutFontsPrintsInTheSerifOfWordProcessors)
{
    ASSERT_EQ(print("{\\rtf1\\ansi Words without a font\\par}", "nofont.pdf", readRtfBytes), 1);
    const auto facts = inspectPdf(path("nofont.pdf"));
    ASSERT_TRUE(facts);
    ASSERT_FALSE(facts->fontNames.isEmpty());
    for (const QString& font : facts->fontNames)
        EXPECT_TRUE(font.contains("Serif") || font.contains("Times")) << qPrintable(font);
}

// A package whose relationships name its parts from the package's root
// (the document part under a name of its own, its styles) prints them.
TEST_F(WordLayoutPrintTest, DocxPartsNamedFromThePackageRootPrint)
{
    QList<QPair<QString, QByteArray>> entries = docxEntriesWithBody(
        R"(<w:p><w:pPr><w:pStyle w:val="Title"/></w:pPr><w:r><w:t>Large title</w:t></w:r></w:p><w:p><w:r><w:t>Body words</w:t></w:r></w:p>)");
    const QByteArray styles
        = R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:style w:type="paragraph" w:styleId="Title"><w:rPr><w:sz w:val="56"/></w:rPr></w:style></w:styles>)";
    QList<QPair<QString, QByteArray>> moved;
    for (auto [name, bytes] : entries) {
        if (name == u"word/document.xml") {
            name = "word/document2.xml";
        } else if (name == u"word/_rels/document.xml.rels") {
            name = "word/_rels/document2.xml.rels";
            bytes
                = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="/word/styles.xml"/></Relationships>)";
        } else if (name == u"_rels/.rels") {
            bytes
                = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rD" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/word/document2.xml"/></Relationships>)";
        } else if (name == u"word/styles.xml") {
            continue;
        }
        moved.append({name, bytes});
    }
    moved.append({"word/styles.xml", styles});
    ASSERT_EQ(print(zipBytes(moved), "absolute.pdf", true), 1);
    EXPECT_EQ(text("absolute.pdf"), "Large title Body words");
    EXPECT_GT(wordBox("absolute.pdf", 0, "Large").height(), 2 * wordBox("absolute.pdf", 0, "Body").height());
}

// Tables centred and set right between the margins, as their rows say.
TEST_F(WordLayoutPrintTest, TablesStandWhereTheirAlignmentPutsThem)
{
    const struct {
        const char* name;
        quint16 alignment;
        double left; // of the cell's text, from the margin
    } cases[] = {{"left", 0, 0}, {"centred", 1, (468 - 144) / 2.0 + 5.4}, {"right", 2, 468 - 144 + 5.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocBuilder b;
        b.paragraph({{"Cell\a", {}}}, sprm8(PFInTable, 1));
        b.paragraph({{"\a", {}}},
                    sprm8(PFInTable, 1) + sprm8(PFTtp, 1) + sprm16(0x5400, c.alignment) + sprm16(TDxaGapHalf, 108)
                        + rowDefinition({-108, 2772}, {0}));
        b.paragraph({{"After\r", {}}});
        const QString name = QString("%1.pdf").arg(c.name);
        ASSERT_EQ(print(b.build({}), name), 1);
        EXPECT_NEAR(wordBox(name, 0, "Cell").left(), kMargin + c.left, 1.5);
    }
}
