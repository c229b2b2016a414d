#include "platform/text/word/OfficeArtRecords_p.h"

#include "platform/text/word/WordBytes_p.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace platform::text {

namespace {

constexpr qint64 kHeaderSize = 8;
// A shape container holds a dozen records; the rest of a longer one is left
// out, which also bounds the work of a picture named again and again.
constexpr qsizetype kMaxShapeRecords = 64;

// Shape properties read here.
enum : quint16 {
    TextIdProperty = 0x0080,
    CropFromTopProperty = 0x0100, // then from the bottom, left and right
    CropFromBottomProperty = 0x0101,
    CropFromLeftProperty = 0x0102,
    CropFromRightProperty = 0x0103,
    PictureProperty = 0x0104,
    FillPictureProperty = 0x0186,
    HorizontalAlignProperty = 0x038F,
    HorizontalFromProperty = 0x0390,
    VerticalAlignProperty = 0x0391,
    VerticalFromProperty = 0x0392,
};
// The complex properties whose data is kept: a free form's vertices and
// segments.
constexpr std::array<quint16, 2> kComplexPropertiesKept = {0x0145, 0x0146};

QRectF rectangleAt(const WordBytes& b, qint64 at)
{
    const qint64 left = b.s32(at), top = b.s32(at + 4), right = b.s32(at + 8), bottom = b.s32(at + 12);
    return QRectF(double(left), double(top), double(right - left), double(bottom - top));
}

// The properties of a property table, by identifier: the simple ones'
// values, and the data of the complex ones (a free form's vertices and
// segments), which follows the table in the order of their entries, each
// as long as its value says.
void readProperties(const WordBytes& b, const OfficeArtRecord& record, QHash<quint16, quint32>& properties,
                    QHash<quint16, QByteArray>& complex)
{
    const qint64 count = std::min<qint64>(record.instance, record.length / 6);
    qint64 data = record.body + 6 * count;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = record.body + 6 * i;
        const quint16 id = b.u16(at);
        const quint32 value = b.u32(at + 2);
        if (!(id & 0x8000)) {
            properties.insert(id & 0x3FFF, value);
            continue;
        }
        if (value > record.end() - data)
            break; // the rest lies past the record
        if (std::find(kComplexPropertiesKept.begin(), kComplexPropertiesKept.end(), id & 0x3FFF)
            != kComplexPropertiesKept.end())
            complex.insert(id & 0x3FFF, b.d.mid(data, value));
        data += value;
    }
}

} // namespace

std::optional<OfficeArtRecord> officeArtRecordAt(const QByteArray& data, qint64 at, qint64 to)
{
    const WordBytes b{data};
    if (at < 0 || to > data.size() || to - at < kHeaderSize)
        return std::nullopt;
    const quint16 versionInstance = b.u16(at);
    OfficeArtRecord record;
    record.version = versionInstance & 0x000F;
    record.instance = versionInstance >> 4;
    record.type = b.u16(at + 2);
    record.body = at + kHeaderSize;
    record.length = b.u32(at + 4);
    if (record.length > to - record.body)
        return std::nullopt;
    return record;
}

QList<OfficeArtRecord> officeArtRecords(const QByteArray& data, qint64 from, qint64 to, qsizetype limit)
{
    QList<OfficeArtRecord> records;
    for (qint64 at = from; limit < 0 || records.size() < limit;) {
        const std::optional<OfficeArtRecord> record = officeArtRecordAt(data, at, to);
        if (!record)
            break;
        records.append(*record);
        at = record->end();
    }
    return records;
}

OfficeArtShape readOfficeArtShape(const QByteArray& data, const OfficeArtRecord& container)
{
    const WordBytes b{data};
    OfficeArtShape shape;
    QHash<quint16, quint32> properties;
    for (const OfficeArtRecord& r : officeArtChildren(data, container, kMaxShapeRecords)) {
        switch (r.type) {
        case ShapeRecord:
            if (r.length >= 8) {
                shape.kind = r.instance;
                shape.id = b.u32(r.body);
                shape.flags = b.u32(r.body + 4);
            }
            break;
        case PropertiesRecord:
        case SecondaryPropertiesRecord:
        case TertiaryPropertiesRecord:
            readProperties(b, r, properties, shape.complex);
            break;
        case TextBoxRecord:
            if (r.length >= 4)
                shape.textId = b.u32(r.body);
            break;
        case ChildAnchorRecord:
            if (r.length >= 16)
                shape.childAnchor = rectangleAt(b, r.body);
            break;
        case GroupFrameRecord:
            if (r.length >= 16)
                shape.groupFrame = rectangleAt(b, r.body);
            break;
        default:
            break;
        }
    }
    if (!shape.textId)
        shape.textId = properties.value(TextIdProperty);
    const auto value = [&](quint16 id) {
        const auto it = properties.constFind(id);
        return it == properties.cend() ? std::nullopt : std::optional<quint32>(*it);
    };
    shape.properties = properties;
    shape.picture = properties.value(PictureProperty);
    if (!shape.picture && value(kOfficeArtFillType) == kOfficeArtPictureFill
        && shape.flag(kOfficeArtFillFlags, 4, true))
        shape.picture = properties.value(FillPictureProperty);
    shape.line = shape.flag(kOfficeArtLineFlags, 3, true);
    shape.horizontalAlign = value(HorizontalAlignProperty);
    shape.horizontalFrom = value(HorizontalFromProperty);
    shape.verticalAlign = value(VerticalAlignProperty);
    shape.verticalFrom = value(VerticalFromProperty);
    // Shares in sixteenths of sixteen bits.
    const auto share = [&](quint16 id) { return qint32(properties.value(id)) / 65536.0; };
    shape.crop = QMarginsF(share(CropFromLeftProperty), share(CropFromTopProperty), share(CropFromRightProperty),
                           share(CropFromBottomProperty));
    return shape;
}

} // namespace platform::text
