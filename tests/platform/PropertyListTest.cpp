/*
 * Checks the property list reader and writer. Values must round-trip through both the XML and
 * binary encodings with integer signedness, dates and nesting kept. Damaged or hostile input must
 * be refused without crashing, and values with no property list type must be refused by the
 * writer. File writes must replace the target atomically with the requested mode. makeBinaryPlist,
 * arrayOf and ref build binary lists byte by byte so tests can place exact objects, and
 * sampleValue supplies one map that covers each supported type for the round-trip and damage
 * tests.
 */
#include "platform/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <limits>

using platform::PropertyListFormat;
using platform::readPropertyList;
using platform::readPropertyListFile;
using platform::writePropertyList;
using platform::writePropertyListFile;

namespace {

// A binary property list from raw objects: 4-byte offsets, 2-byte object
// references, object 0 on top.
QByteArray makeBinaryPlist(const QList<QByteArray>& objects)
{
    // The offset table's position is the byte count after the header and all objects; for
    // {arrayOf({1}), a two-byte object} the objects sit at 8 and 11 and the table starts at 13.
    QByteArray out("bplist00");
    QList<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(quint32(out.size()));
        out += object;
    }
    const quint64 tableOffset = quint64(out.size());
    // Each offset is written big-endian in four bytes, matching the offset size declared in the
    // trailer.
    for (quint32 offset : offsets) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((offset >> shift) & 0xFF);
    }
    // The 32-byte trailer holds six unused bytes, the offset size and the reference size, then the
    // object count, the top object index and the table position as big-endian 64-bit numbers. The
    // two sizes must agree with the four-byte offsets above and the two-byte references from ref.
    out += QByteArray(6, '\0');
    out += char(4);
    out += char(2);
    auto be64 = [&](quint64 v) {
        for (int shift = 56; shift >= 0; shift -= 8)
            out += char((v >> shift) & 0xFF);
    };
    be64(quint64(objects.size()));
    // The top object is always index 0, so callers put the root first.
    be64(0);
    be64(tableOffset);
    return out;
}

// Big-endian two-byte reference matching the trailer's reference size; only the low 16 bits of
// index survive, so 300 gives 0x01 0x2C and 65536 wraps to 0.
QByteArray ref(int index)
{
    QByteArray bytes;
    bytes += char((index >> 8) & 0xFF);
    bytes += char(index & 0xFF);
    return bytes;
}

// An array object; counts of 15 and more take the extended integer form.
QByteArray arrayOf(const QList<int>& children)
{
    QByteArray object;
    // Under 15 children the count fits in the marker's low four bits, so three children give 0xA3.
    if (children.size() < 15) {
        object += char(0xA0 | children.size());
    } else {
        // The marker's count bits are all ones and a two-byte integer object follows with the real
        // count, so 20 children give AF 11 00 14 before the 40 bytes of references.
        object += char(0xAF);
        object += char(0x11);
        object += ref(int(children.size()));
    }
    for (int child : children)
        object += ref(child);
    return object;
}

// One map holding binary data with zero and high bytes, a non-ASCII string, an empty array, signed
// and unsigned 64-bit extremes, a real, both booleans, dates after and before 2001, and a null
// QString.
QVariantMap sampleValue()
{
    QVariantMap inner;
    inner["WebResourceData"] = QByteArray("\x00\x01\xFFpayload", 10);
    inner["WebResourceURL"] = QString("file:///tmp/página.html");
    inner["Empty"] = QVariantList{};
    QVariantMap map;
    map["Resource"] = inner;
    map["List"] = QVariantList{qlonglong(1), qlonglong(-42), 2.5, true, false, QString("x")};
    map["Date"] = QDateTime(QDate(2014, 3, 5), QTime(12, 30, 15), Qt::UTC);
    map["OldDate"] = QDateTime(QDate(1990, 1, 1), QTime(0, 0, 0), Qt::UTC);
    // Above the signed range, so the reader must keep it unsigned rather than wrap it negative.
    map["Big"] = QVariant::fromValue(qulonglong(std::numeric_limits<quint64>::max()));
    map["Min"] = QVariant::fromValue(std::numeric_limits<qlonglong>::min());
    map["Text"] = QString();
    return map;
}

} // namespace

TEST(PropertyList, RoundTripsEveryTypeInBothFormats)
{
    for (PropertyListFormat format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        const QVariantMap original = sampleValue();
        const QByteArray bytes = writePropertyList(original, format);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes.startsWith("bplist00"), format == PropertyListFormat::Binary);
        const auto read = readPropertyList(bytes);
        ASSERT_TRUE(read.has_value());
        const QVariantMap map = read->toMap();

        // On failure the first 2000 bytes of the encoding are printed for inspection.
        EXPECT_EQ(map, original) << bytes.left(2000).toStdString();
        // QVariant equality compares numbers by value, so the exact types are checked as well: the
        // unsigned maximum stays ULongLong, the signed minimum and -42 stay LongLong, and dates
        // come back in UTC.
        EXPECT_EQ(map["Big"].typeId(), QMetaType::ULongLong);
        EXPECT_EQ(map["Min"].typeId(), QMetaType::LongLong);
        EXPECT_EQ(map["List"].toList().at(1).typeId(), QMetaType::LongLong);
        EXPECT_EQ(map["Date"].toDateTime().timeSpec(), Qt::UTC);
    }
}

TEST(PropertyList, BinaryDatesKeepMilliseconds)
{
    // XML dates hold whole seconds; binary ones a fraction, also before 2001.
    const QVariantList dates{
        QDateTime(QDate(2014, 3, 5), QTime(12, 30, 15, 250), Qt::UTC),
        QDateTime(QDate(1990, 1, 1), QTime(0, 0, 0, 500), Qt::UTC),
        QDateTime(QDate(2000, 12, 31), QTime(23, 59, 58, 750), Qt::UTC),
    };
    const auto read = readPropertyList(writePropertyList(dates, PropertyListFormat::Binary));
    ASSERT_TRUE(read.has_value());
    // List equality compares each QDateTime to the millisecond, so a fraction rounded on either
    // side of 2001 fails.
    EXPECT_EQ(read->toList(), dates);
}

TEST(PropertyList, ReadsHandWrittenXml)
{
    // Tab indents, character and entity references, base64 data, an ISO date with Z, and empty
    // self-closing dict and array elements, as a hand-edited file might have them.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Name</key><string>Caf&#233; &amp; more</string>
	<key>Count</key><integer>12</integer>
	<key>Data</key><data>AAEC</data>
	<key>When</key><date>2001-01-01T00:00:10Z</date>
	<key>Nested</key><array><dict/><array/></array>
</dict>
</plist>
)";
    const auto read = readPropertyList(xml);
    ASSERT_TRUE(read.has_value());
    const QVariantMap map = read->toMap();
    EXPECT_EQ(map["Count"], QVariant::fromValue(qlonglong(12)));
    // AAEC is base64 for the bytes 00 01 02.
    EXPECT_EQ(map["Data"].toByteArray(), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(map["When"].toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC));
    // Only the tail is checked, so the test holds however the accented reference is read, while
    // &amp; must become a plain ampersand.
    EXPECT_TRUE(map["Name"].toString().endsWith("& more"));
    const QVariantList nested = map["Nested"].toList();
    ASSERT_EQ(nested.size(), 2);
    // The self-closing elements must still give an empty map and an empty list, not invalid
    // values.
    EXPECT_EQ(nested[0].typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(nested[1].typeId(), QMetaType::QVariantList);
}

TEST(PropertyList, ReadsUidAsUnsigned)
{
    // Object 0 is a one-element array referencing object 1, a one-byte UID of value 7.
    const QByteArray bytes = makeBinaryPlist({arrayOf({1}), QByteArray("\x80\x07", 2)});
    const auto read = readPropertyList(bytes);
    ASSERT_TRUE(read.has_value());
    const QVariantList list = read->toList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].typeId(), QMetaType::ULongLong);
    EXPECT_EQ(list[0].toULongLong(), 7u);
}

TEST(PropertyList, RejectsDamagedOrHostileData)
{
    // Array i references array i+1 refsPerLevel times, ending in one empty array; with two
    // references per level a naive walk visits 2 to the power depth leaves, so depth 40 means
    // about a trillion visits and must be refused.
    auto chain = [](int depth, int refsPerLevel) {
        QList<QByteArray> objects;
        for (int i = 0; i < depth; ++i)
            objects.append(arrayOf(QList<int>(refsPerLevel, i + 1)));
        objects.append(arrayOf({}));
        return makeBinaryPlist(objects);
    };
    // 600 nested XML arrays, which must be refused as too deep.
    QByteArray deepXml = "<plist version=\"1.0\">";
    for (int i = 0; i < 600; ++i)
        deepXml += "<array>";
    for (int i = 0; i < 600; ++i)
        deepXml += "</array>";
    deepXml += "</plist>";
    // A valid binary encoding to cut in half and to overwrite for the truncation and trailer
    // cases.
    const QByteArray good = writePropertyList(sampleValue(), PropertyListFormat::Binary);

    // Every case must make readPropertyList return no value. The trailer case overwrites the last
    // eight bytes, the offset-table position, with all ones. The NUL-key cases are one-entry
    // dictionaries whose key is a three-character ASCII string or a two-unit UTF-16 string holding
    // a NUL, with true as the value.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"text", "just some words"},
        {"binary header only", "bplist00"},
        {"truncated binary", good.left(good.size() / 2)},
        {"trailer offsets out of range", good.left(good.size() - 8) + QByteArray(8, '\xFF')},
        {"deep XML", deepXml},
        {"deep binary", chain(600, 1)},
        {"shared containers that expand exponentially", chain(40, 2)},
        {"array containing itself", makeBinaryPlist({arrayOf({0})})},
        {"reference past the object table", makeBinaryPlist({arrayOf({5})})},
        {"binary key with a NUL",
         makeBinaryPlist({QByteArray("\xD1\x00\x01\x00\x02", 5),
                          QByteArray("\x53"
                                     "a\0b",
                                     4),
                          QByteArray("\x09", 1)})},
        {"binary UTF-16 key with a NUL",
         makeBinaryPlist({QByteArray("\xD1\x00\x01\x00\x02", 5),
                          QByteArray("\x62\x00"
                                     "a\0\0",
                                     5),
                          QByteArray("\x09", 1)})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(readPropertyList(c.data).has_value()) << c.name;

    // XML keys with NUL characters are dropped or refused, never fatal.
    for (const QByteArray& key : {QByteArray("a&#0;b"), QByteArray("a&#x00;b"), QByteArray("a\0b", 3)}) {
        // Refusing the list or dropping the key both pass; only a key that keeps a NUL character
        // fails.
        const auto read = readPropertyList("<plist version=\"1.0\"><dict><key>" + key + "</key><true/></dict></plist>");
        if (read) {
            for (const QString& name : read->toMap().keys())
                EXPECT_FALSE(name.contains(QChar(0)));
        }
    }

    // Moderate nesting and modest sharing are fine.
    EXPECT_TRUE(readPropertyList(chain(100, 1)).has_value());
    // Three levels of two references expand to just eight leaves, which must be accepted.
    EXPECT_TRUE(readPropertyList(chain(3, 2)).has_value());
    QList<int> many;
    for (int i = 1; i <= 20; ++i)
        many.append(i);
    // Twenty children exceed the short count and so use arrayOf's extended form; each child is a
    // one-byte integer from 0 to 19.
    QList<QByteArray> wide{arrayOf(many)};
    for (int i = 0; i < 20; ++i)
        wide.append(QByteArray("\x10", 1) + char(i));
    const auto wideRead = readPropertyList(makeBinaryPlist(wide));
    ASSERT_TRUE(wideRead.has_value());
    EXPECT_EQ(wideRead->toList().size(), 20);
}

TEST(PropertyList, RefusesValuesWithoutPropertyListType)
{
    // Each value lacks a property list type somewhere: an invalid variant, a QPoint alone or
    // inside a map, an invalid variant two lists deep, and an invalid date. The writer signals
    // refusal by returning no bytes.
    const QVariant cases[] = {
        QVariant(),
        QVariant(QPoint(1, 2)),
        QVariantMap{{"ok", 1}, {"bad", QPoint(1, 2)}},
        QVariantList{QVariantList{QVariant()}},
        QDateTime(),
    };
    for (const QVariant& value : cases) {
        EXPECT_TRUE(writePropertyList(value, PropertyListFormat::Xml).isEmpty()) << value.typeName();
        EXPECT_TRUE(writePropertyList(value, PropertyListFormat::Binary).isEmpty());
    }
}

TEST(PropertyList, FileWriteIsAtomicWithRequestedMode)
{
    QTemporaryDir dir;
    // The file exists beforehand so the test can see the new contents replace it.
    const QString path = dir.filePath("Secret.plist");
    testsupport::writeFile(path, "old contents");

    ASSERT_TRUE(writePropertyListFile(QVariantMap{{"Password", "pw"}}, path, PropertyListFormat::Xml, 0600));
    // Mode 0600 must give owner read and write and no group or other bits; Qt reports the same
    // bits as the user flags when the test owns the file.
    EXPECT_EQ(QFileInfo(path).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const auto read = readPropertyListFile(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toMap()["Password"].toString(), "pw");

    // A value that cannot be written leaves the old file alone.
    EXPECT_FALSE(writePropertyListFile(QVariant(QPoint()), path));
    EXPECT_TRUE(readPropertyListFile(path).has_value());

    // Mode 0644 must add read for others on the replaced file.
    ASSERT_TRUE(writePropertyListFile(QVariantList{1}, path, PropertyListFormat::Binary, 0644));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ReadOther);
    EXPECT_TRUE(testsupport::readFile(path).startsWith("bplist00"));

    // A destination whose folder does not exist must fail.
    EXPECT_FALSE(writePropertyListFile(QVariantList{1}, dir.filePath("missing/x.plist")));
    EXPECT_FALSE(readPropertyListFile(dir.filePath("absent.plist")).has_value());
    // Only the target remains in the folder, so neither the successful nor the failed writes leave
    // a staging file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Secret.plist"});
}

TEST(PropertyList, DamagedBytesNeverCrash)
{
    // Every single-byte change of a small list, and a spread of multi-byte
    // changes: each parse either fails or gives some value, nothing worse.
    for (PropertyListFormat format : {PropertyListFormat::Binary, PropertyListFormat::Xml}) {
        const QByteArray good = writePropertyList(sampleValue(), format);
        ASSERT_FALSE(good.isEmpty());
        // Replacement bytes include NUL, control bytes, the high byte and the XML angle brackets.
        const char replacements[] = {'\0', '\x01', '\x0F', '\x7F', '\xFF', '<', '>'};
        for (qsizetype i = 0; i < good.size(); ++i) {
            for (char replacement : replacements) {
                QByteArray damaged = good;
                damaged[i] = replacement;
                // The result is ignored; each parse only has to return.
                readPropertyList(damaged);
            }
        }
        // A fixed-seed linear congruential generator, so every run makes the same damage: bits 8
        // and up pick the position and the top byte gives the new value.
        quint32 state = 12345;
        for (int round = 0; round < 2000; ++round) {
            QByteArray damaged = good;
            for (int k = 0; k < 4; ++k) {
                state = state * 1103515245u + 12345u;
                damaged[qsizetype((state >> 8) % quint32(damaged.size()))] = char(state >> 24);
            }
            readPropertyList(damaged);
            // Also reads a prefix of pseudo-random length, which can be anywhere from zero bytes
            // up to one short of the whole.
            readPropertyList(damaged.left(qsizetype(state % quint32(damaged.size()))));
        }
    }
    SUCCEED();
}
