// Start-up: loading the main window, preparing it, restoring the saved
// settings; the end of the program.
#include "app/AppDelegate.h"

#include "Common UI Code/KLVUtil.h"
#include "app/FileKinds.h"
#include "app/FileListModel.h"
#include "app/KLVValidatedViewToolbar.h"
#include "app/MacAppStoreRating.h"
#include "app/PreferenceValues.h"
#include "platform/DictionaryKeys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QThread>

#include <algorithm>

namespace {

// Name formats handed as they stand to LoadPreferencesPlist: one file holds the page-size presets,
// the other the general options.
const QString kPresetFile = QStringLiteral("%@-PresetPref.plist");
const QString kGeneralFile = QStringLiteral("%@-Pref.plist");

// The page-size item applied when the saved one is missing or out of range.
constexpr int kDefaultPageSizeItem = 3;
// Point size given to the fixed-width system font when no saved TextFont can be read.
constexpr double kDefaultFontSize = 12;

// When LoadPreferencesPlist leaves the optional empty, the result is an empty map. Every lookup in
// the restore methods then gets an invalid QVariant, and the restore code falls back to its
// defaults where it has them.
QVariantMap loadPreferences(const QString& fileNameFormat)
{
    std::optional<QVariantMap> loaded;
    LoadPreferencesPlist(loaded, fileNameFormat);
    return loaded.value_or(QVariantMap());
}

// Presets by their saved place; presets without one come after the others.
// An entry that is no dictionary is damage, not a preset.
QStringList presetNamesInOrder(const QVariantMap& presets)
{
    QStringList names;
    // QVariantMap iterates by key, so the names start in alphabetical order; only entries holding
    // a map are kept.
    for (auto entry = presets.cbegin(); entry != presets.cend(); ++entry) {
        if (entry.value().typeId() == QMetaType::QVariantMap)
            names << entry.key();
    }
    auto indexOf = [&](const QString& name) {
        return PreferenceInteger(presets.value(name).toMap().value(QStringLiteral("PresetIndex")));
    };
    // If both have an index, the lower one goes first; if only one has an index, it goes first; if
    // neither has one, they compare equal and stable_sort keeps them alphabetical. Example: Alpha
    // without an index, Beta with 2 and Gamma with 1 come out as Gamma, Beta, Alpha.
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const auto first = indexOf(a);
        const auto second = indexOf(b);
        if (first && second)
            return *first < *second;
        return first.has_value() && !second.has_value();
    });
    return names;
}

// A value that PreferenceBool cannot read leaves the button as it is; setText does the same with
// PreferenceString.
void setChecked(QAbstractButton* button, const QVariant& value)
{
    if (const auto state = PreferenceBool(value))
        button->setChecked(*state);
}

void setText(QLineEdit* field, const QVariant& value)
{
    if (const auto text = PreferenceString(value))
        field->setText(*text);
}

void selectItemWithTag(QComboBox* popup, std::int64_t tag)
{
    // The tag is compared as an int with each item's data. When nothing matches, the current
    // selection stays.
    const int index = popup->findData(QVariant::fromValue(int(tag)));
    if (index >= 0)
        popup->setCurrentIndex(index);
}

void checkButtonWithTag(QButtonGroup* group, const QVariant& value)
{
    const auto tag = PreferenceInteger(value);
    // The range test comes before the narrowing to int, so an out-of-range stored value cannot
    // wrap onto a real id. An id that no button has gives a null button, and nothing changes.
    if (!tag || *tag < INT_MIN || *tag > INT_MAX)
        return;
    if (QAbstractButton* button = group->button(int(*tag)))
        button->setChecked(true);
}

// A password key present ticks its box and fills its field; absent, the box
// is cleared.
void restorePassword(QCheckBox* box, QLineEdit* field, const QVariant& value)
{
    const auto password = PreferenceString(value);
    box->setChecked(password.has_value());
    if (password)
        field->setText(*password);
}

} // namespace

// awakeFromNib fills controls that loadMainNib creates, so it can only run after it; other StartUp
// values skip it.
AppDelegate::AppDelegate(StartUp startUp)
{
    loadMainNib();
    if (startUp == StartUp::AwakeFromNib)
        awakeFromNib();
}

AppDelegate::~AppDelegate()
{
    // Adding stops at the next file; a waiting password prompt is cancelled.
    m_stopAdding = true;
    cancelPasswordPrompt();
    // Each worker gets 10 ms to end, then this thread serves events for up to 50 ms, so a worker
    // waiting on something queued to this thread can still finish. The loop only ends when
    // m_addWorkers is empty.
    while (!m_addWorkers.isEmpty()) {
        for (QThread* worker : m_addWorkers)
            worker->wait(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // A running export is stopped, its requests to this thread served.
    if (m_exportWorker) {
        setIsConversionCancelled(true);
        // Polling isFinished while serving events avoids blocking the thread those requests need.
        // The final wait() only joins a thread that is already done, so the delete is not
        // premature.
        while (!m_exportWorker->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        m_exportWorker->wait();
        delete m_exportWorker;
    }
    // The table's model asks this object for rows: the window goes first.
    m_window.reset();
}

// Presets are restored before the general options because the saved PresetIndex is checked against
// PageSizePopupOutlet->count(), which includes the preset items.
void AppDelegate::awakeFromNib()
{
    SetupScriboraApplicationControls();
    setTemplateImages();
    textFont.reset();
    textStringAttributes.reset();
    initFontPopUpControl();
    InitialiseUIControls();
    InitRatingObject();
    imageArray.clear();
    connect(imageListTable, &QAbstractItemView::doubleClicked, this, &AppDelegate::ImageListViewDoubleClick);
    initSortDescriptor();
    restorePresets();
    restoreGeneralPreferences();
    setIsConversionCancelled(false);
}

void AppDelegate::restorePresets()
{
    // Preset names are appended after the items the popup already holds.
    const QVariantMap presets = loadPreferences(kPresetFile);
    for (const QString& name : presetNamesInOrder(presets))
        PageSizePopupOutlet->addItem(name);
}

void AppDelegate::restoreGeneralPreferences()
{
    using namespace platform::keys;
    const QVariantMap preferences = loadPreferences(kGeneralFile);
    auto value = [&](const QString& key) { return preferences.value(key); };

    setChecked(mergeFilesToSinglePDF, value(QStringLiteral("MergeFlag")));
    // A stored index is used only if it lies from 2 to count()-1; otherwise item 3 is used. With 6
    // items, 5 is kept, while 1 or 9 become 3.
    int item = kDefaultPageSizeItem;
    if (const auto stored = PreferenceInteger(value(QStringLiteral("PresetIndex")))) {
        const auto index = std::int32_t(*stored);
        if (index > 1 && index < PageSizePopupOutlet->count())
            item = index;
    }
    checkButtonWithTag(orientationRadioButtonOutlet, value(QStringLiteral("PageSetupOrientationOption")));
    PageSizePopupOutlet->setCurrentIndex(item);
    ChangePageSizePresetPopup();

    if (const auto model = PreferenceInteger(value(QStringLiteral("ColorSpaceModel")));
        model && *model >= 1 && *model <= 3)
        selectItemWithTag(colorModelPopUpOutlet, *model);
    // A quality in (0, 1] is scaled to the slider's maximum: a maximum of 100 and 0.75 give 75.
    // ImageQualitySliderAction is then called directly, so whatever it updates follows the
    // restored value.
    if (const auto quality = PreferenceReal(value(QStringLiteral("JPEGQuality")));
        quality && *quality > 0 && *quality <= 1) {
        imageCompressionQuaitySliderOutlet->setValue(
            int(std::lround(*quality * imageCompressionQuaitySliderOutlet->maximum())));
        ImageQualitySliderAction();
    }
    setChecked(centerAlignHorizontallyCheckButton, value(QStringLiteral("PageSetupCenterAlignHorizontally")));
    setChecked(centerAlignVerticallyCheckButton, value(QStringLiteral("PageSetupCenterAlignVertically")));
    // Only ids 0 and 1 are accepted; changeImageSizeType then runs for the radio button just
    // checked.
    if (const auto option = PreferenceInteger(value(QStringLiteral("ImagePageSizeOption")));
        option && (*option == 0 || *option == 1)) {
        pageSizeOptionRadioOutlet->button(int(*option))->setChecked(true);
        changeImageSizeType();
    }
    setChecked(downsampleImageCheckBoxOutlet, value(QStringLiteral("DownSampleState")));
    if (const auto resolution = PreferenceInteger(value(QStringLiteral("DownSampleValue"))))
        downsampleImageComboBoxOutlet->setEditText(QString::number(*resolution));
    // This runs whether or not anything was stored, so the controls tied to the checkbox match its
    // restored state.
    ChangeDownSampleCheckBox();

    // When TextFont is missing or unreadable, the fixed-width system font at 12 points is used;
    // the color falls back to black the same way.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(kDefaultFontSize);
    const QFont restored = FontFromPreference(value(QStringLiteral("TextFont"))).value_or(font);
    setFontToControls(restored);
    setFontSizeToControl(restored);
    textColorWellOutlet->setColor(
        ColorFromPreference(value(QStringLiteral("TextFontColor"))).value_or(QColor(Qt::black)));
    setChecked(overrideRichTextCheckBox, value(QStringLiteral("OverrideRichText")));

    // The metadata and password values are read under the platform::keys names rather than the
    // string literals used for the other options.
    setText(mTitleEditFieldOutlet, value(kCGPDFContextTitle));
    setText(mAuthorEditFieldOutlet, value(kCGPDFContextAuthor));
    setText(mSubjectEditFieldOutlet, value(kCGPDFContextSubject));
    setText(mKeywordsEditFieldOutlet, value(kCGPDFContextKeywords));
    restorePassword(openPasswordCheckBox, openPasswordTextField, value(kCGPDFContextUserPassword));
    // Each Change...State call follows its restorePassword, so the controls tied to the box match
    // the restored state.
    ChangeOpenPasswordState();
    setChecked(allowPrintingCheckBox, value(kCGPDFContextAllowsPrinting));
    setChecked(allowCopyingCheckBox, value(kCGPDFContextAllowsCopying));
    restorePassword(restrictPasswordCheckBox, restrictPasswordTextField, value(kCGPDFContextOwnerPassword));
    ChangeRestrictPasswordState();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The kind tables are built here; lookups made before this point find no table and return
    // nothing.
    BuildDocumentKindsByUTI();
    BuildDocumentKindsByExtension();
    BuildImageKindsByUTI();
    BuildImageKindsByExtension();
    // rateApplicationObject is tested for null before use.
    if (rateApplicationObject)
        rateApplicationObject->applicationLaunched();
}

void AppDelegate::windowWillClose()
{
    // The flag keeps a second close from writing the options again.
    if (!m_preferencesWritten) {
        m_preferencesWritten = true;
        WriteGeneralPrefOptions();
    }
    QCoreApplication::quit();
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of the progress sheet goes to progressSheetEvent, and its result is returned
    // without reaching the base filter.
    if (watched == exportProgressSheet)
        return progressSheetEvent(event);
    if (watched == window && event->type() == QEvent::Close) {
        // The window stays while an export runs: its sheet offers Cancel.
        if (m_exportRunning) {
            event->ignore();
            // Returning true with the event ignored keeps the window open.
            return true;
        }
        windowWillClose();
    } else if (watched == window && event->type() == QEvent::WindowActivate) {
        // On activation, each toolbar item of the validated kind re-checks itself; other actions
        // are skipped.
        for (QAction* item : mainToolbar->actions()) {
            if (auto* validated = qobject_cast<KLVValidatedViewToolbarItem*>(item))
                validated->validate();
        }
    }
    // An enabled change on any watched object except the window brings the menu items up to date.
    if (event->type() == QEvent::EnabledChange && watched != window)
        validateMenuItems();
    return QObject::eventFilter(watched, event);
}

void AppDelegate::initSortDescriptor()
{
    sortedBywidthFlag = true;
    for (const QString& key :
         {QStringLiteral("FilePath"), QStringLiteral("Kind"), QStringLiteral("Angle"), QStringLiteral("Size")}) {
        // Only columns the model reports (index 0 or more) get a sort key; unknown identifiers are
        // skipped.
        const int column = tableModel->columnWithIdentifier(key);
        if (column >= 0)
            tableModel->setSortKey(column, key);
    }
}
