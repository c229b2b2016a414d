/*
 * Keeps one running instance per session-bus name. The first process to claim the name exports an
 * object that answers the freedesktop Application interface. A later process sends that object
 * Activate or Open with its file arguments, and learns from the reply whether it should keep
 * running. Incoming calls pass through the adaptor to Activate, which raises the visible top-level
 * windows, and to Open, which keeps only local-file URIs and hands their paths to the callback
 * given at registration.
 */
#include "platform/ui/ApplicationService.h"

#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

namespace platform::ui {

namespace {

// A running instance that does not answer within this time is taken as gone.
constexpr int kHandOverTimeoutMs = 5000;

// Turns each dot into a slash, e.g. "org.example.App" gives "/org/example/App". Both the
// registering side and the calling side use it, so they meet on one path.
QString objectPathOf(const QString& serviceName)
{
    return QLatin1Char('/') + QString(serviceName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

// The freedesktop interface of a running application.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    ApplicationAdaptor(ApplicationService* service) : QDBusAbstractAdaptor(service), m_service(service) { }

public slots:
    void Activate(const QVariantMap&) { m_service->Activate(); }
    void Open(const QStringList& uris, const QVariantMap&) { m_service->Open(uris); }
    // Any action only raises the windows; its name and parameters are ignored.
    void ActivateAction(const QString&, const QVariantList&, const QVariantMap&) { m_service->Activate(); }

private:
    ApplicationService* m_service;
};

} // namespace

ApplicationService::ApplicationService(OpenFiles openFiles, QObject* owner)
    : QObject(owner), m_openFiles(std::move(openFiles))
{
    new ApplicationAdaptor(this);
}

bool ApplicationService::registerOrHandOver(const QString& serviceName, const QStringList& paths, OpenFiles openFiles,
                                            QObject* owner)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no instance to find, so this one runs.
    if (!bus.isConnected())
        return true;
    if (bus.registerService(serviceName)) {
        auto* service = new ApplicationService(std::move(openFiles), owner);
        bus.registerObject(objectPathOf(serviceName), service, QDBusConnection::ExportAdaptors);
        return true;
    }
    QStringList uris;
    for (const QString& path : paths)
        uris << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName, objectPathOf(serviceName), QStringLiteral("org.freedesktop.Application"),
        uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    if (!uris.isEmpty())
        call << uris;
    call << QVariantMap();
    // Waits up to five seconds; an error reply or a timeout both let this process run.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    // An instance that does not answer leaves this one to run.
    return reply.type() != QDBusMessage::ReplyMessage;
}

void ApplicationService::Activate()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->parentWidget()) {
            window->raise();
            window->activateWindow();
        }
    }
}

void ApplicationService::Open(const QStringList& uris)
{
    QStringList paths;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    Activate();
    // Windows are raised even when none of the URIs was a local file.
    if (m_openFiles && !paths.isEmpty())
        m_openFiles(paths);
}

} // namespace platform::ui

#include "ApplicationService.moc"
