/*
 * Reads one DrawingML shape, group or canvas from a Word document and appends drawn shapes, text
 * boxes or plain text to a DrawingMLShapes. ShapeReader walks the elements recursively and passes
 * down a QTransform that takes each item's parent coordinates to drawing points. Groups fold their
 * own transform and child-coordinate mapping into it. Each shape applies its own rotation and flip
 * before that transform, then builds a path from a preset, from captured free-form geometry, or
 * from a plain rectangle. Colours come from the shape's own properties, else from its style
 * references resolved against a fixed default palette.
 */
#include "platform/text/word/DrawingMLShapes_p.h"

#include "platform/text/DocumentXml_p.h"

#include <QTransform>
#include <QXmlStreamReader>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

// Points are 1/72 inch and an EMU is 1/914400 inch, so a point is 12,700 EMU.
constexpr double kEmuPerPoint = 12700.0;
// DrawingML angles are in 60,000ths of a degree.
constexpr double kAngleUnits = 60000.0;
// Groups inside groups past this depth are left out.
constexpr int kMaxGroupDepth = 16;
// Points of a free-form path's segments, over all its paths.
constexpr int kMaxPathPoints = 100000;
// An outline of no width of its own: three quarters of a point.
constexpr double kDefaultLineEmu = 9525;
// Coordinates past this many EMU are damage (some 15,000 inches).
constexpr double kMaxEmu = 2e11;

// The colours of Office's default theme, which shapes name by their role.
std::optional<QColor> schemeColor(QStringView name)
{
    // This fixed table is the only palette consulted. A name missing from it gives no colour, so a
    // schemeClr with an unknown name draws nothing.
    static const std::pair<const char16_t*, QRgb> colors[] = {
        {u"dk1", 0x000000},     {u"tx1", 0x000000},     {u"lt1", 0xFFFFFF},     {u"bg1", 0xFFFFFF},
        {u"dk2", 0x44546A},     {u"tx2", 0x44546A},     {u"lt2", 0xE7E6E6},     {u"bg2", 0xE7E6E6},
        {u"accent1", 0x4472C4}, {u"accent2", 0xED7D31}, {u"accent3", 0xA5A5A5}, {u"accent4", 0xFFC000},
        {u"accent5", 0x5B9BD5}, {u"accent6", 0x70AD47}, {u"hlink", 0x0563C1},   {u"folHlink", 0x954F72},
    };
    for (const auto& [key, rgb] : colors)
        if (name == QStringView(key))
            return QColor::fromRgb(rgb);
    return std::nullopt;
}

// Every numeric attribute goes through here, including angles and percentages. Unparsable,
// infinite or NaN values, and any whose magnitude exceeds kMaxEmu, give the fallback instead.
// Example: rot="5400000" passes unchanged.
double number(const QXmlStreamReader& xml, QLatin1StringView name, double fallback = 0)
{
    bool ok = false;
    const double value = attr(xml, name).toDouble(&ok);
    return ok && std::isfinite(value) && std::abs(value) <= kMaxEmu ? value : fallback;
}

// A colour element's value with its modifiers, read to its end.
std::optional<QColor> readColorValue(QXmlStreamReader& xml)
{
    // Take the name and val as views before reading on, since the modifier loop below moves the
    // reader.
    const QStringView kind = xml.name();
    const QStringView val = attr(xml, QLatin1StringView("val"));
    std::optional<QColor> color;
    // srgbClr must be exactly six hex digits. A colour Qt cannot parse is dropped below, but its
    // modifiers are still consumed so the element is read to its end.
    if (kind == u"srgbClr" && val.size() == 6)
        color = QColor(QLatin1Char('#') + val.toString());
    else if (kind == u"sysClr")
        color = QColor(QLatin1Char('#') + attr(xml, QLatin1StringView("lastClr")).toString());
    else if (kind == u"schemeClr")
        color = schemeColor(val);
    else if (kind == u"prstClr")
        color = QColor(val.toString());
    if (color && !color->isValid())
        color.reset();
    while (xml.readNextStartElement()) {
        const QStringView m = xml.name();
        // Modifier values are in 1/100000, so 100000 is 1.0. Example: lumMod val="75000" scales
        // HSL lightness by 0.75, and lumOff val="20000" then adds 0.2.
        const double v = number(xml, QLatin1StringView("val")) / 100000.0;
        if (color) {
            float h, s, l, a;
            color->getHslF(&h, &s, &l, &a);
            if (m == u"lumMod")
                l *= float(v);
            else if (m == u"lumOff")
                l += float(v);
            else if (m == u"alpha")
                a = float(v);
            // Lightness and alpha changes go through HSL and are clamped to 0..1. Shade scales
            // each RGB channel towards black, and tint scales each channel's distance from white.
            if (m == u"lumMod" || m == u"lumOff" || m == u"alpha")
                color->setHslF(h, s, std::clamp(l, 0.0f, 1.0f), std::clamp(a, 0.0f, 1.0f));
            else if (m == u"shade")
                *color = QColor::fromRgbF(color->redF() * float(v), color->greenF() * float(v),
                                          color->blueF() * float(v), color->alphaF());
            else if (m == u"tint")
                *color = QColor::fromRgbF(1 - (1 - color->redF()) * float(v), 1 - (1 - color->greenF()) * float(v),
                                          1 - (1 - color->blueF()) * float(v), color->alphaF());
        }
        xml.skipCurrentElement();
    }
    return color;
}

// The colour a fill element (solidFill, gradFill, pattFill) gives, read to
// its end: a gradient's first stop, a pattern's foreground.
std::optional<QColor> readFillColor(QXmlStreamReader& xml)
{
    // Only the first colour element is kept. Later ones are still read to their end so the reader
    // stays in step.
    std::optional<QColor> color;
    walkElement(xml, [&](QXmlStreamReader& x) {
        const QStringView n = x.name();
        if (n == u"srgbClr" || n == u"schemeClr" || n == u"sysClr" || n == u"prstClr") {
            const std::optional<QColor> c = readColorValue(x);
            if (!color)
                color = c;
            return true;
        }
        return false;
    });
    return color;
}

// Fill and line are optional-of-optional so "said to be none" (noFill) stays distinct from "not
// said", which falls back to the style.
struct Look {
    std::optional<std::optional<QColor>> fill; // none: not said; an empty colour: no fill
    std::optional<std::optional<QColor>> line;
    double lineEmu = kDefaultLineEmu;
    Qt::PenStyle dash = Qt::SolidLine;
    bool arrowAtStart = false, arrowAtEnd = false;
};

void readOutline(QXmlStreamReader& xml, Look& look)
{
    // An ln element without a w attribute keeps the default width. Colour, dash and arrows come
    // from its children.
    look.lineEmu = number(xml, QLatin1StringView("w"), kDefaultLineEmu);
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"noFill") {
            look.line = std::optional<QColor>();
            xml.skipCurrentElement();
        } else if (n == u"solidFill" || n == u"gradFill" || n == u"pattFill") {
            look.line = readFillColor(xml);
        } else if (n == u"prstDash") {
            const QStringView v = attr(xml, QLatin1StringView("val"));
            // Case-sensitive matches are tried in order. A value containing "dashDot" gives
            // dash-dot. Otherwise one containing "Dot", or exactly "dot", gives dotted (for
            // example "sysDot"). "solid" gives solid, and any other value is dashed.
            look.dash = v.contains(u"dashDot")      ? Qt::DashDotLine
                : v.contains(u"Dot") || v == u"dot" ? Qt::DotLine
                : v == u"solid"                     ? Qt::SolidLine
                                                    : Qt::DashLine;
            xml.skipCurrentElement();
        } else if (n == u"headEnd" || n == u"tailEnd") {
            const QStringView type = attr(xml, QLatin1StringView("type"));
            (n == u"headEnd" ? look.arrowAtStart : look.arrowAtEnd) = !type.isEmpty() && type != u"none";
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
}

// A shape's box within its parent (EMU) and how it is turned.
struct Frame {
    QRectF box;
    double rotation = 0; // degrees, clockwise
    bool flipH = false, flipV = false;
    QRectF children; // a group's: the box its children's coordinates fill
};

Frame readTransform(QXmlStreamReader& xml)
{
    Frame f;
    // Example: rot="5400000" is 90 degrees clockwise.
    f.rotation = number(xml, QLatin1StringView("rot")) / kAngleUnits;
    const auto on = [&](QLatin1StringView name) {
        const QStringView v = attr(xml, name);
        return v == u"1" || v == u"true";
    };
    f.flipH = on(QLatin1StringView("flipH"));
    f.flipV = on(QLatin1StringView("flipV"));
    // off/ext give the shape's box in its parent's coordinates. chOff/chExt give the coordinate
    // space that a group's children use.
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"off")
            f.box.moveTopLeft(QPointF(number(xml, QLatin1StringView("x")), number(xml, QLatin1StringView("y"))));
        else if (n == u"ext")
            f.box.setSize(QSizeF(number(xml, QLatin1StringView("cx")), number(xml, QLatin1StringView("cy"))));
        else if (n == u"chOff")
            f.children.moveTopLeft(QPointF(number(xml, QLatin1StringView("x")), number(xml, QLatin1StringView("y"))));
        else if (n == u"chExt")
            f.children.setSize(QSizeF(number(xml, QLatin1StringView("cx")), number(xml, QLatin1StringView("cy"))));
        xml.skipCurrentElement();
    }
    return f;
}

// Turns and flips about the box's centre, as the shape's transform says.
QTransform turned(const Frame& f)
{
    // Steps run outside-in on a point: move the centre to the origin, flip, rotate, then move
    // back. The box itself stays centred where it was.
    QTransform t;
    const QPointF c = f.box.center();
    t.translate(c.x(), c.y());
    t.rotate(f.rotation);
    t.scale(f.flipH ? -1 : 1, f.flipV ? -1 : 1);
    t.translate(-c.x(), -c.y());
    return t;
}

// A free-form geometry's paths, each in its own coordinates scaled to box.
QPainterPath readCustomGeometry(QXmlStreamReader& xml, const QRectF& box, int& points)
{
    QPainterPath result;
    // Each path element becomes its own subpath set in the result. Elements other than path are
    // not read here.
    walkElement(xml, [&](QXmlStreamReader& x) {
        if (x.name() != u"path")
            return false;
        const double w = number(x, QLatin1StringView("w")), h = number(x, QLatin1StringView("h"));
        // A path's w and h give its coordinate space. When either is missing or zero, that axis is
        // left unscaled.
        const double sx = w > 0 ? box.width() / w : 1, sy = h > 0 ? box.height() / h : 1;
        QPainterPath path;
        const auto map = [&](const QPointF& p) { return QPointF(box.left() + p.x() * sx, box.top() + p.y() * sy); };
        while (x.readNextStartElement()) {
            const QStringView segment = x.name();
            if (segment == u"close") {
                path.closeSubpath();
                x.skipCurrentElement();
                continue;
            }
            // The arc starts at the current point, which lies on the ellipse at stAng. So the
            // centre is found by stepping back along that angle. Example: at (100,0), wR=hR=50,
            // stAng=0 gives centre (50,0). Angles are negated for Qt's counter-clockwise arcTo,
            // since DrawingML measures clockwise.
            if (segment == u"arcTo") {
                const double wR = number(x, QLatin1StringView("wR")) * sx, hR = number(x, QLatin1StringView("hR")) * sy;
                const double start = number(x, QLatin1StringView("stAng")) / kAngleUnits;
                const double sweep = number(x, QLatin1StringView("swAng")) / kAngleUnits;
                const QPointF at = path.currentPosition();
                const QPointF centre(at.x() - wR * std::cos(qDegreesToRadians(start)),
                                     at.y() - hR * std::sin(qDegreesToRadians(start)));
                path.arcTo(QRectF(centre.x() - wR, centre.y() - hR, 2 * wR, 2 * hR), -start, -sweep);
                x.skipCurrentElement();
                continue;
            }
            QList<QPointF> pts;
            while (x.readNextStartElement()) {
                // points is shared by the whole reader and counts every pt, kept or not. Once it
                // passes kMaxPathPoints, points are dropped, and segments left short of points are
                // not drawn.
                if (x.name() == u"pt" && ++points <= kMaxPathPoints)
                    pts.append(map(QPointF(number(x, QLatin1StringView("x")), number(x, QLatin1StringView("y")))));
                x.skipCurrentElement();
            }
            if (segment == u"moveTo" && pts.size() >= 1)
                path.moveTo(pts[0]);
            else if (segment == u"lnTo" && pts.size() >= 1)
                path.lineTo(pts[0]);
            else if (segment == u"quadBezTo" && pts.size() >= 2)
                path.quadTo(pts[0], pts[1]);
            else if (segment == u"cubicBezTo" && pts.size() >= 3)
                path.cubicTo(pts[0], pts[1], pts[2]);
        }
        result.addPath(path);
        return true;
    });
    return result;
}

// One reader serves one call of readDrawingMLShapes. It holds the output and a point count that
// runs across every shape it reads.
class ShapeReader {
public:
    ShapeReader(DrawingMLShapes& out, bool boxesAllowed) : m_out(out), m_boxesAllowed(boxesAllowed) { }

    // toDrawing maps the item's parent's coordinates to the drawing's
    // points; root: the item is the outermost, which starts the drawing.
    void readItem(QXmlStreamReader& xml, const QTransform& toDrawing, bool root, int depth)
    {
        const QStringView n = xml.name();
        // Anything other than a group, canvas or shape is skipped whole, so the reader always ends
        // at the item's end.
        if (n == u"wgp" || n == u"grpSp" || n == u"wpc")
            readGroup(xml, toDrawing, root, depth);
        else if (n == u"wsp" || n == u"sp" || n == u"cxnSp")
            readShape(xml, toDrawing, root);
        else
            xml.skipCurrentElement();
    }

private:
    void readGroup(QXmlStreamReader& xml, QTransform toDrawing, bool root, int depth)
    {
        // A canvas has no transform of its own: its shapes lie in its box.
        const bool canvas = xml.name() == u"wpc";
        // A canvas starts as already placed, so any grpSpPr it holds is ignored. Only the first
        // grpSpPr of a group is applied.
        bool placed = canvas;
        while (xml.readNextStartElement()) {
            const QStringView n = xml.name();
            if (n == u"grpSpPr" && !placed) {
                walkElement(xml, [&](QXmlStreamReader& x) {
                    if (x.name() != u"xfrm")
                        return false;
                    const Frame f = readTransform(x);
                    QTransform group = turned(f);
                    // The outermost item is moved so its box's top left becomes the drawing's
                    // origin.
                    if (root)
                        group *= QTransform::fromTranslate(-f.box.left(), -f.box.top());
                    // Qt composes left to right: child coordinates map into the group's box, are
                    // turned about its centre, then go to the drawing. Example: chOff (0,0), chExt
                    // (1000,1000), off (500,500), ext (2000,2000) sends child point (1000,1000) to
                    // (2500,2500).
                    if (!f.children.isEmpty() && !f.box.isEmpty()) {
                        QTransform children;
                        children.translate(f.box.left(), f.box.top());
                        children.scale(f.box.width() / f.children.width(), f.box.height() / f.children.height());
                        children.translate(-f.children.left(), -f.children.top());
                        toDrawing = children * group * toDrawing;
                    } else {
                        toDrawing = group * toDrawing;
                    }
                    return true;
                });
                placed = true;
            } else if (depth < kMaxGroupDepth
                       && (n == u"wsp" || n == u"sp" || n == u"cxnSp" || n == u"grpSp" || n == u"wgp")) {
                readItem(xml, toDrawing, false, depth + 1);
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    void readShape(QXmlStreamReader& xml, const QTransform& toDrawing, bool root)
    {
        Frame frame;
        std::optional<QString> preset;
        // Custom geometry is kept as bytes and parsed after the whole shape is read. That way the
        // frame from xfrm is known whichever order spPr lists them in.
        QByteArray custom;
        Look own, style;
        std::optional<DrawingMLShapes::TextBox> box;
        while (xml.readNextStartElement()) {
            const QStringView n = xml.name();
            if (n == u"spPr") {
                readProperties(xml, frame, preset, custom, own);
            } else if (n == u"style") {
                readStyle(xml, style);
            } else if (n == u"txbx" || n == u"txBody") {
                walkElement(xml, [&](QXmlStreamReader& x) {
                    if (x.name() != u"txbxContent")
                        return false;
                    // When boxes are not allowed, the text is flattened with whitespace simplified
                    // and joined by single spaces. The shape is then drawn as usual.
                    if (m_boxesAllowed) {
                        box = DrawingMLShapes::TextBox{captureElement(x), 0, false};
                    } else {
                        if (!m_out.text.isEmpty())
                            m_out.text += QLatin1Char(' ');
                        m_out.text += x.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
                    }
                    return true;
                });
            } else {
                xml.skipCurrentElement();
            }
        }
        // Same order as a group: the shape's own turn and flip, the root's shift to the origin,
        // then its parents' transform to points.
        QTransform toPoints = turned(frame);
        if (root)
            toPoints *= QTransform::fromTranslate(-frame.box.left(), -frame.box.top());
        toPoints *= toDrawing;
        // The shape's own line wins if said, including an explicit noFill. Otherwise the style's
        // line applies, else none.
        const std::optional<QColor> line = own.line.value_or(style.line.value_or(std::nullopt));
        // A captured text box replaces the drawn shape entirely: its geometry and fill are not
        // drawn.
        if (box) {
            // A shape with text is read as a text box, framed where it has a line.
            box->width = frame.box.width() / kEmuPerPoint;
            box->border = line.has_value();
            m_out.textBoxes.append(*box);
            return;
        }
        QPainterPath path;
        const QRectF local(frame.box.topLeft(), frame.box.size());
        if (!custom.isEmpty()) {
            QXmlStreamReader geometry(custom);
            if (geometry.readNextStartElement())
                path = readCustomGeometry(geometry, local, m_points);
        } else if (const std::optional<QPainterPath> known
                   = presetShapePath(preset.value_or(QStringLiteral("rect")), local)) {
            path = *known;
        } else {
            path.addRect(local);
        }
        DrawnShape shape;
        shape.path = toPoints.map(path);
        shape.fill = own.fill.value_or(style.fill.value_or(std::nullopt));
        shape.line = line;
        // The transform takes EMU to points and scales the shape with its groups.
        shape.lineWidth = own.lineEmu * std::sqrt(std::abs(toPoints.determinant()));
        shape.dash = own.dash;
        shape.arrowAtStart = own.arrowAtStart;
        shape.arrowAtEnd = own.arrowAtEnd;
        // Shapes with neither fill nor line add nothing. Past kMaxDrawnShapes, further shapes are
        // dropped.
        if ((shape.fill || shape.line) && m_out.drawing.shapes.size() < kMaxDrawnShapes)
            m_out.drawing.shapes.append(shape);
    }

    void readProperties(QXmlStreamReader& xml, Frame& frame, std::optional<QString>& preset, QByteArray& custom,
                        Look& look)
    {
        while (xml.readNextStartElement()) {
            const QStringView n = xml.name();
            if (n == u"xfrm") {
                frame = readTransform(xml);
            } else if (n == u"prstGeom") {
                preset = attr(xml, QLatin1StringView("prst")).toString();
                xml.skipCurrentElement();
            } else if (n == u"custGeom") {
                custom = captureElement(xml);
            } else if (n == u"noFill") {
                look.fill = std::optional<QColor>();
                xml.skipCurrentElement();
            } else if (n == u"solidFill" || n == u"gradFill" || n == u"pattFill") {
                look.fill = readFillColor(xml);
            } else if (n == u"ln") {
                readOutline(xml, look);
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    // A shape style's fill and line: references to the theme's, in a colour.
    static void readStyle(QXmlStreamReader& xml, Look& look)
    {
        while (xml.readNextStartElement()) {
            const QStringView n = xml.name();
            // idx is read for every child. An lnRef or fillRef with idx 0 or none sets nothing, so
            // the shape falls back to no fill or line.
            const bool used = number(xml, QLatin1StringView("idx")) > 0;
            if (n == u"lnRef" || n == u"fillRef") {
                std::optional<QColor> color;
                // Only the first colour in the reference is used. Any further children are still
                // consumed.
                while (xml.readNextStartElement()) {
                    const std::optional<QColor> c = readColorValue(xml);
                    if (!color)
                        color = c;
                }
                if (used && color)
                    (n == u"lnRef" ? look.line : look.fill) = color;
            } else {
                xml.skipCurrentElement();
            }
        }
    }

    DrawingMLShapes& m_out;
    bool m_boxesAllowed;
    // Counts free-form path points over every shape this reader has read.
    int m_points = 0;
};

} // namespace

void readDrawingMLShapes(QXmlStreamReader& xml, DrawingMLShapes& shapes, bool boxesAllowed)
{
    ShapeReader reader(shapes, boxesAllowed);
    // The starting transform only converts EMU to points. Each group and shape multiplies its own
    // placement in ahead of it.
    QTransform toPoints;
    toPoints.scale(1 / kEmuPerPoint, 1 / kEmuPerPoint);
    reader.readItem(xml, toPoints, true, 0);
}

} // namespace platform::text
