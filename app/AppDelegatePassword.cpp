// The password prompt for protected PDF documents met while adding files:
// asked from the add worker, answered on the main thread.
#include "app/AppDelegate.h"

#include "Common UI Code/KLVUtil.h"
#include "app/FileListModel.h"
#include "app/LocalizedStrings.h"
#include "platform/MainThread.h"
#include "platform/pdf/PdfDocument.h"

namespace {

// The answer while the worker waits for the sheet.
constexpr std::int64_t kAnswerPending = 2147483647;

// A password that unlocks the document but does not allow printing counts as wrong, and the prompt
// is shown again.
bool opensForPrinting(platform::pdf::PdfDocument& document, const QString& password)
{
    return document.unlock(password) && document.allowsPrinting();
}

} // namespace

void AppDelegate::connectPasswordSheet()
{
    // All three buttons go to one handler, which tells them apart by the captured button. The
    // dialog's finished signal is what records the answer and wakes the waiting worker.
    for (QPushButton* button : {passwordOkayButtonOutlet, passwordSkipButtonOutlet, passwordCancelButtonOutlet})
        connect(button, &QPushButton::clicked, this, [this, button] { PasswordButtonAction(button); });
    connect(passwordDialogOutlet, &QDialog::finished, this, &AppDelegate::passwordSheetDidEnd);
}

// Taken under the lock because the add worker reads these. Without this reset, an apply-to-all
// password or a skip or cancel choice would carry over to the next batch.
void AppDelegate::clearPasswordAnswers()
{
    QMutexLocker locker(&m_passwordLock);
    m_skipCurrentPasswordProtectFile = false;
    m_CancelPasswordProtectFile = false;
    m_applyAllPasswordProtectFile = false;
    m_applyToAllPassword = QString();
}

// Runs on the add worker and blocks until the user answers. A remembered apply-to-all password is
// tried first, without asking. After that the sheet is shown repeatedly until a typed password
// opens the document for printing, or the user skips or cancels. The result is the working
// password, or a null string after a skip or cancel.
QString AppDelegate::UnlockPasswordProtectedFile(platform::pdf::PdfDocument& document, const QUrl& url)
{
    const QString name = url.fileName();
    {
        QMutexLocker locker(&m_passwordLock);
        const QString shared = m_applyToAllPassword;
        if (!shared.isNull() && m_applyAllPasswordProtectFile && !m_skipCurrentPasswordProtectFile
            && opensForPrinting(document, shared))
            return shared;
    }
    // The message is set on the main thread, and the call waits for it before the sheet is opened.
    platform::runOnMainThread(
        [&] {
            passwordAlertMsgOutlet->setText(LocalizedFormat(QStringLiteral("PasswordAlertMsg"), {name}));
            passwordDialogTextFieldOutlet->clear();
        },
        true);
    QString result;
    for (;;) {
        {
            QMutexLocker locker(&m_passwordLock);
            // Reset under the lock before the sheet opens, so a previous answer cannot end this
            // wait.
            responseCode = kAnswerPending;
        }
        // Does not wait for the main thread; the wait happens on the condition below, which
        // releases the lock so the sheet's handlers can take it.
        platform::runOnMainThread([this] { beginPasswordSheet(); }, false);
        QMutexLocker locker(&m_passwordLock);
        // Looped so that a wakeup without an answer goes back to waiting.
        while (responseCode == kAnswerPending)
            m_passwordAnswered.wait(&m_passwordLock);
        if (m_skipCurrentPasswordProtectFile || m_CancelPasswordProtectFile) {
            result = QString();
            break;
        }
        const QString typed = m_typedPassword;
        // Released before the document is tried, so main-thread handlers are not held up while
        // unlocking runs.
        locker.unlock();
        if (opensForPrinting(document, typed)) {
            result = typed;
            break;
        }
    }
    QMutexLocker locker(&m_passwordLock);
    // With apply-to-all checked, a working password is kept for later files and a skip or cancel
    // flag stays set. Without it, the skip flag is cleared so that only this file is skipped.
    if (m_applyAllPasswordProtectFile) {
        if (!m_skipCurrentPasswordProtectFile && !m_CancelPasswordProtectFile)
            m_applyToAllPassword = result;
    } else {
        m_skipCurrentPasswordProtectFile = false;
    }
    return result;
}

void AppDelegate::beginPasswordSheet()
{
    // Cleared before each sheet so that passwordSheetDidEnd can tell a button press from Escape or
    // closing the window.
    m_passwordButtonPressed = false;
    passwordDialogOutlet->open();
    passwordDialogTextFieldOutlet->setFocus();
}

void AppDelegate::PasswordButtonAction(QObject* sender)
{
    {
        QMutexLocker locker(&m_passwordLock);
        if (sender == passwordSkipButtonOutlet)
            m_skipCurrentPasswordProtectFile = true;
        else if (sender == passwordCancelButtonOutlet)
            m_CancelPasswordProtectFile = true;
        // Okay sets neither flag. The apply-to-all box is read whichever button was pressed.
        m_applyAllPasswordProtectFile = passwordApplyAllCheckButtonOutlet->isChecked();
    }
    m_passwordButtonPressed = true;
    EndPasswordSheet();
}

void AppDelegate::EndPasswordSheet()
{
    // done emits finished, which runs passwordSheetDidEnd to record the text and wake the worker.
    passwordDialogOutlet->done(QDialog::Accepted);
    passwordDialogOutlet->hide();
}

void AppDelegate::passwordSheetDidEnd()
{
    QMutexLocker locker(&m_passwordLock);
    // Escape or the window's close button skip the file.
    if (!m_passwordButtonPressed) {
        m_skipCurrentPasswordProtectFile = true;
        m_applyAllPasswordProtectFile = passwordApplyAllCheckButtonOutlet->isChecked();
    }
    m_typedPassword = passwordDialogTextFieldOutlet->text();
    // Any value other than kAnswerPending ends the worker's wait.
    responseCode = 1;
    m_passwordAnswered.wakeAll();
}

// Ends the wait as if Cancel had been pressed, without closing the sheet.
void AppDelegate::cancelPasswordPrompt()
{
    QMutexLocker locker(&m_passwordLock);
    m_CancelPasswordProtectFile = true;
    responseCode = 1;
    m_passwordAnswered.wakeAll();
}

// Every row whose path equals the URL is handled, not just the first. The open password is applied
// when its box is checked, otherwise the restrict password. The page count is stored and the angle
// reset to 0. A row whose document fails to open is still redrawn and counted as matched.
bool AppDelegate::resetPDFFileDataForURL(const QUrl& url)
{
    bool matched = false;
    for (int row = 0; row < imageArray.size(); ++row) {
        SourceFileEntry entry = imageArray[row];
        if (!entry || !isEqualToURL(entry->value(SourceFileKey::FilePath).toUrl(), url))
            continue;
        if (const auto document = platform::pdf::PdfDocument::open(url)) {
            QString password;
            platform::runOnMainThread(
                [&] {
                    if (openPasswordCheckBox->isChecked())
                        password = openPasswordTextField->text();
                    else if (restrictPasswordCheckBox->isChecked())
                        password = restrictPasswordTextField->text();
                },
                true);
            // Null when neither box is checked; the entry's stored password is then left as it
            // was.
            if (!password.isNull()) {
                document->unlock(password);
                entry->insert(SourceFileKey::Password, password);
            }
            entry->insert(SourceFileKey::PageCount, document->pageCount());
            entry->insert(SourceFileKey::Angle, 0);
        }
        platform::runOnMainThread([&] { reloadTableListOnMainThread({row}); }, true);
        matched = true;
    }
    return matched;
}

void AppDelegate::reloadTableListOnMainThread(const QList<int>& rows) { tableModel->redrawRows(rows); }
