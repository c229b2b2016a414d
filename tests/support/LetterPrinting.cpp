/*
 * Prints the document to PDF through the platform text printer on US Letter with inch margins,
 * then reads the file back with the PDF inspector to give its page count.
 */
#include "tests/support/LetterPrinting.h"

#include "platform/text/TextPrinter.h"
#include "tests/support/PdfInspection.h"

namespace testsupport {

std::optional<int> printOnLetter(QTextDocument& document, const QString& path)
{
    platform::text::PrintSettings settings;
    settings.paperSize = QSizeF(kLetterWidth, kLetterHeight);
    settings.leftMargin = settings.rightMargin = settings.topMargin = settings.bottomMargin = kLetterMargin;
    if (!platform::text::printToPDF(document, settings, path))
        return std::nullopt;
    const auto facts = inspectPdf(path);
    // A PDF that printed but cannot be read back also gives no count.
    return facts ? std::optional(facts->pageCount) : std::nullopt;
}

} // namespace testsupport
