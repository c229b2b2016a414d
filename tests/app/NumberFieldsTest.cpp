// The validated numeric fields: what a typed text becomes while typing and
// when editing ends.
#include "tests/app/AppTestSupport.h"

#include "app/NumberFields.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <functional>

namespace {

// A combo box is edited through its line edit. Any other widget that is not a QLineEdit gives
// null, which QVERIFY catches in typedTexts.
QLineEdit* editOf(QWidget* control)
{
    if (auto* box = qobject_cast<QComboBox*>(control))
        return box->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

// Pastes the text as one edit of the user, as typing it whole would end.
void typeText(QLineEdit* edit, const QString& text)
{
    edit->clear();
    QApplication::clipboard()->setText(text);
    // Ctrl+V inserts the whole text as one edit, so the validator sees it at once rather than each
    // prefix.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

std::unique_ptr<QWidget> makeControl(const QString& name)
{
    // The map is built once. An unknown name makes at() throw std::out_of_range.
    static const std::map<QString, std::function<QWidget*()>> makers = {
        {"WholeNumberField", [] { return new WholeNumberField; }},
        {"NumberField", [] { return new NumberField; }},
        {"ZeroCountNumberField", [] { return new ZeroCountNumberField; }},
        {"StartDigitNumberField", [] { return new StartDigitNumberField; }},
        {"PageCountNumberField", [] { return new PageCountNumberField; }},
        {"FileSizeNumberField", [] { return new FileSizeNumberField; }},
        {"FontSizeNumberField", [] { return new FontSizeNumberField; }},
        {"RotationAngleNumberField", [] { return new RotationAngleNumberField; }},
        {"ShadowXOffsetNumberField", [] { return new ShadowXOffsetNumberField; }},
        {"PDFScaleNumberField", [] { return new PDFScaleNumberField; }},
        {"CharSpaceField", [] { return new CharSpaceField; }},
        {"ScaleFactorNumberField", [] { return new ScaleFactorNumberField; }},
        {"PageRangeNumberField", [] { return new PageRangeNumberField; }},
        {"ResolutionComboBox", [] { return new ResolutionComboBox; }},
        {"ScaleComboBox", [] { return new ScaleComboBox; }},
    };
    // The widget has no parent; the returned pointer owns it.
    return std::unique_ptr<QWidget>(makers.at(name)());
}

} // namespace

class NumberFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void typedTexts_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        // The text right after the paste; atEnd is the text after Return ends editing.
        QTest::addColumn<QString>("whileTyping");
        QTest::addColumn<QString>("atEnd");
        // For example, "NumberField -3" stays as typed and becomes 0 only at the end.
        // "ShadowXOffsetNumberField -6000x" is cut to -5000 while typing, but "-7000" is kept
        // while typing and bounded to -5000 only at the end.
        const QList<QStringList> rows = {
            {"NumberField", "12a", "12", "12"},
            {"NumberField", "a", "0", "0"},
            {"NumberField", "2.5", "2.5", "2.5"},
            {"NumberField", "-3", "-3", "0"},
            {"NumberField", "nan", "0", "0"},
            {"NumberField", "inf", "0", "0"},
            {"NumberField", "-inf", "0", "0"},
            {"NumberField", "1,5", "1", "1"},
            {"NumberField", "0x1A", "0", "0"},
            {"NumberField", " 7 ", " 7 ", " 7 "},
            {"NumberField", "1e3", "1e3", "1e3"},
            {"NumberField", "1e999", "0", "0"},
            {"NumberField", "12.5.3", "12.5", "12.5"},
            {"WholeNumberField", "3.7", "3", "3"},
            {"WholeNumberField", "-4x", "0", "0"},
            {"ZeroCountNumberField", "-2", "-2", "0"},
            {"StartDigitNumberField", "-1.5x", "0", "0"},
            {"StartDigitNumberField", "0.3x", "0.3", "0.3"},
            {"PageCountNumberField", "x", "1", "1"},
            {"FileSizeNumberField", "0.3", "0.3", "0"},
            {"FileSizeNumberField", "0.3x", "0.5", "0.5"},
            {"FontSizeNumberField", "0", "0", "1"},
            {"RotationAngleNumberField", "-90", "-90", "0"},
            {"ShadowXOffsetNumberField", "-", "-", "-"},
            {"ShadowXOffsetNumberField", "-6000x", "-5000", "-5000"},
            {"ShadowXOffsetNumberField", "-5000", "-5000", "-5000"},
            {"ShadowXOffsetNumberField", "-7000", "-7000", "-5000"},
            {"PDFScaleNumberField", "50%", "50%", "50%"},
            {"PDFScaleNumberField", " 50", "50", "50"},
            {"PDFScaleNumberField", "1", "1", "1"},
            {"CharSpaceField", "-0.5", "-0.5", "0"},
            {"ScaleFactorNumberField", "5", "5", "10"},
            {"ScaleFactorNumberField", "5x", "10", "10"},
            {"PageRangeNumberField", "1-5,7", "1-5,7", "1-5,7"},
            {"PageRangeNumberField", "1--", "1-", "1-"},
            {"PageRangeNumberField", "1-,", "1-", "1-"},
            {"PageRangeNumberField", "3a-4", "3", "3"},
            {"PageRangeNumberField", ",", "", ""},
            {"PageRangeNumberField", ",5", ",5", ",5"},
            {"ResolutionComboBox", "-5", "-5", "1"},
            {"ResolutionComboBox", "300dpi", "300", "300"},
            {"ScaleComboBox", "7000%", "6400", "6400"},
            {"ScaleComboBox", "0", "0", "0"},
            {"ScaleComboBox", "abc", "1", "1"},
        };
        for (const QStringList& row : rows) {
            // Rows are named by control and typed text, such as "NumberField 12a".
            QTest::addRow("%s %s", qPrintable(row[0]), qPrintable(row[1])) << row[0] << row[1] << row[2] << row[3];
        }
    }

    void typedTexts()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, whileTyping);
        QFETCH(QString, atEnd);
        std::unique_ptr<QWidget> widget = makeControl(control);
        QLineEdit* edit = editOf(widget.get());
        QVERIFY(edit);
        typeText(edit, typed);
        QCOMPARE(edit->text(), whileTyping);
        // Return ends editing, which applies the end-of-editing correction.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), atEnd);
    }

    // An empty text stays empty while typing; at the end only the members
    // whose rule tests "at most" fill it.
    void emptyTextAtEnd()
    {
        // The fields tested: two kinds are filled at the end, three are left empty.
        for (const auto& [name, expected] : std::map<QString, QString>{{"NumberField", ""},
                                                                       {"PageCountNumberField", "1"},
                                                                       {"ShadowXOffsetNumberField", ""},
                                                                       {"RotationAngleNumberField", "0"},
                                                                       {"ZeroCountNumberField", ""}}) {
            std::unique_ptr<QWidget> widget = makeControl(name);
            QLineEdit* edit = editOf(widget.get());
            typeText(edit, QStringLiteral("5"));
            // Removes the lone 5, so the field becomes empty through a user edit rather than
            // through setText.
            QTest::keyClick(edit, Qt::Key_Backspace);
            QCOMPARE(edit->text(), QString());
            QTest::keyClick(edit, Qt::Key_Return);
            // On failure the message names the control and its actual text.
            QVERIFY2(edit->text() == expected, qPrintable(name + ": " + edit->text()));
        }
    }

    // Text set by the program is neither corrected nor signalled.
    void programChangesAreLeftAlone()
    {
        NumberField field;
        int signals_ = 0;
        // Counts textDidChange emissions made by the field.
        connect(&field, &ValidatedTextField::textDidChange, this, [&] { ++signals_; });
        field.setText(QStringLiteral("abc"));
        QCOMPARE(field.text(), QStringLiteral("abc"));
        QCOMPARE(signals_, 0);
        typeText(&field, QStringLiteral("4"));
        // A paste is a user edit and is signalled exactly once.
        QCOMPARE(signals_, 1);
    }
};

APP_TEST(NumberFieldsTest);
#include "NumberFieldsTest.moc"
