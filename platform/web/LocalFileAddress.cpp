#include "platform/web/LocalFileScheme_p.h"

#include <QCryptographicHash>

namespace platform::web {

QUrl localFileAddress(const QString& absolutePath)
{
    QUrl url = QUrl::fromLocalFile(absolutePath);
    url.setScheme(QString::fromLatin1(kLocalFileScheme));
    // A host name of the file's own: its path hashed, 128 bits as one
    // label.
    const QByteArray digest = QCryptographicHash::hash(absolutePath.toUtf8(), QCryptographicHash::Sha256);
    url.setHost(QString::fromLatin1(digest.left(16).toHex()));
    return url;
}

} // namespace platform::web
