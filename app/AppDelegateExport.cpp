// The export: validating the settings, choosing the destination, running
// the engine on a worker thread under the progress sheet, and reporting.
#include "app/AppDelegate.h"

#include "Common UI Code/KLVUtil.h"
#include "app/CustomAlert.h"
#include "app/ExportReport.h"
#include "app/FilePanelLayout.h"
#include "app/LocalizedStrings.h"
#include "engine/AllToPDFConverter.h"
#include "platform/DictionaryKeys.h"
#include "platform/MainThread.h"
#include "platform/ui/DesktopServices.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextDocument>
#include <QThread>
#include <QToolButton>

namespace {

// Tabs of the settings as they stand in this product's window.
constexpr int kPageSetupTab = 0;
constexpr int kPlainTextTab = 1;
constexpr int kSecurityTab = 3;
// The number of steps beyond the inputs: the start and the end.
constexpr int kExtraProgressSteps = 2;
// The owner password's key length: 128-bit encryption.
constexpr int kEncryptionKeyLength = 128;

const QString kProperValue = QStringLiteral("Please enter proper value");

} // namespace

void AppDelegate::connectExport()
{
    // Passing a null sender picks the QObject overload, which exports the selection, instead of
    // the no-argument Export that opens the panel.
    auto exportSelected = [this] { Export(static_cast<QObject*>(nullptr)); };
    connect(exportButton, &QPushButton::clicked, this, exportSelected);
    connect(exportToolbarItem, &QToolButton::clicked, this, exportSelected);
    connect(exportMenuItem, &QAction::triggered, this, exportSelected);
    connect(exportAllButton, &QPushButton::clicked, this, &AppDelegate::ExportAll);
    connect(exportAllToolbarItem, &QToolButton::clicked, this, &AppDelegate::ExportAll);
    connect(exportAllMenuItem, &QAction::triggered, this, &AppDelegate::ExportAll);
    connect(progressCancelOutlet, &QPushButton::clicked, this, &AppDelegate::cancelConversion);
    // Key and close events of the progress sheet reach this object first, which lets them be
    // turned into a cancel.
    exportProgressSheet->installEventFilter(this);
}

void AppDelegate::Export(QObject*)
{
    // A second export is refused while one runs, and the settings are checked before any files are
    // chosen.
    if (m_exportRunning || !ISExportOptionValid())
        return;
    // sourceURLs stays set until the export ends or the panel is cancelled, since Export,
    // exportsOnePDF and GetConversionSettings all read it. With no row selected nothing happens.
    sourceURLs = GetSelectedItems();
    if (sourceURLs)
        Export();
}

void AppDelegate::ExportAll()
{
    if (m_exportRunning || !ISExportOptionValid())
        return;
    sourceURLs = GetAllItems();
    if (sourceURLs)
        Export();
}

bool AppDelegate::refuseSetting(const QString& title, const QString& message, int tab, QWidget* focus,
                                const SizeControl* discardable)
{
    // The Discard Value button is offered only for a size field that can be cleared.
    const std::int64_t answer = RunCustomAlertSheet(
        title, message, QStringLiteral("OK"), discardable ? QStringLiteral("Discard Value") : QString(), {}, window);
    // Discarding clears the field and sets its stepper back to 0.
    if (discardable && answer == CustomAlert::kAlternateAnswer) {
        discardable->field->clear();
        discardable->stepper->setValue(0);
    }
    // The tab holding the bad setting is shown and its control focused, so the user lands on it.
    exportOptionTabViewOutlet->setCurrentIndex(tab);
    window->raise();
    window->activateWindow();
    focus->setFocus();
    // Always false, so each check can return this call directly.
    return false;
}

bool AppDelegate::ISExportOptionValid()
{
    const auto controls = sizeControls();
    auto value = [&](int index) { return controls[index].field->floatValue(); };
    auto text = [&](int index) { return controls[index].field->text(); };
    // Indexes 0 to 5 are width, height, left, top, right and bottom, the same order
    // GetConversionSettings reads them in.
    float width = value(0);
    float height = value(1);
    const float left = value(2), top = value(3), right = value(4), bottom = value(5);
    auto refuse = [&](const char* title, int field, bool discardable) {
        return refuseSetting(FormatString(QString::fromUtf8(title), {text(field)}), kProperValue, kPageSetupTab,
                             controls[field].field, discardable ? &controls[field] : nullptr);
    };
    // Checks run in order and stop at the first failure, so only one alert is shown.
    if (width <= 0)
        return refuse("The provided width value \"%@\" is not proper.", 0, true);
    if (height <= 0)
        return refuse("The provided height value \"%@\" is not proper.", 1, true);
    // Margins are measured on the page as it is turned.
    if (orientationRadioButtonOutlet->checkedId() == 1)
        std::swap(width, height);
    // Each margin must fit within the side it is measured against. A page 8.5 wide and 11 high,
    // turned to landscape, takes left and right margins up to 11.
    if (left < 0 || left > width)
        return refuse("The provided left margin value \"%@\" is not proper.", 2, true);
    if (top < 0 || top > height)
        return refuse("The provided top margin value \"%@\" is not proper.", 3, true);
    if (right < 0 || right > width)
        return refuse("The provided right margin value \"%@\" is not proper.", 4, true);
    if (bottom < 0 || bottom > height)
        return refuse("The provided bottom margin value \"%@\" is not proper.", 5, true);
    // With a turned width of 11, a left margin of 10 and a right margin of 2 total 12 and are
    // refused.
    if (double(left) + double(right) > width)
        return refuseSetting(FormatString(QStringLiteral("The provided total of left(\"%@\") and right(\"%@\") "
                                                         "margin values are exceeding provided page width."),
                                          {text(2), text(4)}),
                             kProperValue, kPageSetupTab, controls[2].field, nullptr);
    if (double(top) + double(bottom) > height)
        return refuseSetting(FormatString(QStringLiteral("The provided total of top(\"%@\") and bottom(\"%@\") "
                                                         "margin values are exceeding provided page height."),
                                          {text(3), text(5)}),
                             kProperValue, kPageSetupTab, controls[3].field, nullptr);
    // A checked password option with an empty password is refused, which lets
    // GetConversionSettings count on a non-empty owner password.
    if (openPasswordCheckBox->isChecked() && openPasswordTextField->text().isEmpty())
        return refuseSetting(QStringLiteral("Invalid Security Option"),
                             QStringLiteral("Please either deselect the 'Require a password to open PDF document' "
                                            "option or enter the Open Password."),
                             kSecurityTab, openPasswordTextField, nullptr);
    if (restrictPasswordCheckBox->isChecked() && restrictPasswordTextField->text().isEmpty())
        return refuseSetting(QStringLiteral("Invalid Security Option"),
                             QStringLiteral("Please either deselect the 'Restrict printing and copying content of "
                                            "the PDF document.' option or enter the Password."),
                             kSecurityTab, restrictPasswordTextField, nullptr);
    // Checked last, after the sizes and the passwords have passed.
    if (fontSizeFromControl() <= 0)
        return refuseSetting(QStringLiteral("Invalid Plain Text Option"),
                             QStringLiteral("Text Font Size value should be greater than 0. Please enter proper "
                                            "Font Size"),
                             kPlainTextTab, fontSizeComboBoxOutlet, nullptr);
    return true;
}

bool AppDelegate::exportsOnePDF() const
{
    // One PDF is made when merging is asked for or only one source is exported. This picks a save
    // panel over a folder panel and sets singlePDF.
    return mergeFilesToSinglePDF->isChecked() || (sourceURLs && sourceURLs->size() == 1);
}

void AppDelegate::Export()
{
    setIsConversionCancelled(false);
    if (!sourceURLs)
        return;
    auto* panel = new QFileDialog(window);
    // The panel deletes itself once closed, after its finished handler has run.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setWindowTitle(LocalizedString(QStringLiteral("Export")));
    panel->setLabelText(QFileDialog::Accept, LocalizedString(QStringLiteral("Export")));
    const QUrl first = sourceURLs->first()->value(SourceFileKey::FilePath).toUrl();
    // The panel opens in the folder of the first source when that is a local file.
    if (first.isLocalFile())
        panel->setDirectory(QFileInfo(first.toLocalFile()).absolutePath());
    if (exportsOnePDF()) {
        panel->setAcceptMode(QFileDialog::AcceptSave);
        panel->setFileMode(QFileDialog::AnyFile);
        panel->setNameFilter(tr("PDF documents (*.pdf)"));
        panel->setDefaultSuffix(QStringLiteral("pdf"));
        // The suggested name is the first source's name without its suffix; the default suffix
        // puts .pdf back.
        if (first.isValid())
            panel->selectFile(QFileInfo(first.fileName()).completeBaseName());
    } else {
        panel->setAcceptMode(QFileDialog::AcceptOpen);
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly);
    }
    LayOutFilePanel(panel);
    // Accepting hands the first chosen URL to the worker. Cancelling forgets the sources, so a
    // later export starts fresh.
    connect(panel, &QFileDialog::finished, this, [this, panel](int result) {
        if (result == QDialog::Accepted && !panel->selectedUrls().isEmpty()) {
            destinationURL = panel->selectedUrls().first();
            startExportWorker();
        } else {
            sourceURLs.reset();
        }
    });
    panel->open();
}

void AppDelegate::startExportWorker()
{
    // The flag is set before the items are refreshed, so they go off at once and stay off until
    // the thread finishes.
    m_exportRunning = true;
    SetEnabledDisabledExportItems(false, 0);
    m_exportWorker = QThread::create([this] { ExportToPDF(); });
    // finished is handled in this object's thread, where the thread object is released and the
    // export items come back.
    connect(m_exportWorker, &QThread::finished, this, [this] {
        m_exportWorker->deleteLater();
        m_exportWorker = nullptr;
        m_exportRunning = false;
        SetEnabledDisabledExportItems(false, 0);
    });
    m_exportWorker->start();
}

void AppDelegate::ExportToPDF()
{
    // Runs on the worker thread, so each widget access here goes through runOnMainThread.
    setIsConversionCancelled(false);
    AllToPDFConversionOptions record;
    ConversionOutcomes outcomes;
    platform::runOnMainThread(
        [&] {
            conversionFileNumberStaticText->clear();
            conversionProgressIndicator->setValue(0);
            numOfFilesForConversion = 0;
            fileProcessingIndex = 0;
            // The settings are read inside the main-thread step because they come from widgets,
            // and the file count must be known before the sheet sizes its bar.
            GetConversionSettings(&record);
            numOfFilesForConversion = record.sources.size();
            BeginProgressSheet();
            ChangeProgressStatus(1);
        },
        true);
    // The engine records each input's outcome in this local list, which is read back below.
    record.outcomes = &outcomes;
    const bool converted = ConvertDocumentsToPDF(&record);
    platform::runOnMainThread(
        [&] {
            // The final status steps the bar, then the sheet closes and the sources are released.
            ChangeProgressStatus(5);
            EndProgressSheet();
            sourceURLs.reset();
        },
        true);
    // A cancelled run shows no alert at all. Otherwise failed inputs take precedence over the
    // success alert.
    if (!isConversionCancelled()) {
        // The engine answers for the run as a whole (a separate run for its
        // last input): each input's own outcome says whether it failed.
        const QList<FailedInput> failed = FailedInputs(record.sources, outcomes);
        platform::runOnMainThread(
            [&] {
                if (!failed.isEmpty())
                    AlertOnFailedConversion(failed);
                else if (converted)
                    AlertOnSuccessConversion(record.singlePDF != 0);
            },
            true);
    }
    // destinationURL is cleared only after the alerts, because the success alert opens it.
    platform::runOnMainThread([&] { destinationURL.clear(); }, true);
    // Reset at the end as well, so a cancel near the end does not carry into the next export.
    setIsConversionCancelled(false);
}

bool AppDelegate::GetConversionSettings(AllToPDFConversionOptions* record)
{
    using namespace platform::keys;
    record->singlePDF = exportsOnePDF() ? 1 : 0;
    record->sources = sourceURLs.value_or(SourceFileEntries());
    record->destination = destinationURL;
    record->progress = {this, "ChangeProgressStatus"};
    // Sizes are scaled by GetSizeTypeFactor, raised to 1 when it is smaller. With a factor of 2, a
    // width of 10 is sent as 20.
    const double factor = std::max(1.0, GetSizeTypeFactor());
    const auto controls = sizeControls();
    double* sizes[] = {&record->pageWidth, &record->pageHeight,  &record->leftMargin,
                       &record->topMargin, &record->rightMargin, &record->bottomMargin};
    // sizes follows the same order as the six controls.
    for (std::size_t index = 0; index < controls.size(); ++index)
        *sizes[index] = double(controls[index].field->floatValue()) * factor;
    // With no button checked, checkedId gives -1, which is sent as 0.
    record->orientation = std::uint64_t(std::max(0, orientationRadioButtonOutlet->checkedId()));
    record->outlinePerInput = 1;

    QVariantMap attributes;
    const std::pair<QLatin1StringView, QLineEdit*> information[] = {{kCGPDFContextTitle, mTitleEditFieldOutlet},
                                                                    {kCGPDFContextAuthor, mAuthorEditFieldOutlet},
                                                                    {kCGPDFContextSubject, mSubjectEditFieldOutlet},
                                                                    {kCGPDFContextKeywords, mKeywordsEditFieldOutlet}};
    for (const auto& [key, field] : information) {
        // Empty metadata fields are left out instead of being stored as empty strings.
        if (!field->text().isEmpty())
            attributes.insert(key, field->text());
    }
    const bool open = openPasswordCheckBox->isChecked();
    const bool restrict = restrictPasswordCheckBox->isChecked();
    if (open || restrict) {
        const QString openPassword = open ? openPasswordTextField->text() : QString();
        const QString restrictPassword = restrict ? restrictPasswordTextField->text() : QString();
        // The restrict password is the owner password when it is given, else the open password.
        // With only the open option checked, its password becomes both owner and user password,
        // and printing and copying stay allowed.
        const QString owner = restrictPassword.isEmpty() ? openPassword : restrictPassword;
        if (!owner.isEmpty()) {
            // Printing and copying follow their boxes only when restriction is checked.
            attributes.insert(kCGPDFContextAllowsPrinting, restrict ? allowPrintingCheckBox->isChecked() : true);
            attributes.insert(kCGPDFContextAllowsCopying, restrict ? allowCopyingCheckBox->isChecked() : true);
            attributes.insert(kCGPDFContextOwnerPassword, owner);
            attributes.insert(kCGPDFContextEncryptionKeyLength, kEncryptionKeyLength);
            if (open)
                attributes.insert(kCGPDFContextUserPassword, openPassword);
        }
    }
    record->documentAttributes = attributes;
    // Must run first: it fills textStringAttributes, which the next line reads.
    GetTextAttributesFromControl();
    record->textAttributes = textStringAttributes.value_or(QVariantMap());
    record->overrideRichText = overrideRichTextCheckBox->isChecked() ? 1 : 0;
    return true;
}

void AppDelegate::BeginProgressSheet()
{
    // The range has one step per file plus the start and the end. Three files give 0 to 5, stepped
    // once by status 1, once per file by status 3 and once by status 5.
    conversionProgressIndicator->setRange(0, int(numOfFilesForConversion) + kExtraProgressSteps);
    // Cleared so that closing the sheet during the run counts as a cancel.
    m_progressSheetClosing = false;
    exportProgressSheet->setWindowTitle(LocalizedString(QStringLiteral("Export")));
    exportProgressSheet->open();
}

void AppDelegate::EndProgressSheet()
{
    // Set before closing, so the Close event this causes is not taken as a cancel.
    m_progressSheetClosing = true;
    exportProgressSheet->done(QDialog::Accepted);
    exportProgressSheet->hide();
}

void AppDelegate::ChangeProgressStatus(const QVariant& status)
{
    const std::int64_t code = status.toLongLong();
    auto step = [this] { conversionProgressIndicator->setValue(conversionProgressIndicator->value() + 1); };
    auto showIndex = [this] {
        // Fewer than two files use the single-file wording.
        const QString format
            = numOfFilesForConversion < 2 ? QStringLiteral("ExportingOne") : QStringLiteral("ExportingMany");
        conversionFileNumberStaticText->setText(
            LocalizedFormat(format, {qlonglong(fileProcessingIndex), qlonglong(numOfFilesForConversion)}));
    };
    switch (code) {
    case 1:
        // Status 1 shows index 0 of the count. Each status 3 raises the index first, so the first
        // file reads as 1.
        showIndex();
        step();
        break;
    case 3:
        ++fileProcessingIndex;
        showIndex();
        step();
        break;
    case 6:
        conversionFileNumberStaticText->setText(LocalizedString(QStringLiteral("Saving")));
        // The range and value are saved, and a 0 to 0 range turns the bar into a busy indicator
        // while saving.
        m_barBeforeSaving = {conversionProgressIndicator->maximum(), conversionProgressIndicator->value()};
        conversionProgressIndicator->setRange(0, 0);
        conversionProgressIndicator->repaint();
        break;
    case 7:
        // Status 7 restores the range and value saved by status 6.
        conversionProgressIndicator->setRange(0, m_barBeforeSaving.first);
        conversionProgressIndicator->setValue(m_barBeforeSaving.second);
        conversionProgressIndicator->repaint();
        break;
    case 0:
    case 2:
    case 4:
    case 5:
        step();
        break;
    // Any other code is ignored.
    default:
        break;
    }
}

void AppDelegate::cancelConversion() { setIsConversionCancelled(true); }

bool AppDelegate::progressSheetEvent(QEvent* event)
{
    // Escape and the close button cancel; the sheet stays until the engine
    // has returned.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The key is consumed, so the sheet does not act on Escape itself.
        cancelConversion();
        return true;
    }
    // The Close is ignored and consumed so the sheet stays open. EndProgressSheet sets
    // m_progressSheetClosing to let its own close through.
    if (event->type() == QEvent::Close && !m_progressSheetClosing) {
        cancelConversion();
        event->ignore();
        return true;
    }
    // All other events go on to the sheet as usual.
    return false;
}

void AppDelegate::AlertOnSuccessConversion(bool singlePDF)
{
    // A user notification is posted alongside the sheet.
    PostUserNotification(LocalizedString(QStringLiteral("ConversionCompleteTitle")),
                         LocalizedString(QStringLiteral("SuccessfullConvertMsg")));
    const std::int64_t answer = RunCustomAlertSheet(
        LocalizedString(QStringLiteral("SuccessfullConvertMsg")), QLatin1String(""),
        LocalizedString(QStringLiteral("OkButtonString")),
        LocalizedString(singlePDF ? QStringLiteral("OpenPDFFileTitle") : QStringLiteral("OpenDestinationTitle")), {},
        window);
    // The alternate button opens destinationURL: the PDF itself for a single PDF, the chosen
    // folder otherwise. ExportToPDF clears destinationURL only after this returns.
    if (answer == CustomAlert::kAlternateAnswer)
        platform::ui::desktopServices().openUrl(destinationURL);
}

void AppDelegate::AlertOnFailedConversion(const QList<FailedInput>& failed)
{
    // One sheet reports every failed input, with the summary and the details built from the same
    // list.
    RunCustomAlertSheetWithDetails(LocalizedString(QStringLiteral("ExportFailedTitle")), FailureSummary(failed),
                                   LocalizedString(QStringLiteral("OkButtonString")), FailureDetails(failed), window);
}

void AppDelegate::SetEnableDisableControlWhileConversion(const QVariant& status)
{
    const auto code = static_cast<unsigned char>(status.toInt());
    // Status 5 is taken as the end: export, remove, move and add come back only then.
    const bool ended = code == 5;
    SetEnabledDisabledExportItems(true, code);
    SetEnabledDisabledRemoveOrRemoveAllItems(!ended);
    SetEnabledDisabledMoveUpDownItems(!ended);
    // The add item stays off for the rest of the run.
    addToolbarItem->setEnabled(ended);
}
