// The file list: classification, the folder walk, insertion, editing,
// drags and drops, sorting, the password prompt, and the window with
// entries of every kind.
#include "tests/app/AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/FileKinds.h"
#include "app/FileListModel.h"
#include "app/SegmentedControl.h"
#include "platform/DictionaryKeys.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocalServer>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <sys/stat.h>

namespace {

// Collects the last path component of each entry's FilePath URL in list order, so a whole list's
// order can be compared as one string list.
QStringList listedNames(const AppDelegate& controller)
{
    QStringList names;
    for (const SourceFileEntry& entry : controller.imageArray)
        names << entry->value(SourceFileKey::FilePath).toUrl().fileName();
    return names;
}

// Row numbers of every selected row, sorted ascending so that comparisons do not depend on the
// order in which the selection model reports them.
QList<int> selected(const AppDelegate& controller)
{
    QList<int> rows;
    for (const QModelIndex& index : controller.imageListTable->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Clears the selection first, then adds each row as a whole-row selection; an empty list leaves
// nothing selected.
void select(AppDelegate& controller, const QList<int>& rows)
{
    controller.imageListTable->clearSelection();
    for (int row : rows)
        controller.imageListTable->selectionModel()->select(controller.tableModel->index(row, 0),
                                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Builds a text-kind entry whose URL is /list/<name>; each extra key from more is then inserted
// into the entry, which lets tests add Angle, Width or Height values.
SourceFileEntry entryNamed(const QString& name, const QVariantMap& more = {})
{
    SourceFileEntry entry = MakeSourceFileEntry(QUrl::fromLocalFile("/list/" + name), FileKindText);
    for (auto value = more.cbegin(); value != more.cend(); ++value)
        entry->insert(value.key(), value.value());
    return entry;
}

// Replaces the controller's entries outright, reloads the table model so the view shows them, and
// only then resets the controls so their enabled state matches the new list.
void setList(AppDelegate& controller, const SourceFileEntries& entries)
{
    controller.imageArray = entries;
    controller.tableModel->reloadData();
    controller.ResetUIControls();
}

// One entry per character, so "ABCDE" gives five entries named A to E; together with letters() the
// list order reads back as a short string such as "BACED".
void setLetters(AppDelegate& controller, const QString& letters)
{
    SourceFileEntries entries;
    for (QChar letter : letters)
        entries << entryNamed(QString(letter));
    setList(controller, entries);
}

QString letters(const AppDelegate& controller) { return listedNames(controller).join(QString()); }

// Polls, processing events meanwhile, until the background add reports it is finished, failing the
// test after 20 seconds.
void waitForAdding(AppDelegate& controller) { QTRY_VERIFY_WITH_TIMEOUT(!controller.isAdding(), 20000); }

// A one-page PDF that opens only with password.
QByteArray protectedPdf(const QString& path, const QString& password)
{
    // The unencrypted PDF bytes are drawn into here first; the function returns them, while the
    // encrypted copy goes to path.
    QByteArray plain;
    {
        // The inner scope destroys the painter and then the writer before the bytes are read, so
        // the PDF in plain is complete when it is reopened below.
        QBuffer buffer(&plain);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(100, 100, "locked");
    }
    // The plain document is written back out to path with a user password and an owner password of
    // password + "-owner", so opening it needs the password.
    const auto document = platform::pdf::PdfDocument::fromData(plain);
    document->write(QUrl::fromLocalFile(path),
                    {{QString(platform::keys::kCGPDFContextUserPassword), password},
                     {QString(platform::keys::kCGPDFContextOwnerPassword), password + "-owner"}});
    return plain;
}

} // namespace

class FileListTest : public QObject {
    Q_OBJECT
private slots:
    // Builds the kind lookup tables once for the whole run; the classification and extension
    // lookups below read them.
    void initTestCase()
    {
        BuildDocumentKindsByUTI();
        BuildDocumentKindsByExtension();
        BuildImageKindsByUTI();
        BuildImageKindsByExtension();
    }

    // Runs before every test: stored preferences are cleared and a fresh temporary folder replaces
    // the previous one, so files and settings never carry over from one test to the next.
    void init()
    {
        apptest::clearPreferences();
        m_folder = std::make_unique<QTemporaryDir>();
    }

    // Each row names a file, its contents, the kind text expected back and the category number
    // written through the out parameter; an empty file and an unknown binary both give a null kind
    // with category 0.
    void classification_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("category");
        QTest::newRow("text") << "a.txt" << QByteArray("words") << "Plain Text document" << 2;
        QTest::newRow("upper-case extension") << "B.TXT" << QByteArray("words") << "Plain Text document" << 2;
        QTest::newRow("empty") << "empty.txt" << QByteArray() << QString() << 0;
        QTest::newRow("html") << "page.html" << QByteArray("<p>x</p>") << "HTML document" << 4;
        QTest::newRow("htm") << "page.htm" << QByteArray("<p>x</p>") << "HTML document" << 4;
        QTest::newRow("svg") << "d.svg" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << "SVG Image"
                             << 4;
        QTest::newRow("shell script") << "run.sh" << QByteArray("echo") << "Shell script" << 2;
        QTest::newRow("rtf") << "r.rtf" << QByteArray("{\\rtf1 x}") << "Rich Text document" << 2;
        QTest::newRow("docx") << "w.docx" << QByteArray("PK..") << "Microsoft Word document" << 2;
        QTest::newRow("odt") << "o.odt" << QByteArray("PK..") << "OpenDocument Text" << 2;
        QTest::newRow("unknown binary") << "x.bin" << QByteArray("\x00\x01\x02", 3) << QString() << 0;
    }

    void classification()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        QFETCH(int, category);
        const QUrl file = testsupport::writeFile(m_folder->filePath(name), content);
        // Starts at -1 so the comparison below proves the function writes a category even when it
        // returns no kind.
        std::int32_t found = -1;
        QCOMPARE(GetKindOfNonEmptyFile(file, &found), kind);
        QCOMPARE(found, category);
    }

    void extensionTable()
    {
        // The same category variable is reused across the lookups; each call overwrites it, so the
        // single check below tests only the "htm" lookup.
        std::int32_t category = 0;
        QCOMPARE(LookupDocumentKindByExtension("dotm", &category), QStringLiteral("Microsoft Word document"));
        QCOMPARE(LookupDocumentKindByExtension("h", &category), QStringLiteral("C/C++ header"));
        QCOMPARE(LookupDocumentKindByExtension("htm", &category), QStringLiteral("HTML document"));
        // The "htm" extension reports category 4, the same category the HTML row of the
        // classification data expects.
        QCOMPARE(category, 4);
        // Several keys a type conforms to: the most specific wins.
        QCOMPARE(LookupDocumentKindByUTI("public.csh-script", &category), QStringLiteral("C-Shell script"));
        // A Swift source type falls back to the generic "Source Code" kind.
        QCOMPARE(LookupDocumentKindByUTI("public.swift-source", &category), QStringLiteral("Source Code"));
    }

    // Images are found by type (from the name or the content) or extension;
    // other files are probed unless their extension says they are documents.
    void imageClassification_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("kind");
        // A real 2 x 2 PNG, so the rows that rely on content rather than extension can be
        // recognised by probing.
        const QByteArray png = testsupport::pngBytes(QSize(2, 2));
        QTest::newRow("jpg extension") << "photo.JPG" << QByteArray("not decoded") << "JPEG image";
        QTest::newRow("png contents under no extension") << "picture" << png << "PNG image";
        QTest::newRow("png contents, unknown extension") << "picture.xyz" << png << "PNG image";
        // The PNG bytes are ignored here because the .txt extension marks the file as a document,
        // so no image kind is returned.
        QTest::newRow("document extension not probed") << "picture.txt" << png << QString();
        QTest::newRow("not an image") << "data.xyz" << QByteArray("plain words") << QString();
    }

    void imageClassification()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, kind);
        const QUrl file = testsupport::writeFile(m_folder->filePath(name), content);
        // Left at -1 when no image kind is found; otherwise the function writes the image category
        // 1, as the check below expects.
        std::int32_t category = -1;
        QCOMPARE(GetImageKindForURL(file, &category), kind);
        QCOMPARE(category, kind.isNull() ? -1 : 1);
    }

    // Hidden names are skipped, packages taken whole, links to folders not
    // followed, empty files left out; the check box decides the depth.
    void folderWalk_data()
    {
        QTest::addColumn<bool>("throughPanel");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QStringList>("names");
        // When the folder is opened by the desktop the recursive column is not read, and the walk
        // still reaches the files in sub and sub/deep.
        QTest::newRow("opened by the desktop") << false << true << QStringList{"a.txt", "pkg.rtfd", "b.txt", "c.txt"};
        // Expected order: the top folder's own entries come first, then those of sub, then
        // sub/deep.
        QTest::newRow("panel, recursive") << true << true << QStringList{"a.txt", "pkg.rtfd", "b.txt", "c.txt"};
        QTest::newRow("panel, one level") << true << false << QStringList{"a.txt", "pkg.rtfd"};
    }

    void folderWalk()
    {
        QFETCH(bool, throughPanel);
        QFETCH(bool, recursive);
        QFETCH(QStringList, names);
        // The tree holds a hidden file, an empty file, a hidden subfolder, an .rtfd package and a
        // link back to the top folder; only a.txt, pkg.rtfd, b.txt and c.txt may appear.
        const QString top = m_folder->filePath("top");
        testsupport::writeFile(top + "/a.txt", "a");
        testsupport::writeFile(top + "/.hidden.txt", "h");
        testsupport::writeFile(top + "/empty.txt", "");
        testsupport::writeFile(top + "/sub/b.txt", "b");
        testsupport::writeFile(top + "/sub/deep/c.txt", "c");
        testsupport::writeFile(top + "/sub/.secret/d.txt", "d");
        testsupport::writeFile(top + "/pkg.rtfd/TXT.rtf", "{\\rtf1 x}");
        // sub/loop points back at top, so a walk that followed links to folders would visit the
        // same files again and again.
        QVERIFY(QFile::link(top, top + "/sub/loop"));
        AppDelegate controller;
        if (throughPanel) {
            controller.mAddRecursiveCheckBoxButton->setChecked(recursive);
            controller.AddUrlsIntoImageListView(QList<QUrl>{QUrl::fromLocalFile(top)});
        } else {
            controller.applicationOpenFiles({top});
        }
        waitForAdding(controller);
        QCOMPARE(listedNames(controller), names);
        // Every entry the walk added is selected, one selected row per listed name.
        QCOMPARE(selected(controller).size(), names.size());
        QVERIFY(controller.exportButton->isEnabled());
    }

    // Pipes, sockets and devices are neither classified nor listed: reading
    // one could block the add or the export for good.
    void specialFilesAreNeverListed()
    {
        const QString top = m_folder->filePath("odd");
        testsupport::writeFile(top + "/a.txt", "a");
        // A named pipe with a .txt extension; reading it would wait for a writer that never comes.
        QCOMPARE(::mkfifo(QFile::encodeName(top + "/pipe.txt").constData(), 0600), 0);
        // Listening creates a socket file at this path for as long as the server object lives,
        // that is, for the rest of the test.
        QLocalServer socket;
        QVERIFY(socket.listen(top + "/socket.txt"));
        // A link to /dev/zero, a device that never reaches end of file.
        QVERIFY(QFile::link("/dev/zero", top + "/device.txt"));
        for (const char* name : {"pipe.txt", "socket.txt", "device.txt"}) {
            std::int32_t category = -1;
            // Each odd file gives a null kind with category 0, the same result as an empty file;
            // the name is printed if the check fails.
            QVERIFY2(GetKindOfNonEmptyFile(QUrl::fromLocalFile(top + "/" + name), &category).isNull(), name);
            QCOMPARE(category, 0);
        }
        AppDelegate controller;
        controller.applicationOpenFiles({top});
        waitForAdding(controller);
        // Only the ordinary file is added; the pipe, socket and device are left out of the list.
        QCOMPARE(listedNames(controller), QStringList{"a.txt"});
    }

    // The Add panel shows its check box; unticked, a folder chosen there is
    // walked one level deep.
    void addPanelCheckBox()
    {
        const QString top = m_folder->filePath("top");
        testsupport::writeFile(top + "/a.txt", "a");
        testsupport::writeFile(top + "/sub/b.txt", "b");
        AppDelegate controller;
        // A fixed window size, so the panel is opened over a window of known size.
        controller.window->resize(860, 660);
        controller.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window));
        QString boxTitle;
        bool boxVisible = false;
        bool chosen = false;
        // Registers the handler before the panel is opened; it runs with the panel widget once a
        // QFileDialog is shown modally.
        apptest::whenModalShown(
            [&](QWidget* modal) {
                auto* panel = qobject_cast<QFileDialog*>(modal);
                // The panel's only check box is the recursion option the controller added.
                auto* box = panel->findChild<QCheckBox*>();
                QVERIFY(box);
                boxTitle = box->text();
                // Shown inside the panel once it is laid out, not only
                // marked visible somewhere below its edge.
                QTRY_VERIFY(box->isVisible()
                            && panel->rect().contains(QRect(box->mapTo(panel, QPoint(0, 0)), box->size())));
                boxVisible = true;
                // Each file's size, type and date show whole, not cut short.
                auto* files = panel->findChild<QTreeView*>();
                QVERIFY(files);
                // True only once the listing has rows and every text in columns 1 and up fits its
                // column width; an empty listing counts as not ready, so the check waits for the
                // background listing.
                const auto textsFit = [files] {
                    const QModelIndex folder = files->rootIndex();
                    const int rows = files->model()->rowCount(folder);
                    for (int row = 0; row < rows; ++row) {
                        for (int column = 1; column < files->model()->columnCount(folder); ++column) {
                            const QString text = files->model()->index(row, column, folder).data().toString();
                            if (files->fontMetrics().horizontalAdvance(text) > files->columnWidth(column))
                                return false;
                        }
                    }
                    return rows > 0;
                };
                QTRY_VERIFY(textsFit());
                apptest::saveScreenshot(panel, "add-panel");
                // Clicking flips the box; the one-level result expected at the end shows it ends
                // up unticked.
                box->click();
                // The folder is typed into the name field, as a person would;
                // the panel lists in the background, so it is accepted once it
                // names the folder.
                QPointer<QFileDialog> guard(panel);
                // Parented to the panel, so the timer is deleted with it.
                auto* retry = new QTimer(panel);
                // Every 10 ms the folder path is typed again and the panel's selection is checked;
                // once the panel names exactly that folder, the timer stops, chosen is set and the
                // panel is accepted.
                QObject::connect(retry, &QTimer::timeout, panel, [guard, retry, top, &chosen] {
                    if (!guard)
                        return;
                    if (auto* name = guard->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                        name->setText(top);
                    if (guard->selectedFiles() == QStringList{top}) {
                        retry->stop();
                        chosen = true;
                        // accept is called directly by name, so it runs on the spot, after chosen
                        // has been set.
                        QMetaObject::invokeMethod(guard.data(), "accept", Qt::DirectConnection);
                    }
                });
                retry->start(10);
            },
            "QFileDialog");
        // Opens the panel; the handler registered above answers it.
        controller.AddFilesOrFolder();
        // Waits for the panel to accept the folder, then for the add it starts.
        QTRY_VERIFY_WITH_TIMEOUT(chosen, 10000);
        waitForAdding(controller);
        QCOMPARE(boxTitle, QStringLiteral("Include documents in subfolders"));
        QVERIFY(boxVisible);
        // Only a.txt: with the box unticked, sub/b.txt one level further down is not added.
        QCOMPARE(listedNames(controller), QStringList{"a.txt"});
    }

    void insertedAtARow()
    {
        AppDelegate controller;
        setLetters(controller, "ABCDE");
        QList<QUrl> files;
        for (const char* name : {"x.txt", "y.txt", "z.txt"})
            files << testsupport::writeFile(m_folder->filePath(name), "text");
        // The request carries the files and the row to insert them at, so they go in before C, the
        // entry at row 2.
        controller.AddUrlsIntoImageListViewViaOpenFiles({files, 2});
        waitForAdding(controller);
        QCOMPARE(listedNames(controller), (QStringList{"A", "B", "x.txt", "y.txt", "z.txt", "C", "D", "E"}));
        // Only the newly inserted rows end up selected, 2 to 4 for the three files.
        QCOMPARE(selected(controller), (QList<int>{2, 3, 4}));
        // A row past the end (rows removed meanwhile) puts the files last.
        controller.AddUrlsIntoImageListViewViaOpenFiles({{files[0]}, 50});
        waitForAdding(controller);
        QCOMPARE(listedNames(controller).last(), QStringLiteral("x.txt"));
        // A request whose files are all refused changes nothing.
        select(controller, {0});
        // An empty file is refused, so nothing is added.
        controller.AddUrlsIntoImageListViewViaOpenFiles({{testsupport::writeFile(m_folder->filePath("e.txt"), "")}, 0});
        waitForAdding(controller);
        // Still nine entries, and the selection made just before is left as it was.
        QCOMPARE(controller.imageArray.size(), 9);
        QCOMPARE(selected(controller), QList<int>{0});
    }

    // Rows removed while documents are added: the added entries that stay
    // are selected, and the controls follow the list as it ends up.
    void removingAllDuringAnAdd()
    {
        const QString top = m_folder->filePath("many");
        // Thirty files named 00.txt to 29.txt; the two-digit padding keeps name order and numeric
        // order the same.
        for (int i = 0; i < 30; ++i)
            testsupport::writeFile(top + QStringLiteral("/%1.txt").arg(i, 2, 10, QLatin1Char('0')), "words");
        AppDelegate controller;
        SourceFileEntries before;
        // Forty entries in place before the add starts, so the fifth added file brings the count
        // to 45.
        for (int i = 0; i < 40; ++i)
            before << entryNamed(QString::number(i));
        setList(controller, before);
        // Pressed while the fifth file goes in, as a person would within a
        // second of adding a large folder.
        bool pressed = false;
        // Runs on each insertion of rows into the model; the flag makes sure the list is emptied
        // once only, right after the fifth file arrives.
        connect(controller.tableModel, &QAbstractItemModel::rowsInserted, this, [&] {
            if (!pressed && controller.imageArray.size() == 45) {
                pressed = true;
                controller.RemoveAll();
            }
        });
        controller.applicationOpenFiles({top});
        waitForAdding(controller);
        QVERIFY(pressed);
        // 30 files minus the 5 cleared with the old entries leaves 25, and the first survivor is
        // 05.txt.
        QCOMPARE(controller.imageArray.size(), 25);
        QCOMPARE(listedNames(controller).first(), QStringLiteral("05.txt"));
        QCOMPARE(selected(controller).size(), 25);
        // With entries in the list after the add, export, export-all, remove and remove-all are
        // all enabled.
        for (QWidget* control :
             std::initializer_list<QWidget*>{controller.exportButton, controller.exportAllButton,
                                             controller.removeToolbarItem, controller.removeAllToolbarItem})
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(controller.exportAllMenuItem->isEnabled());
    }

    void moves()
    {
        AppDelegate controller;
        setLetters(controller, "ABCDEF");
        select(controller, {1, 2, 4});
        // Each selected row moves up by one: in ABCDEF, B and C pass A and E passes D, giving
        // BCAEDF, and the selection follows them to rows 0, 1 and 3.
        controller.MoveUp();
        QCOMPARE(letters(controller), QStringLiteral("BCAEDF"));
        QCOMPARE(selected(controller), (QList<int>{0, 1, 3}));

        setLetters(controller, "ABCDE");
        select(controller, {0, 3});
        // With row 0 among the selected rows, segment 1 of the move control is disabled while
        // segment 2 stays enabled.
        QVERIFY(!controller.moveSegmentedToolbarItem->isEnabledForSegment(1));
        QVERIFY(controller.moveSegmentedToolbarItem->isEnabledForSegment(2));
        // A at row 0 and D at row 3 each move down by one, so ABCDE becomes BACED and the
        // selection moves to rows 1 and 4.
        controller.MoveDown();
        QCOMPARE(letters(controller), QStringLiteral("BACED"));
        QCOMPARE(selected(controller), (QList<int>{1, 4}));

        // In BACED rows 2 and 4 hold C and D; moving them to the top keeps their order, giving
        // CDBAE with rows 0 and 1 selected.
        select(controller, {2, 4});
        controller.MoveTop();
        QCOMPARE(letters(controller), QStringLiteral("CDBAE"));
        QCOMPARE(selected(controller), (QList<int>{0, 1}));
        select(controller, {0});
        // C, the only selected entry, goes last, giving DBAEC with row 4 selected.
        controller.MoveBottom();
        QCOMPARE(letters(controller), QStringLiteral("DBAEC"));
        QCOMPARE(selected(controller), QList<int>{4});
    }

    void removing()
    {
        AppDelegate controller;
        setLetters(controller, "ABCDE");
        select(controller, {3, 4});
        // Removing D and E leaves ABC, and the selection moves to row 2, the last remaining row.
        controller.Remove();
        QCOMPARE(letters(controller), QStringLiteral("ABC"));
        QCOMPARE(selected(controller), QList<int>{2});
        select(controller, {0});
        // Removing A at row 0 selects the row that took its place, B at row 0.
        controller.Remove();
        QCOMPARE(letters(controller), QStringLiteral("BC"));
        QCOMPARE(selected(controller), QList<int>{0});
        controller.RemoveAll();
        QVERIFY(controller.imageArray.isEmpty());
        // With the list empty, the remove control is disabled.
        QVERIFY(!controller.removeToolbarItem->isEnabled());
    }

    void rotationsAndCells()
    {
        AppDelegate controller;
        setList(controller,
                {entryNamed("a.pdf", {{"Angle", 270}}), entryNamed("b.pdf", {{"Angle", 270}}), entryNamed("c.txt")});
        select(controller, {0});
        // Rotating left takes 270 down to 180; rotating right takes 270 round to 0.
        controller.RotateLeft();
        select(controller, {1, 2});
        controller.RotateRight();
        QCOMPARE(controller.imageArray[0]->value("Angle").toInt(), 180);
        QCOMPARE(controller.imageArray[1]->value("Angle").toInt(), 0);
        // c.txt had no Angle value, and rotating it does not add one.
        QVERIFY(!controller.imageArray[2]->contains("Angle"));
        // How the Angle column shows a stored value: 90 and -270 show as given, 0 shows 0, 400
        // shows 0, and a missing value shows "-".
        const QList<std::pair<QVariant, QString>> angles
            = {{90, "90\u02da"}, {-270, "-270\u02da"}, {0, "0\u02da"}, {400, "0\u02da"}, {{}, "-"}};
        for (const auto& [angle, text] : angles) {
            QVariantMap more;
            if (angle.isValid())
                more.insert("Angle", angle);
            setList(controller, {entryNamed("x", more)});
            QCOMPARE(controller.objectValueForTableColumn("Angle", 0).toString(), text);
        }
        // Width and height are rounded for display, 1024.4 to 1024 and 768.6 to 769; an entry with
        // neither shows "-".
        setList(controller, {entryNamed("x", {{"Width", 1024.4f}, {"Height", 768.6f}}), entryNamed("y")});
        QCOMPARE(controller.objectValueForTableColumn("Size", 0).toString(), QStringLiteral("1024 x 769"));
        QCOMPARE(controller.objectValueForTableColumn("Size", 1).toString(), QStringLiteral("-"));
        // The Index column counts from one, so row 1 shows 2.
        QCOMPARE(controller.objectValueForTableColumn("Index", 1).toString(), QStringLiteral("2"));
    }

    void rowDrags()
    {
        AppDelegate controller;
        setLetters(controller, "ABCDE");
        // Starts a drag of B and D; it is accepted because not every row is dragged.
        QVERIFY(controller.tableViewWriteRows({1, 3}));
        // Dropping rows onto a row is refused, while dropping them between rows is treated as a
        // move.
        QCOMPARE(controller.tableViewValidateDrop(true, nullptr, 4, FileTableView::DropOn), Qt::IgnoreAction);
        QCOMPARE(controller.tableViewValidateDrop(true, nullptr, 4, FileTableView::DropAbove), Qt::MoveAction);
        // B and D are placed just above E, keeping their order, giving ACBDE, and they stay
        // selected at rows 2 and 3.
        QVERIFY(controller.tableViewAcceptDrop(true, nullptr, 4, FileTableView::DropAbove));
        QCOMPARE(letters(controller), QStringLiteral("ACBDE"));
        QCOMPARE(selected(controller), (QList<int>{2, 3}));
        // Dropped onto a row: refused, nothing moves.
        QVERIFY(controller.tableViewWriteRows({0}));
        QVERIFY(!controller.tableViewAcceptDrop(true, nullptr, 3, FileTableView::DropOn));
        QCOMPARE(letters(controller), QStringLiteral("ACBDE"));
        // The whole list is never dragged.
        QVERIFY(!controller.tableViewWriteRows({0, 1, 2, 3, 4}));
    }

    void fileDrops_data()
    {
        // Dropped files use DropOn at the given row, yet still land before the entry at that row,
        // or last at row 2.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("list");
        QTest::newRow("top") << 0 << "xAB";
        QTest::newRow("middle") << 1 << "AxB";
        QTest::newRow("end") << 2 << "ABx";
    }

    void fileDrops()
    {
        QFETCH(int, row);
        QFETCH(QString, list);
        AppDelegate controller;
        setLetters(controller, "AB");
        const QUrl file = testsupport::writeFile(m_folder->filePath("x"), "dropped text");
        QMimeData data;
        // One local file and one remote https URL; only the local file is listed, as the single x
        // in the expected list shows.
        data.setUrls({file, QUrl("https://example.com/remote.txt")});
        // Files dragged in from outside the list are copied, and unlike row moves a drop onto a
        // row is accepted.
        QCOMPARE(controller.tableViewValidateDrop(false, &data, row, FileTableView::DropOn), Qt::CopyAction);
        QVERIFY(controller.tableViewAcceptDrop(false, &data, row, FileTableView::DropOn));
        waitForAdding(controller);
        QCOMPARE(letters(controller), list);
    }

    void sorting()
    {
        AppDelegate controller;
        // Sorting is driven by the header's sort indicator on the FilePath column.
        const int path = controller.tableModel->columnWithIdentifier("FilePath");
        auto at = [](const QString& path) { return MakeSourceFileEntry(QUrl::fromLocalFile(path), FileKindText); };
        setList(controller, {at("/Docs/B/a.txt"), at("/Docs/A/file10.txt"), at("/Docs/A/file2.txt")});
        controller.imageListTable->horizontalHeader()->setSortIndicator(path, Qt::AscendingOrder);
        // Ascending sorts by the whole path, so the /Docs/A files come before /Docs/B, and file2
        // comes before file10, as a numeric-aware comparison places them.
        QCOMPARE(listedNames(controller), (QStringList{"file2.txt", "file10.txt", "a.txt"}));
        controller.imageListTable->horizontalHeader()->setSortIndicator(path, Qt::DescendingOrder);
        QCOMPARE(listedNames(controller), (QStringList{"a.txt", "file10.txt", "file2.txt"}));
        // Adding a file clears the indicator; turning sorting on sorts nothing.
        controller.imageListTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // With the indicator cleared, the list keeps the descending order it last had.
        QCOMPARE(listedNames(controller), (QStringList{"a.txt", "file10.txt", "file2.txt"}));
    }

    // The size column's clicks: width up, width down, height up, height down.
    void sizeCycle()
    {
        // This start-up mode leaves the sort set-up to the explicit call on the next line, which
        // must come before the indicator is used.
        AppDelegate controller(AppDelegate::StartUp::NibOnly);
        controller.initSortDescriptor();
        const int size = controller.tableModel->columnWithIdentifier("Size");
        QVERIFY(size >= 0);
        setList(controller,
                {entryNamed("w1h3", {{"Width", 1.0}, {"Height", 3.0}}),
                 entryNamed("w3h1", {{"Width", 3.0}, {"Height", 1.0}}),
                 entryNamed("w2h2", {{"Width", 2.0}, {"Height", 2.0}})});
        // Four clicks on the same column: the first two sort by width, ascending and then
        // descending; the last two by height, so w3h1, with height 1, leads the ascending pass.
        const QList<QStringList> orders
            = {{"w1h3", "w2h2", "w3h1"}, {"w3h1", "w2h2", "w1h3"}, {"w3h1", "w2h2", "w1h3"}, {"w1h3", "w2h2", "w3h1"}};
        Qt::SortOrder order = Qt::AscendingOrder;
        for (const QStringList& expected : orders) {
            controller.imageListTable->horizontalHeader()->setSortIndicator(size, order);
            QCOMPARE(listedNames(controller), expected);
            // The order alternates each pass, so passes 1 and 3 both ask for ascending order yet
            // give different lists, showing which key is used depends on how many times the column
            // has been clicked.
            order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        }
    }

    void passwordPrompt_data()
    {
        QTest::addColumn<QStringList>("typed"); // one answer per showing; "!skip", "!cancel", "!escape"
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("right password") << QStringList{"pw"} << "pw" << false;
        QTest::newRow("wrong, then right") << QStringList{"nope", "pw"} << "pw" << false;
        QTest::newRow("skip") << QStringList{"!skip"} << QString() << false;
        QTest::newRow("escape skips") << QStringList{"!escape"} << QString() << false;
        QTest::newRow("cancel") << QStringList{"!cancel"} << QString() << true;
    }

    void passwordPrompt()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, result);
        QFETCH(bool, cancelled);
        const QString path = m_folder->filePath("locked.pdf");
        // The file opens only with "pw"; the unencrypted bytes returned are not needed here.
        protectedPdf(path, "pw");
        AppDelegate controller;
        controller.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window));
        // Shared, so every handler in the chain takes answers from the same list, one per showing
        // of the dialog.
        auto answers = std::make_shared<QStringList>(typed);
        std::function<void()> answerNext;
        // Registers a one-time handler for the next showing of the password dialog; the filter
        // below ignores any other QDialog.
        answerNext = [&controller, answers, &answerNext] {
            apptest::whenModalShown(
                [&controller, answers, &answerNext](QWidget* sheet) {
                    if (answers->isEmpty())
                        return;
                    const QString answer = answers->takeFirst();
                    // Static, so a screenshot of the sheet is saved once per run, not once for
                    // every data row.
                    static bool shot = false;
                    if (!shot) {
                        shot = true;
                        apptest::saveScreenshot(sheet, "password-sheet");
                    }
                    // The next handler is registered before this answer is given, so a dialog
                    // shown again after a wrong password is answered too.
                    if (!answers->isEmpty())
                        answerNext();
                    if (answer == "!skip")
                        controller.passwordSkipButtonOutlet->click();
                    else if (answer == "!cancel")
                        controller.passwordCancelButtonOutlet->click();
                    else if (answer == "!escape")
                        QTest::keyClick(sheet, Qt::Key_Escape);
                    else {
                        // A typed answer goes into the text field and is confirmed with OK;
                        // "wrong, then right" therefore answers twice.
                        controller.passwordDialogTextFieldOutlet->setText(answer);
                        controller.passwordOkayButtonOutlet->click();
                    }
                },
                "QDialog", [&controller](QWidget* shown) { return shown == controller.passwordDialogOutlet; });
        };
        answerNext();
        // Starts as "unset", so a worker that never wrote a result fails the comparison.
        QString answer = "unset";
        // The unlock runs on a worker thread so that the main thread's polling loop keeps
        // processing events and the dialog can be shown and answered there.
        QThread* worker = QThread::create([&] {
            const auto document = platform::pdf::PdfDocument::open(QUrl::fromLocalFile(path));
            answer = controller.UnlockPasswordProtectedFile(*document, QUrl::fromLocalFile(path));
        });
        worker->start();
        // Waits up to 20 seconds for the worker to finish, then joins it before deleting it.
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 20000);
        worker->wait();
        delete worker;
        QCOMPARE(answer, result);
        // Only the cancel button sets the cancel flag; skipping, by button or by Escape, returns a
        // null password without setting it.
        QCOMPARE(bool(controller.m_CancelPasswordProtectFile), cancelled);
        // The prompt's message names the locked file.
        QVERIFY(controller.passwordAlertMsgOutlet->text().contains("locked.pdf"));
    }

    void windowWithEntries()
    {
        AppDelegate controller;
        // Runs the launch steps before the window is shown, so the file list appears as it does
        // after start-up.
        controller.applicationDidFinishLaunching();
        controller.window->resize(860, 660);
        controller.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(controller.window));
        QStringList paths;
        // Eight files, each of a different document kind, so the window shows one row of every
        // kind.
        const QList<std::pair<const char*, QByteArray>> files
            = {{"Notes.txt", "notes"},  {"Report.rtf", "{\\rtf1 r}"}, {"Letter.docx", "PK.."},
               {"Minutes.odt", "PK.."}, {"Index.html", "<p>i</p>"},   {"Drawing.svg", "<svg/>"},
               {"build.sh", "echo"},    {"main.cpp", "int main(){}"}};
        for (const auto& [name, content] : files)
            paths << testsupport::writeFile(m_folder->filePath(name), content).toLocalFile();
        controller.applicationOpenFiles(paths);
        waitForAdding(controller);
        // Every one of the eight files is listed.
        QCOMPARE(controller.imageArray.size(), files.size());
        apptest::saveScreenshot(controller.window, "file-list");
    }

private:
    // Replaced before every test by init, which deletes the previous folder and its files.
    std::unique_ptr<QTemporaryDir> m_folder;
};

APP_TEST(FileListTest);
#include "FileListTest.moc"
