#pragma once
// Metadata groups of image files (TIFF, Exif, GPS, IPTC, XMP and the maker
// groups) read and written through Exiv2, as dictionaries under the keys of
// ImagePropertyKeys.h.
#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace platform::image {

// The groups found in a file or in encoded data; empty when there are none
// or the data is no type Exiv2 reads.
QVariantMap readMetadataGroups(const QString& path);
QVariantMap readMetadataGroups(const QByteArray& data);

// True when properties hold any group this module writes.
bool hasMetadataGroups(const QVariantMap& properties);

// Writes the groups held by properties into encoded data; entries that
// cannot be expressed are left out. False when the data cannot take them.
bool writeMetadataGroups(QByteArray& data, const QVariantMap& properties);

// The groups made true of a new file of width x height pixels at dpiX x
// dpiY: entries that describe how the source was stored (its strips, its
// compression, its samples) are left out, a resolution given is the new
// one in inches, and the pixel size of the Exif group the new one.
QVariantMap groupsForNewFile(QVariantMap properties, int width, int height, double dpiX, double dpiY);

} // namespace platform::image
