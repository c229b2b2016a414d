// The application's tests: headless, with preferences in a temporary folder.
// "app_tests Class" runs one test class, "app_tests" all of them.
#include "tests/app/AppTestSupport.h"

#include "app/LicensePanelController.h"
#include "tests/support/HeadlessEnvironment.h"

#include <QApplication>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>

int main(int argc, char** argv)
{
    // Declared first so that it outlives the application; the headless set-up points the
    // preferences folder into it.
    QTemporaryDir configHome;
    testsupport::setUpHeadlessEnvironment(configHome);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scribora"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/scribora.svg")));

    QStringList arguments = QApplication::arguments();
    QString only;
    // A first argument that does not start with '-' names one test class; it is removed so that
    // QTest does not take it for a test function name.
    if (arguments.size() > 1 && !arguments[1].startsWith(QLatin1Char('-')))
        only = arguments.takeAt(1);
    int failures = 0;
    // The registry is a std::map, so classes run in name order.
    for (const auto& [name, factory] : apptest::registry()) {
        if (!only.isEmpty() && name != only)
            continue;
        std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), arguments);
        // Watchers a class left pending are deleted, so they cannot fire during the next class.
        apptest::forgetModalWatchers();
    }
    LicensePanelController::releaseSharedInstance();
    // qExec returns a failure count; any failure in any class makes the exit code 1.
    return failures == 0 ? 0 : 1;
}
