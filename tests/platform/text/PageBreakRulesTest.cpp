// Where pages break as word processors break them: headings kept with
// their text, widows and orphans, lines kept together, page breaks before
// and table rows that may not break. Lines are exactly 12 points high, so
// that a US Letter page with inch margins holds 54 of them.
#include "platform/text/odf/OdtReader.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/LetterPrinting.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QTextDocument>
#include <gtest/gtest.h>

#include <set>

using namespace testsupport;

namespace {

// A US Letter page is 792 points high; with 72-point margins top and bottom, 648 points remain,
// and 648 / 12 = 54 lines. Every case below counts its filler lines against this number.
constexpr int kLinesPerPage = 54;

// A paragraph of lines 12 points apart, no space around it, its text in 10
// points (shorter than the lines); lines are separated by line breaks.
QByteArray paragraph(const QStringList& lines, const QByteArray& properties = {})
{
    // Each entry of lines becomes one run of 10-point text. The runs after the first are preceded
    // by a line break, so all the lines stay in one paragraph and widow and orphan rules apply
    // across them.
    QByteArray runs;
    for (qsizetype i = 0; i < lines.size(); ++i)
        runs += (i > 0 ? "<w:r><w:br/></w:r>" : "") + QByteArray("<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t>")
            + lines[i].toUtf8() + "</w:t></w:r>";
    // In WordprocessingML, w:line="240" with lineRule "exact" fixes each line at 240 twentieths of
    // a point, which is 12 points. w:sz="20" in the runs is 20 half-points, which is 10 points.
    // Zero space before and after keeps the page holding exactly kLinesPerPage lines.
    return "<w:p><w:pPr>" + properties
        + "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\"/>"
          "</w:pPr>"
        + runs + "</w:p>";
}

// count one-line paragraphs "f1", "f2", ...
QByteArray filler(int count)
{
    // Each filler paragraph takes exactly one 12-point line, so filler(n) fills n lines of a page.
    QByteArray body;
    for (int i = 1; i <= count; ++i)
        body += paragraph({QString("f%1").arg(i)});
    return body;
}

class PageBreakRulesTest : public TemporaryFolderTest {
protected:
    // The words of each page.
    QList<QStringList> print(const QByteArray& file, bool (*read)(const QByteArray&, QTextDocument&))
    {
        // Both the reader and the printer write into this one document. The PDF goes to a fixed
        // name in the temporary folder, so AWidowTakesALineOfAWrappedParagraphWithIt can open it
        // again after print returns.
        QTextDocument document;
        // On a failed read or print the list of pages is empty, so the callers' checks for two
        // pages fail instead of comparing words.
        if (!read(file, document) || !printOnLetter(document, path("out.pdf")))
            return {};
        QList<QStringList> pages;
        // Each page's text is split on spaces into its words. This works because every line in
        // these fixtures is a single word, or words separated by single spaces.
        for (const QString& text : foldedPageTexts(path("out.pdf")))
            pages.append(text.split(' ', Qt::SkipEmptyParts));
        return pages;
    }
    QList<QStringList> printDocx(const QByteArray& body)
    {
        // Wraps the body in a minimal DOCX package and reads it with the DOCX reader.
        return print(zipBytes(docxEntriesWithBody(body)), &platform::text::readDocxData);
    }
};

// Adapts readRtfData to the two-argument reader signature that print expects, passing an empty
// string as its third argument.
bool readRtf(const QByteArray& data, QTextDocument& document)
{
    return platform::text::readRtfData(data, document, QString());
}

} // namespace

// Each case fills the page so that the paragraph under test reaches the bottom edge. For example,
// with 51 fillers and four lines, "one", "two" and "three" would fit and "four" would begin page 2
// alone; widow control moves "three" along with it.
TEST_F(PageBreakRulesTest, ParagraphsMoveOnAsTheirRulesSay)
{
    const QByteArray widowsOff = "<w:widowControl w:val=\"0\"/>";
    const QStringList four{"one", "two", "three", "four"};
    const struct {
        const char* name;
        QByteArray body;
        QString lastOfFirstPage, firstOfSecondPage;
    } cases[] = {
        {"heading kept with its text",
         filler(kLinesPerPage - 1) + paragraph({"Heading"}, "<w:keepNext/>") + paragraph({"text"}),
         QString("f%1").arg(kLinesPerPage - 1), "Heading"},
        {"headings kept with each other and the text",
         filler(kLinesPerPage - 2) + paragraph({"Part"}, "<w:keepNext/>") + paragraph({"Heading"}, "<w:keepNext/>")
             + paragraph({"text"}),
         QString("f%1").arg(kLinesPerPage - 2), "Part"},
        {"heading not kept", filler(kLinesPerPage - 1) + paragraph({"Heading"}) + paragraph({"text"}), "Heading",
         "text"},
        {"orphan moves on whole", filler(kLinesPerPage - 1) + paragraph({"one", "two", "three"}),
         QString("f%1").arg(kLinesPerPage - 1), "one"},
        {"widow takes a line with it", filler(kLinesPerPage - 3) + paragraph(four), "two", "three"},
        {"widows allowed", filler(kLinesPerPage - 3) + paragraph(four, widowsOff), "three", "four"},
        {"three lines move on whole", filler(kLinesPerPage - 2) + paragraph({"one", "two", "three"}),
         QString("f%1").arg(kLinesPerPage - 2), "one"},
        {"lines kept together", filler(kLinesPerPage - 2) + paragraph(four, "<w:keepLines/>" + widowsOff),
         QString("f%1").arg(kLinesPerPage - 2), "one"},
        {"page break before", filler(3) + paragraph({"Chapter"}, "<w:pageBreakBefore/>"), "f3", "Chapter"},
        {"row that may not break",
         filler(kLinesPerPage - 2)
             + "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:trPr><w:cantSplit/>"
               "</w:trPr><w:tc>"
             + paragraph(four) + "</w:tc></w:tr></w:tbl>" + paragraph({"after"}),
         QString("f%1").arg(kLinesPerPage - 2), "one"},
    };
    // Each case must print on exactly two pages. Only the last word of page 1 and the first word
    // of page 2 are checked, and that pair shows where the break fell.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QStringList> pages = printDocx(c.body);
        ASSERT_EQ(pages.size(), 2);
        // value() gives an empty string when page 1 has no words, where indexing an empty page
        // would not be valid.
        EXPECT_EQ(pages[0].value(pages[0].size() - 1).toStdString(), c.lastOfFirstPage.toStdString());
        EXPECT_EQ(pages[1].value(0).toStdString(), c.firstOfSecondPage.toStdString());
    }
}

// The rules as OpenDocument and RTF say them: a heading kept with the next
// paragraph, a paragraph whose last line would start a page alone.
TEST_F(PageBreakRulesTest, OpenDocumentAndRtfKeepHeadingsAndControlWidows)
{
    // Both fillers take kLinesPerPage - 3 lines, 51 in all. The heading cases add f52 and f53, so
    // the heading would be the last line of page 1. The widow cases add four lines, of which three
    // would fit on page 1.
    QByteArray odtFiller, rtfFiller;
    for (int i = 1; i <= kLinesPerPage - 3; ++i) {
        odtFiller += QString("<text:p text:style-name=\"L\">f%1</text:p>").arg(i).toUtf8();
        // In RTF, a negative \sl gives an exact line height; 240 twips is 12 points.
        rtfFiller += QString("\\pard\\sl-240\\slmult0 f%1\\par\n").arg(i).toUtf8();
    }
    // Style L gives zero margins, 12-point lines and 10-point text. Style H inherits from L and
    // adds keep-with-next, so a heading in style H moves with the paragraph after it.
    const QByteArray odtStyles
        = "<style:style style:name=\"L\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-top=\"0pt\" "
          "fo:margin-bottom=\"0pt\" fo:line-height=\"12pt\"/><style:text-properties fo:font-size=\"10pt\"/>"
          "</style:style>"
          "<style:style style:name=\"H\" style:family=\"paragraph\" style:parent-style-name=\"L\">"
          "<style:paragraph-properties fo:keep-with-next=\"always\"/></style:style>";
    // \widowctrl turns on widow control for the whole document, and \fs20 sets 10-point text. The
    // last case leaves \widowctrl out, so its lone fourth line may start page 2.
    const QByteArray rtfHead = "{\\rtf1\\ansi\\widowctrl{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20\n";
    const struct {
        const char* name;
        QByteArray file;
        bool (*read)(const QByteArray&, QTextDocument&);
        QString lastOfFirstPage, firstOfSecondPage;
    } cases[] = {
        {"OpenDocument heading",
         zipBytes(odtEntriesWithBody(odtFiller
                                         + "<text:p text:style-name=\"L\">f52</text:p>"
                                           "<text:p text:style-name=\"L\">f53</text:p>"
                                           "<text:p text:style-name=\"H\">Heading</text:p>"
                                           "<text:p text:style-name=\"L\">text</text:p>",
                                     odtStyles)),
         &platform::text::readOdtData, "f53", "Heading"},
        {"OpenDocument widow",
         zipBytes(odtEntriesWithBody(odtFiller
                                         + "<text:p text:style-name=\"L\">one<text:line-break/>two"
                                           "<text:line-break/>three<text:line-break/>four</text:p>",
                                     odtStyles)),
         &platform::text::readOdtData, "two", "three"},
        {"RTF heading",
         rtfHead + rtfFiller
             + "\\pard\\sl-240\\slmult0 f52\\par\\pard\\sl-240\\slmult0 f53\\par"
               "\\pard\\keepn\\sl-240\\slmult0 Heading\\par\\pard\\sl-240\\slmult0 text\\par}",
         &readRtf, "f53", "Heading"},
        {"RTF widow", rtfHead + rtfFiller + "\\pard\\sl-240\\slmult0 one\\line two\\line three\\line four\\par}",
         &readRtf, "two", "three"},
        {"RTF without widow control",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20\n" + rtfFiller
             + "\\pard\\sl-240\\slmult0 one\\line two\\line three\\line four\\par}",
         &readRtf, "three", "four"},
    };
    // The same two-page check as in ParagraphsMoveOnAsTheirRulesSay, run here with each format's
    // own reader.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QStringList> pages = print(c.file, c.read);
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(pages[0].value(pages[0].size() - 1).toStdString(), c.lastOfFirstPage.toStdString());
        EXPECT_EQ(pages[1].value(0).toStdString(), c.firstOfSecondPage.toStdString());
    }
}

// A wrapped paragraph whose last line would start a page alone gives the
// next page a second line, its text running on in order.
TEST_F(PageBreakRulesTest, AWidowTakesALineOfAWrappedParagraphWithIt)
{
    // Fifty words, word10 to word59. All have the same length, and the paragraph wraps them into
    // five lines.
    QStringList words;
    for (int i = 10; i < 60; ++i)
        words.append(QString("word%1").arg(i));
    const QByteArray text = "<w:p><w:pPr><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" w:lineRule=\"exact\"/>"
                            "</w:pPr><w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t>"
        + words.join(' ').toUtf8() + "</w:t></w:r></w:p>";
    // Five lines with room for four: without widow control the fifth would
    // start the next page alone.
    const QList<QStringList> pages = printDocx(filler(kLinesPerPage - 4) + text);
    ASSERT_EQ(pages.size(), 2);
    ASSERT_FALSE(pages[0].isEmpty());
    // The break must fall between two words that follow each other in the list, so no word is lost
    // or repeated across the page boundary.
    const QString last = pages[0].last();
    ASSERT_TRUE(words.contains(last));
    EXPECT_EQ(pages[1].value(0).toStdString(), words.value(words.indexOf(last) + 1).toStdString());
    EXPECT_EQ(pages[1].last().toStdString(), words.last().toStdString());
    // Words sharing a line share a top position, so the number of distinct whole-point tops on a
    // page counts that page's lines.
    std::set<int> lines[2];
    for (int page = 0; page < 2; ++page)
        for (const PdfWord& word : pageWords(path("out.pdf"), page))
            if (word.text.startsWith("word"))
                lines[page].insert(int(word.box.top()));
    // All five wrapped lines are found across the two pages.
    ASSERT_EQ(lines[0].size() + lines[1].size(), 5u);
    // With widow control, page 1 keeps three lines and page 2 gets two. Without it, the split
    // would be four lines and one.
    EXPECT_EQ(lines[1].size(), 2u) << "no line alone at the top";
    // The top margin is where the first line of page 2 begins, so no other text comes before these
    // two lines on that page.
    EXPECT_EQ(*lines[1].begin(), int(kLetterMargin)) << "the page starts with them";
}
