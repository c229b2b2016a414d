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

// Whether the text takes its looks along: an output of the text alone
// (plain text) has no use for them, and setting them costs more than the
// text does.
enum class TextLooks { Kept, Dropped };

class PdfAttributedText {
public:
    explicit PdfAttributedText(std::shared_ptr<const PageRuns> page);

    // The page's text in reading order, lines as paragraphs.
    std::unique_ptr<QTextDocument> document(TextLooks looks = TextLooks::Kept) const;
    // The same text (and looks) inserted at cursor, in one edit.
    void insertAt(QTextCursor& cursor, TextLooks looks = TextLooks::Kept) const;

private:
    std::shared_ptr<const PageRuns> m_page;
};

} // namespace platform::pdf
