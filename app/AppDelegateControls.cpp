// Enabling the list and export controls from the state of the list, and the
// list accessors of the export.
#include "app/AppDelegate.h"

#include "app/SegmentedControl.h"

#include <QToolButton>

namespace {

// Applies one enabled state to a set of widgets and a set of actions, so each toolbar button and
// its matching action change together.
void setEnabled(const std::initializer_list<QWidget*>& controls, const std::initializer_list<QAction*>& items,
                bool enabled)
{
    for (QWidget* control : controls)
        control->setEnabled(enabled);
    for (QAction* item : items)
        item->setEnabled(enabled);
}

} // namespace

void AppDelegate::SetEnabledDisabledExportItems(bool converting, unsigned char status)
{
    // Outside a conversion, export is offered whenever the list holds at least one entry.
    bool enabled = !imageArray.isEmpty();
    if (converting) {
        conversionFileNumberStaticText->clear();
        conversionProgressIndicator->setValue(0);
        // During a conversion the items come back only with status 5, the code this file and the
        // export code treat as the end. Any other status keeps them off.
        enabled = status == 5;
    }
    // One export at a time, whatever asks for the next.
    if (m_exportRunning)
        enabled = false;
    setEnabled({exportButton, exportAllButton, exportToolbarItem, exportAllToolbarItem},
               {exportToolbarItem1, exportAllToolbarItem1}, enabled);
}

void AppDelegate::SetEnabledDisabledRemoveOrRemoveAllItems(bool disable)
{
    // Removing needs a non-empty list, and the disable flag wins over that.
    const bool enabled = !disable && !imageArray.isEmpty();
    setEnabled({removeToolbarItem, removeAllToolbarItem},
               {removeToolbarItem1, removeAllToolbarItem1, rotateToolbarItem1}, enabled);
}

void AppDelegate::SetEnabledDisabledMoveUpDownItems(bool disable)
{
    bool up = false;
    bool down = false;
    const QModelIndexList selected
        = imageListTable->selectionModel() ? imageListTable->selectionModel()->selectedRows() : QModelIndexList();
    // Moving needs two entries and a selection. A direction is offered only when no selected row
    // already sits at that end: with three entries and rows 0 and 1 selected, up is false and down
    // is true.
    if (!disable && imageArray.size() >= 2 && !selected.isEmpty()) {
        up = true;
        down = true;
        for (const QModelIndex& row : selected) {
            up = up && row.row() != 0;
            down = down && row.row() != imageArray.size() - 1;
        }
    }
    // Segments 0 and 1 are top and up, and 2 and 3 are down and bottom, matching the dispatch in
    // Move.
    moveSegmentedToolbarItem->setEnabled(0, up);
    moveSegmentedToolbarItem->setEnabled(1, up);
    moveSegmentedToolbarItem->setEnabled(2, down);
    moveSegmentedToolbarItem->setEnabled(3, down);
    moveSegmentedToolbarItem1->setEnabled(up || down);
}

void AppDelegate::InitialiseUIControls() { ResetUIControls(); }

void AppDelegate::ResetUIControls()
{
    SetEnabledDisabledExportItems(false, 0);
    SetEnabledDisabledMoveUpDownItems(false);
    SetEnabledDisabledRemoveOrRemoveAllItems(false);
}

QList<int> AppDelegate::selectedRows() const
{
    QList<int> rows;
    if (const QItemSelectionModel* selection = imageListTable->selectionModel()) {
        for (const QModelIndex& index : selection->selectedRows()) {
            // Rows at or past the end of imageArray are dropped, so a selection left over from an
            // older model never indexes past the list.
            if (index.row() < imageArray.size())
                rows << index.row();
        }
    }
    // Ascending order matters: callers remove from the back and test the first and last rows
    // against the ends of the list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::optional<SourceFileEntries> AppDelegate::GetSelectedItems() const
{
    SourceFileEntries entries;
    for (int row : selectedRows())
        entries << imageArray[row];
    // An empty selection becomes nullopt, so the export callers can skip with a single test.
    return entries.isEmpty() ? std::nullopt : std::optional(entries);
}

std::optional<SourceFileEntries> AppDelegate::GetAllItems() const
{
    return imageArray.isEmpty() ? std::nullopt : std::optional(imageArray);
}

QUrl AppDelegate::GetPathAtIndexImageList(std::int64_t row) const
{
    // Negative or out-of-range rows and null entries give an empty URL.
    if (row < 0 || row >= imageArray.size() || !imageArray[row])
        return {};
    return imageArray[row]->value(SourceFileKey::FilePath).toUrl();
}
