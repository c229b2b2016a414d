#include "platform/text/word/DocParser_p.h"

#include "platform/text/word/Word6Format_p.h"

#include <QColor>

#include <algorithm>

namespace platform::text::doc {

QList<DocRowCells> DocParser::tableRows(qsizetype from, int depth) const
{
    QList<DocRowCells> rows;
    for (qsizetype i = from; i < m_rangeEnd; ++i) {
        const char16_t c = m_text[i].c;
        if (c != 0x0D && c != 0x07 && !(c == 0x0C && m_sectionMarks.contains(i)))
            continue;
        const Paragraph paragraph = paragraphAt(i);
        if (paragraph.depth < depth)
            break;
        if (paragraph.depth == depth && paragraph.isRowMark && paragraph.papx)
            rows.append(readDocRowCells(m_fib.legacy, m_w, paragraph.papx->from, paragraph.papx->to));
    }
    return rows;
}

void DocParser::enterTables(int depth, qsizetype from)
{
    while (int(m_tableLevels.size()) > depth) {
        m_builder->endTable();
        m_tableLevels.removeLast();
    }
    while (int(m_tableLevels.size()) < depth) {
        if (!m_tableLevels.isEmpty())
            enterCell();
        Level level;
        level.grid.emplace(tableRows(from, int(m_tableLevels.size()) + 1));
        m_builder->beginTable(level.grid->columnWidths());
        m_tableLevels.append(level);
    }
}

// The next cell of the text goes to its place on the grid: past grid
// columns no cell of its row covers, into the cell before when merged
// across.
void DocParser::enterCell()
{
    Level& level = m_tableLevels.last();
    if (!level.rowOpen) {
        m_builder->beginRow();
        level.rowOpen = true;
        level.cell = 0;
        level.nextColumn = 0;
    }
    if (level.cellOpen)
        return;
    level.cellOpen = true;
    const std::optional<DocCellPlace> place = level.grid->place(level.rows, level.cell);
    level.cellMerged = place && (place->joinsPrevious || place->continuesMerge);
    if (place && place->joinsPrevious && level.cell > 0)
        return;
    const int column = place ? std::max(place->column, level.nextColumn) : level.nextColumn;
    for (; level.nextColumn < column; ++level.nextColumn)
        m_builder->skipCell();
    const int span = place ? place->span : 1;
    m_builder->beginCell(span, 1, place && place->continuesMerge);
    level.nextColumn = column + span;
}

void DocParser::endCellAt(qsizetype mark, const ParagraphProperties& p)
{
    const bool cellEnd = m_tableLevels.size() == 1 ? (mark < m_text.size() && m_text[mark].c == 0x07) : p.innerCell;
    if (cellEnd) {
        m_tableLevels.last().cellOpen = false;
        ++m_tableLevels.last().cell;
    }
}

namespace {

// What a row's definition says of the table and its cells, read modifier
// by modifier: w the WordDocument stream the modifiers are in, legacy for
// Word 6 and 95.
class RowLook {
public:
    RowLook(const Bytes& w, bool legacy) : m_w(w), m_legacy(legacy) { }

    void read(const Sprm& s)
    {
        switch (s.code) {
        case 0xD608:
            readCells(s);
            break;
        case 0xD605: // the table's lines: top, left, bottom, right, across, down
            for (int edge = 0; edge < 6 && (m_legacy ? 2 : 4) * (edge + 1) <= s.size; ++edge)
                tableLine(edge,
                          m_legacy ? word6Border(m_w.u16(s.operand + 2 * edge))
                                   : docBorder80(m_w, s.operand + 4 * edge));
            break;
        case 0xD613:
            for (int edge = 0; edge < 6 && 8 * (edge + 1) <= s.size; ++edge)
                tableLine(edge, docBorder(m_w, s.operand + 8 * edge));
            break;
        case 0xD620: // lines for a range of cells
        case 0xD62F:
            readCellLines(s);
            break;
        case 0x5400: // the table's alignment between the margins: left, centred, right
        case 0x548A: {
            const quint8 jc = m_w.u8(s.operand);
            table.alignment = jc == 1 ? Qt::AlignHCenter : jc == 2 ? Qt::AlignRight : Qt::AlignLeft;
            break;
        }
        case 0x9602: // half the space between cells' text: their side margins
            table.padding[EdgeLeft] = table.padding[EdgeRight]
                = std::clamp(m_w.s16(s.operand) / 20.0, 0.0, kMaxCellPaddingPoints);
            break;
        case 0xD634: // cell margins of the table
        case 0xD632:
            readMargins(s);
            break;
        case 0xD612:
        case 0xD609:
            readShading(s);
            break;
        default:
            break;
        }
    }

    // Cells' own margins go over the table's.
    void applyCellPadding()
    {
        for (auto it = m_cellPadding.cbegin(); it != m_cellPadding.cend(); ++it) {
            std::array<double, 4> padding = table.padding;
            for (int edge = 0; edge < 4; ++edge)
                padding[edge] = it.value()[edge].value_or(padding[edge]);
            if (CellLook* look = cell(it.key()))
                look->padding = padding;
        }
    }

    QList<CellLook> cells;
    TableLook table;

private:
    CellLook* cell(qint64 index)
    {
        if (index < 0 || index >= kMaxTableColumns)
            return nullptr;
        while (cells.size() <= index)
            cells.append(CellLook());
        return &cells[index];
    }

    void tableLine(int edge, const std::optional<BorderLine>& line)
    {
        if (!line)
            return;
        if (edge < 4)
            table.whole.borders[edge] = line;
        else if (edge == 4)
            table.whole.insideHorizontal = line;
        else
            table.whole.insideVertical = line;
    }

    // The cell edges (the grid's), then each cell's properties and lines.
    void readCells(const Sprm& s)
    {
        const int count = std::min<int>(m_w.u8(s.operand), kMaxTableColumns);
        const qint64 edges = s.operand + 1;
        // Word 6 and 95 cells hold flags and four 16-bit lines.
        const qint64 first = edges + 2 * qint64(count + 1);
        const qint64 cellSize = m_legacy ? 10 : 20;
        for (int c = 0; c < count && first + cellSize * (c + 1) <= s.operand + s.size; ++c) {
            const qint64 tc = first + cellSize * c;
            CellLook* look = cell(c);
            const int align = m_legacy ? 0 : (m_w.u16(tc) >> 7) & 3;
            if (align == 1)
                look->verticalAlignment = QTextCharFormat::AlignMiddle;
            else if (align == 2)
                look->verticalAlignment = QTextCharFormat::AlignBottom;
            for (int edge = 0; edge < 4; ++edge)
                if (const auto line
                    = m_legacy ? word6Border(m_w.u16(tc + 2 + 2 * edge)) : docBorder80(m_w, tc + 4 + 4 * edge))
                    look->borders[edge] = line;
        }
    }

    void readCellLines(const Sprm& s)
    {
        const int from = m_w.u8(s.operand), to = m_w.u8(s.operand + 1);
        const quint8 which = m_w.u8(s.operand + 2);
        const auto line = s.code == 0xD620 ? docBorder80(m_w, s.operand + 3) : docBorder(m_w, s.operand + 3);
        for (int c = from; c < std::min(to, int(kMaxTableColumns)) && line; ++c)
            for (int edge = 0; edge < 4; ++edge)
                if (which & (1 << edge))
                    cell(c)->borders[edge] = line;
    }

    // Margins of the table or of a range of cells: first, limit, edges,
    // unit, width.
    void readMargins(const Sprm& s)
    {
        if (s.size < 6 || m_w.u8(s.operand + 3) != kTwipsUnit)
            return;
        const int from = m_w.u8(s.operand), to = m_w.u8(s.operand + 1);
        const quint8 which = m_w.u8(s.operand + 2);
        const double points = std::clamp(m_w.u16(s.operand + 4) / 20.0, 0.0, kMaxCellPaddingPoints);
        for (int edge = 0; edge < 4; ++edge) {
            if (!(which & (1 << edge)))
                continue;
            if (s.code == 0xD634) {
                table.padding[edge] = points;
            } else {
                for (int c = from; c < std::min(to, int(kMaxTableColumns)); ++c)
                    m_cellPadding[c][edge] = points;
            }
        }
    }

    // Shading: foreground, background and pattern of each cell (Word 97),
    // or a colour index (Word 6 and 95 style).
    void readShading(const Sprm& s)
    {
        if (s.code == 0xD612) {
            for (qint64 c = 0; 10 * (c + 1) <= s.size && c < kMaxTableColumns; ++c) {
                const qint64 at = s.operand + 10 * c;
                if (m_w.u8(at + 7) == 0 && m_w.u32(at + 4) != 0xFF000000)
                    cell(c)->shading = QColor(m_w.u8(at + 4), m_w.u8(at + 5), m_w.u8(at + 6));
            }
            return;
        }
        for (qint64 c = 0; 2 * (c + 1) <= s.size && c < kMaxTableColumns; ++c) {
            const int back = (m_w.u16(s.operand + 2 * c) >> 5) & 0x1F;
            if (back > 0 && back < 17)
                cell(c)->shading = QColor(kIcoColors[back]);
        }
    }

    const Bytes& m_w;
    const bool m_legacy;
    // Cells' own margins by column and edge.
    QHash<int, std::array<std::optional<double>, 4>> m_cellPadding;
};

} // namespace

void DocParser::applyRowLook(const Run* papx, bool firstRow)
{
    if (!papx)
        return;
    RowLook row(m_w, m_fib.legacy);
    forEachSprm(m_fib.legacy, m_w, papx->from, papx->to, [&](const Sprm& s) { row.read(s); });
    row.applyCellPadding();
    // Each cell's look goes to its place on the grid; cells merged into the
    // one before have none of their own.
    const Level& level = m_tableLevels.last();
    // The table starts at its first edge, left of the text when its cells'
    // margins would otherwise push their text in.
    if (row.table.alignment == Qt::AlignLeft)
        row.table.indent = level.grid->left();
    if (firstRow)
        m_builder->setTableLook(row.table);
    for (int c = 0; c < row.cells.size(); ++c) {
        const std::optional<DocCellPlace> place = level.grid->place(level.rows, c);
        if (!place)
            m_builder->setCellLook(c, row.cells[c]);
        else if (!place->joinsPrevious)
            m_builder->setCellLook(place->column, row.cells[c]);
    }
}

} // namespace platform::text::doc
