#include "pdfdecode/CollectedPageText.h"

#include "pdfdecode/PDFTextExporter.h"
#include "platform/pdf/PdfAttributedText.h"
#include "platform/text/PlainTextWriter.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

bool isLineBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n');
}

// Whether the next page's text would join the last line of text.
bool endsWithLineBreak(const QTextDocument& text)
{
    // The document's last character is the end of its last paragraph.
    const int count = text.characterCount();
    return count < 2 || isLineBreak(text.characterAt(count - 2));
}

} // namespace

CollectedPageText::CollectedPageText(bool plain) : m_plain(plain) { }

CollectedPageText::~CollectedPageText() = default;

bool CollectedPageText::append(const platform::pdf::PdfAttributedText& page)
{
    if (!m_plain)
        return appendToDocument(page);
    const QString text = platform::text::insertedRawText(page.text());
    if (!IsPageTextKept(text))
        return false;
    if (m_kept && !m_raw.isEmpty() && !isLineBreak(m_raw.back()))
        m_raw += QChar(QChar::ParagraphSeparator);
    m_raw += text;
    m_kept = true;
    return true;
}

// The page's text goes straight to the end of the document, and is taken out
// again when it is not kept.
bool CollectedPageText::appendToDocument(const platform::pdf::PdfAttributedText& page)
{
    const bool first = !m_document;
    if (first) {
        m_document = std::make_unique<QTextDocument>();
        m_document->setUndoRedoEnabled(false);
    }
    QTextCursor cursor(m_document.get());
    cursor.movePosition(QTextCursor::End);
    const int before = cursor.position();
    if (!first && !endsWithLineBreak(*m_document))
        cursor.insertBlock();
    const int start = cursor.position();
    page.insertAt(cursor);
    cursor.setPosition(start);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (IsPageTextKept(cursor.selectedText()))
        return true;
    if (first) {
        m_document.reset();
    } else {
        cursor.setPosition(before);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    return false;
}
