#pragma once
// A page's text as read from the page, each character with its look (font,
// size, weight, slant, colour): made a rich text document of its own, or
// put straight into another, where the text of many pages gathers without a
// document of each page made and copied in.
#include <QString>

#include <memory>

class QTextCursor;
class QTextDocument;

namespace platform::pdf {

struct PageRuns;

class PdfAttributedText {
public:
    explicit PdfAttributedText(std::shared_ptr<const PageRuns> page);

    // The page's text alone, in reading order, lines ended by line feeds.
    QString text() const;
    // The page's text in reading order, lines as paragraphs.
    std::unique_ptr<QTextDocument> document() const;
    // The same text and looks inserted at cursor, in one edit.
    void insertAt(QTextCursor& cursor) const;

private:
    std::shared_ptr<const PageRuns> m_page;
};

} // namespace platform::pdf
