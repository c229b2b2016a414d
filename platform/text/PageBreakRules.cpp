/*
 * Writes page-break rules into formats: widow and orphan line counts onto a paragraph's block
 * format, and a keep-together flag onto the cells of chosen table rows.
 */
#include "platform/text/PageBreakRules.h"

#include <QTextBlockFormat>
#include <QTextTable>

namespace platform::text {

void setWidowControl(QTextBlockFormat& format, bool on)
{
    // Off stores 0 rather than clearing the property, so any line count passes the check.
    format.setProperty(kWidowLinesProperty, on ? kControlledLines : 0);
    format.setProperty(kOrphanLinesProperty, on ? kControlledLines : 0);
}

void keepRowsTogether(QTextTable& table, const QList<int>& rows)
{
    for (const int row : rows) {
        // A row out of range ends the column loop at once, so that row is skipped.
        for (int column = 0; column < table.columns() && row >= 0 && row < table.rows(); ++column) {
            QTextTableCell cell = table.cellAt(row, column);
            // Cells merged from another row or column are skipped, so each cell is marked once, at
            // its top-left position.
            if (cell.row() != row || cell.column() != column)
                continue;
            QTextCharFormat format = cell.format();
            format.setProperty(kRowKeptTogetherProperty, true);
            cell.setFormat(format);
        }
    }
}

} // namespace platform::text
