#pragma once
// The text of the kept pages of a PDF gathered for one file: as a rich text
// document, or for plain text, which keeps no looks, as the raw text such a
// document would hold (building the document costs more than reading the
// page did).
#include <QString>

#include <memory>

class QTextDocument;

namespace platform::pdf {
class PdfAttributedText;
}

class CollectedPageText {
public:
    explicit CollectedPageText(bool plain);
    ~CollectedPageText();
    CollectedPageText(const CollectedPageText&) = delete;
    CollectedPageText& operator=(const CollectedPageText&) = delete;

    // Appends the page's text on a line of its own when the page is kept
    // (IsPageTextKept); false, and nothing appended, when it is not.
    bool append(const platform::pdf::PdfAttributedText& page);

    bool isPlain() const { return m_plain; }
    // The gathered raw text, paragraphs ended by U+2029: plain text only.
    const QString& rawText() const { return m_raw; }
    // The gathered document: rich text only, null until a page was kept.
    const QTextDocument* document() const { return m_document.get(); }

private:
    bool appendToDocument(const platform::pdf::PdfAttributedText& page);

    const bool m_plain;
    bool m_kept = false;
    QString m_raw;
    std::unique_ptr<QTextDocument> m_document;
};
