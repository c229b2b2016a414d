#include "platform/text/PlainTextWriter.h"

#include "platform/text/OutputFiles.h"

#include <QStringEncoder>
#include <QTextDocument>

namespace platform::text {

namespace {

constexpr QChar kFrameStart(0xFDD0);
constexpr QChar kFrameEnd(0xFDD1);

} // namespace

QByteArray plainTextData(const QTextDocument& document, PlainTextEncoding encoding)
{
    // The raw text keeps no-break spaces, which toPlainText turns into
    // spaces.
    return plainTextData(document.toRawText(), encoding);
}

QByteArray plainTextData(const QString& rawText, PlainTextEncoding encoding)
{
    // Only paragraph and line separators become line feeds, and the markers
    // of table frames go.
    QString text = rawText;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.remove(kFrameStart);
    text.remove(kFrameEnd);
    if (encoding == PlainTextEncoding::Utf8)
        return text.toUtf8();
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

bool writePlainText(const QTextDocument& document, const QString& path, PlainTextEncoding encoding)
{
    return writeOutputFile(path, plainTextData(document, encoding));
}

bool writePlainText(const QString& rawText, const QString& path, PlainTextEncoding encoding)
{
    return writeOutputFile(path, plainTextData(rawText, encoding));
}

QString insertedRawText(const QString& text)
{
    QString raw;
    raw.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The line feed after it ends the paragraph.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue;
        const bool lineEnd = c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator
            || c == kFrameStart || c == kFrameEnd;
        raw += lineEnd ? QChar(QChar::ParagraphSeparator) : c;
    }
    return raw;
}

} // namespace platform::text
