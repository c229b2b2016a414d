#include "platform/text/TextWidthFit_p.h"

#include "platform/text/ParagraphDecorations.h"
#include "platform/text/PrintLayout_p.h"
#include "platform/text/ShapeDrawing.h"

#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>

namespace platform::text {

namespace {

// Indents leave the lines of a paragraph at least this share of the width
// they lie in, so that a paragraph indented for a wider page does not print
// a word or a letter to a line.
constexpr double kMinLineShare = 0.25;
// Layout units a cell's content is kept narrower than its column works out
// at, for the rounding of the layout's column widths and cell lines.
constexpr double kCellRounding = 1.0;

// The natural width of a picture that names no width of its own.
double naturalWidth(const QTextDocument& document, const QTextImageFormat& format)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (resource.metaType() == QMetaType::fromType<QImage>())
        return resource.value<QImage>().width();
    if (resource.metaType() == QMetaType::fromType<QPixmap>())
        return resource.value<QPixmap>().width();
    return 0;
}

class WidthFit {
public:
    // Tables and pictures take at most extra more than the text's width.
    WidthFit(QTextDocument& document, double extra) : m_document(document), m_extra(std::max(0.0, extra)) { }

    // The paragraphs and frames of a flow (a frame or a table cell) whose
    // content is width wide.
    void fitFlow(QTextFrame::iterator item, const QTextFrame::iterator& end, double width, bool nested)
    {
        for (; item != end; ++item) {
            if (QTextFrame* frame = item.currentFrame())
                fitFrame(frame, width, nested);
            else
                fitParagraph(item.currentBlock(), width, nested);
        }
    }

    // Pictures are changed once the walk is done: a changed format would
    // rearrange the fragments being walked.
    void resizePictures()
    {
        for (const Picture& picture : std::as_const(m_pictures)) {
            QTextCursor cursor(&m_document);
            cursor.setPosition(picture.position);
            cursor.setPosition(picture.position + 1, QTextCursor::KeepAnchor);
            cursor.setCharFormat(picture.format);
        }
    }

private:
    struct Picture {
        int position;
        QTextCharFormat format;
    };

    void fitFrame(QTextFrame* frame, double width, bool nested)
    {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            fitTable(*table, nested ? width : width + m_extra, nested);
            return;
        }
        QTextFrameFormat format = frame->frameFormat();
        const QTextLength length = format.width();
        if ((length.type() == QTextLength::FixedLength && length.rawValue() > width)
            || (length.type() == QTextLength::PercentageLength && length.rawValue() > 100)) {
            format.setWidth(QTextLength());
            frame->setFrameFormat(format);
        }
        double frameWidth = format.width().type() == QTextLength::VariableLength ? width : format.width().value(width);
        frameWidth -= format.leftMargin() + format.rightMargin() + 2 * (format.border() + format.padding());
        fitFlow(frame->begin(), frame->end(), frameWidth, nested);
    }

    // A table takes at most the width there is, its columns shrunk in
    // proportion; one inside a cell always shares out the cell's width.
    void fitTable(QTextTable& table, double width, bool nested)
    {
        QTextTableFormat format = table.format();
        const QTextLength length = format.width();
        // A table of no width of its own is as wide as its content.
        if ((length.type() == QTextLength::FixedLength && length.rawValue() > width)
            || (length.type() == QTextLength::PercentageLength && length.rawValue() > 100))
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        const double frameWidth = format.width().value(width);
        const int columns = table.columns();
        const double room = frameWidth - format.leftMargin() - format.rightMargin()
            - 2 * (format.border() + format.padding()) - format.cellSpacing() * (columns + 1)
            - (format.borderCollapse() ? 0 : 2 * format.border() * columns);

        QList<QTextLength> lengths = format.columnWidthConstraints();
        double taken = 0;
        for (const QTextLength& w : std::as_const(lengths))
            taken += w.type() == QTextLength::FixedLength   ? w.rawValue()
                : w.type() == QTextLength::PercentageLength ? w.rawValue() / 100 * room
                                                            : 0;
        if (room > 0 && taken > 0 && (nested || taken > room)) {
            // Shares of the room in proportion to what each column asked
            // for; a table that may reach past the text's width (into a
            // header's margin) keeps lengths of its own, which may.
            const bool fixed = !nested && m_extra > 0;
            const double scale = nested ? 100 / taken : fixed ? room / taken : 100 / std::max(taken, room);
            for (QTextLength& w : lengths) {
                const double asked = w.type() == QTextLength::FixedLength ? w.rawValue()
                    : w.type() == QTextLength::PercentageLength           ? w.rawValue() / 100 * room
                                                                          : 0;
                w = QTextLength(fixed ? QTextLength::FixedLength : QTextLength::PercentageLength, asked * scale);
            }
            format.setColumnWidthConstraints(lengths);
        }
        if (format != table.format())
            table.setFormat(format);

        // Each column's width as the layout will work it out; a column of
        // no width of its own may take the whole room.
        QList<double> columnWidths(columns, std::max(room, 0.0));
        for (int c = 0; c < columns && c < lengths.size(); ++c) {
            if (lengths[c].type() == QTextLength::FixedLength)
                columnWidths[c] = lengths[c].rawValue();
            else if (lengths[c].type() == QTextLength::PercentageLength)
                columnWidths[c] = lengths[c].rawValue() / 100 * room;
        }
        for (int r = 0; r < table.rows(); ++r) {
            for (int c = 0; c < columns; ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                double cellWidth = 0;
                bool variable = false;
                for (int s = c; s < c + cell.columnSpan() && s < columns; ++s) {
                    variable = variable || s >= lengths.size() || lengths[s].type() == QTextLength::VariableLength;
                    cellWidth += columnWidths[s];
                }
                if (variable)
                    cellWidth = std::max(room, 0.0);
                const QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                const auto padding = [&](int property, double own) {
                    return cellFormat.hasProperty(property) ? own : format.cellPadding();
                };
                cellWidth -= padding(QTextFormat::TableCellLeftPadding, cellFormat.leftPadding())
                    + padding(QTextFormat::TableCellRightPadding, cellFormat.rightPadding()) + cellFormat.leftBorder()
                    + cellFormat.rightBorder() + kCellRounding;
                fitFlow(cell.begin(), cell.end(), std::max(cellWidth, 0.0), true);
            }
        }
    }

    void fitParagraph(const QTextBlock& block, double width, bool nested)
    {
        QTextBlockFormat format = block.blockFormat();
        const double level = levelIndent(block);
        double left = format.leftMargin(), right = format.rightMargin(), first = format.textIndent();
        bool changed = false;
        // The narrowest of its lines, the first or the others.
        const auto narrowest = [&] { return width - left - right - level - std::max(0.0, first); };
        const double reducible = std::max(0.0, left) + std::max(0.0, right) + std::max(0.0, first);
        if (narrowest() < width * kMinLineShare && reducible > 0 && width > 0) {
            const double fixed = width - narrowest() - reducible;
            const double scale = std::max(0.0, width * (1 - kMinLineShare) - fixed) / reducible;
            left = left > 0 ? left * scale : left;
            right = right > 0 ? right * scale : right;
            first = first > 0 ? first * scale : first;
            format.setLeftMargin(left);
            format.setRightMargin(right);
            format.setTextIndent(first);
            changed = true;
        }
        const double room = narrowest();
        changed = keepTabsWithin(format, room) || changed;
        if (changed)
            QTextCursor(block).setBlockFormat(format);
        collectPictures(block, nested ? room : room + m_extra);
    }

    // Tab stops past the room there is stop at its right edge, right-aligned,
    // as in a word processor: a footer's page number set for a wider page
    // keeps its line.
    static bool keepTabsWithin(QTextBlockFormat& format, double room)
    {
        QList<QTextOption::Tab> tabs = format.tabPositions();
        if (tabs.isEmpty() || !(room > 0))
            return false;
        bool changed = false;
        for (QTextOption::Tab& tab : tabs) {
            if (tab.position > room) {
                tab.position = room;
                tab.type = QTextOption::RightTab;
                tab.delimiter = QChar();
                changed = true;
            }
        }
        if (!changed)
            return false;
        format.setTabPositions(tabs);
        QList<TabLeader> leaders = tabLeaders(format);
        for (TabLeader& leader : leaders)
            leader.position = std::min(leader.position, room);
        setTabLeaders(format, leaders);
        return true;
    }

    // Pictures and drawings wider than the paragraph's room are scaled
    // down to it, their shape kept.
    void collectPictures(const QTextBlock& block, double room)
    {
        if (!(room > 0))
            return;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat object = fragment.charFormat();
            const bool image = object.isImageFormat();
            if (!image && object.objectType() != kShapeObjectType)
                continue;
            double width = object.doubleProperty(QTextFormat::ImageWidth);
            if (!(width > 0) && image)
                width = naturalWidth(m_document, object.toImageFormat());
            if (!(width > room))
                continue;
            const double scale = room / width;
            const double height = object.doubleProperty(QTextFormat::ImageHeight);
            if (height > 0)
                object.setProperty(QTextFormat::ImageHeight, height * scale);
            object.setProperty(QTextFormat::ImageWidth, room);
            // A fragment of several characters is one picture repeated.
            for (int i = 0; i < fragment.length(); ++i)
                m_pictures.append({fragment.position() + i, object});
        }
    }

    QTextDocument& m_document;
    double m_extra;
    QList<Picture> m_pictures;
};

} // namespace

void fitToTextWidth(QTextDocument& document, double width, double objectWidth)
{
    WidthFit fit(document, objectWidth - width);
    QTextFrame* root = document.rootFrame();
    fit.fitFlow(root->begin(), root->end(), width, false);
    fit.resizePictures();
}

} // namespace platform::text
