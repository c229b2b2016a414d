#pragma once
// The rules a document sets for where its pages may break, as format
// properties the readers set and the printer's page flow follows: a
// paragraph kept on the page of the next (a heading with its text), one
// whose lines stay on one page, the fewest lines a paragraph may leave at
// the foot of a page or carry to the top of the next, and table rows that
// may not break across pages.
#include <QTextFormat>

#include <QList>

class QTextBlockFormat;
class QTextTable;

namespace platform::text {

// Block format properties (bool, bool, int, int).
inline constexpr int kKeepWithNextProperty = QTextFormat::UserProperty + 0x60;
inline constexpr int kKeepLinesTogetherProperty = QTextFormat::UserProperty + 0x61;
inline constexpr int kOrphanLinesProperty = QTextFormat::UserProperty + 0x62;
inline constexpr int kWidowLinesProperty = QTextFormat::UserProperty + 0x63;
// Table cell format property (bool): the cell's row starts the next page
// rather than break across the foot of one.
inline constexpr int kRowKeptTogetherProperty = QTextFormat::UserProperty + 0x64;

// Widow and orphan control as word processors have it: at least two lines
// of a paragraph at the foot of a page and at the top of the next (on), or
// any number (off).
inline constexpr int kControlledLines = 2;
void setWidowControl(QTextBlockFormat& format, bool on);
// Lines a paragraph may ask to keep together at a page's foot or top; more
// than a page holds only moves the paragraph whole.
inline constexpr int kMaxKeptLines = 99;

// Marks the cells of those rows of table with kRowKeptTogetherProperty.
void keepRowsTogether(QTextTable& table, const QList<int>& rows);

} // namespace platform::text
