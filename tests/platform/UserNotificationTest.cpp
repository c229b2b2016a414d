/*
 * Checks posting a desktop notification over D-Bus. An unreachable bus, or a bus with no
 * notification service, must fail. A fake service on a private dbus-daemon records the fields of
 * each call, and an injected poster replaces delivery until it is cleared.
 */
#include "platform/UserNotification.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's notification service on a private bus.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // The fields of one Notify call as received.
    struct Call {
        QString application, icon, title, body;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public slots:
    // An exported slot with the notification interface's Notify parameters; the unnamed ones are
    // the replaced id and the action list, ignored here. It returns the call count, so ids start
    // at 1 and are never zero.
    uint Notify(const QString& application, uint, const QString& icon, const QString& title, const QString& body,
                const QStringList&, const QVariantMap& hints, int timeout)
    {
        calls.append({application, icon, title, body, hints, timeout});
        return uint(calls.size());
    }
};

} // namespace

TEST(UserNotification, NoBusPostsNothing)
{
    // The socket path does not exist, so no connection is made and the call returns false.
    EXPECT_FALSE(platform::postUserNotification("app", "Title", "Body", "unix:path=/nonexistent/klv-bus-socket"));
}

TEST(UserNotification, DeliversToTheNotificationService)
{
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    // --print-address=1 writes the bus address to standard output as one line, which is read
    // below.
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted());
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    bool posted = false;
    {
        // A named connection, so it can be closed by name after the block.
        QDBusConnection service = QDBusConnection::connectToBus(address, "fake-notifications");
        ASSERT_TRUE(service.isConnected());
        FakeNotificationService fake;
        // Without a service on the bus nothing is shown.
        testsupport::runOnWorker([&] { posted = platform::postUserNotification("Scribora", "Early", "", address); });
        EXPECT_FALSE(posted);

        ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
        // The service answers on this thread's event loop: post from a worker.
        testsupport::runOnWorker([&] {
            posted = platform::postUserNotification("Scribora", "Export finished", "2 files written", address);
        });
        EXPECT_TRUE(posted);
        ASSERT_EQ(fake.calls.size(), 1);
        EXPECT_EQ(fake.calls[0].application, "Scribora");
        EXPECT_EQ(fake.calls[0].title, "Export finished");
        EXPECT_EQ(fake.calls[0].body, "2 files written");
        // Delivery must add a sound hint, use the same identifier for the icon and the desktop
        // entry, and pass timeout -1, which leaves expiry to the server.
        EXPECT_TRUE(fake.calls[0].hints.contains("sound-name"));
        EXPECT_EQ(fake.calls[0].icon, "com.klv.Scribora");
        EXPECT_EQ(fake.calls[0].hints.value("desktop-entry").toString(), "com.klv.Scribora");
        EXPECT_EQ(fake.calls[0].timeout, -1);
    }
    // Runs after the block, once the fake service and the connection object are gone.
    QDBusConnection::disconnectFromBus("fake-notifications");
    // The daemon runs with --nofork, so killing this process ends the private bus.
    bus.kill();
    bus.waitForFinished();
}

TEST(UserNotification, InjectedPosterReplacesDelivery)
{
    QStringList seen;
    platform::setUserNotificationPosterForTesting(
        [&](const QString& application, const QString& title, const QString& body) {
            seen << application << title << body;
            return true;
        });
    // With a poster set, the unreachable address is never used and the poster's true result is
    // returned.
    EXPECT_TRUE(platform::postUserNotification("app", "t", "b", "unix:path=/nonexistent"));
    platform::setUserNotificationPosterForTesting({});
    EXPECT_EQ(seen, (QStringList{"app", "t", "b"}));
    // Once the poster is cleared, delivery is real again and fails on the missing bus.
    EXPECT_FALSE(platform::postUserNotification("app", "t", "b", "unix:path=/nonexistent"));
}

#include "UserNotificationTest.moc"
