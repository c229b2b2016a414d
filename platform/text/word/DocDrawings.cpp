#include "platform/text/word/DocDrawings_p.h"

#include "platform/text/BoundedImage.h"
#include "platform/text/word/OfficeArtDrawing_p.h"
#include "platform/text/word/WordBytes_p.h"

#include <climits>
#include <cmath>

namespace platform::text {

namespace {

constexpr qint64 kAnchorSize = 26; // the shape's identifier, bounds, flags
constexpr qint64 kStoryEntrySize = 22; // the story's first shape and its reuse
// The byte before each drawing that says whose it is.
constexpr quint8 kMainTextDrawing = 0;
constexpr quint8 kHeadersDrawing = 1;
// A picture's descriptor and its shape, then the store entries the shape
// names: a few records. The rest of a longer list is left out, which bounds
// the work of a picture named again and again.
constexpr qsizetype kMaxInlinePictureRecords = 16;

// Offsets past this many points (ten times the widest paper) are damage.
constexpr double kMaxPlacedOffset = 14400;

// A shape's alignment (posh, posv): none (at its offset), left or top,
// centred, right or bottom, inside, outside.
PlacedAlign placedAlign(quint32 align)
{
    switch (align) {
    case 1:
    case 4:
        return PlacedAlign::Start;
    case 2:
        return PlacedAlign::Center;
    case 3:
    case 5:
        return PlacedAlign::End;
    default:
        return PlacedAlign::Offset;
    }
}

// The whole of an anchored shape's box, as a unit square.
const QRectF kWholeBox(0, 0, 1, 1);

// Where a member lies in the anchored shape's box: its bounds in its
// group's frame, that frame lying over unit.
QRectF unitIn(const OfficeArtShape& member, const std::optional<QRectF>& frame, const QRectF& unit)
{
    if (!member.childAnchor || !frame || frame->width() == 0 || frame->height() == 0)
        return unit;
    const QRectF child = member.childAnchor->normalized();
    const double across = unit.width() / frame->width(), down = unit.height() / frame->height();
    return QRectF(unit.left() + (child.left() - frame->left()) * across,
                  unit.top() + (child.top() - frame->top()) * down, child.width() * across, child.height() * down);
}

// A member's share of its group's size, the group's being share.
QSizeF shareIn(const OfficeArtShape& member, const std::optional<QRectF>& frame, QSizeF share)
{
    if (!member.childAnchor || !frame || frame->width() == 0 || frame->height() == 0)
        return share;
    return QSizeF(share.width() * std::abs(member.childAnchor->width() / frame->width()),
                  share.height() * std::abs(member.childAnchor->height() / frame->height()));
}

} // namespace

DocDrawings::DocDrawings(const QByteArray& word, const QByteArray& table, Location drawings, const Place& mainText,
                         const Place& headers)
    : m_word(word), m_table(table)
{
    const auto read = [&](const Place& from, DocDrawingPlace place) {
        Shapes& shapes = m_places[std::size_t(place)];
        readAnchors(from.anchors, shapes);
        readStories(from.stories, from.storyLength, shapes);
    };
    read(mainText, DocDrawingPlace::MainText);
    read(headers, DocDrawingPlace::Headers);
    readDrawings(drawings);
}

// n + 1 character positions, then n anchors: the shape's identifier and
// its bounds in twips.
void DocDrawings::readAnchors(Location anchors, Shapes& place)
{
    const WordBytes t{m_table};
    if (anchors.lcb < 4 + kAnchorSize || !t.has(anchors.fc, anchors.lcb))
        return;
    const qint64 count = (anchors.lcb - 4) / (4 + kAnchorSize);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = anchors.fc + 4 * (count + 1) + kAnchorSize * i;
        const qint64 width = qint64(t.s32(at + 12)) - t.s32(at + 4);
        const qint64 height = qint64(t.s32(at + 16)) - t.s32(at + 8);
        const qint64 cp = t.u32(anchors.fc + 4 * i);
        const QPointF corner(std::min(t.s32(at + 4), t.s32(at + 12)) / 20.0,
                             std::min(t.s32(at + 8), t.s32(at + 16)) / 20.0);
        if (!place.anchors.contains(cp))
            place.anchors.insert(cp,
                                 {t.u32(at), corner, QSizeF(std::abs(width), std::abs(height)) / 20.0, t.u16(at + 20)});
    }
}

// n + 1 character positions in the text-box document, then n entries
// naming the first shape of each story; the last entry, and others marked
// so, are kept for reuse and hold no story.
void DocDrawings::readStories(Location stories, qint64 storyLength, Shapes& place)
{
    const WordBytes t{m_table};
    if (stories.lcb < 4 + kStoryEntrySize || !t.has(stories.fc, stories.lcb))
        return;
    const qint64 count = (stories.lcb - 4) / (4 + kStoryEntrySize);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 from = t.u32(stories.fc + 4 * i), to = t.u32(stories.fc + 4 * (i + 1));
        place.stories.append(from < to && to <= storyLength ? Story{from, to} : Story());
        const qint64 entry = stories.fc + 4 * (count + 1) + kStoryEntrySize * i;
        if (i + 1 < count && !(t.u16(entry + 8) & 1))
            place.storyOfShape.insert(t.u32(entry + 14), int(i));
    }
}

// The drawing group with the picture store, then each drawing after a byte
// saying whose it is: the main text's or the headers'.
void DocDrawings::readDrawings(Location drawings)
{
    const qint64 end = qint64(drawings.fc) + drawings.lcb;
    const std::optional<OfficeArtRecord> group = officeArtRecordAt(m_table, drawings.fc, end);
    if (!group || group->type != DrawingGroupRecord)
        return;
    for (const OfficeArtRecord& r : officeArtChildren(m_table, *group))
        if (r.type == PictureStoreRecord)
            m_store = officeArtChildren(m_table, r);
    for (qint64 at = group->end(); at < end;) {
        const quint8 owner = quint8(m_table[at]);
        const std::optional<OfficeArtRecord> drawing = officeArtRecordAt(m_table, at + 1, end);
        if (!drawing)
            break;
        if (owner == kMainTextDrawing && drawing->type == DrawingRecord)
            readDrawing(*drawing, m_places[std::size_t(DocDrawingPlace::MainText)]);
        else if (owner == kHeadersDrawing && drawing->type == DrawingRecord)
            readDrawing(*drawing, m_places[std::size_t(DocDrawingPlace::Headers)]);
        at = drawing->end();
    }
}

// A drawing's shapes are the members of its top group, whose first shape
// stands for the page.
void DocDrawings::readDrawing(const OfficeArtRecord& drawing, Shapes& place)
{
    for (const OfficeArtRecord& top : officeArtChildren(m_table, drawing)) {
        if (top.type != GroupRecord)
            continue;
        for (const OfficeArtRecord& r : officeArtChildren(m_table, top)) {
            QList<Shown> shown;
            QList<Drawn> drawn;
            quint32 id = 0;
            if (r.type == ShapeContainerRecord) {
                const OfficeArtShape shape = readOfficeArtShape(m_table, r);
                if (shape.isPatriarch() || shape.isDeleted())
                    continue;
                addShown(shape, QSizeF(1, 1), kWholeBox, place, shown, drawn);
                id = shape.id;
                m_positions.insert(id, shape);
            } else if (r.type == GroupRecord) {
                const OfficeArtShape group
                    = readGroup(r, std::nullopt, QSizeF(1, 1), kWholeBox, 1, place, shown, drawn);
                id = group.id;
                m_positions.insert(id, group);
            }
            if (id && !shown.isEmpty() && !place.shown.contains(id))
                place.shown.insert(id, shown);
            if (id && !drawn.isEmpty() && !place.drawn.contains(id))
                place.drawn.insert(id, drawn);
        }
    }
}

OfficeArtShape DocDrawings::readGroup(const OfficeArtRecord& group, const std::optional<QRectF>& frame, QSizeF share,
                                      const QRectF& unit, int depth, const Shapes& place, QList<Shown>& shown,
                                      QList<Drawn>& drawn) const
{
    const QList<OfficeArtRecord> members = officeArtChildren(m_table, group);
    if (members.isEmpty() || members[0].type != ShapeContainerRecord)
        return {};
    const OfficeArtShape self = readOfficeArtShape(m_table, members[0]);
    const QSizeF own = shareIn(self, frame, share);
    const QRectF ownUnit = unitIn(self, frame, unit);
    for (qsizetype i = 1; i < members.size(); ++i) {
        if (members[i].type == ShapeContainerRecord) {
            const OfficeArtShape member = readOfficeArtShape(m_table, members[i]);
            if (!member.isDeleted())
                addShown(member, shareIn(member, self.groupFrame, own), unitIn(member, self.groupFrame, ownUnit), place,
                         shown, drawn);
        } else if (members[i].type == GroupRecord && depth < kMaxOfficeArtDepth) {
            readGroup(members[i], self.groupFrame, own, ownUnit, depth + 1, place, shown, drawn);
        }
    }
    return self;
}

void DocDrawings::addShown(const OfficeArtShape& shape, QSizeF share, const QRectF& unit, const Shapes& place,
                           QList<Shown>& shown, QList<Drawn>& drawn) const
{
    const qsizetype before = shown.size();
    if (shape.picture)
        shown.append({-1, int(std::min<quint32>(shape.picture, INT_MAX)), false, share, shape.crop});
    const qint64 story = shape.textId ? qint64(shape.textId >> 16) - 1 : place.storyOfShape.value(shape.id, -1);
    if (story >= 0 && story < place.stories.size())
        shown.append({int(story), 0, shape.line, share, {}});
    if (shown.size() == before && drawn.size() < kMaxDrawnShapes)
        drawn.append({shape, unit});
}

QByteArray DocDrawings::drawingOf(const QList<Drawn>& drawn, QSizeF size)
{
    ShapeDrawing drawing;
    drawing.size = size;
    for (const Drawn& d : drawn) {
        const QRectF box(d.unit.left() * size.width(), d.unit.top() * size.height(), d.unit.width() * size.width(),
                         d.unit.height() * size.height());
        if (const std::optional<DrawnShape> shape = officeArtDrawnShape(d.shape, box))
            drawing.shapes.append(*shape);
    }
    return drawing.isEmpty() ? QByteArray() : drawing.toBytes();
}

QList<DocFloating> DocDrawings::take(DocDrawingPlace where, qint64 cp)
{
    Shapes& place = m_places[std::size_t(where)];
    const auto anchor = place.anchors.constFind(cp);
    if (anchor == place.anchors.cend() || m_placedShapes.contains(anchor->shape))
        return {};
    m_placedShapes.insert(anchor->shape);
    QList<Shown> shown = place.shown.value(anchor->shape);
    // A box whose drawing records are lost still has its story.
    if (shown.isEmpty() && place.storyOfShape.contains(anchor->shape))
        shown.append({place.storyOfShape.value(anchor->shape), 0, true, QSizeF(1, 1), {}});
    QList<DocFloating> floating;
    for (const Shown& s : std::as_const(shown)) {
        DocFloating f;
        f.place = where;
        f.size = boundedPictureSize(
            QSizeF(anchor->size.width() * s.share.width(), anchor->size.height() * s.share.height()));
        if (s.story >= 0) {
            const Story& story = place.stories[s.story];
            if (story.to <= story.from || place.placedStories.contains(s.story))
                continue;
            place.placedStories.insert(s.story);
            f.isTextBox = true;
            f.storyFrom = story.from;
            f.storyTo = story.to;
            f.line = s.line;
        } else {
            f.picture = s.picture;
            f.crop = s.crop;
        }
        floating.append(f);
    }
    if (const QByteArray drawing = drawingOf(place.drawn.value(anchor->shape), boundedPictureSize(anchor->size));
        !drawing.isEmpty()) {
        DocFloating f;
        f.place = where;
        f.size = boundedPictureSize(anchor->size);
        f.drawing = drawing;
        floating.append(f);
    }
    // A group's members have places within the group, which are not read:
    // only a shape showing one box or picture, or a drawing, is set on the
    // page; of a header's, only a drawing (its boxes and pictures stay in its
    // text).
    if (floating.size() == 1 && (where == DocDrawingPlace::MainText || !floating.first().drawing.isEmpty()))
        setPlace(floating.first(), *anchor);
    return floating;
}

// The anchor's flags: the reference across (bits 1-2: margin, page,
// column), down (bits 3-4: margin, page, paragraph), how the text wraps
// (bits 5-8) and whether the shape lies behind it (bit 14); the shape's own position properties, where set, name the
// references instead (across: margin, page, column, character; down:
// margin, page, paragraph, line) or an alignment.
void DocDrawings::setPlace(DocFloating& f, const Anchor& anchor) const
{
    enum Wrap { Around = 0, TopAndBottom = 1, Square = 2, OverText = 3, Tight = 4, Through = 5 };
    const int wrap = (anchor.flags >> 5) & 0xF;
    const OfficeArtShape position = m_positions.value(anchor.shape);
    const quint32 across = position.horizontalFrom.value_or((anchor.flags >> 1) & 3);
    const quint32 down = position.verticalFrom.value_or((anchor.flags >> 3) & 3);
    const bool acrossFromPage = across == 1;
    const quint32 align = position.horizontalAlign.value_or(0);
    if (wrap == OverText) {
        if (std::abs(anchor.at.x()) > kMaxPlacedOffset || std::abs(anchor.at.y()) > kMaxPlacedOffset)
            return;
        PagePlacement placement{anchor.at, !acrossFromPage, down == 0, f.size};
        placement.verticalFromParagraph = down >= 2;
        placement.behindText = anchor.flags & 0x4000;
        placement.horizontalAlign = placedAlign(align);
        placement.verticalAlign
            = placement.verticalFromParagraph ? PlacedAlign::Offset : placedAlign(position.verticalAlign.value_or(0));
        f.placement = placement;
    } else if (wrap == Around || wrap == Square || wrap == Tight || wrap == Through) {
        // Aligned right or outside; else left, centred or inside.
        if (align != 0)
            f.side = align == 3 || align == 5 ? BoxFloat::Right : BoxFloat::Left;
        else
            f.side = sideOfBox(anchor.at.x(), f.size.width(), !acrossFromPage);
    }
}

std::optional<QByteArray> DocDrawings::pictureFile(int picture) const
{
    if (picture < 1 || picture > m_store.size())
        return std::nullopt;
    const std::optional<OfficeArtPicture> found = officeArtStorePicture(m_table, m_store[picture - 1], &m_word);
    return found ? officeArtImageFile(*found) : std::nullopt;
}

std::optional<DocInlinePicture> docInlinePicture(const QByteArray& data, qint64 offset)
{
    // A descriptor: its size, its header's, the display size in twips and
    // its scale in thousandths; a file name for linked pictures; then the
    // picture's shape and the store entries it names.
    const WordBytes d{data};
    if (!d.has(offset, 68))
        return std::nullopt;
    const qint64 end = offset + d.u32(offset);
    const qint64 header = d.u16(offset + 4);
    if (end > data.size() || header < 68 || offset + header > end)
        return std::nullopt;
    // The picture's own size (twips), its scale and the twips cut off its
    // left, top, right and bottom edges: it shows what is left, scaled.
    const double goalX = d.s16(offset + 28), goalY = d.s16(offset + 30);
    const int mx = d.u16(offset + 32), my = d.u16(offset + 34);
    const double left = std::max<qint16>(0, d.s16(offset + 36)), top = std::max<qint16>(0, d.s16(offset + 38));
    const double right = std::max<qint16>(0, d.s16(offset + 40)), bottom = std::max<qint16>(0, d.s16(offset + 42));
    const bool cropped = goalX > left + right && goalY > top + bottom;
    const QSizeF size((cropped ? goalX - left - right : goalX) / 20.0 * (mx > 0 ? mx / 1000.0 : 1.0),
                      (cropped ? goalY - top - bottom : goalY) / 20.0 * (my > 0 ? my / 1000.0 : 1.0));
    const QMarginsF crop = cropped ? QMarginsF(left / goalX, top / goalY, right / goalX, bottom / goalY) : QMarginsF();
    qint64 at = offset + header;
    if (d.u16(offset + 6) == 0x66)
        at += 1 + d.u8(at);
    OfficeArtShape shape;
    QList<OfficeArtRecord> entries;
    for (const OfficeArtRecord& r : officeArtRecords(data, at, end, kMaxInlinePictureRecords)) {
        if (r.type == ShapeContainerRecord)
            shape = readOfficeArtShape(data, r);
        else
            entries.append(r);
    }
    // The entry the shape names, else the first that holds a picture.
    if (shape.picture >= 1 && shape.picture <= quint32(entries.size()))
        entries.prepend(entries[shape.picture - 1]);
    for (const OfficeArtRecord& entry : std::as_const(entries))
        if (const auto picture = officeArtStorePicture(data, entry, nullptr))
            return DocInlinePicture{*picture, size, crop};
    return std::nullopt;
}

} // namespace platform::text
