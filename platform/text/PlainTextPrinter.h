#pragma once
// Plain text files printed to PDF. The text goes straight from its
// paragraphs to the pages: lines broken as the document road breaks them
// (by hand where a paragraph of simple characters fits its line, else by
// the layout, paragraph by paragraph, on several threads) and written as
// strings of glyphs in the fonts the painter embeds. Text the document road
// would make more of than paragraphs, or lines it lays out by rules of their
// own, are laid out as a rich text document and printed by
// printToPdfDocument. Both give the same pages, lines, fonts and text.
#include "platform/text/TextPrinter.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace platform::pdf {
class PdfDocument;
}

namespace platform::text {

// Prints the file when the plain-text reader is the one that reads it (by
// its type): its text in the attributes' font and colour (addAttributes).
// nullopt when another reader takes the file or it cannot be read as plain
// text; else the printed document, null where printToPdfDocument fails.
std::optional<std::shared_ptr<pdf::PdfDocument>> printPlainTextFile(const QString& path, const QVariantMap& attributes,
                                                                    const PrintSettings& settings,
                                                                    QList<int>* printedCharacters = nullptr);

// The straight road alone: nullopt when the text is not for it (inline
// object or frame characters, a line wider than the text area or taller than
// a page, no glyph to draw, fonts the painter does not embed as they are,
// settings printToPdfDocument refuses); text is then left as it was. Else
// text is emptied as soon as the pages hold it, so that a long text and its
// pages are not all in memory at once.
std::optional<std::shared_ptr<pdf::PdfDocument>> printStraightPlainText(QString& text, const QVariantMap& attributes,
                                                                        const PrintSettings& settings,
                                                                        QList<int>* printedCharacters = nullptr);

} // namespace platform::text
