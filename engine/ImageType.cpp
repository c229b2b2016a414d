/*
 * Maps image format codes to their encoder properties and type identifiers, and codes to file-name
 * extensions. Properties come from a table indexed by code, and an out-of-range code falls back to
 * entry 0. Identifiers are matched by exact string comparison, first against the everyday formats
 * and then, unless the caller restricts the search, against the rest. Extensions are read once
 * from a property-list resource and cached for the whole process. A test list, set under the same
 * lock, replaces that cache while it is present.
 */
#include "engine/ImageType.h"

#include "platform/PropertyList.h"
#include "platform/image/BitmapFileType.h"
#include "platform/uti/TypeIdentifier.h"

#include <QMutex>

namespace BitmapFileType = platform::image::BitmapFileType;

namespace {

// clang-format off
// UTI, metadata, bitmap-rep, alpha, bitmap file type, LZW, quality, says alpha.
const ImageTypeProperties kProperties[kLastImageType + 1] = {
    {"public.jpeg",                     false, false, false, BitmapFileType::JPEG, false, false, false}, // 0 none
    {"com.adobe.photoshop-image",       true,  false, false, BitmapFileType::JPEG, false, false, false}, // 1
    {"com.compuserve.gif",              true,  true,  true,  BitmapFileType::GIF,  false, false, true }, // 2
    {"public.jpeg-2000",                false, true,  true,  BitmapFileType::JPEG2000, false, true , true }, // 3
    {"public.jpeg",                     true,  true,  false, BitmapFileType::JPEG, false, true , false}, // 4
    {"com.ilm.openexr-image",           false, false, false, BitmapFileType::JPEG, false, false, false}, // 5
    {"com.apple.icns",                  false, false, false, BitmapFileType::JPEG, false, false, false}, // 6
    {"public.png",                      true,  true,  true,  BitmapFileType::PNG,  false, false, true }, // 7
    {"com.adobe.pdf",                   false, false, false, BitmapFileType::JPEG, false, false, false}, // 8
    {"com.truevision.tga-image",        false, false, false, BitmapFileType::JPEG, false, false, false}, // 9
    {"public.tiff",                     true,  true,  true,  BitmapFileType::TIFF, true , false, false}, // 10
    {"com.microsoft.bmp",               false, true,  false, BitmapFileType::BMP,  false, false, false}, // 11
    {"com.sgi.sgi-image",               false, false, false, BitmapFileType::JPEG, false, false, false}, // 12
    {"public.tiff",                     true,  true,  false, BitmapFileType::TIFF, true , false, false}, // 13 CMYK
    {"com.apple.pict",                  false, false, false, BitmapFileType::JPEG, false, false, false}, // 14
    {"com.adobe.illustrator.ai-image",  false, false, false, BitmapFileType::JPEG, false, false, false}, // 15
    {"com.apple.macpaint-image",        false, false, false, BitmapFileType::JPEG, false, false, false}, // 16
    {"com.apple.quicktime-image",       false, false, false, BitmapFileType::JPEG, false, false, false}, // 17
    {"com.microsoft.ico",               false, false, false, BitmapFileType::JPEG, false, false, false}, // 18
    {"public.xbitmap-image",            false, false, false, BitmapFileType::JPEG, false, false, false}, // 19
    {"com.kodak.flashpix.image",        false, false, false, BitmapFileType::JPEG, false, false, false}, // 20
    {"public.fax",                      false, false, false, BitmapFileType::JPEG, false, false, false}, // 21
    {"public.camera-raw-image",         false, false, false, BitmapFileType::JPEG, false, false, false}, // 22
    {"public.tiff",                     false, false, false, BitmapFileType::TIFF, true , false, false}, // 23 multi-page
    {"public.jpeg",                     false, false, false, BitmapFileType::JPEG, false, false, false}, // 24 WebP
};

// An identifier paired with its code. Several codes in kProperties share an identifier
// ("public.jpeg" at 0, 4 and 24; "public.tiff" at 10, 13 and 23), but each lookup list names it
// only once, so "public.jpeg" always resolves to 4 and "public.tiff" to 10.
struct UTICode {
    const char* uti;
    std::int32_t type;
};

// Everyday formats first: with commonOnly the search stops after them.
const UTICode kCommonTypes[] = {
    {"public.jpeg", 4}, {"public.tiff", 10}, {"public.png", 7}, {"com.compuserve.gif", 2},
    {"public.jpeg-2000", 3}, {"com.microsoft.bmp", 11}, {"com.adobe.photoshop-image", 1},
    {"com.ilm.openexr-image", 5}, {"com.truevision.tga-image", 9}, {"com.apple.icns", 6},
};
// Searched only when commonOnly is false. Codes 8, 13, 23 and 24 appear in neither list, so
// ImageTypeFromUTI never answers them; "com.adobe.pdf", for instance, gives 0.
const UTICode kOtherTypes[] = {
    {"com.sgi.sgi-image", 12}, {"public.camera-raw-image", 22}, {"com.apple.pict", 14},
    {"com.apple.macpaint-image", 16}, {"public.xbitmap-image", 19},
    {"com.apple.quicktime-image", 17}, {"public.fax", 21}, {"com.kodak.flashpix.image", 20},
    {"com.adobe.illustrator.ai-image", 15}, {"com.microsoft.ico", 18},
};
// clang-format on

QMutex g_extensionLock;
// When set, this list is answered in place of the resource list. Both reads and writes hold
// g_extensionLock.
std::optional<QStringList> g_extensionsForTesting;

QStringList resourceExtensions()
{
    // A function-local static is initialised once and thread-safely. A missing or unreadable
    // resource therefore leaves an empty list for the rest of the process, with no retry.
    static const QStringList list = [] {
        QStringList out;
        const auto value = platform::readPropertyListFile(QStringLiteral(":/ImageExtension.plist"));
        // An absent value yields no entries. A value that is not a list converts to an empty list,
        // which also yields none.
        if (value)
            for (const QVariant& item : value->toList())
                out << item.toString();
        return out;
    }();
    return list;
}

} // namespace

const ImageTypeProperties& PropertiesOfImageType(std::int32_t type)
{
    // For example, -1 or 25 both answer the properties of entry 0.
    return kProperties[type >= 0 && type <= kLastImageType ? type : 0];
}

std::int32_t ImageTypeFromUTI(const QString& uti, bool commonOnly)
{
    // Answers 0 at once without scanning either list.
    if (uti.isEmpty())
        return 0;
    for (const UTICode& entry : kCommonTypes)
        if (uti == QLatin1StringView(entry.uti))
            return entry.type;
    // With commonOnly set, a code from kOtherTypes such as SGI (12) is reported as 0, the same as
    // an unknown identifier.
    if (commonOnly)
        return 0;
    for (const UTICode& entry : kOtherTypes)
        if (uti == QLatin1StringView(entry.uti))
            return entry.type;
    return 0;
}

std::int32_t ImageTypeOfURL(const QUrl& url)
{
    // A non-local URL answers 0 without asking the file system.
    if (!url.isLocalFile())
        return 0;
    // The everyday-only search means an SGI or camera-raw file answers 0 here, even though
    // ImageTypeFromUTI can recognise it when called without the restriction.
    return ImageTypeFromUTI(platform::uti::typeOfFile(url.toLocalFile()), true);
}

QString ImageExtensionForType(std::int32_t type)
{
    QStringList list;
    {
        QMutexLocker lock(&g_extensionLock);
        // A copy is taken under the lock, so a concurrent test setter cannot change the list while
        // it is being indexed.
        list = g_extensionsForTesting ? *g_extensionsForTesting : resourceExtensions();
    }
    // Indexed by code; for example, type 7 against a five-entry list answers an empty string.
    return type >= 0 && type < list.size() ? list.at(type) : QString();
}

void SetImageExtensionListForTesting(std::optional<QStringList> list)
{
    QMutexLocker lock(&g_extensionLock);
    // Passing nullopt makes later lookups use the cached resource list again.
    g_extensionsForTesting = std::move(list);
}
