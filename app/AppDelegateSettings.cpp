// The settings panel's other controls: document security, image pages, and
// the general preference file that keeps every setting between runs.
#include "app/AppDelegate.h"

#include "Common UI Code/KLVUtil.h"
#include "app/ColorWell.h"
#include "app/PreferenceValues.h"
#include "platform/DictionaryKeys.h"

namespace {

// Name pattern passed to SavePreferencesPlist for the general settings.
const QString kGeneralFile = QStringLiteral("%@-Pref.plist");

} // namespace

void AppDelegate::connectSettingsControls()
{
    // Each toggle goes to a handler that enables or disables the controls depending on it.
    connect(openPasswordCheckBox, &QCheckBox::toggled, this, &AppDelegate::ChangeOpenPasswordState);
    connect(restrictPasswordCheckBox, &QCheckBox::toggled, this, &AppDelegate::ChangeRestrictPasswordState);
    connect(downsampleImageCheckBoxOutlet, &QCheckBox::toggled, this, &AppDelegate::ChangeDownSampleCheckBox);
    connect(imageCompressionQuaitySliderOutlet, &QSlider::valueChanged, this, &AppDelegate::ImageQualitySliderAction);
    connect(pageSizeOptionRadioOutlet, &QButtonGroup::idClicked, this, &AppDelegate::changeImageSizeType);
}

void AppDelegate::ChangeOpenPasswordState()
{
    // Disabling leaves the typed password in the field.
    const bool on = openPasswordCheckBox->isChecked();
    openPasswordTextField->setEnabled(on);
    openPasswordLabel->setEnabled(on);
}

void AppDelegate::ChangeRestrictPasswordState()
{
    const bool on = restrictPasswordCheckBox->isChecked();
    // The restrict password gates its field, both permission boxes and the label together.
    for (QWidget* control : std::initializer_list<QWidget*>{restrictPasswordTextField, allowPrintingCheckBox,
                                                            allowCopyingCheckBox, restrictPasswordLabel})
        control->setEnabled(on);
}

double AppDelegate::imageQuality() const
{
    // A fraction of the slider's maximum: 75 of 100 gives 0.75.
    return double(imageCompressionQuaitySliderOutlet->value()) / imageCompressionQuaitySliderOutlet->maximum();
}

void AppDelegate::ImageQualitySliderAction()
{
    // The percentage is truncated, not rounded: slider 2 of 3 gives 0.666…, shown as 66%.
    imageCompressionQuaityLabelOutlet->setText(
        QString::asprintf("JPEG Compression Quality (%d%%):", int(imageQuality() * 100)));
}

void AppDelegate::changeImageSizeType()
{
    // Only radio id 1 enables the centering options; any other id disables them.
    const bool pageSetupSize = pageSizeOptionRadioOutlet->checkedId() == 1;
    centerAlignHorizontallyCheckButton->setEnabled(pageSetupSize);
    centerAlignVerticallyCheckButton->setEnabled(pageSetupSize);
}

void AppDelegate::ChangeDownSampleCheckBox()
{
    const bool on = downsampleImageCheckBoxOutlet->isChecked();
    downsampleImageComboBoxOutlet->setEnabled(on);
    dpiLabel->setEnabled(on);
}

void AppDelegate::EnableDisableImageCompressionType(bool enabled)
{
    // The label and the slider are always switched together.
    imageCompressionQuaityLabelOutlet->setEnabled(enabled);
    imageCompressionQuaitySliderOutlet->setEnabled(enabled);
}

// Collects every setting into one map and writes it in a single save. GetTextFontFromControl runs
// first so that textFont reflects the control. An invalid colour is stored as black. Each password
// is stored only while its box is checked, but both permission flags always are.
void AppDelegate::WriteGeneralPrefOptions()
{
    using namespace platform::keys;
    QVariantMap preferences;
    preferences.insert(QStringLiteral("MergeFlag"), mergeFilesToSinglePDF->isChecked());
    // The popup's index is stored, not its title.
    preferences.insert(QStringLiteral("PresetIndex"), PageSizePopupOutlet->currentIndex());
    preferences.insert(QStringLiteral("PageSetupOrientationOption"), orientationRadioButtonOutlet->checkedId());
    GetTextFontFromControl();
    preferences.insert(QStringLiteral("TextFont"), FontPreference(*textFont));
    const QColor color = textColorWellOutlet->color();
    preferences.insert(QStringLiteral("TextFontColor"), ColorPreference(color.isValid() ? color : Qt::black));
    preferences.insert(QStringLiteral("OverrideRichText"), overrideRichTextCheckBox->isChecked());
    preferences.insert(kCGPDFContextTitle, mTitleEditFieldOutlet->text());
    preferences.insert(kCGPDFContextAuthor, mAuthorEditFieldOutlet->text());
    preferences.insert(kCGPDFContextSubject, mSubjectEditFieldOutlet->text());
    preferences.insert(kCGPDFContextKeywords, mKeywordsEditFieldOutlet->text());
    if (openPasswordCheckBox->isChecked())
        preferences.insert(kCGPDFContextUserPassword, openPasswordTextField->text());
    preferences.insert(kCGPDFContextAllowsPrinting, allowPrintingCheckBox->isChecked());
    preferences.insert(kCGPDFContextAllowsCopying, allowCopyingCheckBox->isChecked());
    if (restrictPasswordCheckBox->isChecked())
        preferences.insert(kCGPDFContextOwnerPassword, restrictPasswordTextField->text());
    // The save result is not checked.
    SavePreferencesPlist(preferences, kGeneralFile);
}
