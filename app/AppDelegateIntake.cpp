// Taking documents in: the Add panel, files handed over by the desktop or
// dropped on the list, and the worker that walks folders, classifies each
// file and inserts its entry.
#include "app/AppDelegate.h"

#include "app/FileKinds.h"
#include "app/FileListModel.h"
#include "app/FilesAndFoldersDialog.h"
#include "app/LocalizedStrings.h"
#include "app/ProgressHUDView.h"
#include "platform/MainThread.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/ui/DesktopServices.h"
#include "platform/uti/TypeIdentifier.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QThread>
#include <QToolButton>

namespace {

// Folder walks stop this deep: deeper trees are loops or damage.
constexpr int kDeepestFolder = 64;
// Icon size of a list entry, in points.
constexpr int kIconSize = 42;

// Packages are folders on disk, but a type that conforms to the package identifier is added as one
// document instead of being walked.
bool isPackage(const QString& path)
{
    return platform::uti::conformsTo(platform::uti::typeOfFile(path), QStringLiteral("com.apple.package"));
}

} // namespace

void AppDelegate::connectIntake()
{
    // The accessory holds the recursive checkbox, which starts checked; it stays hidden in the
    // main window until an Add panel shows it.
    mMaintainDirAccessoryView = new QWidget(window);
    auto* row = new QHBoxLayout(mMaintainDirAccessoryView);
    row->setContentsMargins(0, 0, 0, 0);
    mAddRecursiveCheckBoxButton
        = new QCheckBox(LocalizedString(QStringLiteral("AddRecursiveTitle")), mMaintainDirAccessoryView);
    mAddRecursiveCheckBoxButton->setChecked(true);
    row->addWidget(mAddRecursiveCheckBoxButton);
    mMaintainDirAccessoryView->hide();
    connect(addToolbarItem, &QToolButton::clicked, this, &AppDelegate::AddFilesOrFolder);
    connect(addImageMenuItem, &QAction::triggered, this, &AppDelegate::AddFilesOrFolder);
}

void AppDelegate::AddFilesOrFolder()
{
    // Each Add opens a new panel that borrows the single shared accessory.
    auto* panel = new FilesAndFoldersDialog(window, mMaintainDirAccessoryView);
    panel->setWindowTitle(LocalizedString(QStringLiteral("OpenDialogTitle")));
    panel->setLabelText(QFileDialog::Accept, LocalizedString(QStringLiteral("OpenDialogButton")));
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        // The accessory outlives the panel.
        mMaintainDirAccessoryView->setParent(window);
        // Hiding it again keeps the reparented accessory from showing up inside the main window.
        mMaintainDirAccessoryView->hide();
        if (result == QDialog::Accepted)
            AddUrlsIntoImageListView(panel->chosenUrls());
        panel->deleteLater();
    });
    panel->open();
}

void AppDelegate::applicationOpenFiles(const QStringList& paths)
{
    // Empty paths are skipped and relative paths are made absolute. The files are appended after
    // the current last row, and folders among them are always walked recursively.
    QList<QUrl> urls;
    for (const QString& path : paths) {
        if (!path.isEmpty())
            urls << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    }
    AddUrlsIntoImageListViewViaOpenFiles({urls, imageArray.size()});
}

void AppDelegate::AddUrlsIntoImageListView(const QList<QUrl>& urls)
{
    // The box and the list are read when the request is made.
    const bool recursive = mAddRecursiveCheckBoxButton->isChecked();
    // The start row is the current row count, so the new entries are appended.
    const std::int64_t start = imageArray.size();
    startAddWorker([this, urls, recursive, start] { AddUrlsIntoImageListView(urls, recursive, start); });
}

void AppDelegate::AddUrlsIntoImageListViewViaOpenFiles(const AddFilesRequest& request)
{
    // An empty request starts no worker at all.
    if (request.urls.isEmpty())
        return;
    startAddWorker([this, request] { AddUrlsIntoImageListView(request.urls, true, request.index); });
}

void AppDelegate::startAddWorker(const std::function<void()>& run)
{
    // Each request gets its own thread, which is kept in m_addWorkers until it finishes and is
    // then deleted on this object's thread.
    QThread* worker = QThread::create(run);
    m_addWorkers << worker;
    connect(worker, &QThread::finished, this, [this, worker] {
        m_addWorkers.removeOne(worker);
        worker->deleteLater();
    });
    worker->start();
}

void AppDelegate::AddUrlsIntoImageListView(const QList<QUrl>& urls, bool recursive, std::int64_t from)
{
    // The lock serializes add runs, so a second request waits until the first has inserted and
    // selected its entries.
    QMutexLocker run(&m_addRunLock);
    platform::runOnMainThread([this] { StartAddSpinning(); }, true);
    // m_addedEntries collects only this run's entries; it is cleared at the start and again at the
    // end, so no run sees another's entries.
    m_addedEntries.clear();
    std::int64_t row = from;
    // row moves forward with each insert, so entries keep the order of the URLs and of the folder
    // walk.
    AddUrlsObjIntoArray(urls, recursive, &row);
    platform::runOnMainThread(
        [&] {
            StopAddSpinning();
            // Rows may have been removed or moved meanwhile: the added
            // entries are selected where they stand now, and the controls
            // follow the list whatever happened to it.
            QSet<const QVariantMap*> added;
            // Entries are found by pointer identity. For example, if entries inserted at rows 3 to
            // 5 moved up one because row 0 was removed, first becomes 2 and present becomes 3.
            for (const SourceFileEntry& entry : std::as_const(m_addedEntries))
                added.insert(entry.get());
            qsizetype first = -1;
            qsizetype present = 0;
            for (qsizetype at = 0; at < imageArray.size(); ++at) {
                if (added.contains(imageArray[at].get())) {
                    first = first < 0 ? at : first;
                    ++present;
                }
            }
            // When none of the added entries remain, the list is neither reloaded nor reselected,
            // but the controls are still reset.
            if (present > 0) {
                tableModel->reloadData();
                SelectRowStartingAtRow(first, present);
            }
            ResetUIControls();
        },
        true);
    m_addedEntries.clear();
}

void AppDelegate::AddUrlsObjIntoArray(const QList<QUrl>& urls, bool recursive, std::int64_t* row)
{
    // Password answers are cleared before and after the batch, so a skip-all answer applies only
    // within one request.
    clearPasswordAnswers();
    for (const QUrl& url : urls) {
        if (m_stopAdding)
            break;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Folders are walked unless they are packages; files and packages are inserted as single
        // entries.
        if (info.isDir() && !isPackage(path))
            walkFolder(path, recursive, row, 0);
        else
            InsertObjectIntoArray(url, row);
        // A cancel from the password prompt stops the rest of the URLs as well.
        if (m_CancelPasswordProtectFile)
            break;
    }
    clearPasswordAnswers();
}

void AppDelegate::walkFolder(const QString& folder, bool recursive, std::int64_t* row, int depth)
{
    // Files come before subfolders, each group in name order, so a folder's own files are inserted
    // ahead of its subfolders' files.
    const QFileInfoList items = QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                                           QDir::Name | QDir::DirsLast);
    for (const QFileInfo& item : items) {
        if (m_stopAdding || m_CancelPasswordProtectFile)
            return;
        // Hidden names are skipped; links to folders are not followed.
        if (item.fileName().startsWith(QLatin1Char('.')) || (item.isSymLink() && item.isDir()))
            continue;
        // Without recursion, subfolders are ignored. With recursion, depth starts at 0, so a
        // folder nested 64 levels down still has its files inserted, but its own subfolders are
        // not walked.
        if (!item.isDir() || isPackage(item.filePath()))
            InsertObjectIntoArray(QUrl::fromLocalFile(item.filePath()), row);
        else if (recursive && depth < kDeepestFolder)
            walkFolder(item.filePath(), recursive, row, depth + 1);
    }
}

void AppDelegate::InsertObjectIntoArray(const QUrl& url, std::int64_t* row)
{
    platform::runOnMainThread(
        [this] {
            // Each insert clears the sort indicator and sets sortedBywidthFlag, because inserted
            // rows break any column order that was shown.
            imageListTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
            sortedBywidthFlag = true;
        },
        true);
    std::int32_t category = 0;
    // A null kind means the file is not added; the category comes back through the out-parameter.
    const QString kind = GetKindOfNonEmptyFile(url, &category);
    if (kind.isNull())
        return;
    SourceFileEntry entry = MakeSourceFileEntry(url, category);
    entry->insert(SourceFileKey::Kind, kind);
    // A PDF that cannot be opened, unlocked or described is skipped.
    if (category == FileKindPDF && !describePDF(url, *entry))
        return;
    if (category == FileKindImage)
        return; // Image documents are not converted by this program.
    platform::runOnMainThread(
        [&] {
            // The icon is looked up on the main thread and stored as a pixmap of 42 points.
            const QIcon icon = platform::ui::desktopServices().iconForFile(url.toLocalFile());
            if (!icon.isNull())
                entry->insert(SourceFileKey::Icon, QIcon(icon.pixmap(kIconSize)));
            // Rows removed since the request was made: the entry goes last.
            const std::int64_t at = std::clamp<std::int64_t>(*row, 0, imageArray.size());
            // For example, if row was 10 but the list now holds 7 rows, the entry is inserted at 7
            // and the next one goes to 8.
            imageArray.insert(at, entry);
            m_addedEntries << entry;
            *row = at + 1;
            // The model is told the row count changed so the table grows while the walk goes on.
            tableModel->noteNumberOfRowsChanged();
        },
        true);
}

// The method returns false when the file must be skipped. On true, the entry has gained its size,
// password, page count and a zero angle.
bool AppDelegate::describePDF(const QUrl& url, QVariantMap& entry)
{
    const std::shared_ptr<platform::pdf::PdfDocument> document = platform::pdf::PdfDocument::open(url);
    if (!document)
        return false;
    QString password = QLatin1String("");
    // A document that unlocks with no password and allows printing needs no prompt; any other
    // encrypted document either asks or is skipped.
    if (document->isEncrypted() && !(document->unlock(password) && document->allowsPrinting())) {
        // A skip answer given with "apply to all" skips the remaining protected files without
        // asking.
        if (m_skipCurrentPasswordProtectFile && m_applyAllPasswordProtectFile)
            return false;
        password = UnlockPasswordProtectedFile(*document, url);
        // A null password from the prompt means the file is not added.
        if (password.isNull())
            return false;
    }
    const platform::pdf::PdfPage first = document->page(0);
    // A document with no first page gets no width or height, so its Size cell shows "-".
    if (!first.isNull()) {
        entry.insert(SourceFileKey::Width, float(first.cropBox().width()));
        entry.insert(SourceFileKey::Height, float(first.cropBox().height()));
    }
    entry.insert(SourceFileKey::Password, password);
    entry.insert(SourceFileKey::PageCount, document->pageCount());
    entry.insert(SourceFileKey::Angle, 0);
    return true;
}

void AppDelegate::SelectRowStartingAtRow(std::int64_t start, std::int64_t count)
{
    // A start of -1 means nothing was found and is treated as row 0.
    if (start == -1)
        start = 0;
    const int rows = tableModel->rowCount();
    QItemSelectionModel* selection = imageListTable->selectionModel();
    if (start < rows) {
        // The selection is capped at the last row: a start of 3 with a count of 5 in 6 rows
        // selects rows 3 to 5.
        const int last = int(std::min<std::int64_t>(start + count, rows)) - 1;
        selection->select(QItemSelection(tableModel->index(int(start), 0), tableModel->index(last, 0)),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        imageListTable->scrollTo(tableModel->index(int(start), 0));
    } else if (rows > 0) {
        selection->select(tableModel->index(rows - 1, 0),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        imageListTable->scrollTo(tableModel->index(rows - 1, 0));
    }
}

void AppDelegate::StartAddSpinning() { addSpinView->StartAddSpinning(); }

void AppDelegate::StopAddSpinning() { addSpinView->StopAddSpinning(); }
