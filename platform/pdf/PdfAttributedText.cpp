/*
 * Builds styled text from a page's runs: the UTF-8 text becomes a QString, each run's code point
 * range is mapped to UTF-16 positions and inserted with a format RunLooks derives from its font
 * name, size, underline and colour, and text no run covers is inserted plain.
 */
#include "platform/pdf/PdfAttributedText.h"

#include "platform/pdf/PageTextProtocol_p.h"
#include "platform/pdf/PdfFontName_p.h"

#include <QColor>
#include <QHash>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace platform::pdf {

namespace {

// Sizes are kept to half points, what word processors store: extraction
// reports 11.955 where 12 was set.
double roundedPoints(double size) { return std::round(size * 2) / 2; }

// Scales a 16-bit channel to 8 bits, rounding to nearest: 257 × k gives k, and 65535 gives 255.
int colourChannel(std::uint16_t value) { return (int(value) + 128) / 257; }

// Looks by font name: a page names the same few fonts over and over.
class RunLooks {
public:
    QTextCharFormat format(const TextRun& run)
    {
        QTextCharFormat format;
        if (!run.fontName.isEmpty()) {
            auto look = m_looks.constFind(run.fontName);
            if (look == m_looks.cend())
                look = m_looks.insert(run.fontName, fontLookFromName(QString::fromUtf8(run.fontName)));
            if (!look->family.isEmpty())
                format.setFontFamilies({look->family});
            format.setFontWeight(look->weight);
            format.setFontItalic(look->italic);
        }
        // Rounding goes to the nearest half point: 10.3 becomes 10.5. Sizes below one point, or
        // not finite, are left to the document's default.
        const double points = roundedPoints(run.size);
        if (std::isfinite(points) && points >= 1)
            format.setFontPointSize(std::min(points, 1638.0));
        if (run.underlined)
            format.setFontUnderline(true);
        // Every run gets an explicit colour, black when all channels are zero.
        format.setForeground(QColor(colourChannel(run.red), colourChannel(run.green), colourChannel(run.blue)));
        return format;
    }

private:
    QHash<QByteArray, FontLook> m_looks;
};

} // namespace

PdfAttributedText::PdfAttributedText(std::shared_ptr<const PageRuns> page) : m_page(std::move(page)) { }

QString PdfAttributedText::text() const { return QString::fromUtf8(m_page->text); }

std::unique_ptr<QTextDocument> PdfAttributedText::document() const
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    insertAt(cursor);
    return document;
}

void PdfAttributedText::insertAt(QTextCursor& cursor) const
{
    const QString text = this->text();
    // Runs count characters (code points), ends included; the text is
    // UTF-16, so each code point's position is looked up.
    QList<qsizetype> offsets;
    offsets.reserve(text.size() + 1);
    // Example: for a, an emoji and b (four UTF-16 units) offsets holds 0, 1, 3, then 4 for the
    // end, and characters is 3; an unpaired surrogate counts as one character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.append(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    const qsizetype characters = offsets.size();
    offsets.append(text.size());

    qsizetype done = 0; // characters inserted so far
    const auto insert = [&](qsizetype upTo, const QTextCharFormat& format) {
        // Insertion only moves forward: a run overlapping text already inserted gets only its part
        // beyond it, and one wholly before is skipped.
        if (upTo <= done)
            return;
        cursor.insertText(text.mid(offsets[done], offsets[upTo] - offsets[done]), format);
        done = upTo;
    };
    RunLooks looks;
    cursor.beginEditBlock();
    for (const TextRun& run : m_page->runs) {
        const qsizetype start = std::clamp<qsizetype>(run.start, 0, characters);
        // Ends are inclusive, hence the + 1; clamping keeps positions past the text's end from
        // indexing past offsets.
        const qsizetype end = std::clamp<qsizetype>(qsizetype(run.end) + 1, 0, characters);
        insert(start, QTextCharFormat());
        insert(end, looks.format(run));
    }
    // Text after the last run is inserted without a format.
    insert(characters, QTextCharFormat());
    cursor.endEditBlock();
}

} // namespace platform::pdf
