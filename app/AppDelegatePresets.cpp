// Page-size presets: applying one, and the dialog that saves and removes
// them in the preset file.
#include "app/AppDelegate.h"

#include "Common UI Code/KLVUtil.h"
#include "app/CustomAlert.h"
#include "app/LocalizedStrings.h"
#include "app/PreferenceValues.h"
#include "app/Stepper.h"

#include <QEventLoop>

namespace {

// Name pattern passed to LoadPreferencesPlist and SavePreferencesPlist for the presets.
const QString kPresetFile = QStringLiteral("%@-PresetPref.plist");
// Each preset's position among the presets; its popup item is this plus kFirstPresetItem.
// RemovePresetAction lowers the higher ones so they stay contiguous from 0.
const QString kPresetIndex = QStringLiteral("PresetIndex");
// The suggested name for a new preset, numbered when already taken.
const QString kDefaultPresetName = QStringLiteral("Page Size Preset");
// The fields' keys in a preset, in the order of the size controls.
const QStringList kFieldKeys = {QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Left"),
                                QStringLiteral("Top"),   QStringLiteral("Right"),  QStringLiteral("Bottom")};
// Names on popup items 0 through 16 cannot be saved as presets.
constexpr int kLastBuiltInItem = 16;

// Empty when LoadPreferencesPlist fills nothing. Applying a preset then does nothing; saving and
// removing treat it as no presets.
std::optional<QVariantMap> loadPresets()
{
    std::optional<QVariantMap> presets;
    LoadPreferencesPlist(presets, kPresetFile);
    return presets;
}

// Empty when PreferenceInteger gives no value for the preset's index entry.
std::optional<std::int64_t> presetIndex(const QVariant& preset)
{
    return PreferenceInteger(preset.toMap().value(kPresetIndex));
}

// An application-modal alert with a looked-up title and no message.
std::int64_t presetAlert(const QString& title, const QString& defaultButton, const QString& alternateButton = {})
{
    // A null alternate name leaves the second button out. The caller compares the response with
    // CustomAlert::kDefaultAnswer.
    CustomAlert alert(title, {}, LocalizedString(defaultButton),
                      alternateButton.isNull() ? QString() : LocalizedString(alternateButton), {});
    alert.showModalAlert();
    return alert.responseCode();
}

bool popupHasTitle(const QComboBox* popup, const QString& title, int from, int to)
{
    // The range is inclusive, clipped to the item count, and matches titles exactly.
    for (int item = from; item <= to && item < popup->count(); ++item) {
        if (popup->itemText(item) == title)
            return true;
    }
    return false;
}

} // namespace

void AppDelegate::connectPresetDialog()
{
    connect(addPresetButtonOutlet, &QPushButton::clicked, this, &AppDelegate::AddPresetAction);
    connect(savePresetButtonOutlet, &QPushButton::clicked, this, &AppDelegate::SavePresetAction);
    connect(cancelPresetButtonOutlet, &QPushButton::clicked, this, &AppDelegate::CancelPresetButtonAction);
    connect(removePresetButtonOutlet, &QPushButton::clicked, this, &AppDelegate::RemovePresetAction);
    // Application-modal, so the main window's controls cannot change while a preset is being
    // named.
    AddPresetDialogOutlet->setWindowModality(Qt::ApplicationModal);
}

// An unknown name yields an empty map. The stored unit is matched by popup title; when it is
// missing or not found, the popup and currentSizeFormatType both become -1. Only fields with a
// stored string are overwritten; the rest keep their values.
void AppDelegate::ChangeAndSetPrefOptions(const QString& name)
{
    const std::optional<QVariantMap> presets = loadPresets();
    if (!presets)
        return;
    const QVariantMap preset = presets->value(name).toMap();
    const auto unitTitle = PreferenceString(preset.value(QStringLiteral("InputType")));
    inSizeTypePopupOutlet->setCurrentIndex(unitTitle ? inSizeTypePopupOutlet->findText(*unitTitle) : -1);
    const QVariant unit = inSizeTypePopupOutlet->currentData();
    currentSizeFormatType = unit.isValid() ? unit.toInt() : -1;
    const auto controls = sizeControls();
    for (std::size_t index = 0; index < controls.size(); ++index) {
        if (const auto text = PreferenceString(preset.value(kFieldKeys[int(index)]))) {
            controls[index].field->setText(*text);
            controls[index].stepper->setValue(controls[index].field->doubleValue());
        }
    }
}

// Searches items 1 to the last. If "Page Size Preset" and "Page Size Preset 1" exist, the result
// is "Page Size Preset 2". The loop ends because the popup has finitely many items.
QString AppDelegate::freePresetName() const
{
    const int last = PageSizePopupOutlet->count() - 1;
    if (!popupHasTitle(PageSizePopupOutlet, kDefaultPresetName, 1, last))
        return kDefaultPresetName;
    for (std::int64_t counter = 1;; ++counter) {
        const QString name = kDefaultPresetName + QString::asprintf(" %lld", static_cast<long long>(counter));
        if (!popupHasTitle(PageSizePopupOutlet, name, 1, last))
            return name;
    }
}

// The combo box lists presets in popup order, so its index is the popup index minus
// kFirstPresetItem. A selected preset is preselected; otherwise a free name is suggested. The
// local event loop makes this call return only once the dialog finishes.
void AppDelegate::AddPresetAction()
{
    PresetNameComboboxOutlet->clear();
    for (int item = kFirstPresetItem; item < PageSizePopupOutlet->count(); ++item)
        PresetNameComboboxOutlet->addItem(PageSizePopupOutlet->itemText(item));
    const int selected = PageSizePopupOutlet->currentIndex();
    if (selected >= kFirstPresetItem)
        PresetNameComboboxOutlet->setCurrentIndex(selected - kFirstPresetItem);
    else
        PresetNameComboboxOutlet->setEditText(freePresetName());
    QEventLoop loop;
    connect(AddPresetDialogOutlet, &QDialog::finished, &loop, &QEventLoop::quit);
    AddPresetDialogOutlet->open();
    loop.exec();
    AddPresetDialogOutlet->hide();
}

// done emits finished, which quits the event loop in AddPresetAction.
void AppDelegate::stopPresetDialog() { AddPresetDialogOutlet->done(QDialog::Accepted); }

void AppDelegate::CancelPresetButtonAction() { stopPresetDialog(); }

void AppDelegate::SavePresetAction()
{
    const QString name = PresetNameComboboxOutlet->currentText();
    // Empty and built-in names raise an alert and leave the dialog open.
    if (name.isEmpty()) {
        presetAlert(LocalizedString(QStringLiteral("EmptyPresetAlertTitle")), QStringLiteral("OkButtonString"));
        return;
    }
    if (popupHasTitle(PageSizePopupOutlet, name, 0, kLastBuiltInItem)) {
        presetAlert(LocalizedFormat(QStringLiteral("DefaultPresetAlertTitle"), {name}),
                    QStringLiteral("OkButtonString"));
        return;
    }
    QVariantMap presets = loadPresets().value_or(QVariantMap());
    const bool replacing = presets.contains(name);
    // A new preset goes to the end: with three presets stored it gets index 3. A replaced preset
    // keeps its stored index, or the last index if it has none.
    std::int64_t index = presets.size();
    if (replacing) {
        // Any answer but Replace keeps the dialog open with nothing saved.
        if (presetAlert(LocalizedFormat(QStringLiteral("PresetExistAlertMsg"), {name}),
                        QStringLiteral("ReplaceButtonTitle"), QStringLiteral("NoTitle"))
            != CustomAlert::kDefaultAnswer)
            return;
        index = presetIndex(presets.value(name)).value_or(presets.size() - 1);
    }
    QVariantMap preset;
    // Stores the unit popup's title and the fields' texts as shown, in the current unit.
    GetPreferenceValue(&preset);
    preset.insert(kPresetIndex, qlonglong(index));
    presets.insert(name, preset);
    // The popup changes only when saving succeeded; the dialog is closed either way. Selecting
    // index plus kFirstPresetItem relies on the preset items lying in the popup in index order.
    if (SavePreferencesPlist(presets, kPresetFile)) {
        if (!replacing)
            PageSizePopupOutlet->addItem(name);
        PageSizePopupOutlet->setCurrentIndex(int(index) + kFirstPresetItem);
    }
    stopPresetDialog();
}

void AppDelegate::RemovePresetAction()
{
    const QString name = PresetNameComboboxOutlet->currentText();
    if (name.isEmpty())
        return;
    QVariantMap presets = loadPresets().value_or(QVariantMap());
    if (!presets.contains(name)) {
        presetAlert(LocalizedFormat(QStringLiteral("PresetNotExistAlertMsg"), {name}),
                    QStringLiteral("OkButtonString"));
        return;
    }
    if (presetAlert(LocalizedFormat(QStringLiteral("RemoveExistPresetAlertMsg"), {name}),
                    QStringLiteral("RemoveButtonTitle"), QStringLiteral("NoTitle"))
        != CustomAlert::kDefaultAnswer)
        return;
    // Indexes above the removed one drop by one; with 0, 1 and 2, removing 1 turns 2 into 1.
    // Nothing is shifted when the removed preset has no index or is the only one.
    if (const auto removed = presetIndex(presets.value(name)); removed && presets.size() >= 2) {
        for (auto entry = presets.begin(); entry != presets.end(); ++entry) {
            const auto index = presetIndex(entry.value());
            if (index && *index > *removed) {
                QVariantMap lowered = entry.value().toMap();
                lowered.insert(kPresetIndex, qlonglong(*index - 1));
                entry.value() = lowered;
            }
        }
    }
    presets.remove(name);
    // The save result is not checked; the combo box and popup are updated regardless.
    SavePreferencesPlist(presets, kPresetFile);

    PresetNameComboboxOutlet->removeItem(PresetNameComboboxOutlet->findText(name));
    const int item = PageSizePopupOutlet->findText(name);
    // Only a preset item is removed; a match before kFirstPresetItem is left alone.
    if (item >= kFirstPresetItem) {
        const bool wasSelected = PageSizePopupOutlet->currentIndex() == item;
        PageSizePopupOutlet->removeItem(item);
        // The values stay; they no longer belong to a named size.
        if (wasSelected)
            PageSizePopupOutlet->setCurrentIndex(0);
    }
}

// A null pointer leaves nothing written. The keys match what ChangeAndSetPrefOptions reads back.
void AppDelegate::GetPreferenceValue(QVariantMap* preset) const
{
    if (!preset)
        return;
    preset->insert(QStringLiteral("InputType"), inSizeTypePopupOutlet->currentText());
    const auto controls = sizeControls();
    for (std::size_t index = 0; index < controls.size(); ++index)
        preset->insert(kFieldKeys[int(index)], controls[index].field->text());
}
