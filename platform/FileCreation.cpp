/*
 * Writes a file through QSaveFile, then sets its permission bits with chmod and its modification
 * time with utimensat. setFileAttributes does the attribute step alone for a file that already
 * exists. A failure to set an attribute is only logged and does not change the result.
 */
#include "platform/FileCreation.h"

#include "platform/CoreLog_p.h"
#include "platform/DictionaryKeys.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Permission bits a file attribute may set: read, write and execute for
// owner, group and others, and the set-id and sticky bits.
constexpr int kPermissionBits = 07777;

void applyAttributes(const QString& path, const QVariantMap& attributes)
{
    const QByteArray name = QFile::encodeName(path);
    if (attributes.contains(keys::NSFilePosixPermissions)) {
        // The value is masked to permission bits: 0100644 gives 0644; a value that is not a number
        // gives 0.
        const int mode = attributes.value(keys::NSFilePosixPermissions).toInt() & kPermissionBits;
        if (::chmod(name.constData(), mode_t(mode)) != 0)
            qCInfo(lcCore) << "permissions not set on" << path;
    }
    // A missing key gives an invalid date, so the step is skipped.
    const QDateTime modified = attributes.value(keys::NSFileModificationDate).toDateTime();
    if (modified.isValid()) {
        const qint64 milliseconds = modified.toMSecsSinceEpoch();
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT; // the access time stays
        times[1].tv_sec = time_t(milliseconds / 1000);
        // 1500 ms gives 1 s and 500000000 ns; a negative count is refused, since the remainder
        // would be negative nanoseconds.
        times[1].tv_nsec = long(milliseconds % 1000) * 1000000;
        if (milliseconds < 0 || ::utimensat(AT_FDCWD, name.constData(), times, 0) != 0)
            qCInfo(lcCore) << "modification date not set on" << path;
    }
}

} // namespace

bool createFile(const QString& path, const QByteArray& contents, const QVariantMap& attributes)
{
    QSaveFile file(path);
    // A short write counts as failure; commit replaces the destination only after every byte is
    // written.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        qCInfo(lcCore) << "file not written:" << path << file.errorString();
        return false;
    }
    applyAttributes(path, attributes);
    return true;
}

bool setFileAttributes(const QString& path, const QVariantMap& attributes)
{
    if (!QFile::exists(path))
        return false;
    applyAttributes(path, attributes);
    return true;
}

} // namespace platform
