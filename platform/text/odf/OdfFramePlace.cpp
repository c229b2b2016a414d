#include "platform/text/odf/OdfFramePlace_p.h"

#include "platform/text/DocumentXml_p.h"

namespace platform::text {

namespace {

// How a frame is set along one axis: at an offset (from-left, from-top, or
// no position named) or aligned, and what it is measured from.
struct Offset {
    double value = 0;
    bool fromMargin = false;
    bool fromParagraph = false;
    PlacedAlign align = PlacedAlign::Offset;
};

std::optional<PlacedAlign> alignOf(const QString& pos)
{
    if (pos.isEmpty() || pos == u"from-left" || pos == u"from-top" || pos == u"from-inside")
        return PlacedAlign::Offset;
    if (pos == u"left" || pos == u"top" || pos == u"inside")
        return PlacedAlign::Start;
    if (pos == u"center" || pos == u"middle")
        return PlacedAlign::Center;
    if (pos == u"right" || pos == u"bottom" || pos == u"outside")
        return PlacedAlign::End;
    return std::nullopt;
}

std::optional<Offset> horizontalOffset(const FrameLines& style, bool onPage, std::optional<double> x)
{
    const std::optional<PlacedAlign> align = alignOf(style.horizontalPos);
    if (!align)
        return std::nullopt;
    const QString rel
        = style.horizontalRel.isEmpty() ? (onPage ? QStringLiteral("page") : QString()) : style.horizontalRel;
    return Offset{x.value_or(0), rel != u"page", false, *align};
}

std::optional<Offset> verticalOffset(const FrameLines& style, bool onPage, std::optional<double> y)
{
    const std::optional<PlacedAlign> align = alignOf(style.verticalPos);
    if (!align)
        return std::nullopt;
    const QString rel = style.verticalRel.isEmpty() ? (onPage ? QStringLiteral("page") : QStringLiteral("paragraph"))
                                                    : style.verticalRel;
    if (rel == u"page")
        return Offset{y.value_or(0), false, false, *align};
    if (rel == u"page-content")
        return Offset{y.value_or(0), true, false, *align};
    // From the paragraph, its text area, the character or the line: all
    // from the paragraph's first line; aligned there, at its top.
    return Offset{*align == PlacedAlign::Offset ? y.value_or(0) : 0, false, true};
}

BoxFloat sideOf(const FrameLines& style, bool onPage, std::optional<double> x, double width)
{
    // The text runs at the left of the frame only: the frame stands at the
    // right; and the other way round.
    if (style.wrap == u"left")
        return BoxFloat::Right;
    if (style.wrap == u"right")
        return BoxFloat::Left;
    const QString& pos = style.horizontalPos;
    if (pos == u"right" || pos == u"outside")
        return BoxFloat::Right;
    if (!pos.isEmpty() && pos != u"from-left")
        return BoxFloat::Left;
    const std::optional<Offset> offset = horizontalOffset(style, onPage, x);
    return offset ? sideOfBox(offset->value, width, offset->fromMargin) : BoxFloat::Left;
}

} // namespace

OdfFramePlace odfFramePlace(const FrameLines& style, QStringView anchorType, std::optional<double> x,
                            std::optional<double> y, QSizeF size)
{
    OdfFramePlace place;
    if (anchorType.isEmpty() || anchorType == u"as-char" || anchorType == u"frame")
        return place;
    const bool onPage = anchorType == u"page";
    if (style.wrap == u"run-through") {
        const std::optional<Offset> across = horizontalOffset(style, onPage, x);
        const std::optional<Offset> down = verticalOffset(style, onPage, y);
        // Lengths are read within kMaxLengthPoints.
        if (!across || !down || !(size.width() >= 0) || !(size.height() >= 0))
            return place;
        PagePlacement placement{QPointF(across->value, down->value), across->fromMargin, down->fromMargin, size};
        placement.verticalFromParagraph = down->fromParagraph;
        placement.behindText = style.runThrough == u"background";
        placement.horizontalAlign = across->align;
        placement.verticalAlign = down->align;
        place.placement = placement;
    } else if (style.wrap == u"left" || style.wrap == u"right" || style.wrap == u"parallel" || style.wrap == u"dynamic"
               || style.wrap == u"biggest") {
        place.side = sideOf(style, onPage, x, size.width());
    }
    return place;
}

} // namespace platform::text
