/*
 * Reads the table definition a Word row mark carries and lays every row of a table on one shared
 * column grid. readDocRowCells applies a row's modifiers in order: a definition replaces the row,
 * and later modifiers edit its edges and flags in place. DocTableGrid merges all rows' edges into
 * one sorted list, thinning it when it is too long. It then places each cell by snapping its edges
 * to the nearest grid edge, so that cells merged across point back to the first cell of their
 * group.
 */
#include "platform/text/word/DocTableGrid_p.h"

#include "platform/text/RichTextBuilder.h"

#include <algorithm>

namespace platform::text {

namespace {

// Modifiers of a row definition, in Word 97's numbering.
constexpr quint16 kDefineTable = 0xD608;
constexpr quint16 kInsertCells = 0x7621;
constexpr quint16 kDeleteCells = 0x5622;
constexpr quint16 kCellWidths = 0x7623;
constexpr quint16 kMergeCells = 0x5624;
constexpr quint16 kSplitCells = 0x5625;
constexpr quint16 kVerticalMerge = 0xD62B;
// The size of a cell's description after the edges: flags, width and four
// lines in Word 97; flags and four 16-bit lines in Word 6 and 95.
constexpr qint64 kCellSize97 = 20, kCellSize6 = 10;
// What a vertical merge modifier says of its cell.
constexpr quint8 kMergesIntoAbove = 1, kStartsMerge = 3;

// The operand holds a cell count, count + 1 signed edges, then one description per cell that
// starts with its 16-bit flags; a valid definition replaces the whole row.
void defineCells(bool legacy, const Bytes& b, const Sprm& s, DocRowCells& row)
{
    const int count = std::min<int>(b.u8(s.operand), kMaxTableColumns);
    const qint64 edges = s.operand + 1;
    // The count byte and edges must fit the operand: 3 cells need at least 1 + 2 * 4 = 9 bytes.
    if (count == 0 || 1 + 2 * qint64(count + 1) > s.size)
        return;
    row = DocRowCells();
    for (int i = 0; i <= count; ++i)
        row.edges.append(b.s16(edges + 2 * i));
    // Edges going back are read as cells of no width.
    for (int i = 1; i <= count; ++i)
        row.edges[i] = std::max(row.edges[i], row.edges[i - 1]);
    const qint64 first = edges + 2 * qint64(count + 1);
    const qint64 cellSize = legacy ? kCellSize6 : kCellSize97;
    // A cell gets its flags only when its whole description fits: in Word 97 with 2 cells, cell 0
    // needs an operand of 7 + 20 = 27 bytes, else its flags are 0.
    for (int c = 0; c < count; ++c)
        row.flags.append(first + cellSize * (c + 1) <= s.operand + s.size ? b.u16(first + cellSize * c) : 0);
}

// Cells [first, limit) of the row, bounded by its cells.
std::pair<int, int> cellRange(const DocRowCells& row, int first, int limit)
{
    // Both bounds fall in [0, cells()], so a range starting at or past its limit edits nothing.
    return {std::clamp(first, 0, row.cells()), std::clamp(limit, 0, row.cells())};
}

// Operand: position, count, width. Edges after position move right to make room, then new edges go
// in width apart: [0,100,200] with position 1, 2 cells of 50 becomes [0,100,150,200,300].
void insertCells(const Bytes& b, const Sprm& s, DocRowCells& row)
{
    // A row with no definition yet has no cells to insert among.
    if (row.edges.isEmpty())
        return;
    const int at = std::min<int>(b.u8(s.operand), row.cells());
    // Capped so the row never exceeds kMaxTableColumns cells.
    const int count = std::min<int>(b.u8(s.operand + 1), kMaxTableColumns - row.cells());
    const int width = std::max<int>(0, b.s16(s.operand + 2));
    if (count <= 0)
        return;
    for (int i = at + 1; i < row.edges.size(); ++i)
        row.edges[i] += count * width;
    for (int k = 1; k <= count; ++k) {
        row.edges.insert(at + k, row.edges[at] + k * width);
        row.flags.insert(at, 0);
    }
}

// Removes the range's inner edges and moves later edges left by its width: [0,100,150,300] less
// cell 1 becomes [0,100,250].
void deleteCells(const Bytes& b, const Sprm& s, DocRowCells& row)
{
    const auto [first, limit] = cellRange(row, b.u8(s.operand), b.u8(s.operand + 1));
    if (first >= limit)
        return;
    const int width = row.edges[limit] - row.edges[first];
    row.edges.remove(first + 1, limit - first);
    row.flags.remove(first, limit - first);
    for (int i = first + 1; i < row.edges.size(); ++i)
        row.edges[i] -= width;
}

// Each cell in range is set to width by moving its right edge and every later edge by the same
// amount, so later cells keep their widths.
void setCellWidths(const Bytes& b, const Sprm& s, DocRowCells& row)
{
    const auto [first, limit] = cellRange(row, b.u8(s.operand), b.u8(s.operand + 1));
    const int width = std::max<int>(0, b.s16(s.operand + 2));
    for (int c = first; c < limit; ++c) {
        const int shift = row.edges[c] + width - row.edges[c + 1];
        for (int i = c + 1; i < row.edges.size(); ++i)
            row.edges[i] += shift;
    }
}

// Clears the across-merge flags of the range; a merge of two or more cells then marks the first
// FirstMerged and the rest Merged, while a split or a one-cell merge leaves them clear.
void mergeCells(const Bytes& b, const Sprm& s, DocRowCells& row, bool merge)
{
    const auto [first, limit] = cellRange(row, b.u8(s.operand), b.u8(s.operand + 1));
    for (int c = first; c < limit; ++c) {
        row.flags[c] &= ~(DocRowCells::FirstMerged | DocRowCells::Merged);
        if (merge && limit - first > 1)
            row.flags[c] |= c == first ? DocRowCells::FirstMerged : DocRowCells::Merged;
    }
}

void mergeDown(const Bytes& b, const Sprm& s, DocRowCells& row)
{
    const int cell = b.u8(s.operand);
    // Needs both the cell byte and the kind byte, and a cell the row defines.
    if (s.size < 2 || cell >= row.cells())
        return;
    const quint8 how = b.u8(s.operand + 1);
    quint16& flags = row.flags[cell];
    flags &= ~(DocRowCells::VerticalMerge | DocRowCells::VerticalRestart);
    // Any other kind leaves the cell unmerged down.
    if (how == kMergesIntoAbove)
        flags |= DocRowCells::VerticalMerge;
    else if (how == kStartsMerge)
        flags |= DocRowCells::VerticalMerge | DocRowCells::VerticalRestart;
}

} // namespace

// Modifiers act in order, so each edit applies to the row as defined up to that point; edits
// before any definition find no cells.
DocRowCells readDocRowCells(bool legacy, const Bytes& b, qint64 from, qint64 to)
{
    DocRowCells row;
    forEachSprm(legacy, b, from, to, [&](const Sprm& s) {
        switch (s.code) {
        case kDefineTable:
            defineCells(legacy, b, s, row);
            break;
        case kInsertCells:
            insertCells(b, s, row);
            break;
        case kDeleteCells:
            deleteCells(b, s, row);
            break;
        case kCellWidths:
            setCellWidths(b, s, row);
            break;
        case kMergeCells:
            mergeCells(b, s, row, true);
            break;
        case kSplitCells:
            mergeCells(b, s, row, false);
            break;
        case kVerticalMerge:
            mergeDown(b, s, row);
            break;
        default:
            break;
        }
    });
    return row;
}

DocTableGrid::DocTableGrid(const QList<DocRowCells>& rows)
{
    for (const DocRowCells& row : rows)
        m_edges += row.edges;
    // Sorted and deduplicated so gridIndex can binary-search it.
    std::sort(m_edges.begin(), m_edges.end());
    m_edges.erase(std::unique(m_edges.begin(), m_edges.end()), m_edges.end());
    // More edges than a table may have columns: those nearer each other
    // than a growing distance become one.
    for (int near = 2; m_edges.size() > kMaxTableColumns + 1; near *= 2) {
        QList<int> kept;
        for (int edge : std::as_const(m_edges))
            if (kept.isEmpty() || edge - kept.last() >= near)
                kept.append(edge);
        m_edges = kept;
    }
    for (const DocRowCells& row : rows) {
        QList<DocCellPlace> places;
        for (int c = 0; c < row.cells(); ++c) {
            const int start = gridIndex(row.edges[c]);
            const int end = gridIndex(row.edges[c + 1]);
            const quint16 flags = row.flags[c];
            if ((flags & DocRowCells::Merged) && !(flags & DocRowCells::FirstMerged) && !places.isEmpty()) {
                // The cell before takes in this one's columns.
                qsizetype first = places.size() - 1;
                // Walks back over earlier joined places to the first cell of the merged group.
                while (first > 0 && places[first].joinsPrevious)
                    --first;
                places[first].span = std::max(places[first].span, end - places[first].column);
                // A zero-span placeholder keeps each row's places indexed by the row's own cells.
                places.append({places[first].column, 0, false, true});
                continue;
            }
            // Spans at least one column even when both edges snap to the same grid edge.
            places.append({start, std::max(1, end - start),
                           (flags & DocRowCells::VerticalMerge) && !(flags & DocRowCells::VerticalRestart), false});
        }
        m_rows.append(places);
    }
}

// Nearest grid edge, ties going to the upper one: with edges [0,100,300], 180 gives index 1, since
// 80 < 120.
int DocTableGrid::gridIndex(int edge) const
{
    const auto it = std::lower_bound(m_edges.cbegin(), m_edges.cend(), edge);
    if (it == m_edges.cend())
        return int(m_edges.size()) - 1;
    if (it != m_edges.cbegin() && edge - *(it - 1) < *it - edge)
        return int(it - m_edges.cbegin()) - 1;
    return int(it - m_edges.cbegin());
}

QList<double> DocTableGrid::columnWidths() const
{
    QList<double> widths;
    // Twips to points: n edges give n − 1 widths.
    for (qsizetype i = 1; i < m_edges.size(); ++i)
        widths.append((m_edges[i] - m_edges[i - 1]) / 20.0);
    return widths;
}

std::optional<DocCellPlace> DocTableGrid::place(int row, int cell) const
{
    if (row < 0 || row >= m_rows.size() || cell < 0 || cell >= m_rows[row].size())
        return std::nullopt;
    return m_rows[row][cell];
}

} // namespace platform::text
