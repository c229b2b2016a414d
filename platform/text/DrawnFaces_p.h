#pragma once
// Private to platform/text: the fonts of a plain-text document as the
// painter embeds them. The painter draws each glyph the lines show on a
// page of a document of its own, whose fonts the printed pages then take
// over with the codes learnt from that page. Faces drawn for the last
// documents are kept for the next: a painter embedding a font is most of
// the work of printing a short document, and the documents of a run mostly
// share their fonts.
#include "platform/pdf/PdfGlyphPages.h"
#include "platform/text/PlainTextLines_p.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform::pdf {
class PdfDocument;
}

namespace platform::text {

struct PrintedFonts {
    // Its first page draws every glyph; the printed pages take its place.
    std::shared_ptr<pdf::PdfDocument> document;
    std::vector<pdf::GlyphStrings> strings; // by font of the lines
    QList<QByteArray> fontNames; // their names in its resources
};

// The fonts of the lines (the map's font first, when there is a map), each
// showing the glyphs that have an advance. nullopt when a font cannot be
// found again on this thread or the painter draws its glyphs in a way of
// its own (as outlines, for a font that may not be embedded; twice, for a
// bold it makes up; slanted).
std::optional<PrintedFonts> printedFonts(const std::vector<LineFont>& fonts, const Look& look, const CharacterMap* map);

} // namespace platform::text
