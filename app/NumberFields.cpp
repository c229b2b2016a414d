/*
 * Each control is tied to one constant NumericRule for its whole life. A user edit runs
 * correctWhileTyping and the end of editing runs correctAtEnd; the control then emits its own
 * signal, after the correction. A rule holds the number kind checked by IsNumberText, the
 * characters allowed around the number, and plain functions that read the text through NumericText
 * and write a corrected value back with setText. QLineEdit::setText does not emit textEdited, so a
 * correction never starts another round of the typing rule. The concrete classes only choose a
 * rule constant, and some constants, such as kAtLeastOne, serve several classes.
 */
#include "app/NumberFields.h"

#include "app/NumberScanner.h"

#include <QString>

// One member's rules. typing runs for text that is not empty and is no
// number of the kind; ended when editing ends (null: nothing). typingValid,
// when set, runs for valid text too; filter, when set, replaces the scan.
struct NumericRule {
    NumberKind kind;
    // These characters may stand before and after the number when deciding validity; the
    // NumericText readers always skip white space only, whatever this holds.
    QStringView skipped;
    // This may be null only when filter is set, because the typing path calls it without checking.
    void (*typing)(NumericText&);
    void (*ended)(NumericText&);
    void (*typingValid)(NumericText&) = nullptr;
    void (*filter)(NumericText&) = nullptr;
};

namespace {

// Scale limits of the scale box: 6400 per cent at most.
constexpr std::int64_t kLargestScale = 6400;
// Shadow offsets below this pull the shadow out of any page.
constexpr std::int64_t kSmallestShadowOffset = -5000;
// The scale factor field's smallest value.
constexpr std::int64_t kSmallestScaleFactor = 10;

// Empty text is left alone so the user can clear the field. Text that is not a number yet goes to
// the typing rule, which rewrites it from its leading number: with kAtLeastOne, "0x" reads 0 and
// becomes "1", and a lone "-" becomes "1" too.
void correctWhileTyping(const NumericRule& rule, NumericText text)
{
    if (rule.filter) {
        rule.filter(text);
        return;
    }
    const QString current = text.text();
    // Valid text is kept as typed, so "-7000" in a shadow offset field stays until editing ends;
    // only typingValid can change it.
    if (IsNumberText(current, rule.kind, rule.skipped)) {
        if (rule.typingValid)
            rule.typingValid(text);
        return;
    }
    if (!current.isEmpty())
        rule.typing(text);
}

// The end rule runs on any text, valid or not; a rule without one (the scale box, page ranges)
// leaves the text as typed.
void correctAtEnd(const NumericRule& rule, NumericText text)
{
    if (rule.ended)
        rule.ended(text);
}

// Page lists such as 1-3,5: the leading run of digits, hyphens and commas.
void filterPageRange(NumericText& text)
{
    static const QString allowed = QStringLiteral("1234567890-,");
    const QString current = text.text();
    // Leading white space is dropped, and the run stops at the first character outside the allowed
    // set, so everything after it is discarded: " 1-3x5" becomes "1-3".
    qsizetype start = 0;
    while (start < current.size() && WhiteSpaceCharacters().contains(current[start]))
        ++start;
    qsizetype end = start;
    while (end < current.size() && allowed.contains(current[end]))
        ++end;
    QString run = current.mid(start, end - start);
    // A lone separator cannot begin a list, so it is removed at once.
    if (run.size() == 1 && (run == QLatin1String("-") || run == QLatin1String(",")))
        run.clear();
    static const QStringList doubled
        = {QStringLiteral("--"), QStringLiteral(",,"), QStringLiteral("-,"), QStringLiteral(",-")};
    // Only the last two characters are checked, which is enough because the filter runs after
    // every keystroke: "1-3,," loses its second comma and becomes "1-3,".
    if (run.size() >= 2 && doubled.contains(run.right(2)))
        run.chop(1);
    // setText moves the cursor to the end, so the text is written only when something was dropped.
    if (run != current)
        text.setText(run);
}

// Any text that does not read as a positive whole number becomes "1"; "7x" becomes "7".
void atLeastOne(NumericText& text)
{
    const std::int64_t value = text.integerValue();
    text.setIntegerValue(value <= 0 ? 1 : value);
}

// Valid text such as "0" or "-4" never reaches the typing rule, so it is raised to 1 here.
void atLeastOneAtEnd(NumericText& text)
{
    if (text.integerValue() <= 0)
        text.setIntegerValue(1);
}

// "-" reads 0 and becomes "0"; "5a" becomes "5".
void notNegative(NumericText& text)
{
    const std::int64_t value = text.integerValue();
    text.setIntegerValue(value < 0 ? 0 : value);
}

// This catches valid negatives such as "-3", which the typing rule never sees.
void notNegativeAtEnd(NumericText& text)
{
    if (text.integerValue() < 0)
        text.setIntegerValue(0);
}

// Unlike notNegativeAtEnd, it also rewrites other spellings of zero, such as "+0" or " 0", to a
// plain "0".
void zeroOrAboveAtEnd(NumericText& text)
{
    if (text.integerValue() <= 0)
        text.setIntegerValue(0);
}

// A negative or unreadable value becomes "0"; "2e3x" becomes "2000" through PlainNumberText.
void positiveReal(NumericText& text)
{
    const double value = text.doubleValue();
    text.setDoubleValue(value > 0 ? value : 0);
}

// Only negatives are reset; "-0" reads as -0.0, which is not below 0, so it stays.
void positiveRealAtEnd(NumericText& text)
{
    if (text.doubleValue() < 0)
        text.setDoubleValue(0.0);
}

// A lone "-" is kept so that a negative offset can be typed. Otherwise the leading number is
// raised to at least -5000, so "-9000x" becomes "-5000".
void shadowOffset(NumericText& text)
{
    if (text.text() == QLatin1String("-"))
        return;
    const std::int64_t value = text.integerValue();
    text.setIntegerValue(value < kSmallestShadowOffset ? kSmallestShadowOffset : value);
}

// Valid values below the limit, such as "-6000", are raised only here. Exactly -5000 is rewritten
// too, which changes nothing but its spelling.
void shadowOffsetAtEnd(NumericText& text)
{
    if (text.integerValue() <= kSmallestShadowOffset)
        text.setIntegerValue(kSmallestShadowOffset);
}

// It acts on valid text as the scale box's typingValid, so "9000%" becomes "6400" while typing,
// dropping the percent sign; "150%" stays as it is.
void largestScale(NumericText& text)
{
    if (text.integerValue() > kLargestScale)
        text.setIntegerValue(kLargestScale);
}

// This runs on text that is not a number in the scale box. Only "%" may surround the number there,
// so "12 %" is invalid; it reads 12 and becomes "12".
void scaleWhileTyping(NumericText& text)
{
    atLeastOne(text);
    largestScale(text);
}

// kWhiteSpace is defined before the rules in this file, so it is initialised before the rules
// below copy it.
const QStringView kWhiteSpace = WhiteSpaceCharacters();
const QStringView kPercent = u"%";

// The rule reads 32 bits; a non-number such as "-" becomes "0".
const NumericRule kWholeNumber{NumberKind::Int32, kWhiteSpace,
                               [](NumericText& t) {
                                   const std::int32_t value = t.intValue();
                                   t.setIntValue(value > 0 ? value : 0);
                               },
                               notNegativeAtEnd};
const NumericRule kNumber{NumberKind::Double, kWhiteSpace, positiveReal, positiveRealAtEnd};
const NumericRule kZeroCount{NumberKind::Integer, kWhiteSpace, notNegative, notNegativeAtEnd};
// Typing keeps a readable float at or above 0; for negatives, the end rule writes the integer "0".
const NumericRule kStartDigit{NumberKind::Float, kWhiteSpace,
                              [](NumericText& t) {
                                  const float value = t.floatValue();
                                  t.setFloatValue(value >= 0 ? value : 0);
                              },
                              [](NumericText& t) {
                                  if (t.floatValue() < 0)
                                      t.setIntegerValue(0);
                              }};
const NumericRule kAtLeastOne{NumberKind::Integer, kWhiteSpace, atLeastOne, atLeastOneAtEnd};
// While typing, text that is not a valid number and reads below 0.5 becomes "0.5"; at the end, a
// valid value below 0.5, such as "0.2", becomes "0".
const NumericRule kFileSize{NumberKind::Float, kWhiteSpace,
                            [](NumericText& t) {
                                const float value = t.floatValue();
                                t.setFloatValue(value >= 0.5f ? value : 0.5f);
                            },
                            [](NumericText& t) {
                                if (t.floatValue() < 0.5f)
                                    t.setIntegerValue(0);
                            }};
const NumericRule kZeroOrAbove{NumberKind::Integer, kWhiteSpace, notNegative, zeroOrAboveAtEnd};
const NumericRule kShadowOffset{NumberKind::Integer, kWhiteSpace, shadowOffset, shadowOffsetAtEnd};
// "%" is skipped instead of white space, so "150%" is valid as typed; at the end, a value of 1 or
// less becomes "1".
const NumericRule kPDFScale{NumberKind::Integer, kPercent, atLeastOne, [](NumericText& t) {
                                if (t.integerValue() <= 1)
                                    t.setIntegerValue(1);
                            }};
const NumericRule kScaleFactor{NumberKind::Integer, kWhiteSpace,
                               [](NumericText& t) {
                                   const std::int64_t value = t.integerValue();
                                   t.setIntegerValue(value < kSmallestScaleFactor ? kSmallestScaleFactor : value);
                               },
                               [](NumericText& t) {
                                   if (t.integerValue() < kSmallestScaleFactor)
                                       t.setIntegerValue(kSmallestScaleFactor);
                               }};
// There is no end rule, so a valid "0" typed into the box is left as it is.
const NumericRule kScaleBox{NumberKind::Integer, kPercent, scaleWhileTyping, nullptr, largestScale};
// Only the filter runs; neither IsNumberText nor any other rule is used for page ranges.
const NumericRule kPageRange{NumberKind::Integer, kWhiteSpace, nullptr, nullptr, nullptr, filterPageRange};

} // namespace

// Without an edit, the text reads as empty and writes are ignored, so every value reader then
// yields 0.
QString NumericText::text() const { return m_edit ? m_edit->text() : QString(); }

void NumericText::setText(const QString& text)
{
    if (m_edit)
        m_edit->setText(text);
}

// The readers convert only the leading number after white space, so "12abc" reads 12 and
// unreadable text reads 0.
std::int32_t NumericText::intValue() const { return LeadingInt32(text()); }

std::int64_t NumericText::integerValue() const { return LeadingInteger(text()); }

float NumericText::floatValue() const { return LeadingFloat(text()); }

double NumericText::doubleValue() const { return LeadingDouble(text()); }

void NumericText::setIntValue(std::int32_t value) { setText(QString::number(value)); }

void NumericText::setIntegerValue(std::int64_t value) { setText(QString::number(value)); }

// Plain decimal without an exponent, so the text written back again scans as a number.
void NumericText::setFloatValue(float value) { setText(PlainNumberText(value)); }

void NumericText::setDoubleValue(double value) { setText(PlainNumberText(value)); }

// m_rule refers to one of this file's namespace-scope rule constants, which outlive every widget.
ValidatedTextField::ValidatedTextField(const NumericRule& rule, QWidget* parent) : QLineEdit(parent), m_rule(rule)
{
    // textEdited is emitted only for user edits, so the setText inside a correction does not call
    // this handler again.
    connect(this, &QLineEdit::textEdited, this, [this] {
        correctWhileTyping(m_rule, numbers());
        emit textDidChange();
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        correctAtEnd(m_rule, numbers());
        emit textDidEndEditing();
    });
}

ValidatedComboBox::ValidatedComboBox(const NumericRule& rule, QWidget* parent) : QComboBox(parent), m_rule(rule)
{
    // The combo box must be editable before lineEdit() is used below. NoInsert keeps typed values
    // out of the item list.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        correctWhileTyping(m_rule, numbers());
        emit textDidChange();
    });
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] {
        correctAtEnd(m_rule, numbers());
        emit textDidEndEditing();
    });
}

WholeNumberField::WholeNumberField(QWidget* parent) : ValidatedTextField(kWholeNumber, parent) { }
NumberField::NumberField(QWidget* parent) : ValidatedTextField(kNumber, parent) { }
ZeroCountNumberField::ZeroCountNumberField(QWidget* parent) : ValidatedTextField(kZeroCount, parent) { }
StartDigitNumberField::StartDigitNumberField(QWidget* parent) : ValidatedTextField(kStartDigit, parent) { }
PageCountNumberField::PageCountNumberField(QWidget* parent) : ValidatedTextField(kAtLeastOne, parent) { }
FileSizeNumberField::FileSizeNumberField(QWidget* parent) : ValidatedTextField(kFileSize, parent) { }
FontSizeNumberField::FontSizeNumberField(QWidget* parent) : ValidatedTextField(kAtLeastOne, parent) { }
RotationAngleNumberField::RotationAngleNumberField(QWidget* parent) : ValidatedTextField(kZeroOrAbove, parent) { }
ShadowBlurNumberField::ShadowBlurNumberField(QWidget* parent) : ValidatedTextField(kZeroOrAbove, parent) { }
ShadowXOffsetNumberField::ShadowXOffsetNumberField(QWidget* parent) : ValidatedTextField(kShadowOffset, parent) { }
ShadowYOffsetNumberField::ShadowYOffsetNumberField(QWidget* parent) : ValidatedTextField(kShadowOffset, parent) { }
PDFScaleNumberField::PDFScaleNumberField(QWidget* parent) : ValidatedTextField(kPDFScale, parent) { }
CharSpaceField::CharSpaceField(QWidget* parent) : ValidatedTextField(kNumber, parent) { }
ScaleFactorNumberField::ScaleFactorNumberField(QWidget* parent) : ValidatedTextField(kScaleFactor, parent) { }
PageRangeNumberField::PageRangeNumberField(QWidget* parent) : ValidatedTextField(kPageRange, parent) { }
ResolutionComboBox::ResolutionComboBox(QWidget* parent) : ValidatedComboBox(kAtLeastOne, parent) { }
ScaleComboBox::ScaleComboBox(QWidget* parent) : ValidatedComboBox(kScaleBox, parent) { }
