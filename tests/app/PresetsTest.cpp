// Page-size presets: the dialog's default name, saving, replacing and
// removing presets with the preset file checked after each, and applying one.
#include "tests/app/AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/PageSizes.h"

#include <QFile>
#include <QMessageBox>
#include <QSizeF>
#include <QTest>
#include <QTextDocumentFragment>

#include <cmath>

#include "platform/SystemInfo.h"

namespace {

// The preset file's name in the form readPreferences and writePreferences take.
const QString kPresetFile = QStringLiteral("%@-PresetPref.plist");

// A stored preset: the field texts keyed by side, the unit title as InputType, and PresetIndex for
// its place among the preset items.
QVariantMap preset(int index, const QString& unit = QStringLiteral("Millimetres"))
{
    return {{"InputType", unit}, {"Width", "100"}, {"Height", "150.5"}, {"Left", "10"},
            {"Top", "11"},       {"Right", "12"},  {"Bottom", "13"},    {"PresetIndex", index}};
}

// Names of the preset items, which follow the built-in items from kFirstPresetItem on.
QStringList presetItems(const AppDelegate& controller)
{
    QStringList names;
    for (int item = AppDelegate::kFirstPresetItem; item < controller.PageSizePopupOutlet->count(); ++item)
        names << controller.PageSizePopupOutlet->itemText(item);
    return names;
}

// Maps each preset name in the file to its stored PresetIndex, so tests can check that the indexes
// run 0, 1, 2 with no gaps.
QMap<QString, qint64> savedIndexes()
{
    QMap<QString, qint64> indexes;
    const QVariantMap presets = apptest::readPreferences(kPresetFile);
    for (auto entry = presets.cbegin(); entry != presets.cend(); ++entry)
        indexes.insert(entry.key(), entry.value().toMap().value("PresetIndex").toLongLong());
    return indexes;
}

// Answers every alert the dialog raises with the button titled answer and
// records the alerts' titles.
struct AlertAnswers {
    // The plain text of each alert's message, in the order the alerts appeared.
    QStringList titles;
    void answerWith(const QString& answer)
    {
        // The hook must be set before the call that raises the alert: the alert is modal, and that
        // call returns only once the alert is answered.
        apptest::whenModalShown(
            [this, answer](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                // The message is turned into plain text so it can be compared with plain strings.
                titles << QTextDocumentFragment::fromHtml(box->text()).toPlainText();
                // Clicking the matching button closes the box; if no button has that text, nothing
                // is clicked.
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == answer)
                        button->click();
                }
            },
            "QMessageBox");
    }
};

// Opens the dialog, lets steps run inside it, and returns once it is closed.
void inPresetDialog(AppDelegate& controller, const std::function<void()>& steps)
{
    // AddPresetAction shows the dialog modally and returns only once it closes, so the steps are
    // registered first and run from inside the dialog.
    apptest::whenModalShown(
        [&controller, steps](QWidget*) {
            steps();
            // If the steps leave the dialog open, cancelling it lets AddPresetAction return.
            if (controller.AddPresetDialogOutlet->isVisible())
                controller.CancelPresetButtonAction();
        },
        "QDialog", [&controller](QWidget* shown) { return shown == controller.AddPresetDialogOutlet; });
    controller.AddPresetAction();
}

} // namespace

class PresetsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { apptest::clearPreferences(); }

    void defaultNameAndCounter_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("proposed");
        // With no presets the base name is proposed; once it is taken, a counter starting at 1 is
        // appended and the first free number is used.
        QTest::newRow("none") << QStringList{} << "Page Size Preset";
        QTest::newRow("base name taken") << QStringList{"Page Size Preset"} << "Page Size Preset 1";
        // Here " 1" has PresetIndex 0, ahead of the base name, and the proposal is still 2.
        QTest::newRow("base and 1 taken")
            << QStringList{"Page Size Preset 1", "Page Size Preset"} << "Page Size Preset 2";
    }

    void defaultNameAndCounter()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, proposed);
        QVariantMap presets;
        // Each name gets its position in the list as its PresetIndex.
        for (int index = 0; index < existing.size(); ++index)
            presets.insert(existing[index], preset(index));
        QVERIFY(apptest::writePreferences(kPresetFile, presets));
        AppDelegate controller;
        QString shown;
        inPresetDialog(controller, [&] {
            shown = controller.PresetNameComboboxOutlet->currentText();
            // The dialog is captured from within its modal loop, while it is showing.
            apptest::saveScreenshot(controller.AddPresetDialogOutlet, QStringLiteral("preset-dialog"));
        });
        QCOMPARE(shown, proposed);
    }

    void savingNewPresets()
    {
        AppDelegate controller;
        // Each preset is saved from a separate opening of the dialog.
        for (const QString& name : {QStringLiteral("Wide"), QStringLiteral("Narrow")}) {
            inPresetDialog(controller, [&] {
                controller.PresetNameComboboxOutlet->setEditText(name);
                controller.SavePresetAction();
            });
        }
        // New presets take the next free index, in the order they were saved.
        QCOMPARE(savedIndexes(), (QMap<QString, qint64>{{"Wide", 0}, {"Narrow", 1}}));
        QCOMPARE(presetItems(controller), (QStringList{"Wide", "Narrow"}));
        // The popup is left on the last preset saved.
        QCOMPARE(controller.PageSizePopupOutlet->currentIndex(), AppDelegate::kFirstPresetItem + 1);
        const QVariantMap saved = apptest::readPreferences(kPresetFile).value("Wide").toMap();
        QCOMPARE(saved.value("InputType").toString(), QStringLiteral("Millimetres"));
        // A preset stores the current field texts in the current unit: the default A4 width of 210
        // and bottom margin of 31.7 mm.
        QCOMPARE(saved.value("Width").toString(), QStringLiteral("210"));
        QCOMPARE(saved.value("Bottom").toString(), QStringLiteral("31.7"));
        // The preset file must not be readable by the group or by others.
        QCOMPARE(
            QFile::permissions(platform::preferencesFolder() + "/" + platform::bundleIdentifier() + "-PresetPref.plist")
                & (QFile::ReadGroup | QFile::ReadOther),
            QFile::Permissions());
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("alert");
        // An empty name and the title of a built-in item are both refused with an alert.
        QTest::newRow("empty") << ""
                               << "Please enter a name for the preset.";
        QTest::newRow("built-in") << "A5 (148 \u00d7 210 mm)"
                                  << "\u201cA5 (148 \u00d7 210 mm)\u201d is the name of a built-in page size. "
                                     "Please choose another name.";
    }

    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, alert);
        AppDelegate controller;
        AlertAnswers answers;
        bool stayedOpen = false;
        inPresetDialog(controller, [&] {
            controller.PresetNameComboboxOutlet->setEditText(name);
            answers.answerWith(QStringLiteral("OK"));
            controller.SavePresetAction();
            // Read inside the dialog, before inPresetDialog cancels it.
            stayedOpen = controller.AddPresetDialogOutlet->isVisible();
        });
        QCOMPARE(answers.titles, QStringList{alert});
        QVERIFY(stayedOpen);
        // A refused name writes nothing to the preset file.
        QVERIFY(apptest::readPreferences(kPresetFile).isEmpty());
    }

    // Replacing asks first and keeps the preset's place.
    void replacingAPreset()
    {
        QVERIFY(apptest::writePreferences(kPresetFile, {{"A", preset(0)}, {"B", preset(1)}}));
        AppDelegate controller;
        // The width text 99 is what a replace must store.
        controller.widthEditFieldOutlet->setText(QStringLiteral("99"));
        // "No" keeps the old preset and "Replace" overwrites it; each round raises exactly one
        // alert.
        for (const QString& answer : {QStringLiteral("No"), QStringLiteral("Replace")}) {
            AlertAnswers answers;
            inPresetDialog(controller, [&] {
                controller.PresetNameComboboxOutlet->setEditText(QStringLiteral("A"));
                answers.answerWith(answer);
                controller.SavePresetAction();
            });
            QCOMPARE(answers.titles.size(), 1);
        }
        const QVariantMap saved = apptest::readPreferences(kPresetFile);
        QCOMPARE(saved.value("A").toMap().value("Width").toString(), QStringLiteral("99"));
        // The replaced preset keeps index 0, and B keeps 1.
        QCOMPARE(savedIndexes(), (QMap<QString, qint64>{{"A", 0}, {"B", 1}}));
        QCOMPARE(presetItems(controller), (QStringList{"A", "B"}));
        // After the replace, the popup shows A, the first preset item.
        QCOMPARE(controller.PageSizePopupOutlet->currentIndex(), AppDelegate::kFirstPresetItem);
    }

    void removingAPreset()
    {
        QVERIFY(apptest::writePreferences(kPresetFile, {{"A", preset(0)}, {"B", preset(1)}, {"C", preset(2)}}));
        AppDelegate controller;
        bool stayedOpen = false;
        AlertAnswers answers;
        inPresetDialog(controller, [&] {
            controller.PresetNameComboboxOutlet->setEditText(QStringLiteral("B"));
            answers.answerWith(QStringLiteral("Remove"));
            // Removing B lowers C's index from 2 to 1, so the indexes stay contiguous, and the
            // dialog stays open.
            controller.RemovePresetAction();
            stayedOpen = controller.AddPresetDialogOutlet->isVisible();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(savedIndexes(), (QMap<QString, qint64>{{"A", 0}, {"C", 1}}));
        QCOMPARE(presetItems(controller), (QStringList{"A", "C"}));

        AlertAnswers missing;
        inPresetDialog(controller, [&] {
            controller.PresetNameComboboxOutlet->setEditText(QStringLiteral("Nope"));
            missing.answerWith(QStringLiteral("OK"));
            // A name with no stored preset raises the alert checked below.
            controller.RemovePresetAction();
        });
        QCOMPARE(missing.titles, QStringList{"There is no preset named \u201cNope\u201d."});
    }

    void applyingAPreset()
    {
        // A preset stored in points switches the unit to points, whose factor is 1, and its texts
        // are applied unchanged.
        QVERIFY(apptest::writePreferences(kPresetFile, {{"Card", preset(0, "Points")}}));
        AppDelegate controller;
        controller.PageSizePopupOutlet->setCurrentIndex(AppDelegate::kFirstPresetItem);
        controller.ChangePageSizePresetPopup();
        QCOMPARE(controller.widthEditFieldOutlet->text(), QStringLiteral("100"));
        QCOMPARE(controller.heightStepperOutlet->value(), 150.5);
        QCOMPARE(controller.currentSizeFormatType, PageSizeUnitPoint);
        QCOMPARE(controller.GetSizeTypeFactor(), 1.0);
    }

    // A stored preset is its field texts in its unit: it reads back to the
    // exact page it names, as a print shop checks it.
    void presetsGiveTheirExactPageInPoints_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("margin");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("marginPoints");
        // Millimetres × 72 / 25.4 give points: 210 gives 595.2756 and 297 gives 841.8898, and a
        // 25.4 mm margin is 72 points.
        QTest::newRow("A4 in millimetres") << "Millimetres"
                                           << "210"
                                           << "297"
                                           << "25.4" << QSizeF(595.2756, 841.8898) << 72.0;
        QTest::newRow("A4 in centimetres") << "Centimetres"
                                           << "21"
                                           << "29.7"
                                           << "2.54" << QSizeF(595.2756, 841.8898) << 72.0;
        // 8.5 in × 72 = 612 and 11 in × 72 = 792.
        QTest::newRow("Letter in inches") << "Inches"
                                          << "8.5"
                                          << "11"
                                          << "1" << QSizeF(612, 792) << 72.0;
        QTest::newRow("Letter in points") << "Points"
                                          << "612"
                                          << "792"
                                          << "72" << QSizeF(612, 792) << 72.0;
    }

    void presetsGiveTheirExactPageInPoints()
    {
        QFETCH(QString, unit);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, margin);
        QFETCH(QSizeF, page);
        QFETCH(double, marginPoints);
        QVariantMap stored = {{"InputType", unit}, {"Width", width},  {"Height", height}, {"Left", margin},
                              {"Top", margin},     {"Right", margin}, {"Bottom", margin}, {"PresetIndex", 0}};
        QVERIFY(apptest::writePreferences(kPresetFile, {{"Shop", stored}}));
        AppDelegate controller;
        controller.PageSizePopupOutlet->setCurrentIndex(AppDelegate::kFirstPresetItem);
        controller.ChangePageSizePresetPopup();
        AllToPDFConversionOptions record;
        // GetConversionSettings fills the record in points from the applied fields and their unit.
        controller.GetConversionSettings(&record);
        // Within a point's ten-thousandth: the fields are read in single precision.
        QVERIFY2(std::abs(record.pageWidth - page.width()) < 1e-4,
                 qPrintable(QString::number(record.pageWidth, 'f', 6)));
        QVERIFY2(std::abs(record.pageHeight - page.height()) < 1e-4,
                 qPrintable(QString::number(record.pageHeight, 'f', 6)));
        for (const double side : {record.leftMargin, record.topMargin, record.rightMargin, record.bottomMargin})
            QVERIFY2(std::abs(side - marginPoints) < 1e-4, qPrintable(QString::number(side, 'f', 6)));
    }

    // A unit title no item bears leaves no unit: conversions wait for a
    // built-in size.
    void presetWithAnUnknownUnit()
    {
        QVERIFY(apptest::writePreferences(kPresetFile, {{"Odd", preset(0, "Furlongs")}}));
        AppDelegate controller;
        controller.PageSizePopupOutlet->setCurrentIndex(AppDelegate::kFirstPresetItem);
        controller.ChangePageSizePresetPopup();
        // No unit item is selected, so the unit code and the factor are both -1.
        QCOMPARE(controller.inSizeTypePopupOutlet->currentIndex(), -1);
        QCOMPARE(controller.currentSizeFormatType, -1);
        QCOMPARE(controller.GetSizeTypeFactor(), -1.0);
        // With no unit to convert from, choosing the first unit leaves the width text as stored.
        controller.inSizeTypePopupOutlet->setCurrentIndex(0);
        controller.ChangeSizeInTypePopup();
        QCOMPARE(controller.widthEditFieldOutlet->text(), QStringLiteral("100"));
    }
};

APP_TEST(PresetsTest);
#include "PresetsTest.moc"
