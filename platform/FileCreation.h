#pragma once
// Files created as the platform's file manager creates them, with contents
// and attributes: the contents go to a temporary file beside the
// destination, which replaces an existing file only once complete, so a
// failed write leaves the old file as it was.
#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace platform {

// Writes contents at path, then applies the attributes (DictionaryKeys.h:
// NSFilePosixPermissions, NSFileModificationDate; others are ignored).
// False when the contents could not be written; an attribute that cannot be
// applied is logged and leaves the file as written.
bool createFile(const QString& path, const QByteArray& contents, const QVariantMap& attributes = {});
// The same attributes applied to an existing file; false when it is missing.
bool setFileAttributes(const QString& path, const QVariantMap& attributes);

} // namespace platform
