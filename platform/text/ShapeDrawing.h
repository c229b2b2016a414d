#pragma once
// Drawings of word-processing documents that are no pictures: lines,
// arrows, rectangles, ellipses, preset and free-form shapes with their
// fills and outlines, and text set as a shape. Readers build one drawing
// per drawn object, in points within its box; the builder puts it in the
// text as an object that the printer draws as vectors.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPainterPath>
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

// Character format of a drawing in the text: an object of this type whose
// kShapeDrawingProperty holds the drawing's bytes, its size in layout units
// in QTextFormat::ImageWidth and ImageHeight.
inline constexpr int kShapeObjectType = QTextFormat::UserObject + 1;
inline constexpr int kShapeDrawingProperty = QTextFormat::UserProperty + 0x65;

// The layout of document draws its drawings (once set up, it stays).
void drawShapesIn(QTextDocument& document);

} // namespace platform::text
