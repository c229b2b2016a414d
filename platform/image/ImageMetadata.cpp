/*
 * Moves Exif, IPTC and XMP metadata between Exiv2 and nested property dictionaries keyed as in
 * ImagePropertyKeys. Reading opens a file or a buffer with Exiv2 and sorts each Exif and IPTC
 * datum into a group by its key prefix under kRules, turning its value into a variant. XMP goes
 * into a group of its own under full keys. Writing does the reverse into an encoded image held in
 * memory, and the array is replaced with what Exiv2 writes. groupsForNewFile rewrites a source's
 * groups for another file, removing or refreshing what describes the source's own storage.
 */
#include "platform/image/ImageMetadata_p.h"

#include "platform/image/ImageLibraries_p.h"
#include "platform/image/ImageLog_p.h"
#include "platform/image/ImagePropertyKeys.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

namespace platform::image {

namespace {

// Largest number of entries taken from one group: a hostile file must not
// make us build dictionaries without end.
constexpr int kMaxEntriesPerGroup = 4096;

// One mapping between an Exiv2 key prefix and a dictionary. Worked example: Exiv2's
// Exif.GPSInfo.GPSAltitude has the tag GPSAltitude, and the GPS rule strips GPS and adds its own
// prefix, giving kCGImagePropertyGPSAltitude in the GPS group.
struct GroupRule {
    const char* exivPrefix; // "Exif.Image."
    QLatin1StringView group; // our dictionary key
    const char* entryPrefix; // our entry prefix
    const char* stripFromTag; // a prefix of Exiv2's tag names that ours leave out
};

// Keys that match no prefix here, other makers' notes among them, are dropped by collect and never
// written.
const GroupRule kRules[] = {
    {"Exif.Image.", keys::kCGImagePropertyTIFFDictionary, "kCGImagePropertyTIFF", ""},
    {"Exif.Photo.", keys::kCGImagePropertyExifDictionary, "kCGImagePropertyExif", ""},
    {"Exif.GPSInfo.", keys::kCGImagePropertyGPSDictionary, "kCGImagePropertyGPS", "GPS"},
    {"Exif.Canon.", keys::kCGImagePropertyMakerCanonDictionary, "kCGImagePropertyMakerCanon", ""},
    {"Exif.Nikon3.", keys::kCGImagePropertyMakerNikonDictionary, "kCGImagePropertyMakerNikon", ""},
    {"Iptc.Application2.", keys::kCGImagePropertyIPTCDictionary, "kCGImagePropertyIPTC", ""},
};

QVariant valueOf(const Exiv2::Value& value)
{
    const long count = value.count();
    // The text, undefined and comment kinds and every type from xmpText on are not numeric;
    // everything else counts as numeric.
    const bool numeric = value.typeId() != Exiv2::asciiString && value.typeId() != Exiv2::string
        && value.typeId() != Exiv2::undefined && value.typeId() != Exiv2::comment && value.typeId() < Exiv2::xmpText;
    const auto one = [&](long i) -> QVariant {
        switch (value.typeId()) {
        case Exiv2::unsignedByte:
        case Exiv2::unsignedShort:
        case Exiv2::unsignedLong:
        case Exiv2::signedShort:
        case Exiv2::signedLong:
        case Exiv2::signedByte:
        case Exiv2::tiffIfd:
            return QVariant::fromValue<qint64>(value.toLong(i));
        case Exiv2::unsignedRational:
        case Exiv2::signedRational:
        case Exiv2::tiffFloat:
        case Exiv2::tiffDouble:
            return value.toFloat(i);
        // One element, not the whole value again for each of its elements:
        // a file's value of a hundred thousand numbers took minutes and
        // gigabytes that way. A text or a run of undefined bytes (a
        // version, the components) is one value: all of it, not its first.
        default:
            return QString::fromStdString(numeric && count > 1 ? value.toString(i) : value.toString());
        }
    };
    // A single number or any text comes back as a scalar, and a value with no elements as an empty
    // string. A numeric value of several elements becomes a list, capped at kMaxEntriesPerGroup:
    // three rationals give a list of three floats.
    if (!numeric || count <= 1)
        return count == 0 ? QVariant(QString()) : one(0);
    QVariantList list;
    for (long i = 0; i < count && i < kMaxEntriesPerGroup; ++i)
        list << one(i);
    return list;
}

template <typename Data> void collect(const Data& data, QVariantMap& groups)
{
    for (const auto& datum : data) {
        const std::string key = datum.key();
        for (const GroupRule& rule : kRules) {
            if (key.rfind(rule.exivPrefix, 0) != 0)
                continue;
            // The group is copied out, changed and stored back for each datum. Once it holds
            // kMaxEntriesPerGroup entries, further data for it are dropped.
            QVariantMap group = groups.value(rule.group).toMap();
            if (group.size() >= kMaxEntriesPerGroup)
                break;
            QString tag = QString::fromStdString(datum.tagName());
            if (*rule.stripFromTag && tag.startsWith(QLatin1StringView(rule.stripFromTag)))
                tag = tag.mid(int(std::strlen(rule.stripFromTag)));
            group.insert(QLatin1StringView(rule.entryPrefix) + tag, valueOf(datum.value()));
            groups.insert(rule.group, group);
            // A datum goes to the first rule whose prefix matches and to no other group.
            break;
        }
    }
}

QVariantMap collectAll(Exiv2::Image& image)
{
    // readMetadata has to run before the data containers hold anything.
    image.readMetadata();
    QVariantMap groups;
    collect(image.exifData(), groups);
    collect(image.iptcData(), groups);
    QVariantMap xmp;
    for (const auto& datum : image.xmpData()) {
        if (xmp.size() >= kMaxEntriesPerGroup)
            break;
        // XMP keeps Exiv2's full keys with text values, so writeMetadataGroups can hand the same
        // keys straight back.
        xmp.insert(QString::fromStdString(datum.key()), QString::fromStdString(datum.toString()));
    }
    if (!xmp.isEmpty())
        groups.insert(keys::kCGImagePropertyXMPDictionary, xmp);
    return groups;
}

// Our entry back to Exiv2's key: "kCGImagePropertyGPSLatitude" in the GPS
// group is "Exif.GPSInfo.GPSLatitude".
std::string exivKeyOf(const GroupRule& rule, const QString& entry)
{
    const QLatin1StringView prefix(rule.entryPrefix);
    if (!entry.startsWith(prefix))
        return {};
    return std::string(rule.exivPrefix) + rule.stripFromTag + entry.mid(prefix.size()).toStdString();
}

std::string textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        std::string joined;
        for (const QVariant& item : value.toList())
            joined += (joined.empty() ? "" : " ") + textOf(item);
        return joined;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Floats go to Exiv2 as a fraction string, the text form of a rational.
        const Exiv2::Rational r = Exiv2::floatToRationalCast(value.toFloat());
        return std::to_string(r.first) + "/" + std::to_string(r.second);
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? "1" : "0";
    return value.toString().toStdString();
}

Exiv2::ExifData::iterator findIn(Exiv2::ExifData& data, const std::string& key)
{
    return data.findKey(Exiv2::ExifKey(key));
}

Exiv2::IptcData::iterator findIn(Exiv2::IptcData& data, const std::string& key)
{
    return data.findKey(Exiv2::IptcKey(key));
}

template <typename Data> void setEntry(Data& data, const std::string& key, const QVariant& value)
{
    try {
        // Any existing datum is erased first, so the assignment below makes a fresh one from the
        // text and does not update the old one.
        auto found = findIn(data, key);
        if (found != data.end())
            data.erase(found);
        data[key] = textOf(value); // read in the tag's own type
    } catch (const Exiv2::AnyError& error) {
        // An entry Exiv2 does not know is left out.
        qCInfo(lcImage) << "metadata entry" << key.c_str() << "left out:" << error.what();
    }
}

// TIFF entries of the source's own storage, which say nothing true of
// another file (and would break a TIFF written with them).
const char* const kStorageEntries[] = {
    "ImageWidth",
    "ImageLength",
    "BitsPerSample",
    "Compression",
    "PhotometricInterpretation",
    "StripOffsets",
    "SamplesPerPixel",
    "RowsPerStrip",
    "StripByteCounts",
    "PlanarConfiguration",
    "TileWidth",
    "TileLength",
    "TileOffsets",
    "TileByteCounts",
    "ExtraSamples",
    "SampleFormat",
    "SubIFDs",
    "NewSubfileType",
    "SubfileType",
    "Predictor",
    "ColorMap",
    "JPEGInterchangeFormat",
    "JPEGInterchangeFormatLength",
    "YCbCrSubSampling",
};
// TIFF resolution unit: inches.
constexpr int kResolutionInInches = 2;

} // namespace

// Takes properties by value and returns the changed copy; the caller's map is untouched.
QVariantMap groupsForNewFile(QVariantMap properties, int width, int height, double dpiX, double dpiY)
{
    const QLatin1StringView tiffPrefix("kCGImagePropertyTIFF");
    QVariantMap tiff = properties.value(keys::kCGImagePropertyTIFFDictionary).toMap();
    if (!tiff.isEmpty()) {
        // Storage entries describe the source's layout; removing them keeps Exiv2 from writing a
        // source's strip offsets or bit depth into the new file.
        for (const char* entry : kStorageEntries)
            tiff.remove(tiffPrefix + QLatin1StringView(entry));
        // Resolution is refreshed only when the source had a resolution entry, so a group without
        // one gets none. Example: XResolution 72 with a new dpi of 300 becomes 300 and 300, with
        // the unit in inches.
        if (tiff.contains(keys::kCGImagePropertyTIFFXResolution) || tiff.contains(keys::kCGImagePropertyTIFFYResolution)
            || tiff.contains(keys::kCGImagePropertyTIFFResolutionUnit)) {
            tiff.insert(keys::kCGImagePropertyTIFFXResolution, dpiX);
            tiff.insert(keys::kCGImagePropertyTIFFYResolution, dpiY);
            tiff.insert(keys::kCGImagePropertyTIFFResolutionUnit, kResolutionInInches);
        }
        properties.insert(keys::kCGImagePropertyTIFFDictionary, tiff);
    }
    QVariantMap exif = properties.value(keys::kCGImagePropertyExifDictionary).toMap();
    // Pixel dimensions are replaced with the new size only where the source gave them.
    if (exif.contains(keys::kCGImagePropertyExifPixelXDimension)
        || exif.contains(keys::kCGImagePropertyExifPixelYDimension)) {
        exif.insert(keys::kCGImagePropertyExifPixelXDimension, width);
        exif.insert(keys::kCGImagePropertyExifPixelYDimension, height);
        properties.insert(keys::kCGImagePropertyExifDictionary, exif);
    }
    return properties;
}

QVariantMap readMetadataGroups(const QString& path)
{
    // Starts Exiv2, its XMP parser among the rest, before the first open. The result is ignored
    // because it reports only whether libvips started.
    ensureImageLibraries();
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        // A null image or any exception, such as from a format Exiv2 does not know, gives an empty
        // map; the reason is only logged.
        return image.get() ? collectAll(*image) : QVariantMap();
    } catch (const std::exception& error) {
        qCInfo(lcImage) << "no metadata read from" << path << error.what();
        return {};
    }
}

QVariantMap readMetadataGroups(const QByteArray& data)
{
    ensureImageLibraries();
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data.constData()), data.size());
        return image.get() ? collectAll(*image) : QVariantMap();
    } catch (const std::exception& error) {
        qCInfo(lcImage) << "no metadata read from data:" << error.what();
        return {};
    }
}

bool hasMetadataGroups(const QVariantMap& properties)
{
    // Only the Exif, TIFF, GPS, maker, IPTC and XMP groups count. The JFIF, PNG and GIF groups
    // never send data through Exiv2.
    for (const GroupRule& rule : kRules)
        if (!properties.value(rule.group).toMap().isEmpty())
            return true;
    return !properties.value(keys::kCGImagePropertyXMPDictionary).toMap().isEmpty();
}

bool writeMetadataGroups(QByteArray& data, const QVariantMap& properties)
{
    // Nothing to write leaves data untouched and counts as success.
    if (!hasMetadataGroups(properties))
        return true;
    ensureImageLibraries();
    try {
        auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data.constData()), data.size());
        if (!image.get())
            return false;
        // Existing metadata is read first, so entries not named in properties stay as they are in
        // the encoded data.
        image->readMetadata();
        for (const GroupRule& rule : kRules) {
            const QVariantMap group = properties.value(rule.group).toMap();
            for (auto it = group.begin(); it != group.end(); ++it) {
                const std::string key = exivKeyOf(rule, it.key());
                // Entries without the rule's own prefix have no Exiv2 key and are skipped.
                if (key.empty())
                    continue;
                // IPTC keys go to the IPTC data; every other rule's keys are Exif.
                if (key.rfind("Iptc.", 0) == 0)
                    setEntry(image->iptcData(), key, it.value());
                else
                    setEntry(image->exifData(), key, it.value());
            }
        }
        const QVariantMap xmp = properties.value(keys::kCGImagePropertyXMPDictionary).toMap();
        for (auto it = xmp.begin(); it != xmp.end(); ++it) {
            // Each XMP entry has its own try, so an unknown key loses only that entry.
            try {
                image->xmpData()[it.key().toStdString()] = it.value().toString().toStdString();
            } catch (const Exiv2::AnyError& error) {
                qCInfo(lcImage) << "XMP entry" << it.key() << "left out:" << error.what();
            }
        }
        // writeMetadata rewrites the image in Exiv2's memory io, which is then read whole into
        // data. data is assigned only at the end, so any earlier failure leaves it as it was.
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return false;
        const Exiv2::DataBuf written = io.read(long(io.size()));
        io.close();
        data = QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
        return true;
    } catch (const std::exception& error) {
        qCInfo(lcImage) << "metadata not written:" << error.what();
        return false;
    }
}

} // namespace platform::image
