/*
 * Turns a property-list tree into a WebArchive of a main resource, subresources and nested frame
 * archives. Both fromData and fromFile hand the root to a fresh Reader, whose resourceCount is
 * shared by the whole recursion, so the resources read across all frames together stay within
 * kMaxResources. A bad subresource or subframe is skipped, while a missing or malformed main
 * resource fails its own archive, and at the top the whole read.
 */
#include "platform/web/WebArchive.h"

#include "platform/PropertyList.h"

#include <QVariantList>
#include <QVariantMap>

namespace platform::web {

namespace {

// Absent keys and values of any other type give an empty string, so a number stored under an
// address key yields an empty QUrl.
QString stringValue(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

std::optional<WebResource> readResource(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = value.toMap();
    const QVariant data = map.value(QStringLiteral("WebResourceData"));
    // Some writers store text resources as strings.
    if (data.typeId() != QMetaType::QByteArray && data.typeId() != QMetaType::QString)
        return std::nullopt;
    WebResource resource;
    // String data is kept as its UTF-8 bytes.
    resource.data = data.typeId() == QMetaType::QByteArray ? data.toByteArray() : data.toString().toUtf8();
    resource.url = QUrl(stringValue(map, QStringLiteral("WebResourceURL")));
    // Trimmed, so a type of only spaces counts as empty and gets the default below.
    resource.mimeType = stringValue(map, QStringLiteral("WebResourceMIMEType")).trimmed();
    resource.textEncodingName = stringValue(map, QStringLiteral("WebResourceTextEncodingName")).trimmed();
    return resource;
}

struct Reader {
    int resourceCount = 0;

    // Depth is bounded by kMaxSubframeDepth, so the recursion is too.
    std::optional<WebArchive> readArchive(const QVariant& value, int depth)
    {
        if (value.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        const QVariantMap map = value.toMap();
        std::optional<WebResource> main = readResource(map.value(QStringLiteral("WebMainResource")));
        // The main resource counts before its subresources; a subframe that overruns the limit
        // here is dropped whole, while its parent keeps what it already read.
        if (!main || ++resourceCount > WebArchive::kMaxResources)
            return std::nullopt;
        WebArchive archive;
        archive.mainResource = std::move(*main);
        if (archive.mainResource.mimeType.isEmpty())
            archive.mainResource.mimeType = QStringLiteral("text/html");

        for (const QVariant& item : map.value(QStringLiteral("WebSubresources")).toList()) {
            std::optional<WebResource> resource = readResource(item);
            // Resources with no usable address could never be looked up, so they are skipped
            // without counting toward the limit.
            if (!resource || !resource->url.isValid() || resource->url.isEmpty())
                continue;
            // With a limit of 3, a main resource and four subresources: the main counts 1, the
            // next two 2 and 3, the third reaches 4 and stops the loop.
            if (++resourceCount > WebArchive::kMaxResources)
                break;
            archive.subresources.push_back(std::move(*resource));
        }
        // The top archive is depth 0, so frames at depth kMaxSubframeDepth keep their own
        // subframes unread.
        if (depth < WebArchive::kMaxSubframeDepth) {
            for (const QVariant& item : map.value(QStringLiteral("WebSubframeArchives")).toList()) {
                if (resourceCount >= WebArchive::kMaxResources)
                    break;
                // A frame that fails to read is left out and its siblings are still read.
                if (std::optional<WebArchive> frame = readArchive(item, depth + 1))
                    archive.subframeArchives.push_back(std::move(*frame));
            }
        }
        return archive;
    }
};

} // namespace

std::optional<WebArchive> WebArchive::fromData(const QByteArray& data)
{
    const std::optional<QVariant> root = readPropertyList(data);
    if (!root)
        return std::nullopt;
    // A new Reader per call, so each archive's count starts at zero.
    Reader reader;
    return reader.readArchive(*root, 0);
}

std::optional<WebArchive> WebArchive::fromFile(const QString& path)
{
    const std::optional<QVariant> root = readPropertyListFile(path);
    if (!root)
        return std::nullopt;
    Reader reader;
    return reader.readArchive(*root, 0);
}

} // namespace platform::web
