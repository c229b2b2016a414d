#include "platform/text/PageFlow_p.h"

#include "platform/text/PageBreakRules.h"
#include "platform/text/PageFurniture.h"
#include "platform/text/PrintLayout_p.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace platform::text {

namespace {

// Layout units by which positions may differ after rounding.
constexpr double kTolerance = 0.1;
// Times the flow may go back to move an item on, for each item: each move
// carries text on to a later page, so a few suffice.
constexpr int kMovesPerItem = 4;
// Layout units by which an empty row that carries the next on to a new page
// reaches past the foot of its page, so that the layout starts that row on
// the next.
constexpr double kSpacerSlack = 1.0;

// The layout catches up a step at a time, and lays a change out only over
// the range it touched: paragraphs past that range not laid out yet would
// be left without lines. Touching the last paragraph too makes the range run
// to the end, while the layout still stops a step past the change.
template <typename Change> void changeFormats(QTextDocument& document, Change change)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    change();
    cursor.movePosition(QTextCursor::End);
    cursor.setBlockFormat(cursor.blockFormat());
    cursor.endEditBlock();
}

void setMargins(const QTextBlock& block, std::optional<double> top, std::optional<double> bottom)
{
    QTextBlockFormat format = block.blockFormat();
    if (top)
        format.setTopMargin(*top);
    if (bottom)
        format.setBottomMargin(*bottom);
    QTextCursor(block).setBlockFormat(format);
}

int pageOf(double y, double pageHeight) { return int(std::floor((y + kTolerance) / pageHeight)); }

// The room left at the foot of the page before when block begins a page
// because the space between it and previous ran past that page's end;
// nothing when it begins no page so.
std::optional<double> roomBefore(const QTextBlock& previous, const QTextBlock& block, double pageHeight)
{
    const QTextLayout* lines = block.layout();
    if (!block.isVisible() || !lines)
        return std::nullopt;
    const QRectF rect = block.document()->documentLayout()->blockBoundingRect(block);
    if (lines->lineCount() == 0)
        return std::nullopt;
    // The layout puts the larger of the two between paragraphs.
    const double space = std::max(block.blockFormat().topMargin(), previous.blockFormat().bottomMargin());
    if (!(space > 0))
        return std::nullopt;
    const double firstLine = rect.top() + lines->lineAt(0).y();
    const double pageTop = std::floor((firstLine + kTolerance) / pageHeight) * pageHeight;
    // Where the space begins. After a page break it begins at the page's
    // top, and keeps; a first line the layout moved on to the next page
    // begins at its top already.
    const double spaceTop = rect.top() - space;
    if (firstLine - pageTop <= kTolerance || spaceTop >= pageTop - kTolerance)
        return std::nullopt;
    return std::max(0.0, pageTop - spaceTop);
}

// Where an item of the flow lies: the pages of its first and last lines
// (a frame's top and bottom), and for a paragraph the lines on each.
struct Placement {
    int firstPage = 0, lastPage = 0;
    int lineCount = 0, linesOnFirst = 0, linesOnLast = 0;
    double height = 0;
    bool hasLines = false;
};

// A frame's placement from its paragraphs: asking the layout for the
// frame's own bounds would lay the whole document out, and every change
// after that would lay out all that follows it again.
Placement framePlacement(const QTextFrame& frame, double pageHeight)
{
    Placement p;
    const QTextDocument* document = frame.document();
    double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();
    for (QTextBlock block = document->findBlock(frame.firstPosition());
         block.isValid() && block.position() < frame.lastPosition(); block = block.next()) {
        const double blockTop = document->documentLayout()->blockBoundingRect(block).top();
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        top = std::min(top, blockTop + lines->lineAt(0).y());
        bottom = std::max(bottom, blockTop + last.y() + last.height());
    }
    if (!(bottom > top))
        return p;
    p.hasLines = true;
    p.firstPage = pageOf(top, pageHeight);
    p.lastPage = std::max(p.firstPage, pageOf(bottom - 2 * kTolerance, pageHeight));
    p.height = bottom - top;
    return p;
}

Placement placementOf(const QTextFrame::iterator& item, double pageHeight)
{
    if (const QTextFrame* frame = item.currentFrame())
        return framePlacement(*frame, pageHeight);
    Placement p;
    const QTextBlock block = item.currentBlock();
    const double top = block.document()->documentLayout()->blockBoundingRect(block).top();
    const QTextLayout* lines = block.layout();
    // A paragraph of no height prints nothing (the one before a document's
    // first keeps that one's space).
    const QTextBlockFormat format = block.blockFormat();
    if (!block.isVisible() || !lines || lines->lineCount() == 0
        || (format.lineHeightType() == QTextBlockFormat::FixedHeight && !(format.lineHeight() > 0)))
        return p;
    p.hasLines = true;
    p.lineCount = lines->lineCount();
    p.firstPage = pageOf(top + lines->lineAt(0).y(), pageHeight);
    const QTextLine last = lines->lineAt(p.lineCount - 1);
    p.lastPage = pageOf(top + last.y(), pageHeight);
    p.height = last.y() + last.height() - lines->lineAt(0).y();
    for (int i = 0; i < p.lineCount; ++i) {
        const int page = pageOf(top + lines->lineAt(i).y(), pageHeight);
        p.linesOnFirst += page == p.firstPage;
        p.linesOnLast += page == p.lastPage;
    }
    return p;
}

bool keepsWithNext(const QTextFrame::iterator& item)
{
    return !item.currentFrame() && item.currentBlock().blockFormat().boolProperty(kKeepWithNextProperty);
}

class PageFlow {
public:
    PageFlow(QTextDocument& document, double pageHeight) : m_document(document), m_pageHeight(pageHeight) { }

    void run()
    {
        int moves = 0;
        QTextFrame::iterator item = m_document.rootFrame()->begin();
        while (!item.atEnd()) {
            m_items.push_back({item, {}});
            const int index = int(m_items.size()) - 1;
            const std::optional<Action> action = visit(index);
            if (action && moves < kMovesPerItem * index + kMovesPerItem) {
                ++moves;
                revertFrom(action->item);
                item = m_items[std::size_t(action->item)].item;
                m_items.resize(std::size_t(action->item));
                if (action->line > 0)
                    split(item.currentBlock(), action->line);
                else
                    moveToNextPage(action->item, item);
                continue;
            }
            ++item;
        }
    }

private:
    // Go back to item and move it to the next page, or split its paragraph
    // before line.
    struct Action {
        int item;
        int line = 0;
    };
    struct Visited {
        QTextFrame::iterator item;
        Placement placement;
    };
    // A format the flow changed, kept to be put back when the flow goes
    // back to an item at or before the one it was changed for.
    struct Change {
        int item;
        QTextBlock block;
        QTextBlockFormat blockFormat;
        QPointer<QTextFrame> frame;
        QTextFrameFormat frameFormat;
        int spacerRow = -1; // a row put into the frame's table
    };

    // The last item before index that prints something.
    const Visited* previousOf(int index) const
    {
        for (int i = index - 1; i >= 0; --i)
            if (m_items[std::size_t(i)].placement.hasLines)
                return &m_items[std::size_t(i)];
        return nullptr;
    }

    // Whether the item begins its page: nothing before it prints there.
    bool startsPage(int index) const
    {
        const Visited* previous = previousOf(index);
        return !previous || previous->placement.lastPage < m_items[std::size_t(index)].placement.firstPage;
    }

    std::optional<Action> visit(int index)
    {
        Visited& visited = m_items[std::size_t(index)];
        if (!visited.item.currentFrame())
            dropSpaceAtPageTop(index);
        else if (auto* table = qobject_cast<QTextTable*>(visited.item.currentFrame()))
            keepRowsWhole(index, *table);
        visited.placement = placementOf(visited.item, m_pageHeight);
        const Placement& p = visited.placement;
        if (!p.hasLines)
            return std::nullopt;
        if (!visited.item.currentFrame() && p.lastPage > p.firstPage && !startsPage(index)) {
            if (const std::optional<Action> action = breakParagraph(index))
                return action;
        }
        return keepWithPrevious(index);
    }

    // The rules of a paragraph that lies across the foot of a page.
    std::optional<Action> breakParagraph(int index) const
    {
        const Visited& visited = m_items[std::size_t(index)];
        const Placement& p = visited.placement;
        const QTextBlockFormat format = visited.item.currentBlock().blockFormat();
        if (format.boolProperty(kKeepLinesTogetherProperty) && p.height <= m_pageHeight)
            return Action{index};
        const int orphans = format.intProperty(kOrphanLinesProperty);
        const int widows = format.intProperty(kWidowLinesProperty);
        if (p.linesOnFirst < orphans)
            return Action{index};
        if (p.linesOnLast >= widows)
            return std::nullopt;
        // Lines move on from the page before so that the last page gets as
        // many as it needs; when the paragraph began on that page it must
        // keep its own there, or it goes whole.
        const int split = p.lineCount - widows;
        if (split >= std::max(1, orphans))
            return Action{index, split};
        return Action{index};
    }

    // A paragraph kept with this item that ended on a page before it goes
    // on with it, and so do the paragraphs kept with that one.
    std::optional<Action> keepWithPrevious(int index) const
    {
        const Visited* previous = previousOf(index);
        if (!previous || !keepsWithNext(previous->item)
            || previous->placement.lastPage >= m_items[std::size_t(index)].placement.firstPage)
            return std::nullopt;
        int first = int(previous - m_items.data());
        while (!startsPage(first)) {
            const Visited* before = previousOf(first);
            if (!before || !keepsWithNext(before->item))
                break;
            first = int(before - m_items.data());
        }
        // A run of kept paragraphs that begins its page goes nowhere better.
        if (startsPage(first))
            return std::nullopt;
        return Action{first};
    }

    void dropSpaceAtPageTop(int index)
    {
        const Visited* previousItem = previousOf(index);
        if (!previousItem || previousItem->item.currentFrame())
            return;
        // The layout puts no space between a table and what follows it;
        // nor is there any after a paragraph that prints nothing.
        const QTextBlock previous = previousItem->item.currentBlock();
        if (previousItem != &m_items[std::size_t(index) - 1])
            return;
        const QTextBlock block = m_items[std::size_t(index)].item.currentBlock();
        const std::optional<double> room = roomBefore(previous, block, m_pageHeight);
        if (!room)
            return;
        // The space shrinks to what is left of the page before: the
        // paragraph still does not fit there and starts the next page at
        // its top.
        const double top = block.blockFormat().topMargin();
        const double bottom = previous.blockFormat().bottomMargin();
        m_changes.push_back({index, block, block.blockFormat(), {}, {}});
        m_changes.push_back({index, previous, previous.blockFormat(), {}, {}});
        changeFormats(m_document, [&] {
            setMargins(block, std::min(top, *room), std::nullopt);
            setMargins(previous, std::nullopt, std::min(bottom, *room));
        });
    }

    // Rows that may not break and lie across the foot of a page start the
    // next one: an empty row of no lines put before each fills the rest of
    // the page.
    void keepRowsWhole(int index, QTextTable& table)
    {
        const QAbstractTextDocumentLayout* layout = m_document.documentLayout();
        for (int row = 0; row < table.rows(); ++row) {
            double top = std::numeric_limits<double>::max();
            int firstPage = std::numeric_limits<int>::max(), lastPage = -1;
            double tallest = 0;
            bool kept = false;
            for (int column = 0; column < table.columns(); ++column) {
                const QTextTableCell cell = table.cellAt(row, column);
                // Cells of rows above or running on below lie across rows.
                if (cell.row() != row || cell.column() != column || cell.rowSpan() > 1)
                    continue;
                const QTextTableCellFormat format = cell.format().toTableCellFormat();
                kept = kept || format.boolProperty(kRowKeptTogetherProperty);
                double height = format.topPadding() + format.bottomPadding();
                for (QTextBlock block = cell.firstCursorPosition().block();
                     block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
                    const double blockTop = layout->blockBoundingRect(block).top();
                    const QTextLayout* lines = block.layout();
                    if (!lines || lines->lineCount() == 0)
                        continue;
                    top = std::min(top, blockTop + lines->lineAt(0).y() - format.topPadding());
                    for (int i = 0; i < lines->lineCount(); ++i) {
                        const int page = pageOf(blockTop + lines->lineAt(i).y(), m_pageHeight);
                        firstPage = std::min(firstPage, page);
                        lastPage = std::max(lastPage, page);
                        height += lines->lineAt(i).height();
                    }
                }
                tallest = std::max(tallest, height);
            }
            if (!kept || lastPage <= firstPage || tallest > m_pageHeight)
                continue;
            const double spacer = (firstPage + 1) * m_pageHeight - top + kSpacerSlack;
            changeFormats(m_document, [&] {
                table.insertRows(row, 1);
                for (int column = 0; column < table.columns(); ++column) {
                    QTextTableCell cell = table.cellAt(row, column);
                    if (cell.row() != row || cell.column() != column)
                        continue;
                    QTextTableCellFormat empty;
                    empty.setTopPadding(0);
                    empty.setLeftPadding(0);
                    empty.setRightPadding(0);
                    empty.setBottomPadding(spacer);
                    cell.setFormat(empty);
                    QTextBlockFormat none;
                    none.setLineHeight(0, QTextBlockFormat::FixedHeight);
                    cell.firstCursorPosition().setBlockFormat(none);
                }
            });
            m_changes.push_back({index, {}, {}, &table, {}, row});
            ++row;
        }
    }

    // Puts back what was changed for items from index on, latest first.
    void revertFrom(int index)
    {
        if (m_changes.empty() || m_changes.back().item < index)
            return;
        changeFormats(m_document, [&] {
            while (!m_changes.empty() && m_changes.back().item >= index) {
                const Change& change = m_changes.back();
                if (auto* table = qobject_cast<QTextTable*>(change.frame.data()); table && change.spacerRow >= 0)
                    table->removeRows(change.spacerRow, 1);
                else if (change.frame)
                    change.frame->setFrameFormat(change.frameFormat);
                else if (change.block.isValid())
                    QTextCursor(change.block).setBlockFormat(change.blockFormat);
                m_changes.pop_back();
            }
        });
    }

    // The item starts the next page, without the space before it there, as
    // the flow carries it on.
    void moveToNextPage(int index, const QTextFrame::iterator& item)
    {
        changeFormats(m_document, [&] {
            if (QTextFrame* frame = item.currentFrame()) {
                QTextFrameFormat format = frame->frameFormat();
                m_changes.push_back({index, {}, {}, frame, format});
                format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
                frame->setFrameFormat(format);
                return;
            }
            const QTextBlock block = item.currentBlock();
            QTextBlockFormat format = block.blockFormat();
            m_changes.push_back({index, block, format, {}, {}});
            format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            format.setTopMargin(0);
            QTextCursor(block).setBlockFormat(format);
            if (const Visited* previous = previousOf(index); previous && !previous->item.currentFrame()) {
                const QTextBlock before = previous->item.currentBlock();
                m_changes.push_back({index, before, before.blockFormat(), {}, {}});
                setMargins(before, std::nullopt, 0);
            }
        });
    }

    // The paragraph's lines from line on start the next page as a
    // paragraph of their own that goes on from the first: no indent of a
    // first line, no space between, no list label or anchors of its own.
    void split(const QTextBlock& block, int line)
    {
        const QTextBlockFormat format = block.blockFormat();
        QTextBlockFormat rest = format;
        rest.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        rest.setTopMargin(0);
        rest.setTextIndent(0);
        rest.setLeftMargin(format.leftMargin() + levelIndent(block));
        rest.clearProperty(QTextFormat::ObjectIndex);
        rest.clearProperty(kSectionProperty);
        rest.clearProperty(kPlacedStoriesProperty);
        QTextBlockFormat first = format;
        first.setBottomMargin(0);
        const int at = block.position() + block.layout()->lineAt(line).textStart();
        changeFormats(m_document, [&] {
            QTextCursor cursor(&m_document);
            cursor.setPosition(at);
            // A line break there becomes the paragraph's break.
            if (m_document.characterAt(at - 1) == QChar::LineSeparator)
                cursor.deletePreviousChar();
            cursor.insertBlock(rest, block.charFormat());
            QTextCursor(block).setBlockFormat(first);
        });
    }

    QTextDocument& m_document;
    double m_pageHeight;
    std::vector<Visited> m_items;
    std::vector<Change> m_changes;
};

} // namespace

void keepSpaceBeforeFirstParagraph(QTextDocument& document)
{
    const QTextFrame::iterator first = document.rootFrame()->begin();
    if (first.atEnd() || first.currentFrame())
        return;
    const QTextBlock block = first.currentBlock();
    const QTextBlockFormat format = block.blockFormat();
    if (!(format.topMargin() > 0) || (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        return;
    // The paragraph's text moves on into a block of its format, list and
    // all; the one left before it is empty and takes no room.
    QTextCursor(block).insertBlock(format, block.charFormat());
    const QTextBlock empty = document.begin();
    if (QTextList* list = empty.textList())
        list->remove(empty);
    QTextBlockFormat none;
    none.setLineHeight(0, QTextBlockFormat::FixedHeight);
    QTextCursor(empty).setBlockFormat(none);
}

void flowPages(QTextDocument& document, double pageHeight)
{
    // A layout that scales margins to a device places them otherwise.
    if (document.documentLayout()->paintDevice() || !(pageHeight > 0))
        return;
    PageFlow(document, pageHeight).run();
}

} // namespace platform::text
