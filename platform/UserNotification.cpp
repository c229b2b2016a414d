/*
 * Sends desktop notifications as a blocking Notify call to the freedesktop notification service,
 * on the session bus or on a bus given by its address. A test hook can replace the whole delivery.
 * The hook is copied out under a mutex, so it may be swapped from another thread while a
 * notification is in flight, and the copy is then called without holding the lock.
 */
#include "platform/UserNotification.h"

#include "platform/SystemInfo.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QVariantMap>

namespace platform {

namespace {

// An answer normally comes at once; a stuck service must not freeze the caller.
constexpr int kReplyTimeoutMs = 3000;

QMutex& posterMutex()
{
    static QMutex mutex;
    return mutex;
}

UserNotificationPoster& injectedPoster()
{
    static UserNotificationPoster poster;
    return poster;
}

bool notifyOn(QDBusConnection connection, const QString& applicationName, const QString& title, const QString& body)
{
    // A bus that could not be reached answers false before any call is built.
    if (!connection.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The desktop entry and the icon are named after the program's
    // identifier: the desktop shows the program's name and icon with the
    // notification and groups it under the program.
    const QString identifier = bundleIdentifier();
    const QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                            {QStringLiteral("desktop-entry"), identifier}};
    // Notify's arguments in order: application name, replaces-id 0 for a new notification, icon,
    // summary, body, no actions, the hints and a timeout of -1 for the server's default.
    call << applicationName << uint(0) << identifier << title << body << QStringList() << hints << int(-1);
    const QDBusMessage reply = connection.call(call, QDBus::Block, kReplyTimeoutMs);
    // An error reply or a timeout produces a message of another type, hence false.
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool postUserNotification(const QString& applicationName, const QString& title, const QString& body,
                          const QString& busAddress)
{
    UserNotificationPoster poster;
    {
        QMutexLocker lock(&posterMutex());
        poster = injectedPoster();
    }
    if (poster)
        return poster(applicationName, title, body);
    if (busAddress.isEmpty())
        return notifyOn(QDBusConnection::sessionBus(), applicationName, title, body);

    // Each private connection needs its own name; the atomic counter gives concurrent calls
    // different names.
    static QAtomicInteger<int> serial;
    const QString name = QStringLiteral("notification-%1").arg(serial.fetchAndAddRelaxed(1));
    bool posted = notifyOn(QDBusConnection::connectToBus(busAddress, name), applicationName, title, body);
    // The named connection is dropped after its one call, so repeated notifications do not leave
    // connections open.
    QDBusConnection::disconnectFromBus(name);
    return posted;
}

void setUserNotificationPosterForTesting(UserNotificationPoster poster)
{
    QMutexLocker lock(&posterMutex());
    // An empty function makes the poster test in postUserNotification fail, which brings back
    // delivery over D-Bus.
    injectedPoster() = std::move(poster);
}

} // namespace platform
