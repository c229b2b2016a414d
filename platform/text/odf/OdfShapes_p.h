#pragma once
// OpenDocument drawing shapes read into a drawing: draw:rect, draw:ellipse
// and draw:circle, draw:line and draw:connector, draw:polyline and
// draw:polygon, draw:custom-shape of a known kind, and draw:g groups of
// them, each with the fill and stroke its graphic style gives.
#include "platform/text/ShapeDrawing.h"
#include "platform/text/odf/OdfFrameLines_p.h"

#include <QString>

#include <functional>
#include <optional>

class QXmlStreamReader;

namespace platform::text {

// Whether the element is a shape (or group) readOdfShapes reads.
bool isOdfShape(QStringView name);

// Reads the shape or group the reader stands on to its end; lookOf gives a
// graphic style's fill and stroke by its name. None when it draws nothing.
std::optional<ShapeDrawing> readOdfShapes(QXmlStreamReader& xml,
                                          const std::function<FrameLines(const QString& style)>& lookOf);

} // namespace platform::text
