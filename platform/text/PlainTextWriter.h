#pragma once
// Plain text: the document's characters, one line per paragraph, in UTF-8
// or in UTF-16 with a byte-order mark.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace platform::text {

enum class PlainTextEncoding { Utf8, Utf16 };

// UTF-16 is written in little-endian order behind its mark (FF FE).
QByteArray plainTextData(const QTextDocument& document, PlainTextEncoding encoding);
// The same of a document's raw text (QTextDocument::toRawText), for text
// gathered without a document.
QByteArray plainTextData(const QString& rawText, PlainTextEncoding encoding);

// False when the file could not be written.
bool writePlainText(const QTextDocument& document, const QString& path, PlainTextEncoding encoding);
bool writePlainText(const QString& rawText, const QString& path, PlainTextEncoding encoding);

// The raw text a text document holds once text is inserted into it: each
// line end (a line feed, a carriage return alone or before a line feed, a
// paragraph separator, a frame's marker) ends a paragraph (U+2029).
QString insertedRawText(const QString& text);

} // namespace platform::text
