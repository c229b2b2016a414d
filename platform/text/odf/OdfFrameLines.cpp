/*
 * Turns OpenDocument border and graphic-style attributes into BorderLine values and a FrameLines
 * record, then picks the four lines drawn around a frame or shape. odfBorder parses one border
 * value. readOdfBorders applies it to each edge, falling back to the shorthand and refining double
 * lines from their width attributes. FrameLines::read collects what one graphic-properties element
 * sets. merge lays a child style's values over its parent's. lines chooses between borders, stroke
 * and the text-box default. Absent attributes leave each optional unset and each string empty,
 * which is what lets merge override only what a style actually says. Line widths are clamped to
 * 0–12 points.
 */
#include "platform/text/odf/OdfFrameLines_p.h"

#include "platform/text/DocumentXml_p.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace platform::text {

namespace {

// Lines past this width are damage.
constexpr double kMaxLinePoints = 12;
// A stroke of no width is a hairline, the finest line the output device
// draws; on paper half a point stands in for it.
constexpr double kHairlinePoints = 0.5;

std::optional<QColor> colorOf(QStringView value)
{
    // Only '#' forms count as colours, so a word token is never taken as a named colour and goes
    // on to the width and style checks.
    if (!value.startsWith(u'#'))
        return std::nullopt;
    const QColor color(value.toString());
    return color.isValid() ? std::optional(color) : std::nullopt;
}

template <typename T> void mergeValue(std::optional<T>& value, const std::optional<T>& over)
{
    // An unset override keeps the inherited value.
    if (over)
        value = over;
}

// A double line's inner line, the space and its outer line, as
// border-line-width gives them ("0.79pt 0.68pt 0.79pt").
void setDoubleWidths(BorderLine& line, QStringView value)
{
    if (line.style != QTextFrameFormat::BorderStyle_Double)
        return;
    const QList<QStringView> parts = value.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return;
    // For example, "0.79pt 0.68pt 0.79pt" gives width (0.79 + 0.79) / 2 = 0.79 and spacing 0.68.
    const auto inner = lengthPoints(parts[0]), space = lengthPoints(parts[1]), outer = lengthPoints(parts[2]);
    // The `!(> 0)` form also rejects a NaN sum.
    if (!inner || !space || !outer || !(*inner + *outer > 0) || *space < 0)
        return;
    line.width = std::clamp((*inner + *outer) / 2, 0.0, kMaxLinePoints);
    line.spacing = std::clamp(*space, 0.0, kMaxLinePoints);
}

} // namespace

std::optional<BorderLine> odfBorder(QStringView value)
{
    if (value.trimmed().isEmpty())
        return std::nullopt;
    // Tokens may come in any order; a later token of the same kind replaces an earlier one, and
    // unknown tokens are ignored.
    BorderLine line{kTextBoxLinePoints, QTextFrameFormat::BorderStyle_Solid, Qt::black};
    for (QStringView token : value.split(u' ', Qt::SkipEmptyParts)) {
        // Returns a set, default-constructed line rather than nullopt. An explicit "none"
        // therefore overrides both the fo:border shorthand in readOdfBorders and an inherited
        // border in merge. The remaining tokens are ignored.
        if (token == u"none" || token == u"hidden")
            return BorderLine();
        if (const auto color = colorOf(token))
            line.color = *color;
        else if (const auto width = lengthPoints(token))
            line.width = std::clamp(*width, 0.0, kMaxLinePoints);
        else if (token == u"dotted")
            line.style = QTextFrameFormat::BorderStyle_Dotted;
        else if (token == u"dashed")
            line.style = QTextFrameFormat::BorderStyle_Dashed;
        else if (token == u"double")
            line.style = QTextFrameFormat::BorderStyle_Double;
    }
    // The width is the double line's whole: two lines and the space between.
    if (line.style == QTextFrameFormat::BorderStyle_Double)
        line.width /= 3;
    // For example, "2.4pt double #000000" yields 0.8 points per line, which setDoubleWidths may
    // then replace.
    return line;
}

void readOdfBorders(const QXmlStreamReader& xml, std::array<std::optional<BorderLine>, 4>& borders)
{
    // Rows run top, left, bottom, right; the row index is the index written into borders.
    static const char* const names[4][2] = {{"border-top", "border-line-width-top"},
                                            {"border-left", "border-line-width-left"},
                                            {"border-bottom", "border-line-width-bottom"},
                                            {"border-right", "border-line-width-right"}};
    const std::optional<BorderLine> all = odfBorder(attr(xml, QLatin1StringView("border")));
    const QStringView allWidths = attr(xml, QLatin1StringView("border-line-width"));
    for (int edge = 0; edge < 4; ++edge) {
        std::optional<BorderLine> line = odfBorder(attr(xml, QLatin1StringView(names[edge][0])));
        if (!line)
            line = all;
        // An edge that neither its own attribute nor the shorthand names is left as it was in
        // borders, not cleared.
        if (!line)
            continue;
        const QStringView widths = attr(xml, QLatin1StringView(names[edge][1]));
        // An edge's own width list is used first, else the shorthand list.
        setDoubleWidths(*line, widths.isEmpty() ? allWidths : widths);
        borders[edge] = line;
    }
}

void FrameLines::read(const QXmlStreamReader& xml)
{
    readOdfBorders(xml, borders);
    const QStringView kind = attr(xml, QLatin1StringView("stroke"));
    // Any other stroke value leaves stroke unchanged.
    if (kind == u"none")
        stroke = QTextFrameFormat::BorderStyle_None;
    else if (kind == u"dash")
        stroke = QTextFrameFormat::BorderStyle_Dashed;
    else if (kind == u"solid")
        stroke = QTextFrameFormat::BorderStyle_Solid;
    if (const auto width = lengthPoints(attr(xml, QLatin1StringView("stroke-width"))))
        strokeWidth = std::clamp(*width, 0.0, kMaxLinePoints);
    mergeValue(strokeColor, colorOf(attr(xml, QLatin1StringView("stroke-color"))));
    const QStringView fill = attr(xml, QLatin1StringView("fill"));
    // Any value other than "none" (e.g. "solid") counts as filled.
    if (!fill.isEmpty())
        filled = fill != u"none";
    mergeValue(fillColor, colorOf(attr(xml, QLatin1StringView("fill-color"))));
    const QStringView start = attr(xml, QLatin1StringView("marker-start"));
    const QStringView end = attr(xml, QLatin1StringView("marker-end"));
    // A marker attribute that is present but empty sets false, so a child style can remove an
    // inherited arrow.
    if (hasAttr(xml, QLatin1StringView("marker-start")))
        arrowAtStart = !start.isEmpty();
    if (hasAttr(xml, QLatin1StringView("marker-end")))
        arrowAtEnd = !end.isEmpty();
    for (auto [value, name] : {std::pair{&wrap, "wrap"},
                               {&horizontalPos, "horizontal-pos"},
                               {&horizontalRel, "horizontal-rel"},
                               {&verticalPos, "vertical-pos"},
                               {&verticalRel, "vertical-rel"},
                               {&runThrough, "run-through"}}) {
        const QStringView read = attr(xml, QLatin1StringView(name));
        // Only non-empty values are stored, matching merge, which lets empty strings inherit.
        if (!read.isEmpty())
            *value = read.toString();
    }
}

void FrameLines::merge(const FrameLines& over)
{
    for (int edge = 0; edge < 4; ++edge)
        mergeValue(borders[edge], over.borders[edge]);
    mergeValue(stroke, over.stroke);
    mergeValue(strokeWidth, over.strokeWidth);
    mergeValue(strokeColor, over.strokeColor);
    mergeValue(filled, over.filled);
    mergeValue(fillColor, over.fillColor);
    mergeValue(arrowAtStart, over.arrowAtStart);
    mergeValue(arrowAtEnd, over.arrowAtEnd);
    for (auto [value, overValue] : {std::pair{&wrap, &over.wrap},
                                    {&horizontalPos, &over.horizontalPos},
                                    {&horizontalRel, &over.horizontalRel},
                                    {&verticalPos, &over.verticalPos},
                                    {&verticalRel, &over.verticalRel},
                                    {&runThrough, &over.runThrough}})
        if (!overValue->isEmpty())
            *value = *overValue;
}

BoxLines FrameLines::lines(bool shape) const
{
    const bool bordered
        = std::any_of(borders.begin(), borders.end(), [](const auto& edge) { return edge.has_value(); });
    // Setting any one stroke property, even only its colour, counts as stroked.
    const bool stroked = stroke || strokeWidth || strokeColor;
    // A frame with any border uses all four edges, with unset edges given a default BorderLine. A
    // shape that has a stroke ignores its borders.
    if (bordered && !(shape && stroked)) {
        BoxLines lines;
        for (int edge = 0; edge < 4; ++edge)
            lines[edge] = borders[edge].value_or(BorderLine());
        return lines;
    }
    // textBoxLines gets true when nothing of the stroke is set, and false when the stroke is
    // explicitly "none".
    if (!stroked)
        return textBoxLines(true);
    if (stroke == QTextFrameFormat::BorderStyle_None)
        return textBoxLines(false);
    const double width = strokeWidth.value_or(0);
    // A stroke width of 0 or none is drawn at the 0.5-point hairline, and a missing style or
    // colour falls back to solid black.
    const BorderLine line{width > 0 ? width : kHairlinePoints, stroke.value_or(QTextFrameFormat::BorderStyle_Solid),
                          strokeColor.value_or(QColor(Qt::black))};
    return {line, line, line, line};
}

} // namespace platform::text
