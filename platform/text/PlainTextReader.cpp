/*
 * Reads a file as plain text into a text document: readPlainTextFile gets the file's bytes through
 * readBoundedFile and decodes them, setPlainTextDocument sets the document's font and text, and
 * readPlainText joins the two as the function plainTextReader registers for the plain-text type.
 */
#include "platform/text/PlainTextReader.h"

#include "platform/text/TextDefaults.h"
#include "platform/text/TextFileBytes.h"

#include <QTextDocument>

namespace platform::text {

std::optional<QString> readPlainTextFile(const QString& path)
{
    const std::optional<QByteArray> bytes = readBoundedFile(path);
    if (!bytes)
        return std::nullopt;
    return decodeText(*bytes);
}

void setPlainTextDocument(QTextDocument& document, const QString& text)
{
    // Undo is switched off before the text goes in, so the insertion keeps no undo record.
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(defaultTextFont());
    // One insertion for the whole text: fast even for megabytes.
    document.setPlainText(text);
}

bool readPlainText(const QString& path, QTextDocument& document)
{
    const std::optional<QString> text = readPlainTextFile(path);
    // A file that cannot be read leaves the document untouched.
    if (!text)
        return false;
    setPlainTextDocument(document, *text);
    return true;
}

TextReader plainTextReader() { return {"plain text", {QStringLiteral("public.plain-text")}, &readPlainText}; }

} // namespace platform::text
