#pragma once
// What a Word 97 shape draws when it shows no text and no picture: its
// outline, a preset kind (rectangle, ellipse, line, arrow, ...) or a free
// form of vertices and segments, with its fill and line as its properties
// give them.
#include "platform/text/ShapeDrawing.h"
#include "platform/text/word/OfficeArtRecords_p.h"

#include <QRectF>

#include <optional>

namespace platform::text {

// The shape drawn over box (points within its drawing); none for a shape
// that draws nothing: a kind not known, neither filled nor lined, or a
// damaged free form.
std::optional<DrawnShape> officeArtDrawnShape(const OfficeArtShape& shape, const QRectF& box);

} // namespace platform::text
