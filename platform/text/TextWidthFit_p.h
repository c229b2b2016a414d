#pragma once
// A document written for a wider page fitted to the text width as a word
// processor fits it, each part alone: tables narrowed with their columns in
// proportion, pictures wider than their room scaled down, indents that
// would leave a line no room cut back, and tab stops past the right edge
// put at it, right-aligned. Text keeps its size.
class QTextDocument;

namespace platform::text {

// width: the text width in the document's layout units; objectWidth, where
// larger, the room tables and pictures may take (a header's may reach into
// the margin, up to the paper's edge).
void fitToTextWidth(QTextDocument& document, double width, double objectWidth = 0);

} // namespace platform::text
