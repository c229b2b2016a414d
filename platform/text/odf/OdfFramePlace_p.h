#pragma once
// Where an OpenDocument frame or shape anchored to the page, a paragraph or
// a character prints: set on the page over the text (the text runs through
// it), beside the text at one side (the text wraps around it), or in the
// text's flow after its paragraph.
#include "platform/text/PageFurniture.h"
#include "platform/text/RichTextBuilder.h"
#include "platform/text/odf/OdfFrameLines_p.h"

#include <QSizeF>
#include <QStringView>

#include <optional>

namespace platform::text {

struct OdfFramePlace {
    std::optional<PagePlacement> placement; // set on the page
    BoxFloat side = BoxFloat::None; // beside the text
};

// style: the frame's graphic style; anchorType its text:anchor-type; x and
// y its svg:x and svg:y in points, where given; size its own.
OdfFramePlace odfFramePlace(const FrameLines& style, QStringView anchorType, std::optional<double> x,
                            std::optional<double> y, QSizeF size);

} // namespace platform::text
