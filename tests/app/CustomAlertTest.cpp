// Alert sheets: the answers, asked from the main thread and from a worker;
// Escape, closing and quitting; texts shown as they are.
#include "tests/app/AppTestSupport.h"

#include "app/CustomAlert.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Returns the application's current modal widget only if it is a QMessageBox, and null otherwise;
// after the event loop has ended, a null result shows that no alert is still on screen.
QMessageBox* shownAlert() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

// Presses the button titled title of the alert on screen, once it is there.
void pressWhenShown(const QString& title)
{
    // The watcher is set before the asking call starts, and it fires from the event loop that call
    // runs while it waits. Inside the lambda, QVERIFY and QFAIL leave only the lambda, but they
    // still record the failure against the current test function.
    apptest::whenModalShown([title](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == title) {
                button->click();
                return;
            }
        }
        // This is reached only when no button carries the title exactly, and the failure message
        // names the title that was looked for.
        QFAIL(qPrintable("no button " + title));
    });
}

// Collects the text of every label that has text and no picture, so the icon label is skipped.
// Each text is parsed as HTML and flattened to plain text, so the comparison is with what the user
// reads rather than with any markup the label holds.
QStringList shownTexts(const QMessageBox* box)
{
    QStringList texts;
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->pixmap().isNull())
            texts << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    }
    return texts;
}

// Runs ask on a new thread while this thread keeps handling events, so anything the worker's
// question hands to the main thread can still run. The answer starts as kAnswerPending, which is
// what comes back if ask never stores a result.
std::int64_t askOnWorker(const std::function<std::int64_t()>& ask)
{
    // The answer is atomic because the worker writes it and the main thread reads it.
    std::atomic<std::int64_t> answer{CustomAlert::kAnswerPending};
    QThread* worker = QThread::create([&] { answer = ask(); });
    worker->start();
    // qWaitFor handles events while it polls for up to 10 s, which a bare worker->wait() would not
    // do. The wait() that follows still blocks until the thread has ended, so the thread is never
    // deleted while it is running.
    if (!QTest::qWaitFor([&] { return worker->isFinished(); }, 10000))
        qWarning("the worker did not end");
    worker->wait();
    delete worker;
    return answer;
}

} // namespace

class CustomAlertTest : public QObject {
    Q_OBJECT
private slots:
    // Each test function gets a fresh main window as the parent of its sheets, and the test waits
    // until the window is exposed before any sheet is attached to it.
    void init()
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(500, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Dropping the window here means no window or sheet carries over into the next test function.
    void cleanup() { m_window.reset(); }

    // There are three buttons on two threads, which makes six rows. The first button answers 1,
    // the second answers 0 and the third answers -1; for example, pressing "Later" must give -1 on
    // both threads.
    void answers_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<qint64>("answer");
        for (bool worker : {false, true}) {
            const char* thread = worker ? "worker" : "main";
            QTest::addRow("default, %s", thread) << "OK" << worker << qint64(1);
            QTest::addRow("alternate, %s", thread) << "Discard Value" << worker << qint64(0);
            QTest::addRow("other, %s", thread) << "Later" << worker << qint64(-1);
        }
    }

    void answers()
    {
        QFETCH(QString, pressed);
        QFETCH(bool, onWorker);
        QFETCH(qint64, answer);
        pressWhenShown(pressed);
        auto ask = [this] {
            return RunCustomAlertSheet(QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("OK"),
                                       QStringLiteral("Discard Value"), QStringLiteral("Later"), m_window.get());
        };
        // On the main thread the call runs inline inside the test function. On the worker,
        // askOnWorker keeps the main thread's event loop turning so the sheet can show.
        QCOMPARE(onWorker ? askOnWorker(ask) : ask(), answer);
    }

    // The asking code waits for the answer, while the application keeps
    // handling events.
    void eventsRunWhileTheAnswerIsAwaited()
    {
        // The 50 ms timer can only fire while RunCustomAlertSheet is still waiting, because the
        // 150 ms timer is what sets up the press of OK. Its QVERIFY(!answered) confirms this, and
        // timerRan confirms that the timer ran at all.
        bool timerRan = false;
        bool answered = false;
        QTimer::singleShot(50, [&] {
            timerRan = true;
            QVERIFY(!answered);
        });
        // The watcher is registered while the sheet may already be on screen, which works because
        // whenModalShown polls instead of waiting for a show event.
        QTimer::singleShot(150, [] { pressWhenShown(QStringLiteral("OK")); });
        const std::int64_t answer
            = RunCustomAlertSheet(QStringLiteral("T"), {}, QStringLiteral("OK"), {}, {}, m_window.get());
        answered = true;
        QVERIFY(timerRan);
        QCOMPARE(answer, 1);
    }

    void escapeAndCloseGiveTheDefault_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Escape") << false;
        QTest::newRow("close button") << true;
    }

    void escapeAndCloseGiveTheDefault()
    {
        QFETCH(bool, close);
        // Both Escape and the close button must yield 1, the answer of the default button, even
        // though a Cancel button is offered.
        apptest::whenModalShown([close](QWidget* alert) {
            if (close)
                alert->close();
            else
                QTest::keyClick(alert, Qt::Key_Escape);
        });
        QCOMPARE(RunCustomAlertSheet(QStringLiteral("Title"), QStringLiteral("Message"), QStringLiteral("OK"),
                                     QStringLiteral("Cancel"), QStringLiteral("Other"), m_window.get()),
                 1);
    }

    void textsAreShownAsTyped()
    {
        // The texts mix markup, an ampersand, quotes, a percent sign and format-like sequences
        // such as %@, %d and %ld. Finding them unchanged on screen shows that none of them was
        // read as HTML or filled in as a format.
        const QString title = QStringLiteral("<b>%@ & %d</b> \"quoted\"");
        const QString message = QStringLiteral("50% of <i>report</i>.txt\n%@ %ld");
        QStringList texts;
        int buttons = 0;
        apptest::whenModalShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            texts = shownTexts(box);
            buttons = int(box->buttons().size());
            // The screenshot is taken before the click, while the sheet is still up.
            apptest::saveScreenshot(box, QStringLiteral("alert-sheet"));
            box->buttons().first()->click();
        });
        RunCustomAlertSheet(title, message, QStringLiteral("OK"), {}, {}, m_window.get());
        QVERIFY2(texts.contains(title), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains(message), qPrintable(texts.join('|')));
        // The alternate and other titles are given as empty strings, and only a single button is
        // shown.
        QCOMPARE(buttons, 1);
    }

    // A sheet that outlives the event loop (the program quits) answers its
    // default and lets the asking code go on.
    void quittingAnswersTheDefault()
    {
        // Starting from kAnswerPending lets the test tell a default answer apart from no answer at
        // all.
        std::int64_t answer = CustomAlert::kAnswerPending;
        // The sheet is asked from a zero timer so that it runs inside the exec() below. The
        // exit(0) at 100 ms ends that loop while the sheet is still open, and the exit(1) at 5 s
        // is a backstop, so exec() returning 1 means the first exit did not end the loop.
        QTimer::singleShot(0, [&] {
            answer = RunCustomAlertSheet(QStringLiteral("Title"), {}, QStringLiteral("OK"), QStringLiteral("Cancel"),
                                         {}, m_window.get());
        });
        QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(answer, 1);
        QVERIFY(!shownAlert());
    }

    // wait() sees an answer given before it started waiting.
    void waitSeesAnEarlierAnswer()
    {
        // monitorAlertDidEnd(0) records the answer 0 before anything waits for it, so the worker's
        // wait() has to return with that code instead of blocking.
        CustomAlert alert(QStringLiteral("T"), {}, QStringLiteral("OK"), {}, {});
        alert.monitorAlertDidEnd(0);
        QCOMPARE(askOnWorker([&] {
                     alert.wait();
                     return alert.responseCode();
                 }),
                 0);
    }

    void waitBlocksUntilTheSheetEnds()
    {
        // A second thread blocks in wait() while the main thread shows the sheet. Pressing No ends
        // the sheet with 0, which must release the waiter within 5 s.
        CustomAlert alert(QStringLiteral("T"), {}, QStringLiteral("OK"), QStringLiteral("No"), {});
        alert.setWindow(m_window.get());
        std::atomic<bool> woke = false;
        QThread* waiter = QThread::create([&] {
            alert.wait();
            woke = true;
        });
        waiter->start();
        pressWhenShown(QStringLiteral("No"));
        // This zero timer runs inside showModalSheet's event handling, before the sheet is
        // answered, and it checks that the waiter is still asleep at that point.
        QTimer::singleShot(0, [&] { QVERIFY(!woke); });
        alert.showModalSheet();
        QVERIFY(waiter->wait(5000));
        delete waiter;
        QVERIFY(woke);
        QCOMPARE(alert.responseCode(), 0);
    }

private:
    // This window is the parent of every sheet and is recreated by init for each test function.
    std::unique_ptr<QMainWindow> m_window;
};

// Registers the class in apptest::registry under the name "CustomAlertTest".
APP_TEST(CustomAlertTest);
#include "CustomAlertTest.moc"
