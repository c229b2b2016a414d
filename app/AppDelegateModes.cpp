// The three products built on this shell: each names the menus and the
// window and takes away what its product does not offer.
#include "app/AppDelegate.h"

#include "app/FileListModel.h"
#include "app/LocalizedStrings.h"

#include <QHeaderView>
#include <QToolButton>

namespace {

// How much wider the progress sheet's bar and status line are when its
// Cancel button is hidden.
constexpr int kProgressWidening = 92;

// Tabs are matched by their "identifier" property, not by title or position, so the search still
// works after other tabs have been removed; -1 means no match.
int indexOfTabWithIdentifier(const QTabWidget* tabs, const QString& identifier)
{
    for (int index = 0; index < tabs->count(); ++index) {
        if (tabs->widget(index)->property("identifier").toString() == identifier)
            return index;
    }
    return -1;
}

void removeTabWithIdentifier(QTabWidget* tabs, const QString& identifier)
{
    const int index = indexOfTabWithIdentifier(tabs, identifier);
    // A missing tab is ignored, so removing it again is harmless.
    if (index >= 0)
        tabs->removeTab(index);
}

// The minimum width becomes the size hint plus the given amount, for example 200 plus 92 gives
// 292.
void widen(QWidget* widget, int by) { widget->setMinimumWidth(widget->sizeHint().width() + by); }

// The fields hold localization keys, not display text; setProductTitles looks each one up.
struct ProductTitles {
    const char* about;
    const char* hide;
    const char* quit;
    const char* help;
    const char* window;
};

void setProductTitles(AppDelegate& controller, const ProductTitles& titles)
{
    controller.aboutMenuItemOutlet->setText(LocalizedString(QLatin1String(titles.about)));
    controller.hideMenuItemOutlet->setText(LocalizedString(QLatin1String(titles.hide)));
    controller.quitMenuItemOutlet->setText(LocalizedString(QLatin1String(titles.quit)));
    controller.helpMenuItemOutlet->setText(LocalizedString(QLatin1String(titles.help)));
    controller.window->setWindowTitle(LocalizedString(QLatin1String(titles.window)));
}

} // namespace

void AppDelegate::SetupScriboraApplicationControls()
{
    // The menu titles and the window title are set from this mode's keys.
    setProductTitles(*this,
                     {"ScriboraAboutMenuTitle", "ScriboraHideMenuTitle", "ScriboraQuitMenuTitle",
                      "ScriboraHelpMenuTitle", "ScriboraMenuTitle"});
    toolMenu->menuAction()->setVisible(false);

    QHeaderView* header = imageListTable->horizontalHeader();
    const int path = tableModel->columnWithIdentifier(QStringLiteral("FilePath"));
    const int angle = tableModel->columnWithIdentifier(QStringLiteral("Angle"));
    const int size = tableModel->columnWithIdentifier(QStringLiteral("Size"));
    int width = 0;
    for (int column : {path, angle, size})
        width += column >= 0 ? header->sectionSize(column) : 0;
    tableModel->removeColumnWithIdentifier(QStringLiteral("Angle"));
    tableModel->removeColumnWithIdentifier(QStringLiteral("Size"));
    const int pathNow = tableModel->columnWithIdentifier(QStringLiteral("FilePath"));
    if (pathNow >= 0)
        header->resizeSection(pathNow, width);

    const QList<QAction*> items = mainToolbar->actions();
    // Actions 9 and 8 are the rotation and the separator before it. They are removed in descending
    // order so that removing 9 does not shift 8.
    for (int index : {9, 8}) {
        if (index < items.size())
            mainToolbar->removeAction(items[index]);
    }
    removeTabWithIdentifier(exportOptionTabViewOutlet, QStringLiteral("2"));
}

void AppDelegate::SetupJunctoraApplicationControls()
{
    setProductTitles(*this,
                     {"JunctoraAboutMenuTitle", "JunctoraHideMenuTitle", "JunctoraQuitMenuTitle",
                      "JunctoraHelpMenuTitle", "JunctoraMenuTitle"});
    // The export actions are retitled as merge on the toolbar, the button and the menu alike.
    const QString merge = LocalizedString(QStringLiteral("MergeTitle"));
    const QString mergeAll = LocalizedString(QStringLiteral("MergeAllTitle"));
    exportToolbarItem->setText(merge);
    exportButton->setText(merge);
    exportMenuItem->setText(merge);
    exportAllToolbarItem->setText(mergeAll);
    exportAllButton->setText(mergeAll);
    exportAllMenuItem->setText(mergeAll);
    const int kind = tableModel->columnWithIdentifier(QStringLiteral("Kind"));
    // The Kind column's position is reused for the page count, under a new identifier and a new
    // title.
    tableModel->setColumnIdentifier(kind, QStringLiteral("Page Count"), QStringLiteral("Page Count"));
    mergeFilesToSinglePDF->hide();
    // With Cancel hidden, the bar and status line each grow by kProgressWidening to fill its
    // place.
    progressCancelOutlet->hide();
    widen(conversionProgressIndicator, kProgressWidening);
    widen(conversionFileNumberStaticText, kProgressWidening);
    for (const char* identifier : {"1", "2", "3"})
        removeTabWithIdentifier(exportOptionTabViewOutlet, QLatin1String(identifier));
}

void AppDelegate::SetupApplicationControls()
{
    setProductTitles(*this,
                     {"PictavoAboutMenuTitle", "PictavoHideMenuTitle", "PictavoQuitMenuTitle", "PictavoHelpMenuTitle",
                      "PictavoMenuTitle"});
    const QString plainText = LocalizedString(QStringLiteral("PlainTextOptionsTitle"));
    // The tab is found by its localized title, not by identifier, so a label that differs from the
    // localized text leaves the tab in place; only the first match is removed.
    for (int index = 0; index < exportOptionTabViewOutlet->count(); ++index) {
        if (exportOptionTabViewOutlet->tabText(index) == plainText) {
            exportOptionTabViewOutlet->removeTab(index);
            break;
        }
    }
}
