/*
 * Turns shape drawings into bytes and back, paints them scaled into a rectangle, builds outlines
 * for named preset shapes and for text, and stores or reads a page position on a text format. A
 * drawing lives in the text as an object of kShapeObjectType whose bytes sit under
 * kShapeDrawingProperty. drawShapesIn registers the handler that sizes and paints the inline ones.
 * Objects that also carry kShapePositionProperty take no room in the line; drawPositionedShapes
 * paints them on the page in points instead. Each drawing saves and restores the painter around
 * its own pen, brush and transform.
 */
#include "platform/text/ShapeDrawing.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

// Version of the drawing's bytes.
constexpr quint32 kDrawingFormat = 1;
// An arrow head is this many times as long as its line is wide, and at
// least this many points.
constexpr double kArrowPerLineWidth = 4.0;
constexpr double kMinArrowPoints = 4.0;

// Fills a triangle at one end of the path in the pen's colour. The pen is made solid so a dashed
// line still gets a whole head.
void drawArrowHead(QPainter& painter, const QPainterPath& path, bool atEnd, double width)
{
    const double at = atEnd ? 1.0 : 0.0;
    const QPointF tip = path.pointAtPercent(at);
    // The direction the line comes from at the tip.
    double angle = qDegreesToRadians(path.angleAtPercent(at));
    // At the start the line runs away from the tip, so the direction is turned half round to point
    // the head back out of the line.
    if (!atEnd)
        angle += M_PI;
    const double length = std::max(kMinArrowPoints, width * kArrowPerLineWidth);
    // angleAtPercent counts degrees counterclockwise, so in the painter's y-down space the tangent
    // is (cos, −sin), and back steps length against it. side is perpendicular to the tangent and
    // length/2.5 long, so the head is 0.8 times as wide as it is long.
    const QPointF back(-std::cos(angle) * length, std::sin(angle) * length);
    const QPointF side(std::sin(angle) * length / 2.5, std::cos(angle) * length / 2.5);
    QPolygonF head;
    head << tip << tip + back + side << tip + back - side;
    painter.save();
    painter.setBrush(painter.pen().color());
    QPen pen = painter.pen();
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);
    painter.drawPolygon(head);
    painter.restore();
}

// Points of a regular polygon of n corners (the first at the top) in box.
QPainterPath regularPolygon(const QRectF& box, int corners, double startDegrees = -90)
{
    // Corners lie on the ellipse inscribed in box. Because y grows downward, −90 puts the first
    // corner at the top. Five corners step 72° apart.
    QPolygonF polygon;
    for (int i = 0; i < corners; ++i) {
        const double a = qDegreesToRadians(startDegrees + 360.0 * i / corners);
        polygon << QPointF(box.center().x() + box.width() / 2 * std::cos(a),
                           box.center().y() + box.height() / 2 * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

QPainterPath polygonPath(const QList<QPointF>& points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

// A block arrow pointing right in box, turned by quarter turns.
QPainterPath blockArrow(const QRectF& box, int quarterTurns)
{
    // For odd quarter turns the arrow is drawn in a box with width and height swapped, so that
    // after turning it fills box. The head is min(width, height/2) long and the shaft covers the
    // middle half of the height. For example, 100×40 gives a head 20 long, a shaft from y 10 to 30
    // and the tip at (100, 20).
    const bool upright = quarterTurns % 2 != 0;
    const QRectF r = upright ? QRectF(0, 0, box.height(), box.width()) : QRectF(0, 0, box.width(), box.height());
    const double head = std::min(r.width(), r.height() / 2);
    const double shaft = r.height() / 4;
    QPainterPath path = polygonPath({{0, shaft},
                                     {r.width() - head, shaft},
                                     {r.width() - head, 0},
                                     {r.width(), r.height() / 2},
                                     {r.width() - head, r.height()},
                                     {r.width() - head, r.height() - shaft},
                                     {0, r.height() - shaft}});
    // A point passes through the last step first: r's centre is moved to the origin, then turned
    // (90° per turn is clockwise on screen, so one turn points down), then moved to box's centre.
    QTransform turn;
    turn.translate(box.center().x(), box.center().y());
    turn.rotate(90.0 * quarterTurns);
    turn.translate(-r.width() / 2, -r.height() / 2);
    return turn.map(path);
}

// Page-positioned objects get an empty size, so they take no room in the line and are not painted
// here; inline ones take ImageWidth × ImageHeight.
class ShapeObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        if (format.hasProperty(kShapePositionProperty))
            return {};
        return {format.doubleProperty(QTextFormat::ImageWidth), format.doubleProperty(QTextFormat::ImageHeight)};
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        if (!format.hasProperty(kShapePositionProperty))
            ShapeDrawing::fromBytes(format.property(kShapeDrawingProperty).toByteArray()).paint(*painter, rect);
    }
};

} // namespace

// Writes version, size and a count capped at kMaxDrawnShapes, then each shape's fields. An absent
// colour is still written, as a false flag plus an invalid QColor, so every shape has the same
// layout. The order must match fromBytes.
QByteArray ShapeDrawing::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kDrawingFormat << size << quint32(std::min<qsizetype>(shapes.size(), kMaxDrawnShapes));
    for (qsizetype i = 0; i < shapes.size() && i < kMaxDrawnShapes; ++i) {
        const DrawnShape& s = shapes[i];
        out << s.path << s.fill.has_value() << s.fill.value_or(QColor()) << s.line.has_value()
            << s.line.value_or(QColor()) << s.lineWidth << qint32(s.dash) << s.arrowAtStart << s.arrowAtEnd;
    }
    return bytes;
}

// Any stream error, a different version, or a count above the cap gives an empty drawing. The
// count is checked before the loop, so damaged bytes cannot run it long.
ShapeDrawing ShapeDrawing::fromBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    quint32 version = 0, count = 0;
    ShapeDrawing drawing;
    in >> version >> drawing.size >> count;
    if (in.status() != QDataStream::Ok || version != kDrawingFormat || count > quint32(kMaxDrawnShapes))
        return {};
    for (quint32 i = 0; i < count; ++i) {
        DrawnShape s;
        bool hasFill = false, hasLine = false;
        QColor fill, line;
        qint32 dash = 0;
        in >> s.path >> hasFill >> fill >> hasLine >> line >> s.lineWidth >> dash >> s.arrowAtStart >> s.arrowAtEnd;
        if (in.status() != QDataStream::Ok)
            return {};
        if (hasFill)
            s.fill = fill;
        if (hasLine)
            s.line = line;
        // Out-of-range dash values are pulled into SolidLine..DashDotDotLine, so 0 (NoPen) reads
        // as a solid line.
        s.dash = Qt::PenStyle(std::clamp(dash, int(Qt::SolidLine), int(Qt::DashDotDotLine)));
        drawing.shapes.append(s);
    }
    return drawing;
}

// Drawing coordinates, in units of size, are stretched onto target. An axis whose size is zero or
// less is left unscaled. For example, size 100×50 into 200×50 scales by 2 and 1. Line widths and
// arrow heads are scaled with the drawing.
void ShapeDrawing::paint(QPainter& painter, const QRectF& target) const
{
    if (isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(size.width() > 0 ? target.width() / size.width() : 1,
                  size.height() > 0 ? target.height() / size.height() : 1);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const DrawnShape& shape : shapes) {
        painter.setBrush(shape.fill ? QBrush(*shape.fill) : QBrush(Qt::NoBrush));
        if (shape.line) {
            // A width clamped to 0 gives Qt's cosmetic line, one device pixel wide.
            QPen pen(*shape.line, std::max(0.0, shape.lineWidth), shape.dash, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(pen);
        } else {
            painter.setPen(Qt::NoPen);
        }
        painter.drawPath(shape.path);
        // A path of zero length has no direction for a head, so it gets none.
        if (shape.line && (shape.arrowAtStart || shape.arrowAtEnd) && shape.path.length() > 0) {
            if (shape.arrowAtStart)
                drawArrowHead(painter, shape.path, false, shape.lineWidth);
            if (shape.arrowAtEnd)
                drawArrowHead(painter, shape.path, true, shape.lineWidth);
        }
    }
    painter.restore();
}

// Gives an outline filling box for a preset name; several names share one approximate outline, and
// an unknown name gives no path.
std::optional<QPainterPath> presetShapePath(QStringView name, const QRectF& box)
{
    const double l = box.left(), t = box.top(), r = box.right(), b = box.bottom(), w = box.width(), h = box.height();
    const QPointF c = box.center();
    QPainterPath path;
    if (name == u"rect" || name == u"flowChartProcess" || name == u"textBox" || name == u"snip1Rect") {
        path.addRect(box);
    } else if (name == u"roundRect" || name == u"flowChartAlternateProcess") {
        // The corner radius is a sixth of the shorter side.
        const double radius = std::min(w, h) / 6;
        path.addRoundedRect(box, radius, radius);
    } else if (name == u"flowChartTerminator") {
        // A radius of half the shorter side makes both short ends fully round.
        path.addRoundedRect(box, std::min(w, h) / 2, std::min(w, h) / 2);
    } else if (name == u"ellipse" || name == u"flowChartConnector") {
        path.addEllipse(box);
    } else if (name == u"line" || name.startsWith(u"straightConnector")) {
        path.moveTo(l, t);
        path.lineTo(r, b);
    } else if (name.startsWith(u"bentConnector")) {
        path.moveTo(l, t);
        path.lineTo(c.x(), t);
        path.lineTo(c.x(), b);
        path.lineTo(r, b);
    } else if (name.startsWith(u"curvedConnector")) {
        path.moveTo(l, t);
        path.cubicTo(c.x(), t, c.x(), b, r, b);
    } else if (name == u"triangle" || name == u"flowChartExtract") {
        path = polygonPath({{c.x(), t}, {r, b}, {l, b}});
    } else if (name == u"rtTriangle") {
        path = polygonPath({{l, t}, {r, b}, {l, b}});
    } else if (name == u"diamond" || name == u"flowChartDecision") {
        path = polygonPath({{c.x(), t}, {r, c.y()}, {c.x(), b}, {l, c.y()}});
    } else if (name == u"parallelogram" || name == u"flowChartInputOutput") {
        // The slant is a quarter of the width.
        const double d = w / 4;
        path = polygonPath({{l + d, t}, {r, t}, {r - d, b}, {l, b}});
    } else if (name == u"trapezoid" || name == u"flowChartManualOperation") {
        const double d = w / 4;
        path = polygonPath({{l, t}, {r, t}, {r - d, b}, {l + d, b}});
    } else if (name == u"pentagon" || name == u"homePlate") {
        if (name == u"homePlate")
            path = polygonPath({{l, t}, {r - std::min(w, h) / 2, t}, {r, c.y()}, {r - std::min(w, h) / 2, b}, {l, b}});
        else
            path = regularPolygon(box, 5);
    } else if (name == u"hexagon") {
        const double d = w / 4;
        path = polygonPath({{l + d, t}, {r - d, t}, {r, c.y()}, {r - d, b}, {l + d, b}, {l, c.y()}});
    } else if (name == u"octagon") {
        // Each corner is cut 0.29 of the shorter side in.
        const double d = std::min(w, h) * 0.29;
        path = polygonPath(
            {{l + d, t}, {r - d, t}, {r, t + d}, {r, b - d}, {r - d, b}, {l + d, b}, {l, b - d}, {l, t + d}});
    } else if (name == u"star5" || name == u"star4" || name == u"star6" || name == u"star8") {
        // Vertices alternate between the outer points, at half the box, and inner ones at 0.19 of
        // it, 180/n degrees apart from the top; star5 has 10 vertices 36° apart.
        const int points = name == u"star4" ? 4 : name == u"star6" ? 6 : name == u"star8" ? 8 : 5;
        QPolygonF star;
        for (int i = 0; i < points * 2; ++i) {
            const double a = qDegreesToRadians(-90 + 180.0 * i / points);
            const double k = i % 2 == 0 ? 0.5 : 0.19;
            star << QPointF(c.x() + w * k * std::cos(a), c.y() + h * k * std::sin(a));
        }
        path.addPolygon(star);
        path.closeSubpath();
    } else if (name == u"rightArrow" || name == u"leftArrow" || name == u"upArrow" || name == u"downArrow") {
        // The value counts quarter turns clockwise from pointing right.
        const int turns = name == u"rightArrow" ? 0 : name == u"downArrow" ? 1 : name == u"leftArrow" ? 2 : 3;
        path = blockArrow(box, turns);
    } else if (name == u"chevron") {
        const double d = std::min(w, h) / 2;
        path = polygonPath({{l, t}, {r - d, t}, {r, c.y()}, {r - d, b}, {l, b}, {l + d, c.y()}});
    } else if (name == u"plus" || name == u"mathPlus") {
        // Each arm is inset a quarter of the box from the two sides it does not reach.
        const double dx = w / 4, dy = h / 4;
        path = polygonPath({{l + dx, t},
                            {r - dx, t},
                            {r - dx, t + dy},
                            {r, t + dy},
                            {r, b - dy},
                            {r - dx, b - dy},
                            {r - dx, b},
                            {l + dx, b},
                            {l + dx, b - dy},
                            {l, b - dy},
                            {l, t + dy},
                            {l + dx, t + dy}});
    } else if (name == u"can" || name == u"flowChartMagneticDisk") {
        // The ellipses are a quarter of the height tall. The body runs over the top of the upper
        // ellipse, down the right side and round the bottom of the lower one. The whole upper
        // ellipse is then added so the lid shows as its own rim.
        const double e = h / 8;
        path.moveTo(l, t + e);
        path.arcTo(QRectF(l, t, w, 2 * e), 180, -180);
        path.lineTo(r, b - e);
        path.arcTo(QRectF(l, b - 2 * e, w, 2 * e), 0, -180);
        path.closeSubpath();
        path.addEllipse(QRectF(l, t, w, 2 * e));
    } else if (name == u"wedgeRectCallout" || name == u"wedgeRoundRectCallout") {
        // The body takes the top 80%, and the tail runs from its lower edge to the bottom near the
        // left. simplified merges the two into one outline.
        path.addRect(QRectF(l, t, w, h * 0.8));
        path.addPolygon(QPolygonF(
            {QPointF(l + w * 0.2, t + h * 0.8), QPointF(l + w * 0.1, b), QPointF(l + w * 0.35, t + h * 0.8)}));
        path = path.simplified();
    } else if (name == u"frame" || name == u"bevel" || name == u"plaque" || name == u"foldedCorner"
               || name == u"flowChartDocument" || name == u"flowChartPredefinedProcess") {
        // These have no outline of their own here and are drawn as plain rectangles.
        path.addRect(box);
    } else {
        return std::nullopt;
    }
    return path;
}

// The text's outline is stretched to fill box on each axis, without keeping its shape. Empty
// bounds, from empty text or text of spaces alone, give an empty path instead of a division by
// zero.
QPainterPath shapeText(const QString& text, const QFont& font, const QRectF& box)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    if (bounds.isEmpty())
        return {};
    QTransform fit;
    fit.translate(box.left(), box.top());
    fit.scale(box.width() / bounds.width(), box.height() / bounds.height());
    fit.translate(-bounds.left(), -bounds.top());
    return fit.map(path);
}

// Stored as a six-item list; pagePosition reads the items back in the same order.
void setPagePosition(QTextFormat& format, const PagePosition& p)
{
    format.setProperty(kShapePositionProperty,
                       QVariantList{int(p.horizontal), int(p.vertical), p.horizontalFromMargin, p.verticalFromMargin,
                                    p.offset, p.behindText});
}

std::optional<PagePosition> pagePosition(const QTextFormat& format)
{
    const QVariantList v = format.property(kShapePositionProperty).toList();
    // A list of any other length means the format has no page position.
    if (v.size() != 6)
        return std::nullopt;
    // Stored alignments outside Offset..End are pulled into that range.
    const auto align = [](const QVariant& a) {
        return PagePosition::Align(
            std::clamp(a.toInt(), int(PagePosition::Align::Offset), int(PagePosition::Align::End)));
    };
    PagePosition p;
    p.horizontal = align(v[0]);
    p.vertical = align(v[1]);
    p.horizontalFromMargin = v[2].toBool();
    p.verticalFromMargin = v[3].toBool();
    p.offset = v[4].toPointF();
    p.behindText = v[5].toBool();
    return p;
}

namespace {

// Where a drawing of that length starts on one axis of the page.
double placeOnAxis(PagePosition::Align align, bool fromMargin, double offset, double length, double paper,
                   double areaStart, double areaLength)
{
    // The offset is measured from the text area when fromMargin is set, otherwise from the paper's
    // edge.
    return fromMargin ? placedAlong(align, offset, areaStart, areaLength, length)
                      : placedAlong(align, offset, 0, paper, length);
}

} // namespace

// Goes over every fragment of the story and draws only the positioned shape objects on the asked
// layer, so each layer needs its own call. The transform is reset and scaled by devicePerPoint, so
// positions and sizes are points from the page's top-left whatever the painter's transform was.
void drawPositionedShapes(QPainter& painter, const QTextDocument& story, bool behindText, const QSizeF& paper,
                          const QRectF& textArea, double devicePerPoint)
{
    for (QTextBlock block = story.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const std::optional<PagePosition> position = pagePosition(format);
            if (format.objectType() != kShapeObjectType || !position || position->behindText != behindText)
                continue;
            const ShapeDrawing drawing = ShapeDrawing::fromBytes(format.property(kShapeDrawingProperty).toByteArray());
            const QSizeF size = drawing.size;
            const QPointF at(placeOnAxis(position->horizontal, position->horizontalFromMargin, position->offset.x(),
                                         size.width(), paper.width(), textArea.left(), textArea.width()),
                             placeOnAxis(position->vertical, position->verticalFromMargin, position->offset.y(),
                                         size.height(), paper.height(), textArea.top(), textArea.height()));
            painter.save();
            painter.resetTransform();
            painter.scale(devicePerPoint, devicePerPoint);
            drawing.paint(painter, QRectF(at, size));
            painter.restore();
        }
    }
}

void drawShapesIn(QTextDocument& document)
{
    // One static handler serves every document, so it outlives them; it is registered only when
    // the layout has none for the type.
    static ShapeObjectHandler handler;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    if (!layout->handlerForObject(kShapeObjectType))
        layout->registerHandler(kShapeObjectType, &handler);
}

} // namespace platform::text

#include "ShapeDrawing.moc"
