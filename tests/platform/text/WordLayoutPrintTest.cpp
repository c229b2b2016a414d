// Word documents (Word 97, Word 6, DOCX) printed and read back from the
// PDF: the words, where they stand on the page, and the lines drawn.
#include "platform/text/TextPrinter.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/Word6Builder.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QImage>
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

// US Letter with inch margins.
constexpr double kPaperWidth = 612, kPaperHeight = 792, kMargin = 72;

class WordLayoutPrintTest : public TemporaryFolderTest {
protected:
    // Reads the file (a Word 97 or Word 6 one, else a DOCX) and prints it
    // to name; its page count as Poppler reads it.
    std::optional<int> print(const QByteArray& file, const QString& name, bool docx = false)
    {
        QTextDocument document;
        if (!(docx ? readDocxData(file, document) : readDocData(file, document)))
            return std::nullopt;
        PrintSettings settings;
        settings.paperSize = QSizeF(kPaperWidth, kPaperHeight);
        settings.leftMargin = settings.rightMargin = settings.topMargin = settings.bottomMargin = kMargin;
        if (!printToPDF(document, settings, path(name)))
            return std::nullopt;
        const auto facts = inspectPdf(path(name));
        return facts ? std::optional(facts->pageCount) : std::nullopt;
    }
    QString text(const QString& name) { return foldedPageTexts(path(name)).join(' '); }
    // The box of the first word of the page starting with word; null when
    // there is none.
    QRectF wordBox(const QString& name, int page, const QString& word)
    {
        for (const PdfWord& w : pageWords(path(name), page))
            if (w.text.startsWith(word))
                return w.box;
        return {};
    }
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
        {"Before", 0}, {"Alpha", 0}, {"Bravo", 72}, {"Charlie", 144}, {"Delta", 0},
        {"Echo", 0},   {"Foxtrot", 108}, {"Golf", 0}, {"After", 0},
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
        return QByteArray("<w:tc><w:tcPr>") + (span > 1 ? "<w:gridSpan w:val=\"" + QByteArray::number(span) + "\"/>" : "")
               + "</w:tcPr><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:tc>";
    };
    QByteArray lines = "<w:tblBorders>";
    for (const char* edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
        lines += QByteArray("<w:") + edge + " w:val=\"single\" w:sz=\"8\"/>";
    lines += "</w:tblBorders>";
    const QByteArray table = "<w:tbl><w:tblPr>" + lines
                             + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"1440\"/><w:gridCol w:w=\"2880\"/>"
                               "<w:gridCol w:w=\"1440\"/></w:tblGrid>"
                               "<w:tr>" + cell("Alpha") + cell("Bravo") + cell("Charlie") + "</w:tr>"
                               "<w:tr><w:trPr><w:gridBefore w:val=\"1\"/></w:trPr>" + cell("Delta", 2) + "</w:tr>"
                               "<w:tr><w:trPr><w:gridAfter w:val=\"2\"/></w:trPr>" + cell("Echo") + "</w:tr></w:tbl>";
    const QByteArray body = "<w:p><w:r><w:t>Before</w:t></w:r></w:p>" + table + "<w:p><w:r><w:t>After</w:t></w:r></w:p>";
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
