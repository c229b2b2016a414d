/*
 * Turns one OfficeArt shape from a binary Word drawing into a DrawnShape placed in a given box in
 * points. The path comes either from the shape's vertex and segment arrays, scaled from its
 * geometry rectangle into the box, or from a DrawingML preset chosen by the shape kind. It is then
 * flipped about the box's centre as the shape's flags say. Fill and outline come from the shape's
 * properties, with white and black when no colour is given. Shapes with no path, or with neither
 * fill nor line, give nothing.
 */
#include "platform/text/word/OfficeArtDrawing_p.h"

#include "platform/text/word/WordBytes_p.h"

#include <QTransform>

#include <algorithm>

namespace platform::text {

namespace {

// Shape properties read here.
enum : quint16 {
    GeometryLeftProperty = 0x0140, // then top, right and bottom
    GeometryTopProperty = 0x0141,
    GeometryRightProperty = 0x0142,
    GeometryBottomProperty = 0x0143,
    VerticesProperty = 0x0145,
    SegmentsProperty = 0x0146,
    FillColorProperty = 0x0181,
    LineColorProperty = 0x01C0,
    LineWidthProperty = 0x01CB,
    LineDashingProperty = 0x01CE,
    LineStartArrowProperty = 0x01D0,
    LineEndArrowProperty = 0x01D1,
};
// A free form's coordinates span this by default.
constexpr qint32 kDefaultGeometry = 21600;
constexpr double kEmuPerPoint = 12700;
// Lines wider than this are damage.
constexpr double kMaxLinePoints = 144;
// Vertices of one free form; the rest of a longer one is left out.
constexpr int kMaxVertices = 16384;

// The shape kinds drawn, by the name of the preset that draws them.
const char* presetOf(quint16 kind)
{
    // Kinds not listed here draw nothing unless the shape carries its own vertices.
    switch (kind) {
    case 1:
    case 75:
    case 109:
    case 202:
        return "rect";
    case 2:
    case 176:
        return "roundRect";
    case 3:
    case 120:
        return "ellipse";
    case 4:
    case 110:
        return "diamond";
    case 5:
        return "triangle";
    case 6:
        return "rtTriangle";
    case 7:
    case 111:
        return "parallelogram";
    case 8:
        return "trapezoid";
    case 9:
        return "hexagon";
    case 10:
        return "octagon";
    case 11:
        return "plus";
    case 12:
        return "star5";
    case 13:
        return "rightArrow";
    case 15:
        return "homePlate";
    case 20:
    case 32:
        return "line";
    case 22:
        return "can";
    case 33:
    case 34:
    case 35:
    case 36:
        return "bentConnector3";
    case 37:
    case 38:
    case 39:
    case 40:
        return "curvedConnector3";
    case 55:
        return "chevron";
    case 56:
        return "pentagon";
    case 58:
        return "star8";
    case 61:
        return "wedgeRectCallout";
    case 62:
        return "wedgeRoundRectCallout";
    case 65:
        return "foldedCorner";
    case 66:
        return "leftArrow";
    case 67:
        return "downArrow";
    case 68:
        return "upArrow";
    case 112:
        return "flowChartPredefinedProcess";
    case 114:
        return "flowChartDocument";
    case 116:
        return "flowChartTerminator";
    case 187:
        return "star4";
    default:
        return nullptr;
    }
}

// A colour as red, green and blue bytes; one from the palette, the scheme
// or the system's colours is not known here.
QColor colorOf(const OfficeArtShape& shape, quint16 id, QColor byDefault)
{
    const auto it = shape.properties.constFind(id);
    // When the property is absent, or any of the bits 0x19 in its top byte is set, the default is
    // used. Otherwise the low three bytes are red, green and blue from the lowest up.
    if (it == shape.properties.cend() || (*it >> 24) & 0x19)
        return byDefault;
    return QColor(int(*it & 0xFF), int((*it >> 8) & 0xFF), int((*it >> 16) & 0xFF));
}

Qt::PenStyle dashOf(quint32 dashing)
{
    switch (dashing) {
    case 0:
        return Qt::SolidLine;
    case 2:
    case 5:
        return Qt::DotLine;
    case 3:
    case 8:
    case 9:
        return Qt::DashDotLine;
    case 4:
    case 10:
        return Qt::DashDotDotLine;
    default:
        return Qt::DashLine;
    }
}

// An array of a complex property: its count, its room, the size of each
// element, then the elements.
struct Array {
    const QByteArray& data;
    int count = 0;
    int elementSize = 0;

    // The element count is a u16 at offset 0 and the element size a u16 at offset 4. The size
    // 0xFFF0 is read as 4. The count is cut to what the bytes hold. Example: 30 bytes, size 4,
    // count 10 gives min(10, (30-6)/4) = 6.
    explicit Array(const QByteArray& bytes) : data(bytes)
    {
        const WordBytes b{data};
        const int size = b.u16(4);
        elementSize = size == 0xFFF0 ? 4 : size;
        if (data.size() >= 6 && elementSize > 0)
            count = int(std::min<qint64>(b.u16(0), (data.size() - 6) / elementSize));
    }
};

QList<QPointF> verticesOf(const QByteArray& bytes)
{
    const Array array(bytes);
    const WordBytes b{bytes};
    QList<QPointF> points;
    // Four-byte vertices are two signed 16-bit coordinates and eight-byte ones two signed 32-bit
    // coordinates. Any other size gives no vertices.
    if (array.elementSize != 4 && array.elementSize != 8)
        return points;
    for (int i = 0; i < array.count && i < kMaxVertices; ++i) {
        const qint64 at = 6 + qint64(i) * array.elementSize;
        points.append(array.elementSize == 4 ? QPointF(b.s16(at), b.s16(at + 2)) : QPointF(b.s32(at), b.s32(at + 4)));
    }
    return points;
}

// The free form's path in its own coordinates: the segments' commands
// (line, curve, move, close, end; escapes skip the vertices they name),
// else a line through all vertices.
QPainterPath freeFormPath(const QList<QPointF>& vertices, const QByteArray& segments)
{
    QPainterPath path;
    if (vertices.isEmpty())
        return path;
    const Array array(segments);
    const WordBytes b{segments};
    // Without usable 2-byte segment entries, the vertices are joined as one open polyline.
    if (array.count == 0 || array.elementSize != 2) {
        path.moveTo(vertices[0]);
        for (qsizetype i = 1; i < vertices.size(); ++i)
            path.lineTo(vertices[i]);
        return path;
    }
    qsizetype next = 0;
    // Vertices are consumed in order across all segments. Running out yields nothing rather than
    // reading past the list.
    const auto take = [&]() { return next < vertices.size() ? std::optional(vertices[next++]) : std::nullopt; };
    for (int i = 0; i < array.count; ++i) {
        const quint16 segment = b.u16(6 + 2 * qint64(i));
        // The top 3 bits give the command and the low 13 bits its repeat count, with at least 1.
        // Example: 0x2002 is command 1 repeated twice, so it takes six vertices for two curves.
        const int type = segment >> 13;
        const int count = std::max(1, segment & 0x1FFF);
        switch (type) {
        case 0: // lines
            for (int n = 0; n < count; ++n)
                if (const auto p = take())
                    path.elementCount() ? path.lineTo(*p) : path.moveTo(*p);
            break;
        case 1: // curves of three vertices each
            for (int n = 0; n < count; ++n) {
                const auto c1 = take(), c2 = take(), end = take();
                // A curve short of three vertices ends the whole path there.
                if (!end)
                    return path;
                if (!path.elementCount())
                    path.moveTo(*c1);
                path.cubicTo(*c1, *c2, *end);
            }
            break;
        case 2: // a new figure
            if (const auto p = take())
                path.moveTo(*p);
            break;
        case 3:
            path.closeSubpath();
            break;
        case 4:
            return path; // the end
        case 5: // an escape, whose vertices are not drawn
            // Only the low byte counts vertices to skip here, not all 13 count bits.
            next += segment & 0xFF;
            break;
        default:
            break;
        }
    }
    return path;
}

std::optional<QPainterPath> pathOf(const OfficeArtShape& shape, const QRectF& box)
{
    const auto vertices = shape.complex.constFind(VerticesProperty);
    if (vertices != shape.complex.cend()) {
        const QPainterPath own = freeFormPath(verticesOf(*vertices), shape.complex.value(SegmentsProperty));
        // A shape with vertices that give an empty path draws nothing. It does not fall back to a
        // preset.
        if (own.isEmpty())
            return std::nullopt;
        const auto value = [&](quint16 id, qint32 byDefault) {
            // Properties are stored unsigned. Casting to qint32 lets negative geometry bounds keep
            // their sign. Missing bounds span 0..21600.
            return double(qint32(shape.properties.value(id, quint32(byDefault))));
        };
        const double left = value(GeometryLeftProperty, 0), top = value(GeometryTopProperty, 0);
        const double right = value(GeometryRightProperty, kDefaultGeometry);
        const double bottom = value(GeometryBottomProperty, kDefaultGeometry);
        // Equal bounds would divide by zero when scaling, so such a shape is dropped.
        if (right == left || bottom == top)
            return std::nullopt;
        QTransform toBox;
        toBox.translate(box.left(), box.top());
        // Maps the geometry rectangle onto the box. Example: bounds 0..21600 on a 216 pt wide box
        // scale x by 0.01.
        toBox.scale(box.width() / (right - left), box.height() / (bottom - top));
        toBox.translate(-left, -top);
        return toBox.map(own);
    }
    const char* preset = presetOf(shape.kind);
    return preset ? presetShapePath(QString::fromLatin1(preset), box) : std::nullopt;
}

} // namespace

std::optional<DrawnShape> officeArtDrawnShape(const OfficeArtShape& shape, const QRectF& box)
{
    std::optional<QPainterPath> path = pathOf(shape, box);
    if (!path)
        return std::nullopt;
    // Flipped across or down within its box.
    if (shape.isFlippedAcross() || shape.isFlippedDown()) {
        QTransform flip;
        flip.translate(box.center().x(), box.center().y());
        flip.scale(shape.isFlippedAcross() ? -1 : 1, shape.isFlippedDown() ? -1 : 1);
        flip.translate(-box.center().x(), -box.center().y());
        *path = flip.map(*path);
    }
    DrawnShape drawn;
    drawn.path = *path;
    // Kinds 20 and 32 to 40 are the ones presetOf draws as lines and connectors. They are never
    // filled.
    const bool lineKind = shape.kind == 20 || (shape.kind >= 32 && shape.kind <= 40);
    // The fill-flag bit defaults to on when the property is absent. Shapes filled with a picture
    // are not filled with a colour.
    const bool filled = shape.flag(kOfficeArtFillFlags, 4, true) && !lineKind
        && shape.properties.value(kOfficeArtFillType) != kOfficeArtPictureFill;
    if (filled)
        drawn.fill = colorOf(shape, FillColorProperty, Qt::white);
    if (shape.flag(kOfficeArtLineFlags, 3, true)) {
        drawn.line = colorOf(shape, LineColorProperty, Qt::black);
        if (shape.properties.contains(LineWidthProperty))
            drawn.lineWidth = std::clamp(shape.properties.value(LineWidthProperty) / kEmuPerPoint, 0.0, kMaxLinePoints);
        // An absent dashing property reads as 0, which is solid.
        drawn.dash = dashOf(shape.properties.value(LineDashingProperty));
        drawn.arrowAtStart = shape.properties.value(LineStartArrowProperty) != 0;
        drawn.arrowAtEnd = shape.properties.value(LineEndArrowProperty) != 0;
    }
    if (!drawn.fill && !drawn.line)
        return std::nullopt;
    return drawn;
}

} // namespace platform::text
