// Paragraphs that ask for hyphenation break words at line ends where the
// patterns of their language allow, printing a hyphen there; justified,
// their lines then space as a word processor's.
#include "platform/text/odf/OdtReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/LetterPrinting.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QTextDocument>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QByteArray kText = "Internationalization representatives acknowledged extraordinarily comprehensive "
                         "responsibilities, notwithstanding considerable organizational uncertainties regarding "
                         "telecommunications infrastructure modernization.";

QByteArray docx(bool autoHyphenation, const QByteArray& paragraphProperties = {})
{
    // A justified paragraph some 180 points wide.
    const QByteArray body = "<w:p><w:pPr><w:jc w:val=\"both\"/><w:ind w:right=\"5760\"/>" + paragraphProperties
        + "</w:pPr><w:r><w:rPr><w:lang w:val=\"en-US\"/></w:rPr><w:t>" + kText + "</w:t></w:r></w:p>";
    QList<QPair<QString, QByteArray>> entries = docxEntriesWithBody(body);
    for (auto& [name, bytes] : entries)
        if (name == u"word/_rels/document.xml.rels")
            bytes.replace("</Relationships>",
                          "<Relationship Id=\"rIdSettings\" Type=\"http://schemas.openxmlformats.org/"
                          "officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
                          "</Relationships>");
    entries.append({QStringLiteral("word/settings.xml"),
                    QByteArray("<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">")
                        + (autoHyphenation ? "<w:autoHyphenation/>" : "") + "</w:settings>"});
    return zipBytes(entries);
}

class HyphenationTest : public TemporaryFolderTest {
protected:
    // The words of the printed page that end a line with a hyphen (read
    // back as the soft hyphen it prints).
    QStringList brokenWords(const QByteArray& file, bool (*read)(const QByteArray&, QTextDocument&))
    {
        QTextDocument document;
        if (!read(file, document) || printOnLetter(document, path("out.pdf")) != 1)
            return {QStringLiteral("not printed")};
        QStringList broken;
        for (const PdfWord& word : pageWords(path("out.pdf"), 0))
            if (word.text.endsWith(QChar::SoftHyphen) || word.text.endsWith(QLatin1Char('-')))
                broken.append(word.text);
        return broken;
    }
};

} // namespace

TEST_F(HyphenationTest, WordsBreakWhereTheDocumentAsks)
{
    const QStringList hyphenated = brokenWords(docx(true), &platform::text::readDocxData);
    EXPECT_FALSE(hyphenated.isEmpty()) << "long words break at the lines' ends";
    // Each piece is a beginning of one of the words, as the patterns cut it.
    for (const QString& piece : hyphenated)
        EXPECT_TRUE(QString::fromUtf8(kText).contains(piece.chopped(1))) << piece.toStdString();
    EXPECT_TRUE(brokenWords(docx(false), &platform::text::readDocxData).isEmpty()) << "not asked";
    EXPECT_TRUE(brokenWords(docx(true, "<w:suppressAutoHyphens/>"), &platform::text::readDocxData).isEmpty())
        << "the paragraph says no";

    const QByteArray styles = "<style:style style:name=\"H\" style:family=\"paragraph\"><style:paragraph-properties "
                              "fo:text-align=\"justify\" fo:margin-right=\"4in\"/><style:text-properties "
                              "fo:hyphenate=\"true\" fo:language=\"en\" fo:country=\"US\"/></style:style>";
    const QByteArray odt = zipBytes(odtEntriesWithBody("<text:p text:style-name=\"H\">" + kText + "</text:p>", styles));
    EXPECT_FALSE(brokenWords(odt, &platform::text::readOdtData).isEmpty()) << "OpenDocument";
}
