#pragma once
// Where a laid-out document's pages break, as a word processor breaks them:
// - the space before a paragraph that the flow carries to the top of a page
//   is left out (the layout keeps the part of it that runs past the page's
//   end); it stays on the first page and after a page break;
// - a paragraph kept with the next goes to the next page with it, one whose
//   lines stay together goes whole, one that would leave fewer lines than
//   it allows at the foot of a page goes whole and one that would carry
//   fewer to the top of the next gives it lines from the page before;
// - a table row that may not break starts the next page.
// Table cells keep their own spacing and breaks.
class QTextDocument;

namespace platform::text {

// Puts a paragraph of no height before the document's first one, so that
// the layout keeps the space before that one.
void keepSpaceBeforeFirstParagraph(QTextDocument& document);

// Goes through the document's top-level paragraphs and tables in order,
// right after it was given its page size (pages pageHeight layout units
// high) and while the layout is still catching up, so that each change lays
// out only the pages after it.
void flowPages(QTextDocument& document, double pageHeight);

} // namespace platform::text
