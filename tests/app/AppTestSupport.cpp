/*
 * Keeps a name-ordered registry of test classes, filled by Registration objects, and helpers that
 * clear, write and read preferences through the application's own property-list functions. It also
 * saves screenshots and polls for modal dialogs. whenModalShown parents each polling timer to one
 * shared object under the application, so forgetModalWatchers can delete any still pending between
 * test classes.
 */
#include "tests/app/AppTestSupport.h"

#include "Common UI Code/KLVUtil.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>

namespace apptest {

std::map<QString, TestFactory>& registry()
{
    // A function-local static, so registrations made during other files' static initialisation
    // always find it constructed.
    static std::map<QString, TestFactory> tests;
    return tests;
}

Registration::Registration(const char* name, TestFactory factory)
{
    // Registering the same name twice keeps only the later factory.
    registry()[QString::fromLatin1(name)] = std::move(factory);
}

void clearPreferences() { QDir(platform::preferencesFolder()).removeRecursively(); }

bool writePreferences(const QString& fileNameFormat, const QVariantMap& contents)
{
    return SavePreferencesPlist(contents, fileNameFormat);
}

QVariantMap readPreferences(const QString& fileNameFormat)
{
    std::optional<QVariantMap> contents;
    LoadPreferencesPlist(contents, fileNameFormat);
    // A file that fails to load yields an empty map.
    return contents.value_or(QVariantMap());
}

void saveScreenshot(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    QWidget* top = widget->window();
    top->grab().save(QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name));
}

namespace {

// Parent of the pending watchers, owned by the application.
QObject& modalWatchers()
{
    // QPointer turns null if the application deletes the object, and a fresh parent is then made.
    static QPointer<QObject> watchers;
    if (!watchers)
        watchers = new QObject(qApp);
    return *watchers;
}

} // namespace

void forgetModalWatchers() { qDeleteAll(modalWatchers().children()); }

void whenModalShown(std::function<void(QWidget*)> action, const char* className, std::function<bool(QWidget*)> accept)
{
    // How often the dialog is looked for.
    constexpr int kPollMs = 10;
    auto* poll = new QTimer(&modalWatchers());
    poll->setInterval(kPollMs);
    const QByteArray wanted(className);
    // Every 10 ms, checks for a visible modal widget of the named class that accept, if given,
    // agrees to. On a match the timer stops, is deleted once its own signal returns, and action
    // runs exactly once.
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, wanted, action = std::move(action), accept] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->inherits(wanted.constData()) || (accept && !accept(modal)))
            return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

} // namespace apptest
