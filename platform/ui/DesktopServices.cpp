/*
 * Opens URLs and reveals files through the desktop, first asking a file manager over D-Bus to show
 * the file and otherwise opening its folder. desktopServices returns a static default unless a
 * test has installed a replacement.
 */
#include "platform/ui/DesktopServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QFileInfo>

namespace platform::ui {

namespace {

DesktopServices* replacement = nullptr;

// A file manager that does not answer within this time is taken as absent.
constexpr int kFileManagerTimeoutMs = 3000;

bool showItemsInFileManager(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // Checking registration first avoids a blocking call to a service that is absent.
    if (!bus.interface()->isServiceRegistered(service).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

// An invalid URL fails without reaching the desktop.
bool DesktopServices::openUrl(const QUrl& url) { return url.isValid() && QDesktopServices::openUrl(url); }

bool DesktopServices::revealFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (showItemsInFileManager(path))
        return true;
    // Opens the parent folder without selecting the file, e.g. "/home/u/a.txt" opens "/home/u".
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QIcon DesktopServices::iconForFile(const QString& path)
{
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(path));
}

DesktopServices& desktopServices()
{
    static DesktopServices desktop;
    // Passing nullptr to setDesktopServicesForTesting restores the default.
    return replacement ? *replacement : desktop;
}

void setDesktopServicesForTesting(DesktopServices* services) { replacement = services; }

} // namespace platform::ui
