// Page setup: built-in sizes, units and their rounding, the fields and
// their steppers.
#include "tests/app/AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/PageSizes.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

// Collects the field texts in the order sizeControls gives them; the expected lists below start
// with width and height and end with the four margins.
QStringList fieldTexts(const AppDelegate& controller)
{
    QStringList texts;
    for (const AppDelegate::SizeControl& control : controller.sizeControls())
        texts << control.field->text();
    return texts;
}

// Reads each control's stepper so tests can check that the steppers follow the fields; the tests
// compare only the first value, the width.
QList<double> stepperValues(const AppDelegate& controller)
{
    QList<double> values;
    for (const AppDelegate::SizeControl& control : controller.sizeControls())
        values << control.stepper->value();
    return values;
}

// Selects the popup item whose item data equals the unit code, then runs the popup's handler
// directly, which rewrites the fields in the new unit.
void chooseUnit(AppDelegate& controller, int unit)
{
    QComboBox* popup = controller.inSizeTypePopupOutlet;
    popup->setCurrentIndex(popup->findData(unit));
    controller.ChangeSizeInTypePopup();
}

// Sets the size popup to an item index and runs its handler; item 0 is the custom size, as the
// typing tests show, and items 2 to 15 are the built-in sizes checked below.
void choosePageSize(AppDelegate& controller, int item)
{
    controller.PageSizePopupOutlet->setCurrentIndex(item);
    controller.ChangePageSizePresetPopup();
}

// One edit of the user that replaces the text (as a paste does).
void type(QLineEdit* field, const QString& text)
{
    // Selecting everything first makes the paste replace the whole text in one edit, so the field
    // never holds a partial value such as "3" on the way to "32000".
    field->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

class PageSetupTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs init before every test function; clearing the stored preferences makes each
    // AppDelegate start from first-launch values.
    void init() { apptest::clearPreferences(); }

    void builtInSizes_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("texts");
        // Width and height in millimetres for items 2 to 15, indexed by item minus 2; item 5, for
        // example, reads sizes[3], 176 by 250.
        const QList<QStringList> sizes
            = {{"297", "420"}, {"210", "297"}, {"148", "210"}, {"176", "250"}, {"105", "241"},
               {"120", "235"}, {"110", "220"}, {"182", "257"}, {"197", "273"}, {"330", "483"},
               {"279", "432"}, {"305", "457"}, {"216", "356"}, {"216", "279"}};
        for (int item = 2; item <= 15; ++item) {
            // The bottom margin is 31.7 mm for these four items and 25.4 mm for the rest; the
            // other three margins are the same for every item.
            const bool tall = item == 3 || item == 6 || item == 14 || item == 15;
            QTest::addRow("item %d", item)
                << item << (sizes[item - 2] + QStringList{"27.2", "25.4", "27.2", tall ? "31.7" : "25.4"});
        }
    }

    void builtInSizes()
    {
        QFETCH(int, item);
        QFETCH(QStringList, texts);
        AppDelegate controller;
        // Switching to inches first shows that a built-in size puts the unit popup back on
        // millimetres and writes millimetre texts, not converted ones.
        chooseUnit(controller, PageSizeUnitInch);
        choosePageSize(controller, item);
        QCOMPARE(fieldTexts(controller), texts);
        QCOMPARE(controller.inSizeTypePopupOutlet->currentData().toInt(), int(PageSizeUnitMillimetre));
        QCOMPARE(controller.currentSizeFormatType, PageSizeUnitMillimetre);
        QCOMPARE(controller.PageSizePopupOutlet->currentIndex(), item);
        QCOMPARE(stepperValues(controller)[0], texts[0].toDouble());
    }

    void startsOnA4InMillimetres()
    {
        AppDelegate controller;
        // The default A4 page with its margins; GetSizeTypeFactor is points per unit, so 72 / 25.4
        // for millimetres.
        QCOMPARE(fieldTexts(controller), (QStringList{"210", "297", "27.2", "25.4", "27.2", "31.7"}));
        QCOMPARE(controller.GetSizeTypeFactor(), 72 / 25.4);
    }

    void unitConversions_data()
    {
        QTest::addColumn<QList<int>>("units");
        QTest::addColumn<QStringList>("texts");
        // Converted texts carry two decimals: 210 / 25.4 = 8.2677 shows as 8.27, and 27.2 / 25.4 =
        // 1.0709 as 1.07.
        QTest::newRow("to inches") << QList<int>{PageSizeUnitInch}
                                   << QStringList{"8.27", "11.69", "1.07", "1.00", "1.07", "1.25"};
        // The way back converts the rounded texts, not the first values: 8.27 × 25.4 = 210.058
        // gives 210.06, and 1.25 × 25.4 = 31.75.
        QTest::newRow("to inches and back") << QList<int>{PageSizeUnitInch, PageSizeUnitMillimetre}
                                            << QStringList{"210.06", "296.93", "27.18", "25.40", "27.18", "31.75"};
        // 210 × 72 / 25.4 = 595.2756 gives 595.28; a 25.4 mm margin is exactly 72 points.
        QTest::newRow("to points") << QList<int>{PageSizeUnitPoint}
                                   << QStringList{"595.28", "841.89", "77.10", "72.00", "77.10", "89.86"};
        QTest::newRow("to centimetres") << QList<int>{PageSizeUnitCentimetre}
                                        << QStringList{"21.00", "29.70", "2.72", "2.54", "2.72", "3.17"};
        // Choosing the unit already shown leaves the texts as they were, without the two-decimal
        // format that a conversion writes.
        QTest::newRow("the unit shown") << QList<int>{PageSizeUnitMillimetre}
                                        << QStringList{"210", "297", "27.2", "25.4", "27.2", "31.7"};
    }

    void unitConversions()
    {
        QFETCH(QList<int>, units);
        QFETCH(QStringList, texts);
        AppDelegate controller;
        for (int unit : units)
            chooseUnit(controller, unit);
        QCOMPARE(fieldTexts(controller), texts);
        QCOMPARE(controller.currentSizeFormatType, units.last());
        QCOMPARE(stepperValues(controller)[0], texts[0].toDouble());
    }

    void factors()
    {
        AppDelegate controller;
        // Points per unit for each unit code; codes 0 and 7 match no unit and give -1.
        const QList<std::pair<int, double>> factors = {{PageSizeUnitInch, 72.0},
                                                       {PageSizeUnitCentimetre, 72 / 2.54},
                                                       {PageSizeUnitMillimetre, 72 / 25.4},
                                                       {PageSizeUnitPoint, 1.0},
                                                       {0, -1.0},
                                                       {7, -1.0}};
        for (const auto& [unit, factor] : factors) {
            controller.currentSizeFormatType = unit;
            QCOMPARE(controller.GetSizeTypeFactor(), factor);
        }
    }

    // Typing switches the popup to the custom item; the stepper follows the
    // field up to the largest size; an emptied field leaves it alone.
    void typingInTheFields()
    {
        AppDelegate controller;
        NumberField* width = controller.widthEditFieldOutlet;
        // 32000 is accepted as the largest size, the stepper takes it, and the popup moves to item
        // 0, the custom size.
        type(width, QStringLiteral("32000"));
        QCOMPARE(controller.widthStepperOutlet->value(), 32000.0);
        QCOMPARE(controller.PageSizePopupOutlet->currentIndex(), 0);
        // A value past 32000 is refused, and the field keeps its previous text.
        type(width, QStringLiteral("32001"));
        QCOMPARE(width->text(), QStringLiteral("32000"));
        type(width, QStringLiteral("150"));
        // Emptying the field with select-all and Backspace leaves the stepper at 150, the last
        // value the field held.
        QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(width, Qt::Key_Backspace);
        QCOMPARE(width->text(), QString());
        QCOMPARE(controller.widthStepperOutlet->value(), 150.0);
    }

    void steppingAField()
    {
        AppDelegate controller;
        // Item 3 gives a left margin of 27.2 mm; one step adds 1, the field is rewritten with two
        // decimals, and as a user edit it moves the popup to the custom item.
        choosePageSize(controller, 3);
        controller.leftStepperOutlet->stepBy(1);
        QCOMPARE(controller.leftEditFieldOutlet->text(), QStringLiteral("28.20"));
        QCOMPARE(controller.PageSizePopupOutlet->currentIndex(), 0);
    }

    // Sizes the program sets never run the handlers of the user's edits.
    void applyingASizeKeepsItsItem()
    {
        AppDelegate controller;
        choosePageSize(controller, 4);
        // Converting to points rewrites every field, but because the program sets them, the popup
        // stays on item 4 instead of falling back to the custom item.
        chooseUnit(controller, PageSizeUnitPoint);
        QCOMPARE(controller.PageSizePopupOutlet->currentIndex(), 4);
    }

    void screenshot()
    {
        AppDelegate controller;
        // A fixed window size keeps the saved screenshots the same size from run to run.
        controller.window->resize(860, 660);
        controller.window->show();
        // The test fails unless the window is exposed on screen before any screenshot is taken.
        QVERIFY(QTest::qWaitForWindowExposed(controller.window));
        controller.exportOptionTabViewOutlet->setCurrentIndex(0);
        apptest::saveScreenshot(controller.window, QStringLiteral("tab-page-setup"));
        controller.exportOptionTabViewOutlet->setCurrentIndex(1);
        apptest::saveScreenshot(controller.window, QStringLiteral("tab-plain-text"));
        // Ticking the open-password box enables the password controls, which start disabled, so
        // the security tab is captured with them active.
        controller.openPasswordCheckBox->setChecked(true);
        controller.exportOptionTabViewOutlet->setCurrentIndex(3);
        apptest::saveScreenshot(controller.window, QStringLiteral("tab-security"));
    }
};

APP_TEST(PageSetupTest);
#include "PageSetupTest.moc"
