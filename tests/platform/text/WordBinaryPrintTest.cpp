// Word 97 and Word 6 documents printed and read back from the PDF: the
// words, where they stand on the page, and the lines drawn.
#include "platform/text/TextPrinter.h"
#include "platform/text/word/DocReader.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/Word6Builder.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QTextDocument>
#include <gtest/gtest.h>

#include <optional>

using namespace platform::text;
using namespace testsupport;

namespace {

// US Letter with inch margins.
constexpr double kPaperWidth = 612, kPaperHeight = 792, kMargin = 72;

class WordBinaryPrintTest : public TemporaryFolderTest {
protected:
    // Reads the file and prints it to name; its page count as Poppler
    // reads it.
    std::optional<int> print(const QByteArray& file, const QString& name)
    {
        QTextDocument document;
        if (!readDocData(file, document))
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

TEST_F(WordBinaryPrintTest, Word6AndWord95FilesPrintTheirText)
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
