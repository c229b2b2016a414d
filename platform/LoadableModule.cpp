#include "platform/LoadableModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace platform {

namespace {

QString modulePath(const char* fileName, const char* buildPath)
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString name = QString::fromLatin1(fileName);
    for (const QString& candidate :
         {QDir(folder).filePath(name), QDir(folder).filePath(QStringLiteral("../" MODULE_INSTALL_DIR "/") + name)})
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    const QString built = QString::fromUtf8(buildPath);
    return QFileInfo(built).isFile() ? built : QString();
}

} // namespace

void* moduleSymbol(const char* fileName, const char* buildPath, const char* symbol, QString& reason)
{
    const QString path = modulePath(fileName, buildPath);
    if (path.isEmpty()) {
        reason = QStringLiteral("no module %1").arg(QString::fromLatin1(fileName));
        return nullptr;
    }
    // Every symbol bound at once, so that a module that does not fit the
    // program fails here rather than in the middle of its work; its own
    // symbols stay its own. Loading a loaded module again only finds it.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        reason = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    void* address = ::dlsym(handle, symbol);
    if (!address)
        reason = QStringLiteral("%1 has no %2").arg(path, QString::fromLatin1(symbol));
    return address;
}

} // namespace platform
