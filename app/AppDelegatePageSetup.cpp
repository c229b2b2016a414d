// Page setup: the page-size popup with its built-in sizes, the unit popup,
// and the six size fields with their steppers.
#include "app/AppDelegate.h"

#include "app/PageSizes.h"
#include "app/Stepper.h"

#include <cmath>

namespace {

// Values above this are no page sizes: the field takes its stepper's back.
constexpr double kLargestFieldValue = 32000;

// The page-size popup's items that apply nothing: custom and the separators.
constexpr int kCustomItem = 0;
// ChangePageSizePresetPopup returns early on this index and on the two below, so picking the
// custom item or either separator leaves the six fields as they are.
constexpr int kFirstSeparator = 1;
constexpr int kSecondSeparator = 16;

// Formats with exactly two digits after the point, rounded by printf: 595.276 gives "595.28", 12
// gives "12.00".
QString twoDecimals(double value) { return QString::asprintf("%.2f", value); }

} // namespace

// The order width, height, left, top, right, bottom is relied on elsewhere: the values array in
// ChangePageSizePresetPopup, the index loops in ChangeSizeInTypePopup and the preset field keys
// all pair up by position.
std::array<AppDelegate::SizeControl, 6> AppDelegate::sizeControls() const
{
    return {{{widthEditFieldOutlet, widthStepperOutlet},
             {heightEditFieldOutlet, heightStepperOutlet},
             {leftEditFieldOutlet, leftStepperOutlet},
             {topEditFieldOutlet, topStepperOutlet},
             {rightEditFieldOutlet, rightStepperOutlet},
             {bottomEditFieldOutlet, bottomStepperOutlet}}};
}

void AppDelegate::connectPageSetup()
{
    for (const SizeControl& control : sizeControls()) {
        // Each lambda captures its own field or stepper, so the handler can tell which of the six
        // pairs sent the signal.
        connect(control.field, &ValidatedTextField::textDidChange, this,
                [this, field = control.field] { controlTextDidChange(field); });
        connect(control.stepper, &Stepper::stepped, this,
                [this, stepper = control.stepper] { StepperControlDidChange(stepper); });
    }
    connect(PageSizePopupOutlet, &QComboBox::activated, this, &AppDelegate::ChangePageSizePresetPopup);
    connect(inSizeTypePopupOutlet, &QComboBox::activated, this, &AppDelegate::ChangeSizeInTypePopup);
}

// Finds the pair that owns the edited field; if none matches, nothing changes. Text over
// kLargestFieldValue is undone by writing the stepper's value back into the field. Typing 40000
// while the stepper holds 210 puts 210 back in the field. Any other non-empty value moves the
// stepper to it.
void AppDelegate::controlTextDidChange(const QObject* edited)
{
    for (const SizeControl& control : sizeControls()) {
        if (control.field != edited)
            continue;
        if (!control.field->text().isEmpty()) {
            const double value = control.field->doubleValue();
            if (value > kLargestFieldValue)
                control.field->setDoubleValue(control.stepper->value());
            else
                control.stepper->setValue(value);
        }
        // Any edit, even one that empties the field, sets the popup to custom, since the values no
        // longer match a named size.
        PageSizePopupOutlet->setCurrentIndex(kCustomItem);
        return;
    }
}

// Copies the stepper's value into its own field with two decimals. The popup is set to custom even
// when no stepper matches.
void AppDelegate::StepperControlDidChange(const QObject* stepper)
{
    for (const SizeControl& control : sizeControls()) {
        if (control.stepper == stepper)
            control.field->setText(twoDecimals(control.stepper->value()));
    }
    PageSizePopupOutlet->setCurrentIndex(kCustomItem);
}

void AppDelegate::setSizeControl(const SizeControl& control, double value)
{
    control.field->setDoubleValue(value);
    // The stepper takes the value the field reports after setDoubleValue, not the argument, so
    // both show what the field actually keeps.
    control.stepper->setValue(control.field->doubleValue());
}

void AppDelegate::ChangePageSizePresetPopup()
{
    const int item = PageSizePopupOutlet->currentIndex();
    if (item == kCustomItem || item == kFirstSeparator || item == kSecondSeparator)
        return;
    // Items from kFirstPresetItem on are saved presets, looked up by their title. The index is set
    // again afterwards so the popup ends on this item, even if filling the fields moved it to
    // custom.
    if (item >= kFirstPresetItem) {
        ChangeAndSetPrefOptions(PageSizePopupOutlet->itemText(item));
        PageSizePopupOutlet->setCurrentIndex(item);
        return;
    }
    // Built-in sizes are in millimetres. The unit popup is found by its item data, and
    // currentSizeFormatType is kept in step so a later unit change converts from millimetres.
    const PageSize size = BuiltInPageSize(item);
    inSizeTypePopupOutlet->setCurrentIndex(inSizeTypePopupOutlet->findData(int(PageSizeUnitMillimetre)));
    currentSizeFormatType = PageSizeUnitMillimetre;
    const auto controls = sizeControls();
    const double values[] = {size.width, size.height, size.left, size.top, size.right, size.bottom};
    for (std::size_t index = 0; index < controls.size(); ++index)
        setSizeControl(controls[index], values[index]);
    PageSizePopupOutlet->setCurrentIndex(item);
}

double AppDelegate::GetSizeTypeFactor() const { return PointsPerUnit(currentSizeFormatType); }

// The unit comes from the popup item's data, or -1 without it. Nothing changes when the unit is
// the same, when the current factor is below 1, or when the new one is negative. Otherwise each
// value is multiplied by old-factor / new-factor and rounded half up to two decimals. With factors
// 10 and 4 the ratio is 2.5, and 12.345 becomes floor(3086.25 + 0.5) / 100 = 30.86.
void AppDelegate::ChangeSizeInTypePopup()
{
    const int unit = inSizeTypePopupOutlet->currentData().isValid() ? inSizeTypePopupOutlet->currentData().toInt() : -1;
    if (unit == currentSizeFormatType)
        return;
    const double from = GetSizeTypeFactor();
    if (from < 1 || PointsPerUnit(unit) < 0)
        return;
    const double ratio = from / PointsPerUnit(unit);
    const auto controls = sizeControls();
    // Every value is read before any is written.
    std::array<double, 6> converted{};
    for (std::size_t index = 0; index < controls.size(); ++index)
        converted[index] = std::floor(controls[index].field->doubleValue() * ratio * 100 + 0.5) / 100;
    for (std::size_t index = 0; index < controls.size(); ++index) {
        controls[index].field->setText(twoDecimals(converted[index]));
        controls[index].stepper->setValue(controls[index].field->doubleValue());
    }
    // Updated only after converting, so GetSizeTypeFactor above still gave the old unit's factor.
    currentSizeFormatType = unit;
}
