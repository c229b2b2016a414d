#pragma once
// Private to the Word binary reader: the border lines of Word 97 and
// Word 2000 (of paragraphs and table cells), and a paragraph's tab stops as
// its style and its own modifiers change them, with their alignment and
// leader.
#include "platform/text/TableLook.h"
#include "platform/text/word/DocFile_p.h"

#include <QList>
#include <QTextBlockFormat>

#include <array>
#include <optional>

namespace platform::text {

// Word 97's line at at: width in eighths of a point, kind, colour index.
// All bits set is no line; all clear says nothing (null).
std::optional<BorderLine> docBorder80(const Bytes& b, qint64 at);
// Word 2000's line: colour, width in eighths of a point, kind.
std::optional<BorderLine> docBorder(const Bytes& b, qint64 at);
// The lines around a paragraph and how far each stands from its text,
// and the line between it and the next paragraph of the same lines.
struct DocParagraphLines {
    static constexpr int kBetween = 4; // the between line's place after the edges
    std::array<std::optional<BorderLine>, 4> lines; // by Edge
    std::array<int, 4> space{}; // points
    std::optional<BorderLine> between;
    // The line of edge (or kBetween) at at, of Word 97's or Word 2000's kind.
    void read(int edge, const Bytes& b, qint64 at, bool word2000);
    // Sets them on format, with room above and below for the lines.
    void apply(QTextBlockFormat& format, double unitsPerPoint) const;
};

// A tab stop: its place in twips from the text's left edge and its
// descriptor (alignment in the low three bits, leader in the next three).
struct DocTabStop {
    int position;
    quint8 descriptor;
};

// Applies a tab change (of a style's or a paragraph's modifiers: stops
// deleted, then stops added) to tabs. withTolerance: the change lists a
// distance around each deleted stop within which stops go too.
void changeDocTabs(QList<DocTabStop>& tabs, const Bytes& b, const Sprm& s, bool withTolerance);

// Sets the stops on format, measured from the text's left edge in layout
// units of unitsPerTwip, with the leaders that fill up to them.
void setDocTabs(QTextBlockFormat& format, const QList<DocTabStop>& tabs, double unitsPerTwip);

} // namespace platform::text
