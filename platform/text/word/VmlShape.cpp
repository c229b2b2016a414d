/*
 * Reads a VML shape element and its fill, stroke and textpath children into colours, line settings
 * and text, then builds from them a drawing of one shape and, when its style places it absolutely,
 * a place on the page. The constructor takes the element's own attributes, then readChild lets
 * each child override them in document order, and markContent rules out any drawing. drawing and
 * position only read that state, so they can be called in any order once the children are read.
 * Lines and polylines are sized by their points; the other kinds are sized by the style's width
 * and height.
 */
#include "platform/text/word/VmlShape_p.h"

#include "platform/text/DocumentXml_p.h"

#include <QFont>
#include <QHash>
#include <QTransform>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

// Points of a polyline read at most.
constexpr int kMaxPolylinePoints = 10000;

// The value of one property of a VML style ("width:100pt;height:20pt").
QStringView styleValue(QStringView style, QStringView name)
{
    // The first item with a matching name wins. A missing name gives an empty view, which reads as
    // no value wherever it is used.
    for (QStringView item : style.split(u';')) {
        const qsizetype colon = item.indexOf(u':');
        if (colon >= 0 && item.left(colon).trimmed() == name)
            return item.mid(colon + 1).trimmed();
    }
    return {};
}

// A missing or unreadable length counts as 0, which drawing() then treats as no size.
double styleLength(QStringView style, QStringView name) { return lengthPoints(styleValue(style, name)).value_or(0); }

// A VML colour: "#rrggbb", "#rgb" or a name, maybe followed by a palette
// index in brackets.
std::optional<QColor> vmlColor(QStringView value)
{
    // "#ff0000 [10]" is read as "#ff0000". A name that QColor does not know gives none, so the
    // colour already set is kept.
    const qsizetype bracket = value.indexOf(u'[');
    const QString name = (bracket >= 0 ? value.left(bracket) : value).trimmed().toString();
    const QColor color(name);
    return color.isValid() ? std::optional(color) : std::nullopt;
}

bool isOff(QStringView value) { return value == u"f" || value == u"false" || value == u"0"; }

// "x,y" as lengths in points.
std::optional<QPointF> vmlPoint(QStringView value)
{
    // "10pt,20pt" gives (10, 20); a value with no comma, or with either half unreadable, gives
    // none.
    const qsizetype comma = value.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const std::optional<double> x = lengthPoints(value.left(comma).trimmed());
    const std::optional<double> y = lengthPoints(value.mid(comma + 1).trimmed());
    if (!x || !y)
        return std::nullopt;
    return QPointF(*x, *y);
}

Qt::PenStyle vmlDash(QStringView value)
{
    // The order matters: "dashdot" contains "dot", so "longdashdot" must be caught first and gives
    // DashDotLine, while "shortdot" gives DotLine. Any other named style falls back to DashLine.
    if (value.isEmpty() || value == u"solid")
        return Qt::SolidLine;
    if (value.contains(u"dashdot", Qt::CaseInsensitive))
        return Qt::DashDotLine;
    if (value.contains(u"dot", Qt::CaseInsensitive))
        return Qt::DotLine;
    return Qt::DashLine;
}

} // namespace

bool VmlShape::isShape(QStringView name)
{
    return name == u"line" || name == u"rect" || name == u"roundrect" || name == u"oval" || name == u"polyline"
        || name == u"shape";
}

VmlShape::VmlShape(const QXmlStreamReader& xml)
    : m_kind(xml.name().toString()), m_style(attr(xml, QLatin1StringView("style")).toString()),
      m_from(attr(xml, QLatin1StringView("from")).toString()), m_to(attr(xml, QLatin1StringView("to")).toString()),
      m_points(attr(xml, QLatin1StringView("points")).toString())
{
    // The fill and line start as white and black. "f", "false" or "0" removes them, and otherwise
    // a valid colour replaces them. The width is kept within 0 to 72 points.
    if (isOff(attr(xml, QLatin1StringView("filled"))))
        m_fill.reset();
    else if (const auto c = vmlColor(attr(xml, QLatin1StringView("fillcolor"))))
        m_fill = c;
    if (isOff(attr(xml, QLatin1StringView("stroked"))))
        m_line.reset();
    else if (const auto c = vmlColor(attr(xml, QLatin1StringView("strokecolor"))))
        m_line = c;
    if (const auto w = lengthPoints(attr(xml, QLatin1StringView("strokeweight"))))
        m_lineWidth = std::clamp(*w, 0.0, 72.0);
}

void VmlShape::readChild(const QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"fill") {
        // The colour is set before the opacity, so a new colour still gets the alpha. Opacity is
        // ignored once the fill is off, and it is kept within 0 to 1.
        if (isOff(attr(xml, QLatin1StringView("on"))))
            m_fill.reset();
        else if (const auto c = vmlColor(attr(xml, QLatin1StringView("color"))))
            m_fill = c;
        bool ok = false;
        const double opacity = attr(xml, QLatin1StringView("opacity")).toDouble(&ok);
        if (ok && m_fill)
            m_fill->setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    } else if (n == u"stroke") {
        if (isOff(attr(xml, QLatin1StringView("on"))))
            m_line.reset();
        else if (const auto c = vmlColor(attr(xml, QLatin1StringView("color"))))
            m_line = c;
        if (const auto w = lengthPoints(attr(xml, QLatin1StringView("weight"))))
            m_lineWidth = std::clamp(*w, 0.0, 72.0);
        // Each stroke child sets the dash and both arrows again; a missing dashstyle resets the
        // dash to solid, and a missing arrow attribute turns that arrow off.
        m_dash = vmlDash(attr(xml, QLatin1StringView("dashstyle")));
        const QStringView start = attr(xml, QLatin1StringView("startarrow"));
        const QStringView end = attr(xml, QLatin1StringView("endarrow"));
        m_arrowAtStart = !start.isEmpty() && start != u"none";
        m_arrowAtEnd = !end.isEmpty() && end != u"none";
    } else if (n == u"textpath" && !isOff(attr(xml, QLatin1StringView("on")))) {
        m_text = attr(xml, QLatin1StringView("string")).toString();
        QString family = styleValue(attr(xml, QLatin1StringView("style")), u"font-family").toString();
        family.remove(QLatin1Char('"'));
        m_fontFamily = family;
    }
}

std::optional<ShapeDrawing> VmlShape::drawing() const
{
    // A shape that holds a picture or a text box never yields a drawing, whatever its kind.
    if (m_content)
        return std::nullopt;
    ShapeDrawing drawing;
    DrawnShape shape;
    shape.line = m_line;
    shape.lineWidth = m_lineWidth;
    shape.dash = m_dash;
    shape.arrowAtStart = m_arrowAtStart;
    shape.arrowAtEnd = m_arrowAtEnd;
    // Points are moved so that their bounds start at the origin. From "10pt,20pt" to "40pt,5pt",
    // the bounds are (10, 5, 30, 15), so the path runs (0, 15) to (30, 0) and the size is 30 by
    // 15.
    if (m_kind == u"line" || m_kind == u"polyline") {
        QList<QPointF> points;
        if (m_kind == u"line") {
            const std::optional<QPointF> from = vmlPoint(m_from), to = vmlPoint(m_to);
            if (!from || !to)
                return std::nullopt;
            points = {*from, *to};
        } else {
            // Values are read in pairs, so an odd last value is dropped. A pair with an unreadable
            // half is skipped, and at most kMaxPolylinePoints points are read.
            const QStringList values = m_points.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (qsizetype i = 0; i + 1 < values.size() && points.size() < kMaxPolylinePoints; i += 2) {
                const std::optional<double> x = lengthPoints(QStringView(values[i]).trimmed());
                const std::optional<double> y = lengthPoints(QStringView(values[i + 1]).trimmed());
                if (x && y)
                    points.append(QPointF(*x, *y));
            }
            if (points.size() < 2)
                return std::nullopt;
        }
        QRectF bounds = QPolygonF(points).boundingRect();
        shape.path.moveTo(points[0] - bounds.topLeft());
        for (qsizetype i = 1; i < points.size(); ++i)
            shape.path.lineTo(points[i] - bounds.topLeft());
        // Only a polyline takes the fill; a straight line gets none from m_fill.
        if (m_kind == u"polyline")
            shape.fill = m_fill;
        drawing.size = bounds.size();
    } else {
        drawing.size = QSizeF(styleLength(m_style, u"width"), styleLength(m_style, u"height"));
        // The negated test also turns away a NaN size.
        if (!(drawing.size.width() > 0 && drawing.size.height() > 0))
            return std::nullopt;
        const QRectF box(QPointF(0, 0), drawing.size);
        shape.fill = m_fill;
        if (!m_text.isEmpty()) {
            // The text is set at 72 points and handed to shapeText with the shape's box.
            QFont font(m_fontFamily.isEmpty() ? QStringLiteral("DejaVu Sans") : m_fontFamily);
            font.setPointSizeF(72);
            shape.path = shapeText(m_text, font, box);
        } else if (m_kind == u"oval") {
            shape.path.addEllipse(box);
        } else if (m_kind == u"roundrect") {
            // The corner radius is a sixth of the shorter side: a 60 by 30 box gives a radius of
            // 5.
            const double radius = std::min(box.width(), box.height()) / 6;
            shape.path.addRoundedRect(box, radius, radius);
        } else if (m_kind == u"rect") {
            shape.path.addRect(box);
        } else {
            // A shape of a path or a type not read is no drawing.
            return std::nullopt;
        }
    }
    // The rotation is in degrees, about the box's centre. An unreadable or missing value reads as
    // 0 and skips the turn. The size stays unrotated, so turned corners can reach outside it.
    const double rotation = styleValue(m_style, u"rotation").toDouble();
    if (rotation != 0 && std::isfinite(rotation)) {
        const QPointF c(drawing.size.width() / 2, drawing.size.height() / 2);
        QTransform turn;
        turn.translate(c.x(), c.y());
        turn.rotate(rotation);
        turn.translate(-c.x(), -c.y());
        shape.path = turn.map(shape.path);
    }
    // Once m_fill and m_line are both off, or a line's stroke is off, nothing is drawn.
    if (!shape.fill && !shape.line)
        return std::nullopt;
    drawing.shapes.append(shape);
    return drawing;
}

std::optional<PagePosition> VmlShape::position() const
{
    // Only "position:absolute" places a shape on the page; any other value leaves it in the text's
    // flow.
    if (styleValue(m_style, u"position") != u"absolute")
        return std::nullopt;
    const auto align = [](QStringView value) {
        if (value == u"center")
            return PagePosition::Align::Center;
        // "inside" and "outside" are treated like left/top and right/bottom. A missing or unknown
        // value means the shape is set at its offset.
        if (value == u"left" || value == u"top" || value == u"inside")
            return PagePosition::Align::Start;
        if (value == u"right" || value == u"bottom" || value == u"outside")
            return PagePosition::Align::End;
        return PagePosition::Align::Offset;
    };
    PagePosition p;
    p.horizontal = align(styleValue(m_style, u"mso-position-horizontal"));
    p.vertical = align(styleValue(m_style, u"mso-position-vertical"));
    // Unless the anchor is "page", positions count from the margin, including when no anchor is
    // given.
    p.horizontalFromMargin = styleValue(m_style, u"mso-position-horizontal-relative") != u"page";
    p.verticalFromMargin = styleValue(m_style, u"mso-position-vertical-relative") != u"page";
    // The offset adds margin-left and left (and margin-top and top): "margin-left:10pt;left:5pt"
    // gives 15.
    p.offset = QPointF(styleLength(m_style, u"margin-left") + styleLength(m_style, u"left"),
                       styleLength(m_style, u"margin-top") + styleLength(m_style, u"top"));
    // A negative z-index, such as "-251658240", puts the shape behind the text.
    p.behindText = styleValue(m_style, u"z-index").startsWith(u'-');
    return p;
}

} // namespace platform::text
