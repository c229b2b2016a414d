/*
 * Opens Qt's own file panel for choosing several existing files, with an optional accessory widget
 * in a row below its controls. When the panel is accepted, it keeps the chosen files as local
 * URLs.
 */
#include "app/FilesAndFoldersDialog.h"

#include "app/FilePanelLayout.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QGridLayout>

FilesAndFoldersDialog::FilesAndFoldersDialog(QWidget* parent, QWidget* accessory) : QFileDialog(parent)
{
    // The non-native panel is needed so that its item views and grid layout can be reached here.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LayOutFilePanel(this);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()); grid && accessory) {
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
        // Hidden while it waits outside the panel.
        accessory->show();
    }
}

void FilesAndFoldersDialog::accept()
{
    m_chosen.clear();
    for (const QString& path : selectedFiles()) {
        if (QFileInfo::exists(path))
            m_chosen << QUrl::fromLocalFile(path);
    }
    // If no chosen file exists, the panel stays open.
    if (m_chosen.isEmpty())
        return;
    QDialog::accept();
}
