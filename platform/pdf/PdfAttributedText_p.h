#pragma once
// Private to platform/pdf: a page's text with each character's look (font,
// size, weight, slant, colour), made a rich text document from what the page
// text process read of it.
#include "platform/pdf/PageTextProtocol_p.h"

#include <memory>

class QTextDocument;

namespace platform::pdf {

// The page's text in reading order, lines as paragraphs.
std::unique_ptr<QTextDocument> attributedTextDocument(const PageRuns& page);

} // namespace platform::pdf
