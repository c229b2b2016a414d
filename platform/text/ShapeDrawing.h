#pragma once
// Drawings of word-processing documents that are no pictures: lines,
// arrows, rectangles, ellipses, preset and free-form shapes with their
// fills and outlines, and text set as a shape. Readers build one drawing
// per drawn object, in points within its box; the builder puts it in the
// text as an object that the printer draws as vectors.
#include "platform/text/PageFurniture.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringView>
#include <QTextFormat>

#include <optional>

class QFont;
class QPainter;
class QTextDocument;

namespace platform::text {

struct DrawnShape {
    QPainterPath path; // points within the drawing's box
    std::optional<QColor> fill;
    std::optional<QColor> line;
    double lineWidth = 0.75; // points
    Qt::PenStyle dash = Qt::SolidLine;
    bool arrowAtStart = false;
    bool arrowAtEnd = false;
};

// Shapes a drawing holds at most: a drawing of more is cut there.
inline constexpr int kMaxDrawnShapes = 4096;

struct ShapeDrawing {
    QSizeF size; // points
    QList<DrawnShape> shapes;

    bool isEmpty() const { return shapes.isEmpty() || !(size.width() > 0 || size.height() > 0); }
    // The drawing as a format property keeps it; fromBytes answers an empty
    // drawing for bytes that are no drawing.
    QByteArray toBytes() const;
    static ShapeDrawing fromBytes(const QByteArray& bytes);
    // Draws the drawing's box onto target.
    void paint(QPainter& painter, const QRectF& target) const;
};

// A preset geometry by its DrawingML name ("rect", "ellipse", "line",
// "triangle", "rightArrow", ...) filling box; none for a name not known.
std::optional<QPainterPath> presetShapePath(QStringView name, const QRectF& box);

// Text set as a shape, stretched over box (WordArt, watermarks).
QPainterPath shapeText(const QString& text, const QFont& font, const QRectF& box);

// Where a drawing of a header or footer lies on each page it prints on,
// instead of in its story's text: on each axis at an offset (points) from
// the paper's edge or the text area's (fromMargin), or at the start, the
// centre or the end of that area; behind the body's text or over it.
struct PagePosition {
    using Align = PlacedAlign;
    Align horizontal = Align::Offset, vertical = Align::Offset;
    bool horizontalFromMargin = false, verticalFromMargin = false;
    QPointF offset;
    bool behindText = false;
};

// Character format of a drawing in the text: an object of this type whose
// kShapeDrawingProperty holds the drawing's bytes, its size in layout units
// in QTextFormat::ImageWidth and ImageHeight.
inline constexpr int kShapeObjectType = QTextFormat::UserObject + 1;
inline constexpr int kShapeDrawingProperty = QTextFormat::UserProperty + 0x65;
// A drawing set on the page (kShapePositionProperty) takes no room in the
// text and is drawn by drawPositionedShapes.
inline constexpr int kShapePositionProperty = QTextFormat::UserProperty + 0x66;
void setPagePosition(QTextFormat& format, const PagePosition& position);
std::optional<PagePosition> pagePosition(const QTextFormat& format);

// Draws the drawings of story set on the page, those behind the text or
// the others, onto a page of paper (points) whose text lies in textArea;
// the painter draws device units, devicePerPoint to a point.
void drawPositionedShapes(QPainter& painter, const QTextDocument& story, bool behindText, const QSizeF& paper,
                          const QRectF& textArea, double devicePerPoint);

// The layout of document draws its drawings (once set up, it stays).
void drawShapesIn(QTextDocument& document);

} // namespace platform::text
