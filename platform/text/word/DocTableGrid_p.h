#pragma once
// Private to the Word binary reader: the rows of a table, each with cell
// edges of its own, laid on one grid of all the table's edges, so that a
// cell spans the grid columns between its edges, cells merged across join
// the first of them and cells merged down continue the cell above.
#include "platform/text/word/DocFile_p.h"

#include <QList>

#include <optional>

namespace platform::text {

// A row as its end mark's modifiers define it: the edges of its cells
// (twips from the text's left edge, one more than cells) and each cell's
// merge flags.
struct DocRowCells {
    enum Flag : quint16 {
        FirstMerged = 0x0001, // the first of cells merged across
        Merged = 0x0002, // joins the cell before
        VerticalMerge = 0x0020,
        VerticalRestart = 0x0040, // the first of cells merged down
    };
    QList<int> edges;
    QList<quint16> flags;

    int cells() const { return int(flags.size()); }
};

// The row definition the modifiers [from, to) of a row's end mark give,
// with the changes made to it after (cells inserted, deleted, widened,
// merged and split); empty when they define none.
DocRowCells readDocRowCells(bool legacy, const Bytes& b, qint64 from, qint64 to);

// Where a cell of the text goes on the grid.
struct DocCellPlace {
    int column = 0;
    int span = 1;
    bool continuesMerge = false; // merged down into the cell above
    bool joinsPrevious = false; // merged across: its text goes into the cell before
};

class DocTableGrid {
public:
    explicit DocTableGrid(const QList<DocRowCells>& rows);

    // The grid's column widths in points; empty when no row defines cells.
    QList<double> columnWidths() const;
    // Where the grid starts, in points from the text's left edge.
    double left() const { return m_edges.isEmpty() ? 0 : m_edges.first() / 20.0; }
    // The place of cell index of row row; null past the cells the row
    // defines.
    std::optional<DocCellPlace> place(int row, int cell) const;

private:
    int gridIndex(int edge) const;

    QList<int> m_edges; // twips, sorted
    QList<QList<DocCellPlace>> m_rows;
};

} // namespace platform::text
