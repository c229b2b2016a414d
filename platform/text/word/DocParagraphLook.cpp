/*
 * Reads Word's border lines in both the Word 97 and the Word 2000 layout into BorderLine values,
 * and keeps a paragraph's tab stops. DocParagraphLines::read picks the reader by its word2000 flag
 * and fills the four edges and the line between paragraphs. apply puts the lines on a block format
 * and widens the top and bottom margins to make room for them. changeDocTabs runs once for each
 * tab modifier, deleting and then adding stops; setDocTabs then turns the resulting list into
 * layout tabs with their leaders.
 */
#include "platform/text/word/DocParagraphLook_p.h"

#include "platform/text/ParagraphDecorations.h"

#include <QTextOption>

#include <algorithm>

namespace platform::text {

namespace {

// Stops a paragraph may have: Word allows 64.
constexpr int kMaxTabStops = 64;

// Alignments of a tab stop's descriptor: left, centred, right, on the
// decimal point, a bar (a line, no stop) and a list's (left).
enum : quint8 { TabLeft, TabCentre, TabRight, TabDecimal, TabBar, TabClear, TabList };

QTextFrameFormat::BorderStyle borderStyleOfType(quint8 type)
{
    // Kinds 3 and 10 to 20 are drawn double, 6 dotted, and 7 to 9, 22 and 23 dashed; every other
    // kind is drawn solid.
    switch (type) {
    case 3:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
        return QTextFrameFormat::BorderStyle_Double;
    case 6:
        return QTextFrameFormat::BorderStyle_Dotted;
    case 7:
    case 8:
    case 9:
    case 22:
    case 23:
        return QTextFrameFormat::BorderStyle_Dashed;
    default:
        return QTextFrameFormat::BorderStyle_Solid;
    }
}

// The character that fills up to a stop: none, dots, hyphens, an
// underline (thin or heavy), middle dots.
std::optional<QChar> leaderOf(quint8 descriptor)
{
    // The leader sits in bits 3 to 5 of the descriptor: for 0x0A, (0x0A >> 3) & 7 is 1, which
    // gives dots.
    switch ((descriptor >> 3) & 7) {
    case 1:
        return QLatin1Char('.');
    case 2:
        return QLatin1Char('-');
    case 3:
    case 4:
        return QLatin1Char('_');
    case 5:
        return QChar(0x00B7);
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<BorderLine> docBorder80(const Bytes& b, qint64 at)
{
    // Four zero bytes say nothing and give null. All bits set, or a kind of 0 or 0xFF, give a
    // default BorderLine rather than null.
    const quint32 raw = b.u32(at);
    if (raw == 0)
        return std::nullopt;
    const quint8 type = b.u8(at + 1);
    if (raw == 0xFFFFFFFF || type == 0 || type == 0xFF)
        return BorderLine();
    const quint8 ico = b.u8(at + 2);
    // The width byte counts eighths of a point, clamped to 0.25 to 12: 12 gives 1.5 points, and 0
    // gives 0.25. A colour index outside 1 to 16 falls back to black.
    return BorderLine{std::clamp(b.u8(at) / 8.0, 0.25, 12.0), borderStyleOfType(type),
                      ico > 0 && ico < 17 ? QColor(kIcoColors[ico]) : QColor(Qt::black)};
}

std::optional<BorderLine> docBorder(const Bytes& b, qint64 at)
{
    const quint8 type = b.u8(at + 5);
    // Null only when all eight bytes are zero. Bytes 0 to 2 are the red, green and blue of the
    // colour, and a nonzero byte 3 makes the line black instead.
    if (b.u32(at) == 0 && b.u32(at + 4) == 0)
        return std::nullopt;
    if (type == 0 || type == 0xFF)
        return BorderLine();
    const bool automatic = b.u8(at + 3) != 0;
    return BorderLine{std::clamp(b.u8(at + 4) / 8.0, 0.25, 12.0), borderStyleOfType(type),
                      automatic ? QColor(Qt::black) : QColor(b.u8(at), b.u8(at + 1), b.u8(at + 2))};
}

void DocParagraphLines::read(int edge, const Bytes& b, qint64 at, bool word2000)
{
    if (edge == kBetween)
        between = word2000 ? docBorder(b, at) : docBorder80(b, at);
    // The between line has no spacing of its own, so only edges 0 to 3 go on to read lines and
    // space.
    if (edge < 0 || edge >= 4)
        return;
    lines[std::size_t(edge)] = word2000 ? docBorder(b, at) : docBorder80(b, at);
    // The spacing is the low five bits of the byte after the line's fields, so 0 to 31 points.
    space[std::size_t(edge)] = b.u8(at + (word2000 ? 6 : 3)) & 0x1F;
}

void DocParagraphLines::apply(QTextBlockFormat& format, double unitsPerPoint) const
{
    // Only a visible line changes the format at all.
    if (std::none_of(lines.cbegin(), lines.cend(), [](const auto& line) { return line && line->visible(); })
        && !(between && between->visible()))
        return;
    setParagraphBorders(format, lines, between);
    // The lines above and below take room of their own beside the text.
    const auto room = [&](Edge edge) {
        const std::optional<BorderLine>& line = lines[std::size_t(edge)];
        // A spacing of 0 counts as 1 point. With an extent of 1, a spacing of 4 and 20 units per
        // point, the margin grows by (1 + 4) * 20 = 100.
        return line && line->visible() ? (line->extent() + std::max(1, space[std::size_t(edge)])) * unitsPerPoint : 0.0;
    };
    format.setTopMargin(format.topMargin() + room(EdgeTop));
    format.setBottomMargin(format.bottomMargin() + room(EdgeBottom));
}

void changeDocTabs(QList<DocTabStop>& tabs, const Bytes& b, const Sprm& s, bool withTolerance)
{
    const qint64 end = s.operand + s.size;
    qint64 at = s.operand;
    const int deleted = b.u8(at++);
    const qint64 deletedAt = at;
    // The deleted positions take 2 bytes each, followed by as many 2-byte tolerances when
    // withTolerance is set. Two deletions with tolerance put the added count 9 bytes past the
    // operand.
    at += 2 * qint64(deleted) * (withTolerance ? 2 : 1);
    if (at >= end)
        return;
    const int added = b.u8(at++);
    const qint64 addedAt = at;
    // Each added stop takes 3 bytes: its 2-byte position, and its 1-byte descriptor after all the
    // positions. Both bounds are checked before any change, so a short operand leaves tabs as they
    // were.
    if (addedAt + 3 * qint64(added) > end)
        return;
    for (int i = 0; i < deleted; ++i) {
        const int position = b.s16(deletedAt + 2 * i);
        const int tolerance = withTolerance ? std::abs(b.s16(deletedAt + 2 * (deleted + i))) : 0;
        tabs.removeIf([&](const DocTabStop& t) { return std::abs(t.position - position) <= tolerance; });
    }
    for (int i = 0; i < added; ++i) {
        const int position = b.s16(addedAt + 2 * i);
        const quint8 descriptor = b.u8(addedAt + 2 * added + i);
        // An added stop replaces one at the same position. Past 64 stops it is dropped, even
        // though the stop it replaced is gone.
        tabs.removeIf([&](const DocTabStop& t) { return t.position == position; });
        if (tabs.size() < kMaxTabStops)
            tabs.append({position, descriptor});
    }
    std::sort(tabs.begin(), tabs.end(),
              [](const DocTabStop& a, const DocTabStop& c) { return a.position < c.position; });
}

void setDocTabs(QTextBlockFormat& format, const QList<DocTabStop>& tabs, double unitsPerTwip)
{
    QList<QTextOption::Tab> stops;
    QList<TabLeader> leaders;
    for (const DocTabStop& t : tabs) {
        const quint8 alignment = t.descriptor & 7;
        // Stops at negative positions, bars and clear stops make no layout tab. A list's stop
        // falls through as a left tab.
        if (t.position < 0 || alignment == TabBar || alignment == TabClear)
            continue;
        QTextOption::Tab stop(t.position * unitsPerTwip, QTextOption::LeftTab);
        if (alignment == TabCentre)
            stop.type = QTextOption::CenterTab;
        else if (alignment == TabRight)
            stop.type = QTextOption::RightTab;
        else if (alignment == TabDecimal)
            stop = QTextOption::Tab(stop.position, QTextOption::DelimiterTab, QLatin1Char('.'));
        stops.append(stop);
        if (const std::optional<QChar> fill = leaderOf(t.descriptor))
            leaders.append({stop.position, *fill});
    }
    // Without any stop, the format keeps its tabs and gets no leaders.
    if (stops.isEmpty())
        return;
    format.setTabPositions(stops);
    setTabLeaders(format, leaders);
}

} // namespace platform::text
