#include "app/FilePanelLayout.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

namespace {

// Room for a long name beside a size, a type and a date and time.
constexpr QSize kPanelSize(820, 520);
// The part of the screen a panel may take at the most.
constexpr double kMostOfScreen = 0.9;

} // namespace

void LayOutFilePanel(QFileDialog* panel)
{
    const QSize screen = panel->screen()->availableSize() * kMostOfScreen;
    panel->resize(kPanelSize.boundedTo(screen).expandedTo(panel->size()));
    for (QTreeView* view : panel->findChildren<QTreeView*>()) {
        QHeaderView* header = view->header();
        if (header->count() == 0)
            continue;
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}
