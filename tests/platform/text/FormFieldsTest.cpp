// Form fields print as a word processor prints them: check boxes as
// checked or empty boxes, text fields and drop-downs as their value.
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

// The expected print of a checked and an empty box, one character each; the content control in the
// Word test carries kChecked as its own text, so both kinds of check box must print the same
// character.
const QString kChecked = QString(QChar(0x2612)), kEmpty = QString(QChar(0x2610));

// A legacy form field: its data, its instruction and, where it has one, its
// result, in a paragraph after a label.
QByteArray legacyField(const char* label, const QByteArray& data, const char* instruction,
                       const QByteArray& result = {})
{
    QByteArray field = QByteArray("<w:p><w:r><w:t xml:space=\"preserve\">") + label
        + " </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData>" + data
        + "</w:ffData></w:fldChar></w:r><w:r><w:instrText> " + instruction + " </w:instrText></w:r>";
    // Without a result no separate marker is written and the field ends right after its
    // instruction, so the check boxes and the drop-down can only print from their ffData.
    if (!result.isEmpty())
        field += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + result + "</w:t></w:r>";
    return field + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
}

class FormFieldsTest : public TemporaryFolderTest {
protected:
    // Reads the bytes with the given reader and prints them on a letter page; a failed read or any
    // page count other than one gives an empty string, which fails the caller's comparison with a
    // visible difference.
    QString printed(const QByteArray& file, bool (*read)(const QByteArray&, QTextDocument&))
    {
        QTextDocument document;
        if (!read(file, document) || printOnLetter(document, path("out.pdf")) != 1)
            return {};
        // The reader may run a box into the word beside it: spaces are left out.
        return foldedPageTexts(path("out.pdf")).value(0).remove(QLatin1Char(' '));
    }
};

} // namespace

TEST_F(FormFieldsTest, WordFormFieldsPrintTheirState)
{
    // Checked beats default: a has default 0 with a bare checked and prints checked, b prints its
    // default 1, c its default 0, and d's checked with val 0 overrides its default 1. The
    // drop-down's result 1 picks the second entry, Green, and the text field prints its result
    // Typed, not its default x.
    const QByteArray body
        = legacyField("a", "<w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/><w:checked/></w:checkBox>", "FORMCHECKBOX")
        + legacyField("b", "<w:checkBox><w:sizeAuto/><w:default w:val=\"1\"/></w:checkBox>", "FORMCHECKBOX")
        + legacyField("c", "<w:checkBox><w:sizeAuto/><w:default w:val=\"0\"/></w:checkBox>", "FORMCHECKBOX")
        + legacyField("d", "<w:checkBox><w:default w:val=\"1\"/><w:checked w:val=\"0\"/></w:checkBox>", "FORMCHECKBOX")
        + legacyField("e",
                      "<w:ddList><w:result w:val=\"1\"/><w:listEntry w:val=\"Red\"/><w:listEntry w:val=\"Green\"/>"
                      "</w:ddList>",
                      "FORMDROPDOWN")
        + legacyField("f", "<w:textInput><w:default w:val=\"x\"/></w:textInput>", "FORMTEXT", "Typed")
        // A content control's box is its text, in a font of symbols.
        + "<w:p><w:r><w:t xml:space=\"preserve\">g </w:t></w:r><w:sdt><w:sdtPr><w14:checkbox "
          "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w14:checked w14:val=\"1\"/>"
          "</w14:checkbox></w:sdtPr><w:sdtContent><w:r><w:rPr><w:rFonts w:ascii=\"MS Gothic\" w:hAnsi=\"MS Gothic\"/>"
          "</w:rPr><w:t>"
        + kChecked.toUtf8() + "</w:t></w:r></w:sdtContent></w:sdt></w:p>";
    // In the expected string %1 is the checked box and %2 the empty one, with no spaces since
    // printed removes them.
    EXPECT_EQ(printed(zipBytes(docxEntriesWithBody(body)), &platform::text::readDocxData),
              QString("a%1b%1c%2d%2eGreenfTypedg%1").arg(kChecked, kEmpty));
}

TEST_F(FormFieldsTest, OpenDocumentControlsPrintTheirState)
{
    // c1 is set checked, c2 has no state and prints empty, t1 prints its current value and the
    // list box prints the option marked as currently selected.
    const QByteArray body
        = "<office:forms><form:form><form:checkbox form:id=\"c1\" form:current-state=\"checked\"/>"
          "<form:checkbox form:id=\"c2\"/><form:text form:id=\"t1\" form:current-value=\"Typed\"/>"
          "<form:listbox form:id=\"l1\"><form:option form:label=\"Red\"/><form:option form:label=\"Green\" "
          "form:current-selected=\"true\"/></form:listbox></form:form></office:forms>"
          "<text:p>a <draw:control draw:control=\"c1\" svg:width=\"10pt\" svg:height=\"10pt\"/> b "
          "<draw:control draw:control=\"c2\"/> c <draw:control draw:control=\"t1\"/> d "
          "<draw:control draw:control=\"l1\"/></text:p>";
    // The body uses the form prefix, so its namespace is declared by splicing it into the start
    // tag of content.xml's root element.
    QByteArray namespaces = "xmlns:form=\"urn:oasis:names:tc:opendocument:xmlns:form:1.0\"";
    QList<QPair<QString, QByteArray>> entries = odtEntriesWithBody(body);
    // Bound by reference so that the replace edits the entry that zipBytes packs.
    for (auto& [name, bytes] : entries)
        if (name == u"content.xml")
            bytes.replace("<office:document-content ", "<office:document-content " + namespaces + " ");
    EXPECT_EQ(printed(zipBytes(entries), &platform::text::readOdtData),
              QString("a%1b%2cTypeddGreen").arg(kChecked, kEmpty));
}
