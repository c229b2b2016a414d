/*
 * Adds drag and drop to the file table by handing every decision to three callbacks the controller
 * sets: writeRows before a row drag starts, validateDrop while a drag moves over the table, and
 * acceptDrop on release. dropTarget turns a pointer position into a row and an operation. consider
 * asks validateDrop and records the answer in m_dropTarget through showDropIndicator, and
 * paintEvent draws that target over the rows after the table itself is painted. A callback that is
 * not set refuses the drag or the drop.
 */
#include "app/FileTableView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>

namespace {

// The drop indicator's line, in pixels.
constexpr int kDropLineWidth = 2;

} // namespace

FileTableView::FileTableView(QWidget* parent) : QTableView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The view's own indicator follows its own drop handling, which this
    // table replaces: it draws its own.
    setDropIndicatorShown(false);
}

void FileTableView::startDrag(Qt::DropActions)
{
    // The rows are passed in ascending order, whatever order they were selected in.
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() || !writeRows || !writeRows(rows))
        return;
    auto* data = new QMimeData;
    // The payload is empty; the format only marks the drag as rows of this table.
    data->setData(QLatin1String(kRowsType), QByteArray());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Offers move and copy, with move as the default, whatever actions the caller passes.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

std::pair<int, FileTableView::DropOperation> FileTableView::dropTarget(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    // Below the last row, or anywhere in an empty table, the drop goes after every row.
    if (!index.isValid())
        return {model() ? model()->rowCount() : 0, DropAbove};
    const QRect row = visualRect(index);
    // The outer quarters of a row are the gaps between rows.
    const int gap = std::max(2, row.height() / 4);
    if (pos.y() < row.top() + gap)
        return {index.row(), DropAbove};
    if (pos.y() > row.bottom() - gap)
        return {index.row() + 1, DropAbove};
    return {index.row(), DropOn};
}

bool FileTableView::consider(QDropEvent* event)
{
    const bool internal = event->source() == this;
    const auto [row, operation] = dropTarget(event->position().toPoint());
    const Qt::DropAction action
        = validateDrop ? validateDrop(internal, event->mimeData(), row, operation) : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        showDropIndicator(std::nullopt);
        event->ignore();
        return false;
    }
    showDropIndicator(std::pair(row, operation));
    event->setDropAction(action);
    event->accept();
    return true;
}

void FileTableView::showDropIndicator(std::optional<std::pair<int, DropOperation>> target)
{
    // Repaints only when the target changes, since successive drag moves often repeat the same
    // target.
    if (target == m_dropTarget)
        return;
    m_dropTarget = target;
    viewport()->update();
}

QRect FileTableView::dropIndicatorRect() const
{
    if (!m_dropTarget || !model())
        return {};
    const auto [row, operation] = *m_dropTarget;
    const int rows = model()->rowCount();
    const int width = viewport()->width();
    // A drop onto a row frames the whole row. DropOn at or past the row count falls through to the
    // line case.
    if (operation == DropOn && row < rows)
        return QRect(0, rowViewportPosition(row), width, rowHeight(row));
    // Between rows: at the top of the row, or under the last one.
    int y = 0;
    if (row < rows)
        y = rowViewportPosition(row);
    else if (rows > 0)
        y = rowViewportPosition(rows - 1) + rowHeight(rows - 1);
    // The line is centred on the boundary, half above it and half below.
    return QRect(0, y - kDropLineWidth / 2, width, kDropLineWidth);
}

void FileTableView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QRect indicator = dropIndicatorRect();
    // The rectangle is also empty while nothing is dragged over the table, so m_dropTarget holds a
    // value past this point.
    if (indicator.isEmpty())
        return;
    QPainter painter(viewport());
    const QColor colour = palette().color(QPalette::Highlight);
    if (m_dropTarget->second == DropOn) {
        painter.setPen(QPen(colour, kDropLineWidth));
        // Inset by one pixel so the two-pixel pen stays inside the row.
        painter.drawRect(indicator.adjusted(1, 1, -1, -1));
    } else {
        painter.fillRect(indicator, colour);
    }
}

void FileTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    showDropIndicator(std::nullopt);
    QTableView::dragLeaveEvent(event);
}

void FileTableView::dragEnterEvent(QDragEnterEvent* event) { consider(event); }

void FileTableView::dragMoveEvent(QDragMoveEvent* event) { consider(event); }

void FileTableView::dropEvent(QDropEvent* event)
{
    // The drop is checked again at its position, and the indicator is cleared whether or not the
    // drop is taken.
    const bool considered = consider(event);
    showDropIndicator(std::nullopt);
    if (!considered)
        return;
    const bool internal = event->source() == this;
    const auto [row, operation] = dropTarget(event->position().toPoint());
    const bool accepted = acceptDrop && acceptDrop(internal, event->mimeData(), row, operation);
    // The controller has moved the rows itself: the drag's source must not
    // remove them again.
    event->setDropAction(accepted ? Qt::CopyAction : Qt::IgnoreAction);
    accepted ? event->accept() : event->ignore();
}
