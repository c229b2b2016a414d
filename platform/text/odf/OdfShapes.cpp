/*
 * Reads one OpenDocument drawing element, a single shape or a group, into a ShapeDrawing of paths,
 * each with its fill, line and arrow ends. readOdfShapes runs a single OdfShapeReader: readItem
 * walks the element, recursing into groups, builds a path for each shape, applies its
 * draw:transform and styles it through the caller's lookOf by style name. drawing() then shifts
 * every path so the union of their bounds starts at the origin. One reader keeps the polyline
 * point budget for the whole drawing. The reader also limits group depth and caps the shape count
 * at kMaxDrawnShapes.
 */
#include "platform/text/odf/OdfShapes_p.h"

#include "platform/text/DocumentXml_p.h"

#include <QTransform>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

// Groups inside groups past this depth are left out.
constexpr int kMaxGroupDepth = 16;
// Points of polylines and polygons read at most, over a drawing.
constexpr int kMaxPoints = 100000;
// The line of a shape whose style names no width: a hairline, drawn as
// word processors draw it.
constexpr double kHairlinePoints = 0.5;

// A missing or unreadable length gives 0.
double length(const QXmlStreamReader& xml, QLatin1StringView name) { return lengthPoints(attr(xml, name)).value_or(0); }

// OpenDocument's names of the shapes of a custom shape, as presets.
QStringView presetOf(QStringView type)
{
    static const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"rectangle", u"rect"},
        {u"round-rectangle", u"roundRect"},
        {u"ellipse", u"ellipse"},
        {u"circle", u"ellipse"},
        {u"isosceles-triangle", u"triangle"},
        {u"right-triangle", u"rtTriangle"},
        {u"diamond", u"diamond"},
        {u"parallelogram", u"parallelogram"},
        {u"trapezoid", u"trapezoid"},
        {u"pentagon", u"pentagon"},
        {u"hexagon", u"hexagon"},
        {u"octagon", u"octagon"},
        {u"star4", u"star4"},
        {u"star5", u"star5"},
        {u"star6", u"star6"},
        {u"star8", u"star8"},
        {u"right-arrow", u"rightArrow"},
        {u"left-arrow", u"leftArrow"},
        {u"up-arrow", u"upArrow"},
        {u"down-arrow", u"downArrow"},
        {u"chevron", u"chevron"},
        {u"pentagon-right", u"homePlate"},
        {u"cross", u"plus"},
        {u"can", u"can"},
        {u"flowchart-process", u"rect"},
        {u"flowchart-decision", u"diamond"},
        {u"flowchart-terminator", u"flowChartTerminator"},
        {u"flowchart-connector", u"ellipse"},
        {u"flowchart-data", u"parallelogram"},
        {u"mso-spt1", u"rect"},
        {u"mso-spt2", u"roundRect"},
        {u"mso-spt3", u"ellipse"},
    };
    // Matching is exact and case-sensitive. An unlisted type gives an empty view, so that custom
    // shape gets no path and is dropped.
    for (const auto& [odf, preset] : names)
        if (type == QStringView(odf))
            return QStringView(preset);
    return {};
}

class OdfShapeReader {
public:
    // Only a reference to lookOf is kept, so the callback must outlive the reader, as it does
    // inside readOdfShapes.
    explicit OdfShapeReader(const std::function<FrameLines(const QString&)>& lookOf) : m_lookOf(lookOf) { }

    void readItem(QXmlStreamReader& xml, int depth)
    {
        const QStringView n = xml.name();
        const QString style = attr(xml, QLatin1StringView("style-name")).toString();
        // A group adds no path of its own. Children that are not shapes, or that lie deeper than
        // kMaxGroupDepth, are skipped whole.
        if (n == u"g") {
            while (xml.readNextStartElement()) {
                if (depth < kMaxGroupDepth && isOdfShape(xml.name()))
                    readItem(xml, depth + 1);
                else
                    xml.skipCurrentElement();
            }
            return;
        }
        const QRectF box(length(xml, QLatin1StringView("x")), length(xml, QLatin1StringView("y")),
                         length(xml, QLatin1StringView("width")), length(xml, QLatin1StringView("height")));
        const QString transform = attr(xml, QLatin1StringView("transform")).toString();
        QPainterPath path;
        bool open = false;
        if (n == u"rect") {
            const double radius = length(xml, QLatin1StringView("corner-radius"));
            // The corner radius is absolute, in the same points as the box.
            path.addRoundedRect(box, radius, radius);
        } else if (n == u"ellipse" || n == u"circle") {
            path.addEllipse(box);
        } else if (n == u"line" || n == u"connector") {
            // Lines take their ends from svg:x1..y2, not from the box.
            path.moveTo(length(xml, QLatin1StringView("x1")), length(xml, QLatin1StringView("y1")));
            path.lineTo(length(xml, QLatin1StringView("x2")), length(xml, QLatin1StringView("y2")));
            open = true;
        } else if (n == u"polyline" || n == u"polygon") {
            path = polyline(xml, box, n == u"polygon");
            open = n == u"polyline";
        } else if (n == u"custom-shape") {
            // Only enhanced-geometry is used, and each child, read or not, is skipped to its end.
            walkElement(xml, [&](QXmlStreamReader& x) {
                if (x.name() == u"enhanced-geometry") {
                    const QStringView preset = presetOf(attr(x, QLatin1StringView("type")));
                    if (!preset.isEmpty())
                        path = presetShapePath(preset, box).value_or(QPainterPath());
                    const QStringView mirrored = attr(x, QLatin1StringView("mirror-horizontal"));
                    // Mirrors about the vertical line through the box's centre: translate the
                    // centre to x = 0, flip, then translate back.
                    if (mirrored == u"true")
                        path = QTransform::fromTranslate(box.center().x(), 0)
                                   .scale(-1, 1)
                                   .translate(-box.center().x(), 0)
                                   .map(path);
                }
                x.skipCurrentElement();
                return true;
            });
        }
        // Branches that read no children still sit on the start element; skipping leaves the
        // reader past this element for the caller's loop.
        if (xml.tokenType() == QXmlStreamReader::StartElement && xml.name() == n)
            xml.skipCurrentElement();
        // Unknown elements, unknown presets and polylines with fewer than two points end here and
        // add nothing.
        if (path.isEmpty())
            return;
        // The transform works on the already placed path, about the page origin, not the box.
        path = turned(transform).map(path);
        add(path, m_lookOf(style), open);
    }

    ShapeDrawing drawing() const
    {
        // The drawing starts at its shapes' top-left corner.
        QRectF bounds;
        for (const DrawnShape& s : m_shapes)
            bounds |= s.path.boundingRect();
        ShapeDrawing d;
        d.size = bounds.size();
        for (DrawnShape s : m_shapes) {
            s.path.translate(-bounds.topLeft());
            d.shapes.append(s);
        }
        return d;
    }

private:
    QPainterPath polyline(const QXmlStreamReader& xml, const QRectF& box, bool closed)
    {
        // svg:points in the coordinates of svg:viewBox, scaled to the box.
        const QList<QStringView> view = attr(xml, QLatin1StringView("viewBox")).split(u' ', Qt::SkipEmptyParts);
        double vx = 0, vy = 0, vw = box.width(), vh = box.height();
        if (view.size() == 4) {
            vx = view[0].toDouble();
            vy = view[1].toDouble();
            vw = view[2].toDouble();
            vh = view[3].toDouble();
        }
        // For example, viewBox "0 0 1000 500" on a 100×50 box gives sx = sy = 0.1, so "500,250"
        // lands at (left + 50, top + 25). Without a viewBox, points are offsets from the box's
        // corner.
        const double sx = vw > 0 ? box.width() / vw : 1, sy = vh > 0 ? box.height() / vh : 1;
        QPolygonF points;
        for (QStringView pair : attr(xml, QLatin1StringView("points")).split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype comma = pair.indexOf(u',');
            // Pairs without a comma are dropped and not counted. Past kMaxPoints, every later
            // point in the drawing is dropped.
            if (comma < 0 || ++m_points > kMaxPoints)
                continue;
            points << QPointF(box.left() + (pair.left(comma).toDouble() - vx) * sx,
                              box.top() + (pair.mid(comma + 1).toDouble() - vy) * sy);
        }
        QPainterPath path;
        if (points.size() < 2)
            return path;
        path.addPolygon(points);
        if (closed)
            path.closeSubpath();
        return path;
    }

    // draw:transform's rotate and translate ("rotate (0.5) translate (1cm 2cm)").
    static QTransform turned(const QString& transform)
    {
        QTransform t;
        qsizetype at = 0;
        while (at < transform.size()) {
            const qsizetype open = transform.indexOf(QLatin1Char('('), at);
            const qsizetype close = transform.indexOf(QLatin1Char(')'), open);
            if (open < 0 || close < 0)
                break;
            const QString name = transform.mid(at, open - at).trimmed();
            const QStringList args
                = transform.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // In QTransform's row-vector order, each `t *=` applies after the steps before it. So
            // "rotate (0.5) translate (1cm 2cm)" rotates first, then moves. The angle's sign is
            // flipped before rotateRadians.
            if (name == u"rotate" && args.size() == 1)
                t *= QTransform().rotateRadians(-args[0].toDouble());
            else if (name == u"translate" && args.size() == 2)
                t *= QTransform::fromTranslate(lengthPoints(args[0]).value_or(0), lengthPoints(args[1]).value_or(0));
            // Any other name, or a wrong number of arguments, is skipped.
            at = close + 1;
        }
        return t;
    }

    void add(const QPainterPath& path, const FrameLines& look, bool open)
    {
        DrawnShape shape;
        shape.path = path;
        // Closed shapes are filled unless the style says "none"; with no fill colour named, a
        // fixed default colour is used.
        if (!open && look.filled.value_or(true))
            shape.fill = look.fillColor.value_or(QColor(0x72, 0x9f, 0xcf));
        // An unset stroke still draws a line; only an explicit "none" removes it.
        if (look.stroke != QTextFrameFormat::BorderStyle_None) {
            shape.line = look.strokeColor.value_or(QColor(Qt::black));
            shape.lineWidth = look.strokeWidth.value_or(0) > 0 ? *look.strokeWidth : kHairlinePoints;
            shape.dash = look.stroke == QTextFrameFormat::BorderStyle_Dashed ? Qt::DashLine : Qt::SolidLine;
        }
        shape.arrowAtStart = look.arrowAtStart.value_or(false);
        shape.arrowAtEnd = look.arrowAtEnd.value_or(false);
        // A shape with neither fill nor line, such as an open line whose stroke is "none", is
        // dropped. So is any shape past kMaxDrawnShapes.
        if ((shape.fill || shape.line) && m_shapes.size() < kMaxDrawnShapes)
            m_shapes.append(shape);
    }

    const std::function<FrameLines(const QString&)>& m_lookOf;
    QList<DrawnShape> m_shapes;
    int m_points = 0;
};

} // namespace

bool isOdfShape(QStringView name)
{
    // "g" is included so that groups recurse through readItem.
    return name == u"rect" || name == u"ellipse" || name == u"circle" || name == u"line" || name == u"connector"
        || name == u"polyline" || name == u"polygon" || name == u"custom-shape" || name == u"g";
}

std::optional<ShapeDrawing> readOdfShapes(QXmlStreamReader& xml,
                                          const std::function<FrameLines(const QString& style)>& lookOf)
{
    OdfShapeReader reader(lookOf);
    reader.readItem(xml, 0);
    ShapeDrawing drawing = reader.drawing();
    // No drawable shape at all gives nullopt rather than an empty drawing.
    if (drawing.isEmpty())
        return std::nullopt;
    return drawing;
}

} // namespace platform::text
