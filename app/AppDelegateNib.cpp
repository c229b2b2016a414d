// The main window as loaded: its .ui files, the toolbar, the items of its
// popups, its template images and the menu items' actions.
#include "app/AppDelegate.h"

#include "app/FileListModel.h"
#include "app/KLVValidatedViewToolbar.h"
#include "app/LocalizedStrings.h"
#include "app/ProgressHUDView.h"
#include "app/SegmentedControl.h"
#include "app/Stepper.h"
#include "app/VerticallyCenteredTextFieldCell.h"
#include "platform/ui/TemplateIcon.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QToolButton>

namespace {

// Only a title is kept per item; the sizes themselves are looked up by position elsewhere.
struct PageSizeItem {
    const char* title;
};

// Items 2 to 15 of the page-size popup; their sizes live with the page
// setup. Items 1 and 16 are separators.
constexpr PageSizeItem kBuiltInPageSizes[] = {
    {"A3 (297 \u00d7 420 mm)"},           {"A4 (210 \u00d7 297 mm)"},
    {"A5 (148 \u00d7 210 mm)"},           {"B5 (176 \u00d7 250 mm)"},
    {"Envelope #10 (105 \u00d7 241 mm)"}, {"Envelope Chou 3 (120 \u00d7 235 mm)"},
    {"Envelope DL (110 \u00d7 220 mm)"},  {"JIS B5 (182 \u00d7 257 mm)"},
    {"16K (197 \u00d7 273 mm)"},          {"13 \u00d7 19 in"},
    {"Tabloid (11 \u00d7 17 in)"},        {"12 \u00d7 18 in"},
    {"US Legal (8.5 \u00d7 14 in)"},      {"US Letter (8.5 \u00d7 11 in)"},
};

// These are the resolutions offered in the downsample box.
const int kResolutions[] = {72, 96, 150, 200, 300, 600};
// These are the point sizes listed in the size box, whose text can still be edited freely.
const int kFontSizes[] = {8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 36, 48, 64, 72};
// The steppers' range: larger values are no page sizes.
constexpr double kLargestFieldValue = 32000;

// The button takes the toolbar's icon size and puts its text under the icon; the object name lets
// it be found by name.
QToolButton* toolbarButton(QToolBar* toolbar, const char* name, const QString& text, const QString& toolTip)
{
    auto* button = new QToolButton(toolbar);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(toolbar->iconSize());
    button->setAutoRaise(true);
    return button;
}

// Radio buttons carry their tag; the group answers by it.
void tagButtons(QButtonGroup* group)
{
    // A button without a "tag" property gets id 0, because toInt of a missing property is 0.
    for (QAbstractButton* button : group->buttons())
        group->setId(button, button->property("tag").toInt());
}

// Each tag is stored as item data, so code can read the choice from the data instead of the item's
// position.
void addTaggedItems(QComboBox* popup, const QList<std::pair<QString, int>>& items)
{
    for (const auto& [title, tag] : items)
        popup->addItem(title, tag);
}

} // namespace

void AppDelegate::loadMainNib()
{
    // The window is owned by m_window; window is only an alias for it.
    m_window = std::make_unique<QMainWindow>();
    window = m_window.get();
    // setupUi fills the outlets, and every later step depends on them, so it must run first.
    Ui::MainWindow::setupUi(window);
    exportProgressSheet = new QDialog(window);
    Ui::ProgressSheet::setupUi(exportProgressSheet);
    passwordDialogOutlet = new QDialog(window);
    Ui::PasswordSheet::setupUi(passwordDialogOutlet);
    AddPresetDialogOutlet = new QDialog(window);
    Ui::AddPresetDialog::setupUi(AddPresetDialogOutlet);
    buildToolbar();
    fillNibPopups();
    tagButtons(orientationRadioButtonOutlet);
    tagButtons(pageSizeOptionRadioOutlet);
    // The model must exist before setModel, because the table's selection model, connected below,
    // only exists after setModel.
    tableModel = new FileListModel(*this, window);
    tableModel->setColumns({
        {QStringLiteral("Index"), tr("#"), {}},
        {QStringLiteral("FilePath"), tr("Document"), {}},
        {QStringLiteral("Kind"), tr("Kind"), {}},
        {QStringLiteral("Angle"), tr("Angle"), {}},
        {QStringLiteral("Size"), tr("Size"), {}},
    });
    imageListTable->setModel(tableModel);
    // The widths follow the five columns in their listed order.
    const QList<int> widths = {40, 400, 180, 64, 110};
    for (int column = 0; column < widths.size(); ++column)
        imageListTable->horizontalHeader()->resizeSection(column, widths[column]);
    imageListTable->horizontalHeader()->setStretchLastSection(true);
    imageListTable->horizontalHeader()->setSectionsClickable(true);
    imageListTable->horizontalHeader()->setSortIndicatorShown(true);
    // A sort indicator of -1 means no column shows as sorted at start.
    imageListTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    imageListTable->setItemDelegate(new VerticallyCenteredTextFieldCell(imageListTable));
    connect(imageListTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AppDelegate::tableViewSelectionDidChange);
    // The spinner is a child of the table, so it sits over the list.
    addSpinView = new ProgressHUDView(imageListTable);
    // A taller window is more room for the list; the settings keep theirs.
    mainSplitter->setStretchFactor(mainSplitter->indexOf(imageListTable), 1);
    mainSplitter->setStretchFactor(mainSplitter->indexOf(exportOptionTabViewOutlet), 0);
    // The window's events pass through this object's event filter.
    window->installEventFilter(this);
    // The connect calls come last because they use controls made above; for example, connectIntake
    // wires addToolbarItem, which is built by buildToolbar.
    connectMenuActions();
    connectPageSetup();
    connectPresetDialog();
    connectFontControls();
    connectSettingsControls();
    connectExport();
    connectIntake();
    connectPasswordSheet();
    connectSorting();
    connectEditing();
}

void AppDelegate::buildToolbar()
{
    QToolBar* bar = mainToolbar;
    addToolbarItem = toolbarButton(bar, "addToolbarItem", tr("Add"), tr("Add documents or folders"));
    removeToolbarItem = toolbarButton(bar, "removeToolbarItem", tr("Remove"), tr("Remove the selected documents"));
    removeAllToolbarItem = toolbarButton(bar, "removeAllToolbarItem", tr("Remove All"), tr("Empty the list"));
    // The four segments are top, up, down and bottom, in the order validateMenuItem relies on.
    moveSegmentedToolbarItem = new SegmentedControl(4, tr("Move"), bar);
    moveSegmentedToolbarItem->setObjectName(QStringLiteral("moveSegmentedToolbarItem"));
    moveSegmentedToolbarItem->setToolTip(0, tr("Move to the top"));
    moveSegmentedToolbarItem->setToolTip(1, tr("Move up"));
    moveSegmentedToolbarItem->setToolTip(2, tr("Move down"));
    moveSegmentedToolbarItem->setToolTip(3, tr("Move to the bottom"));
    exportToolbarItem
        = toolbarButton(bar, "exportToolbarItem", tr("Export"), tr("Export the selected documents to PDF"));
    exportAllToolbarItem
        = toolbarButton(bar, "exportAllToolbarItem", tr("Export All"), tr("Export every document to PDF"));
    rotateToolbarItem = new SegmentedControl(2, tr("Rotate"), bar);
    rotateToolbarItem->setObjectName(QStringLiteral("rotateToolbarItem"));
    rotateToolbarItem->setToolTip(0, tr("Rotate left"));
    rotateToolbarItem->setToolTip(1, tr("Rotate right"));
    ratingToolbarItem = toolbarButton(bar, "ratingToolbarItem", tr("Rate"), tr("Rate this program"));
    helpToolbarItem = toolbarButton(bar, "helpToolbarItem", tr("Help"), tr("Open the user manual"));
    auto* space = new QWidget(bar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // Items 8 and 9 (a separator and the rotation) serve only the image modes.
    bar->addWidget(addToolbarItem);
    // The stored actions are what the toolbar holds for each widget, and they are what removal and
    // visibility work on.
    removeToolbarItem1 = bar->addWidget(removeToolbarItem);
    removeAllToolbarItem1 = bar->addWidget(removeAllToolbarItem);
    // The order of these calls fixes the action indices, so adding an item before the rotation
    // would shift the positions 8 and 9 that the first mode removes.
    bar->addSeparator();
    moveSegmentedToolbarItem1 = bar->addWidget(moveSegmentedToolbarItem);
    bar->addSeparator();
    exportToolbarItem1 = bar->addWidget(exportToolbarItem);
    exportAllToolbarItem1 = bar->addWidget(exportAllToolbarItem);
    bar->addSeparator();
    rotateToolbarItem1 = bar->addWidget(rotateToolbarItem);
    // The expanding spacer pushes Rate and Help to the far end.
    bar->addWidget(space);
    // Rate and Help are never disabled on purpose: they validate themselves.
    KLVValidatedViewToolbarItem::setTarget(helpToolbarItem, this, "UserManualHelpAction");
    for (QToolButton* button : {ratingToolbarItem, helpToolbarItem}) {
        auto* item = new KLVValidatedViewToolbarItem(bar);
        item->setDefaultWidget(button);
        bar->addAction(item);
    }

    // Events on Add, Remove and Export pass through this object's event filter.
    for (QWidget* control : {static_cast<QWidget*>(addToolbarItem), static_cast<QWidget*>(removeToolbarItem),
                             static_cast<QWidget*>(exportButton)})
        control->installEventFilter(this);
    // Whenever a move segment changes its enabled state, the menus are re-validated, so the Move
    // items track the segments.
    connect(moveSegmentedToolbarItem, &SegmentedControl::segmentEnabledChanged, this, &AppDelegate::validateMenuItems);
}

void AppDelegate::fillNibPopups()
{
    // The resulting layout is Custom at 0, a separator at 1, the fourteen sizes at 2 to 15 and a
    // separator at 16.
    PageSizePopupOutlet->addItem(tr("Custom"));
    PageSizePopupOutlet->insertSeparator(1);
    for (const PageSizeItem& size : kBuiltInPageSizes)
        PageSizePopupOutlet->addItem(QString::fromUtf8(size.title));
    // Inserting at count() places the separator last, at position 16.
    PageSizePopupOutlet->insertSeparator(PageSizePopupOutlet->count());
    // Units carry tags 3 to 6 and colour models tags 1 to 3; the tags, not the positions, identify
    // the choice.
    addTaggedItems(inSizeTypePopupOutlet,
                   {{tr("Inches"), 3}, {tr("Centimetres"), 4}, {tr("Millimetres"), 5}, {tr("Points"), 6}});
    addTaggedItems(colorModelPopUpOutlet, {{tr("RGB"), 1}, {tr("CMYK"), 2}, {tr("Grey"), 3}});
    for (int resolution : kResolutions)
        downsampleImageComboBoxOutlet->addItem(QString::number(resolution));
    // The default downsample is 150, which is one of the listed resolutions.
    downsampleImageComboBoxOutlet->setEditText(QStringLiteral("150"));
    for (int size : kFontSizes)
        fontSizeComboBoxOutlet->addItem(QString::number(size));
    // All six steppers share the range from 0 to 32000.
    for (Stepper* stepper : {widthStepperOutlet, heightStepperOutlet, leftStepperOutlet, topStepperOutlet,
                             rightStepperOutlet, bottomStepperOutlet})
        stepper->setRange(0, kLargestFieldValue);
}

void AppDelegate::setTemplateImages()
{
    using platform::ui::templateIcon;
    // Each icon is loaded from the resource path ":/icons/<name>.svg".
    auto image
        = [](const char* name) { return templateIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name))); };
    addToolbarItem->setIcon(image("Add"));
    removeToolbarItem->setIcon(image("Remove"));
    removeAllToolbarItem->setIcon(image("RemoveAll"));
    moveSegmentedToolbarItem->setImage(0, image("First"));
    moveSegmentedToolbarItem->setImage(1, image("Previous"));
    moveSegmentedToolbarItem->setImage(2, image("Next"));
    moveSegmentedToolbarItem->setImage(3, image("Last"));
    // The toolbar item and the button for each export action share one icon.
    exportToolbarItem->setIcon(image("Convert"));
    exportButton->setIcon(image("Convert"));
    exportAllToolbarItem->setIcon(image("ConvertAll"));
    exportAllButton->setIcon(image("ConvertAll"));
    rotateToolbarItem->setImage(0, image("RotateLeft"));
    rotateToolbarItem->setImage(1, image("RotateRight"));
    ratingToolbarItem->setIcon(image("Rating"));
    helpToolbarItem->setIcon(image("Help"));
}

void AppDelegate::connectMenuActions()
{
    // Hide minimizes the window.
    connect(hideMenuItemOutlet, &QAction::triggered, window, &QWidget::showMinimized);
    // Quitting closes the main window, which saves the settings first.
    connect(quitMenuItemOutlet, &QAction::triggered, window, &QWidget::close);
    connect(helpMenuItemOutlet, &QAction::triggered, this, &AppDelegate::UserManualHelpAction);
    connect(helpToolbarItem, &QToolButton::clicked, this, &AppDelegate::UserManualHelpAction);
    connect(contactSupportMenuItem, &QAction::triggered, this, &AppDelegate::ContactSupportAction);
    // The address is set only after the Contact Support item exists, because setSupportAddress
    // changes its visibility.
    setSupportAddress(BuiltSupportAddress());
    connect(licenseMenuItem, &QAction::triggered, this, &AppDelegate::showLicensePanel);
    connect(aboutMenuItemOutlet, &QAction::triggered, this, [this] {
        // Mnemonic markers are stripped from the title, so "&About" reads "About"; the name and
        // version are escaped because the text is rich text.
        QMessageBox::about(window, aboutMenuItemOutlet->text().remove(QLatin1Char('&')),
                           tr("<h3>%1 %2</h3><p>Converts text, rich-text, Word, OpenDocument and "
                              "web documents to PDF.</p>")
                               .arg(QApplication::applicationName().toHtmlEscaped(),
                                    QApplication::applicationVersion().toHtmlEscaped()));
    });
}
