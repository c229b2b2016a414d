// The export road end to end: the list, the destination dialog, the worker
// and its progress sheet, the written PDFs, the completion and failure
// alerts, cancelling; and the settings validation before it.
#include "tests/app/AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/FileListModel.h"
#include "app/SegmentedControl.h"
#include "app/Stepper.h"
#include "platform/UserNotification.h"
#include "platform/ui/DesktopServices.h"
#include "tests/support/FillingVolume.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>

#include <poppler-qt6.h>
#include <qpdf/QPDF.hh>

namespace {

// The alert's text may be rich text, so it is flattened to the plain title that the user reads.
QString alertTitle(const QMessageBox* box) { return QTextDocumentFragment::fromHtml(box->text()).toPlainText(); }

// The file dialog's own message boxes are its children. This check is how those boxes are told
// apart from the program's alerts.
bool belongsToAFileDialog(QWidget* widget) { return qobject_cast<QFileDialog*>(widget->parentWidget()) != nullptr; }

// Chooses path in the export's file dialog once it is shown, replacing a
// file of that name; chosen is set once the export has started.
void chooseDestination(const QString& path, bool& chosen)
{
    // chosen is reset first so that a value left over from an earlier call cannot pass
    // exportAllTo's wait.
    chosen = false;
    // The replace question is expected only when a file already stands at path. That watcher
    // accepts only message boxes whose parent is a file dialog, and it clicks Yes when the box has
    // that button.
    if (QFileInfo::exists(path)) {
        apptest::whenModalShown(
            [](QWidget* question) {
                if (QAbstractButton* yes = qobject_cast<QMessageBox*>(question)->button(QMessageBox::Yes))
                    yes->click();
            },
            "QMessageBox", belongsToAFileDialog);
    }
    apptest::whenModalShown(
        [path, &chosen](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // The path is typed into the name field as a person would:
            // selectFile leaves a focused field alone. The dialog lists
            // folders in the background, so it is accepted only once it
            // names path itself, and at once, before the listing can
            // change its selection.
            QPointer<QFileDialog> guard(dialog);
            // The timer is a child of the dialog, so it goes away with the dialog. The QPointer
            // makes any tick that comes after the dialog is gone do nothing.
            auto* retry = new QTimer(dialog);
            const auto attempt = [guard, retry, path, &chosen] {
                if (!guard)
                    return;
                if (auto* name = guard->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                const QStringList selected = guard->selectedFiles();
                // Both sides are compared as QFileInfo, so two spellings of the same file count as
                // a match. Selecting several files, or none, never accepts the dialog.
                if (selected.size() == 1 && QFileInfo(selected.first()) == QFileInfo(path)) {
                    retry->stop();
                    chosen = true;
                    // A direct connection makes the accept slot run right now, inside this tick,
                    // before the background folder listing can change the selection.
                    QMetaObject::invokeMethod(guard.data(), "accept", Qt::DirectConnection);
                }
            };
            QObject::connect(retry, &QTimer::timeout, dialog, attempt);
            retry->start(10);
            // The first attempt runs at once, and the timer then retries every 10 ms until the
            // dialog names path.
            attempt();
        },
        "QFileDialog");
}

// Runs Export All to path and returns when the export has ended.
void exportAllTo(AppDelegate& controller, const QString& path, int timeoutMs = 60000)
{
    // chosen is set by the file-dialog watcher. The QTRY macros handle events while they poll, so
    // the dialog, the worker's reports and the alert watchers all get their turn: up to 10 s for
    // the dialog, then timeoutMs for the export to end.
    bool chosen = false;
    chooseDestination(path, chosen);
    controller.ExportAll();
    QTRY_VERIFY_WITH_TIMEOUT(chosen, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isExporting(), timeoutMs);
}

// Records what answerAlert saw. The size and the available geometry of the box's screen let a test
// check that the alert fits on the screen.
struct Alert {
    QString title;
    QString message;
    QStringList buttons;
    QStringList listed; // the lines of its details
    QSize size;
    QRect screen;
};

// Answers the next alert with the button titled answer, after opening its
// details when it has some.
void answerAlert(Alert& seen, const QString& answer, const QString& screenshot = {})
{
    apptest::whenModalShown(
        [&seen, answer, screenshot](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Only the informative text is used as the message, and both title and message are
            // flattened to plain text.
            seen.title = alertTitle(box);
            seen.message = QTextDocumentFragment::fromHtml(box->informativeText()).toPlainText();
            for (QAbstractButton* button : box->buttons())
                seen.buttons << button->text();
            // When the alert has details, a screenshot is taken first with the details closed.
            // Their lines are recorded, and then every action-role button is clicked to open the
            // details before the size is measured.
            if (!box->detailedText().isEmpty()) {
                if (!screenshot.isEmpty())
                    apptest::saveScreenshot(box, screenshot + "-details-closed");
                seen.listed = box->detailedText().split('\n');
                for (QAbstractButton* button : box->buttons()) {
                    if (box->buttonRole(button) == QMessageBox::ActionRole)
                        button->click();
                }
            }
            // The size is taken after the details are opened, so the check on the screen's height
            // covers the alert at its tallest.
            seen.size = box->size();
            seen.screen = box->screen()->availableGeometry();
            if (!screenshot.isEmpty())
                apptest::saveScreenshot(box, screenshot);
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answer)
                    button->click();
            }
        },
        "QMessageBox", [](QWidget* box) { return !belongsToAFileDialog(box); });
}

// print and copy default to true, because an unencrypted file has no limits to report.
struct Permissions {
    bool opensWithoutPassword = false;
    bool encrypted = false;
    bool print = true;
    bool copy = true;
};

// The first load uses an empty password, and it succeeding is the only thing that sets
// opensWithoutPassword. The second load uses the given password and reads the encryption and the
// print and copy permissions that this password grants.
Permissions permissionsOf(const QString& path, const QString& password)
{
    Permissions result;
    try {
        QPDF probe;
        probe.processFile(path.toLocal8Bit().constData(), "");
        result.opensWithoutPassword = true;
    } catch (const std::exception&) {
    }
    QPDF pdf;
    pdf.processFile(path.toLocal8Bit().constData(), password.toLocal8Bit().constData());
    result.encrypted = pdf.isEncrypted();
    result.print = pdf.allowPrintHighRes();
    result.copy = pdf.allowExtractAll();
    return result;
}

int bookmarkCount(const QString& path, const QString& password)
{
    // The same password is passed as both the owner and the user password. The function returns -1
    // when Poppler cannot load the file, and otherwise the number of top-level outline entries.
    std::unique_ptr<Poppler::Document> document
        = Poppler::Document::load(path, password.toLatin1(), password.toLatin1());
    return document ? int(document->outline().size()) : -1;
}

} // namespace

class ExportTest : public QObject {
    Q_OBJECT
private slots:
    // For the whole class, every address the program opens goes into m_desktop instead of to the
    // desktop.
    void initTestCase() { platform::ui::setDesktopServicesForTesting(&m_desktop); }
    void cleanupTestCase() { platform::ui::setDesktopServicesForTesting(nullptr); }

    void init()
    {
        // Each test starts with empty preferences and a new temporary folder. Notifications are
        // replaced by a poster that only records their titles and reports success, and the list of
        // opened addresses is emptied.
        apptest::clearPreferences();
        m_folder = std::make_unique<QTemporaryDir>();
        m_notifications.clear();
        platform::setUserNotificationPosterForTesting([this](const QString&, const QString& title, const QString&) {
            m_notifications << title;
            return true;
        });
        m_desktop.opened.clear();
    }

    // Undoes init's substitution of the notification poster, after dropping any dialog watchers
    // that were never answered.
    void cleanup()
    {
        apptest::forgetModalWatchers();
        platform::setUserNotificationPosterForTesting({});
    }

    // Only web documents load the browser engine (and the OpenGL context it
    // shares), and neither the window nor text, rich text with a picture or
    // web documents load the image libraries (libvips, ImageMagick, Exiv2),
    // which only images need. First of the class, before any other test
    // prints a web page in this process.
    void librariesLoadedForTheDocumentsThatNeedThem()
    {
        // Each call reads /proc/self/maps again, which lists the libraries mapped into this
        // process, and any occurrence of the name counts as loaded.
        const auto loaded = [](const char* library) {
            return testsupport::readFile(QStringLiteral("/proc/self/maps")).contains(library);
        };
        const auto imageLibrariesLoaded
            = [&] { return loaded("libvips") || loaded("libMagickCore") || loaded("libexiv2"); };
        // Both checks run before an AppDelegate exists, so a library that shows up later was
        // loaded by the window or by the export.
        QVERIFY2(!loaded("libQt6WebEngineCore"),
                 "loaded before the window: another test of this run printed a web page");
        QVERIFY(!imageLibrariesLoaded());
        AppDelegate controller;
        showWindow(controller);
        const QByteArray png = testsupport::pngBytes(QSize(40, 30), Qt::darkGreen);
        const QString rtf = m_folder->filePath("picture.rtf");
        // Writes an RTF file with an embedded 40 by 30 PNG in dark green, written as hex in a
        // \pict group with \pngblip.
        testsupport::writeFile(rtf, "{\\rtf1\\ansi A picture: {\\pict\\pngblip\\picw40\\pich30 " + png.toHex() + "}}");
        listFile(controller, rtf);
        // One document: a file is chosen for it.
        const QString out = m_folder->filePath("out");
        QDir().mkpath(out);
        Alert textDone;
        answerAlert(textDone, "OK");
        // With only one document in the list, the destination given is a single file rather than a
        // folder.
        exportAllTo(controller, out + "/picture.pdf");
        const QImage page = testsupport::renderPdfPage(out + "/picture.pdf", 0);
        QVERIFY(!page.isNull());
        bool pictured = false;
        // A pixel counts as the picture when it is dark and clearly green. Qt::darkGreen (0,128,0)
        // has a grey value of 128·16/32 = 64, which is below 128, and a green of 128, which is
        // above 2·0 + 32. Black text fails the green test.
        for (int y = 0; y < page.height() && !pictured; ++y)
            for (int x = 0; x < page.width() && !pictured; ++x)
                pictured = qGray(page.pixel(x, y)) < 128 && qGreen(page.pixel(x, y)) > 2 * qRed(page.pixel(x, y)) + 32;
        QVERIFY(pictured);
        QVERIFY(!loaded("libQt6WebEngineCore"));
        QVERIFY(!imageLibrariesLoaded());

        // The list is emptied directly, so that page.html is the only document in the second
        // export.
        controller.imageArray.clear();
        fillList(controller, {"page.html"});
        Alert webDone;
        answerAlert(webDone, "OK");
        // This export gets 120 s, since it is the first one in the process to need the browser
        // engine.
        exportAllTo(controller, out + "/page.pdf", 120000);
        QVERIFY(loaded("libQt6WebEngineCore"));
        QVERIFY(!imageLibrariesLoaded());
        const auto facts = testsupport::inspectPdf(out + "/page.pdf");
        QVERIFY(facts);
        QVERIFY(facts->pageTexts.join(' ').contains("Hello web page"));
    }

    void mergedExport()
    {
        AppDelegate controller;
        showWindow(controller);
        fillList(controller, {"text.txt", "rich.rtf", "page.html"});
        controller.mergeFilesToSinglePDF->setChecked(true);
        controller.mTitleEditFieldOutlet->setText("Merged Title");
        controller.mAuthorEditFieldOutlet->setText("An Author");
        controller.openPasswordCheckBox->setChecked(true);
        controller.openPasswordTextField->setText("user");

        QList<int> steps;
        // Only positive values from a bar with a nonzero maximum are kept, and each value only
        // when it differs from the last one kept. This way the busy bar shown while saving, and
        // any repeated values, leave no trace in steps.
        connect(controller.conversionProgressIndicator, &QProgressBar::valueChanged, this, [&](int value) {
            // The value comes back after the busy bar of the saving.
            if (controller.conversionProgressIndicator->maximum() > 0 && value > 0
                && (steps.isEmpty() || steps.last() != value))
                steps << value;
        });
        bool sheetSeen = false;
        // This watcher accepts only the controller's progress sheet, so the file dialog and the
        // alerts are left to their own watchers. sheetSeen is set only if the widget that showed
        // up really is that sheet.
        apptest::whenModalShown(
            [&](QWidget* sheet) {
                sheetSeen = sheet == controller.exportProgressSheet;
                apptest::saveScreenshot(sheet, "progress-sheet");
            },
            "QDialog", [&](QWidget* w) { return w == controller.exportProgressSheet; });
        const QString output = m_folder->filePath("out/merged.pdf");
        QDir().mkpath(m_folder->filePath("out"));
        Alert done;
        answerAlert(done, "OK", "completion-alert");
        exportAllTo(controller, output, 120000);

        QVERIFY(sheetSeen);
        // Three inputs give five recorded steps, and the bar's maximum ends at 5.
        QCOMPARE(steps, (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(controller.conversionProgressIndicator->maximum(), 5);
        QCOMPARE(done.title, QStringLiteral("The documents were exported to PDF."));
        QVERIFY(done.buttons.contains("Open PDF"));
        QCOMPARE(m_notifications, QStringList{"Export complete"});
        // Once the export has ended, the controller holds no source URLs and the cancel flag is
        // clear.
        QVERIFY(!controller.sourceURLs);
        QVERIFY(!controller.isConversionCancelled());

        // The open password was set, so the file must need one, and it is read back with "user".
        QVERIFY(testsupport::needsPassword(output));
        const auto facts = testsupport::inspectPdf(output, "user");
        QVERIFY(facts);
        QCOMPARE(facts->title, QStringLiteral("Merged Title"));
        QCOMPARE(facts->author, QStringLiteral("An Author"));
        QVERIFY(facts->pageCount >= 3);
        // A4 exactly: 210 by 297 millimetres are 595.28 by 841.89 points.
        QVERIFY(std::abs(facts->pageSizes[0].width() - 595.28) < 0.01);
        QVERIFY(std::abs(facts->pageSizes[0].height() - 841.89) < 0.01);
        // There is one bookmark for each of the three merged inputs.
        QCOMPARE(bookmarkCount(output, "user"), 3);
        // The text starts at the left margin (27.2 mm).
        std::unique_ptr<Poppler::Document> document = Poppler::Document::load(output, "user", "user");
        const auto words = document->page(0)->textList();
        QVERIFY(!words.empty());
        // A left margin of 27.2 mm is 27.2 / 25.4 × 72 ≈ 77.1 points. The bounds of 76 to 90
        // points leave room for the first glyph's side bearing.
        QVERIFY2(words.front()->boundingBox().left() > 76.0 && words.front()->boundingBox().left() < 90.0,
                 qPrintable(QString::number(words.front()->boundingBox().left())));
        QVERIFY(facts->pageTexts.join(' ').contains("Hello text"));
    }

    // The program's road as a person takes it: documents named on the
    // command line are listed, then merged into one PDF.
    void namedDocumentsToOneMergedPDF()
    {
        AppDelegate controller;
        showWindow(controller);
        // Launch is finished before the files are opened, in the same order as at startup. The
        // test then polls for up to 20 s until adding has ended and all three entries are listed.
        controller.applicationDidFinishLaunching();
        QStringList paths;
        const QList<std::pair<const char*, QByteArray>> files
            = {{"first.txt", "First document."},
               {"second.rtf", "{\\rtf1\\ansi Second document.}"},
               {"third.html", "<html><body><p>Third document.</p></body></html>"}};
        // writeFile returns a URL, and toLocalFile turns it back into the path that
        // applicationOpenFiles expects.
        for (const auto& [name, content] : files)
            paths << testsupport::writeFile(m_folder->filePath(name), content).toLocalFile();
        controller.applicationOpenFiles(paths);
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isAdding(), 20000);
        QCOMPARE(controller.imageArray.size(), 3);
        controller.mergeFilesToSinglePDF->setChecked(true);
        const QString output = m_folder->filePath("all.pdf");
        Alert done;
        answerAlert(done, "OK");
        exportAllTo(controller, output, 120000);
        // The file is read with no password, since none was set for this export.
        QCOMPARE(bookmarkCount(output, {}), 3);
        const auto facts = testsupport::inspectPdf(output);
        QVERIFY(facts);
        const QString text = facts->pageTexts.join(' ');
        for (const char* words : {"First document", "Second document", "Third document"})
            QVERIFY2(text.contains(words), words);
    }

    // One PDF per input into a folder: names made unique beside an existing
    // file; the alert offers the folder and opens it.
    void separateExport()
    {
        AppDelegate controller;
        showWindow(controller);
        fillList(controller, {"a.txt", "b.txt"});
        const QString out = m_folder->filePath("out");
        QDir().mkpath(out);
        // An a.pdf holding "old" already stands in the folder, so the output for a.txt has to take
        // another name.
        QFile existing(out + "/a.pdf");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old");
        existing.close();
        Alert done;
        answerAlert(done, "Open Folder");
        exportAllTo(controller, out);
        QVERIFY(done.buttons.contains("Open Folder"));
        // The output for a.txt is written as "a 1.pdf", and the existing file keeps its bytes.
        QVERIFY(QFile::exists(out + "/a 1.pdf"));
        QVERIFY(QFile::exists(out + "/b.pdf"));
        QCOMPARE(testsupport::readFile(out + "/a.pdf"), QByteArray("old"));
        // Answering "Open Folder" opens exactly the destination folder as a local-file URL, which
        // RecordingDesktop records.
        QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(out)});
    }

    void cancellingDuringTheFirstInput()
    {
        AppDelegate controller;
        showWindow(controller);
        fillList(controller, {"one.txt", "two.txt", "three.txt"});
        const QString out = m_folder->filePath("out");
        QDir().mkpath(out);
        // Pressed while the worker waits for the first input's progress
        // report: the cancel is then certain to come before that input ends.
        bool pressed = false;
        const QMetaObject::Connection watch
            = connect(controller.conversionProgressIndicator, &QProgressBar::valueChanged, this, [&] {
                  if (!pressed && controller.fileProcessingIndex == 1) {
                      pressed = true;
                      controller.progressCancelOutlet->click();
                  }
              });
        exportAllTo(controller, out);
        // The connection is removed so that later changes to the bar, after the export, cannot
        // click Cancel again.
        disconnect(watch);
        QVERIFY(pressed);
        // After cancelling, the folder holds a single PDF. The export ends quietly, with no
        // notification and no alert left open.
        QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);
        QVERIFY(m_notifications.isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!controller.isConversionCancelled());
    }

    // An input that gives nothing is named to the user, never reported as
    // a success.
    void failedInputsAreNamed()
    {
        AppDelegate controller;
        showWindow(controller);
        fillList(controller, {"good.txt"});
        const QString bad = m_folder->filePath("broken.docx");
        // The bytes start like a zip archive but are not one. The entry is added directly as a
        // text kind and the table is reloaded, bypassing listFile.
        testsupport::writeFile(bad, "PK\x03\x04 not a zip");
        controller.imageArray << MakeSourceFileEntry(QUrl::fromLocalFile(bad), FileKindText);
        controller.tableModel->reloadData();
        const QString out = m_folder->filePath("out");
        QDir().mkpath(out);
        Alert failure;
        answerAlert(failure, "OK");
        exportAllTo(controller, out);
        QCOMPARE(failure.title, QStringLiteral("Some documents could not be exported"));
        QCOMPARE(failure.message,
                 QStringLiteral("Nothing was written for:\nbroken.docx: its contents could not be converted"));
        // Only one input failed, so the message names it and the alert has no details.
        QVERIFY(failure.listed.isEmpty());
        QVERIFY(m_notifications.isEmpty());
    }

    // An input is matched to the output the engine wrote for it, not by
    // name: "rep 1.pdf" is the output of "rep 1.txt", never of "rep.txt".
    void aVanishedInputIsNotTakenForAnotherOnesOutput()
    {
        AppDelegate controller;
        showWindow(controller);
        fillList(controller, {"rep.txt", "rep 1.txt"});
        // rep.txt is removed after it has been listed, so only rep 1.txt can produce output.
        QFile::remove(m_folder->filePath("rep.txt"));
        const QString out = m_folder->filePath("out");
        QDir().mkpath(out);
        Alert failure;
        answerAlert(failure, "OK");
        exportAllTo(controller, out);
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{"rep 1.pdf"});
        QCOMPARE(failure.title, QStringLiteral("Some documents could not be exported"));
        QCOMPARE(failure.message, QStringLiteral("Nothing was written for:\nrep.txt: the file is no longer there"));
        QVERIFY(m_notifications.isEmpty());
    }

    // Many failures: the alert names a few with their reason and lists all
    // of them in its details; details open, it stays within the screen.
    void manyFailedInputsFitOnTheScreen()
    {
        AppDelegate controller;
        showWindow(controller);
        QStringList names;
        // The names are zero-padded to three digits, from "missing 001.txt" to "missing 150.txt".
        for (int i = 1; i <= 150; ++i)
            names << QStringLiteral("missing %1.txt").arg(i, 3, 10, QLatin1Char('0'));
        fillList(controller, names);
        for (const QString& name : names)
            QFile::remove(m_folder->filePath(name));
        const QString out = m_folder->filePath("out");
        QDir().mkpath(out);
        Alert failure;
        answerAlert(failure, "OK", "failure-alert-150");
        exportAllTo(controller, out);
        QStringList named = {"Nothing was written for:"};
        for (int i = 0; i < 5; ++i)
            named << names[i] + ": the file is no longer there";
        // Five failures are named, and the remaining 150 − 5 = 145 are summed up in one line.
        named << "\u2026and 145 more: Show Details lists them all.";
        QCOMPARE(failure.message, named.join('\n'));
        // The details hold one line for each of the 150 inputs, in list order.
        QCOMPARE(failure.listed.size(), 150);
        QCOMPARE(failure.listed.last(), names.last() + ": the file is no longer there");
        // The height is compared with the available height of the screen the alert is on.
        QVERIFY2(
            failure.size.height() <= failure.screen.height(),
            qPrintable(
                QStringLiteral("%1 high on a screen of %2").arg(failure.size.height()).arg(failure.screen.height())));
    }

    // The whole export road on a volume that fills up while the PDF is
    // written, in a child process: the failure alert names the input that
    // did not fit and why, the file that stood at the output name stays, no
    // temporary file is left, and the program lives on. The PDFs are locked
    // with a password: encrypting pipelines write their last block as they
    // are torn down, where a failed write once ended the program.
    void fullVolume_data()
    {
        QTest::addColumn<bool>("merged");
        QTest::addColumn<int>("how");
        // Two modes by two ways of filling give four rows, with tags made of "Merged" or
        // "Separate" followed by nameOf(how).
        for (const bool merged : {false, true}) {
            for (const auto how :
                 {testsupport::FillingVolume::SmallFilesystem, testsupport::FillingVolume::FileSizeLimit})
                QTest::newRow(qPrintable(QString(merged ? "Merged" : "Separate") + testsupport::nameOf(how)))
                    << merged << int(how);
        }
    }

    void fullVolume()
    {
        QFETCH(bool, merged);
        QFETCH(int, how);
        // A non-empty folder means this process is the child that runs on the filling volume, so
        // it does the export itself. Otherwise it is the parent, which prepares the inputs and
        // starts the child.
        const QString out = testsupport::fillingVolumeFolder();
        if (!out.isEmpty()) {
            exportToFullVolume(out, merged, testsupport::FillingVolume(how));
            return;
        }
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        QTemporaryDir dir;
        // big.txt holds 400 KiB of incompressible text, so compression cannot shrink it enough to
        // fit on the volume.
        testsupport::writeFile(dir.filePath("in/big.txt"), testsupport::incompressibleText(400 * 1024));
        testsupport::writeFile(dir.filePath("in/small.txt"), "A short note.");
        testsupport::writeFile(dir.filePath("in/page.html"), "<html><body><p>A small page.</p></body></html>");
        QDir().mkpath(dir.filePath("out"));
        QDir().mkpath(dir.filePath("tmp"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // TMPDIR points into dir/tmp, so any temporary file the child leaves behind can be found
        // there at the end.
        environment.insert("TMPDIR", dir.filePath("tmp"));
        // The child runs only this row of this test, with "out" as the folder that fills up.
        const testsupport::ChildRun child = testsupport::runWithFillingVolume(
            testsupport::FillingVolume(how), dir.filePath("out"), {"ExportTest", "fullVolume:" + tag}, environment);
        if (child.skipped)
            QSKIP("no small file system may be mounted here");
        // The test passes only if the child exited cleanly with code 0 and printed its own PASS
        // line for the same row.
        QVERIFY2(!child.crashed && child.exitCode == 0
                     && child.output.contains("PASS   : ExportTest::fullVolume(" + tag.toUtf8() + ")"),
                 child.output.constData());
        QCOMPARE(testsupport::filesBelow(dir.filePath("tmp")), QStringList());
    }

    void securityMatrix_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("restrict");
        QTest::addColumn<bool>("needsPassword");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("copy");
        // In every row, printing and copying are unchecked. The expected values are whether a
        // password is needed to open the file, whether it is encrypted, and whether print and copy
        // are allowed under the password tried.
        QTest::newRow("open only") << true << false << true << true << true << true;
        QTest::newRow("restrict only") << false << true << false << true << false << false;
        QTest::newRow("both") << true << true << true << true << false << false;
        QTest::newRow("neither") << false << false << false << false << true << true;
    }

    void securityMatrix()
    {
        QFETCH(bool, open);
        QFETCH(bool, restrict);
        QFETCH(bool, needsPassword);
        QFETCH(bool, encrypted);
        QFETCH(bool, print);
        QFETCH(bool, copy);
        AppDelegate controller;
        showWindow(controller);
        fillList(controller, {"secret.txt"});
        controller.openPasswordCheckBox->setChecked(open);
        controller.openPasswordTextField->setText("userpw");
        controller.restrictPasswordCheckBox->setChecked(restrict);
        controller.restrictPasswordTextField->setText("ownerpw");
        controller.allowPrintingCheckBox->setChecked(false);
        controller.allowCopyingCheckBox->setChecked(false);
        const QString output = m_folder->filePath("secret.pdf");
        Alert done;
        answerAlert(done, "OK");
        exportAllTo(controller, output);
        // The file is probed with "userpw" only when an open password was set, and with an empty
        // password otherwise.
        const Permissions found = permissionsOf(output, open ? "userpw" : "");
        QCOMPARE(!found.opensWithoutPassword, needsPassword);
        QCOMPARE(found.encrypted, encrypted);
        QCOMPARE(found.print, print);
        QCOMPARE(found.copy, copy);
        if (open && !restrict) {
            // The open password is the owner's too: it lifts every limit.
            QVERIFY(permissionsOf(output, "userpw").print);
        }
    }

    void validation_data()
    {
        QTest::addColumn<QStringList>("fields"); // width height left top right bottom
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("field"); // the field focused and discarded, -1 none
        // Each row gives six values in millimetres and the expected alert title. For example,
        // "left and right" gives 110 + 101 = 211 > 210, "top and bottom" gives 150 + 148 = 298 >
        // 297, and "landscape" gives 110 + 101 = 211 > 210 on the turned page.
        QTest::newRow("width") << QStringList{"0", "297", "10", "10", "10", "10"} << false
                               << "The provided width value \"0\" is not proper." << 0;
        QTest::newRow("height") << QStringList{"210", "-1", "10", "10", "10", "10"} << false
                                << "The provided height value \"-1\" is not proper." << 1;
        QTest::newRow("left") << QStringList{"210", "297", "211", "10", "10", "10"} << false
                              << "The provided left margin value \"211\" is not proper." << 2;
        QTest::newRow("top") << QStringList{"210", "297", "10", "-2", "10", "10"} << false
                             << "The provided top margin value \"-2\" is not proper." << 3;
        QTest::newRow("right") << QStringList{"210", "297", "10", "10", "300", "10"} << false
                               << "The provided right margin value \"300\" is not proper." << 4;
        QTest::newRow("bottom") << QStringList{"210", "297", "10", "10", "10", "298"} << false
                                << "The provided bottom margin value \"298\" is not proper." << 5;
        QTest::newRow("left and right")
            << QStringList{"210", "297", "110", "10", "101", "10"} << false
            << "The provided total of left(\"110\") and right(\"101\") margin values are exceeding provided page width."
            << 2;
        QTest::newRow("top and bottom") << QStringList{"210", "297", "10", "150", "10", "148"} << false
                                        << "The provided total of top(\"150\") and bottom(\"148\") margin values are "
                                           "exceeding provided page height."
                                        << 3;
        // Turned, the page is 297 wide and 210 high: these margins leave no text.
        QTest::newRow("landscape") << QStringList{"210", "297", "10", "110", "10", "101"} << true
                                   << "The provided total of top(\"110\") and bottom(\"101\") margin values are "
                                      "exceeding provided page height."
                                   << 3;
    }

    void validation()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, landscape);
        QFETCH(QString, title);
        QFETCH(int, field);
        AppDelegate controller;
        showWindow(controller);
        fillList(controller, {"x.txt"});
        // Each field and its stepper are set together, so that the two agree before validation
        // runs.
        const auto controls = controller.sizeControls();
        for (int index = 0; index < 6; ++index) {
            controls[index].field->setText(fields[index]);
            controls[index].stepper->setValue(controls[index].field->doubleValue());
        }
        controller.orientationRadioButtonOutlet->button(landscape ? 1 : 0)->setChecked(true);
        // The third tab is selected first, so that validation's switch back to the first tab can
        // be seen.
        controller.exportOptionTabViewOutlet->setCurrentIndex(2);
        Alert alert;
        // Errors in a single value are answered with "Discard Value", which must empty the field
        // and set its stepper to 0. Errors in a total are answered with "OK".
        const bool discardable = field <= 5 && !title.contains("total");
        answerAlert(alert, discardable ? "Discard Value" : "OK");
        // Validation shows its alert while this call waits, and the watcher set above answers it.
        QVERIFY(!controller.ISExportOptionValid());
        QCOMPARE(alert.title, title);
        QCOMPARE(controller.exportOptionTabViewOutlet->currentIndex(), 0);
        // QTRY is used because the focus may move only after pending events have been handled.
        QTRY_VERIFY(controls[field].field->hasFocus());
        if (discardable) {
            QCOMPARE(controls[field].field->text(), QString());
            QCOMPARE(controls[field].stepper->value(), 0.0);
        }
    }

    // The security rows come before the font size; a left margin equal to
    // the width with no right margin passes.
    void validationOrder()
    {
        AppDelegate controller;
        showWindow(controller);
        controller.openPasswordCheckBox->setChecked(true);
        // Two settings are invalid at once: the open password is checked with an empty field, and
        // the font size is 0. The first alert must be about security and select tab 3.
        controller.fontSizeComboBoxOutlet->setEditText("0");
        Alert alert;
        answerAlert(alert, "OK");
        QVERIFY(!controller.ISExportOptionValid());
        QCOMPARE(alert.title, QStringLiteral("Invalid Security Option"));
        QCOMPARE(controller.exportOptionTabViewOutlet->currentIndex(), 3);
        QTRY_VERIFY(controller.openPasswordTextField->hasFocus());

        controller.openPasswordCheckBox->setChecked(false);
        Alert font;
        answerAlert(font, "OK");
        QVERIFY(!controller.ISExportOptionValid());
        QCOMPARE(font.title, QStringLiteral("Invalid Plain Text Option"));
        // Once the password row is cleared, the font size is the next thing reported, on tab 1.
        QCOMPARE(controller.exportOptionTabViewOutlet->currentIndex(), 1);

        controller.fontSizeComboBoxOutlet->setEditText("12");
        controller.leftEditFieldOutlet->setText("210");
        controller.rightEditFieldOutlet->setText("0");
        QVERIFY(controller.ISExportOptionValid());
    }

    void progressStatuses()
    {
        AppDelegate controller;
        // The statuses are fed straight to ChangeProgressStatus, with two files and a bar from 0
        // to 4, and only their visible effects are checked.
        controller.numOfFilesForConversion = 2;
        QProgressBar* bar = controller.conversionProgressIndicator;
        bar->setRange(0, 4);
        bar->setValue(0);
        for (int status : {1, 3, 6}) {
            controller.ChangeProgressStatus(status);
        }
        // After 1, 3 and 6, the bar is busy with a maximum of 0 and the label reads as saving.
        // After 7, the bar is back to a maximum of 4 and a value of 2, and 8 leaves that value
        // alone.
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(controller.conversionFileNumberStaticText->text(), QStringLiteral("Saving the PDF\u2026"));
        controller.ChangeProgressStatus(7);
        QCOMPARE(bar->maximum(), 4);
        QCOMPARE(bar->value(), 2);
        controller.ChangeProgressStatus(8);
        QCOMPARE(bar->value(), 2);
        controller.ChangeProgressStatus(3);
        // With numOfFilesForConversion at 2, the label counts "2 of 2", and status 5 fills the
        // bar.
        QCOMPARE(controller.conversionFileNumberStaticText->text(), QStringLiteral("Exporting documents: 2 of 2"));
        controller.ChangeProgressStatus(5);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void controlEnabling()
    {
        AppDelegate controller;
        // With an empty list, the export and remove controls are disabled and both item getters
        // return null.
        QVERIFY(!controller.exportButton->isEnabled());
        QVERIFY(!controller.removeToolbarItem->isEnabled());
        QVERIFY(!controller.moveSegmentedToolbarItem1->isEnabled());
        QVERIFY(!controller.GetSelectedItems());
        QVERIFY(!controller.GetAllItems());
        fillList(controller, {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
        QVERIFY(controller.exportButton->isEnabled());
        QVERIFY(controller.exportMenuItem->isEnabled());
        QVERIFY(controller.removeToolbarItem->isEnabled());
        auto select = [&](const QList<int>& rows) {
            controller.imageListTable->clearSelection();
            for (int row : rows)
                controller.imageListTable->selectionModel()->select(
                    controller.tableModel->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
        // Rows 0 and 3 of five are selected. This disables segments 0 and 1 and the move-up item,
        // and enables segments 2 and 3 and the move-down item.
        select({0, 3});
        for (int segment : {0, 1})
            QVERIFY(!controller.moveSegmentedToolbarItem->isEnabledForSegment(segment));
        for (int segment : {2, 3})
            QVERIFY(controller.moveSegmentedToolbarItem->isEnabledForSegment(segment));
        QVERIFY(!controller.moveUpMenuItem->isEnabled());
        QVERIFY(controller.moveDownMenuItem->isEnabled());
        QCOMPARE(controller.GetSelectedItems()->size(), 2);
        QCOMPARE(controller.GetAllItems()->size(), 5);
        QCOMPARE(controller.GetPathAtIndexImageList(1).fileName(), QStringLiteral("b.txt"));
    }

private:
    // In the child of fullVolume: its inputs stand beside the folder that
    // fills up.
    void exportToFullVolume(const QString& out, bool merged, testsupport::FillingVolume how)
    {
        // The child's inputs are in "in", the sibling of the folder that fills up, where the
        // parent wrote them.
        const QString in = QFileInfo(out).dir().filePath("in");
        AppDelegate controller;
        showWindow(controller);
        // Merged runs list small.txt before big.txt, and separate runs list big.txt first.
        QStringList names = merged ? QStringList{"small.txt", "big.txt"} : QStringList{"big.txt", "small.txt"};
        // The browser engine's shared memory is made of files, which a limit
        // on the size of files binds too.
        if (how == testsupport::FillingVolume::SmallFilesystem)
            names << "page.html";
        for (const QString& name : names)
            listFile(controller, in + "/" + name);
        controller.mergeFilesToSinglePDF->setChecked(merged);
        controller.openPasswordCheckBox->setChecked(true);
        controller.openPasswordTextField->setText("user");
        const QString mergedPdf = out + "/merged.pdf";
        // A merged run already has a file at the output name, and that file must come through the
        // failure unchanged.
        if (merged)
            testsupport::writeFile(mergedPdf, "the PDF exported yesterday");
        Alert failure;
        answerAlert(failure, "OK");
        exportAllTo(controller, merged ? mergedPdf : out, 120000);
        QCOMPARE(failure.title, QStringLiteral("Some documents could not be exported"));
        const QStringList files = testsupport::filesBelow(out);
        if (merged) {
            // In merged mode, the failure alert must name every input as not fitting, and only the
            // earlier merged.pdf may remain.
            for (const QString& name : names)
                QVERIFY2(failure.message.contains(name + ": the disk is full"), qPrintable(failure.message));
            QCOMPARE(testsupport::readFile(mergedPdf), QByteArray("the PDF exported yesterday"));
            QCOMPARE(files, QStringList{"merged.pdf"});
        } else {
            // In separate mode, only big.txt fails. small.pdf is written, and page.pdf is written
            // too when page.html was listed.
            QCOMPARE(failure.message, QStringLiteral("Nothing was written for:\nbig.txt: the disk is full"));
            QStringList written = {"small.pdf"};
            if (names.contains("page.html"))
                written.prepend("page.pdf");
            QCOMPARE(files, written);
        }
        // Export All is enabled again after the failure, which shows the program goes on working.
        QVERIFY(controller.exportAllButton->isEnabled());
    }

    void showWindow(AppDelegate& controller)
    {
        // Every test sets the same window size and waits until the window is exposed before using
        // it.
        controller.window->resize(860, 660);
        controller.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window));
    }

    void fillList(AppDelegate& controller, const QStringList& names)
    {
        for (const QString& name : names) {
            const QString path = m_folder->filePath(name);
            // The contents depend on the extension. Plain-text files name themselves, so each
            // output can be recognised.
            QByteArray content = "Hello text of " + name.toUtf8() + ".\n";
            if (name.endsWith(".rtf"))
                content = "{\\rtf1\\ansi Hello rich text.}";
            else if (name.endsWith(".html"))
                content = "<html><body><p>Hello web page.</p></body></html>";
            testsupport::writeFile(path, content);
            listFile(controller, path);
        }
    }

    void listFile(AppDelegate& controller, const QString& path)
    {
        // Only .html files are listed as web documents, and every other path as text. The Kind
        // column gets a matching label, and the table and the control states are refreshed after
        // each entry.
        const int kind = path.endsWith(".html") ? FileKindWeb : FileKindText;
        SourceFileEntry entry = MakeSourceFileEntry(QUrl::fromLocalFile(path), kind);
        entry->insert(SourceFileKey::Kind, kind == FileKindWeb ? "HTML document" : "Text document");
        controller.imageArray << entry;
        controller.tableModel->reloadData();
        controller.ResetUIControls();
    }

    // Stands in for desktop services during the whole class and records the addresses the program
    // opens.
    apptest::RecordingDesktop m_desktop;
    // A new temporary folder is created for each test function in init.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Holds the titles of the notifications posted during the current test function.
    QStringList m_notifications;
};

// Registers the class in apptest::registry under the name "ExportTest".
APP_TEST(ExportTest);
#include "ExportTest.moc"
