#include "platform/text/PlainTextPrinter.h"

#include "platform/ParallelWork.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGlyphPages.h"
#include "platform/text/DrawnFaces_p.h"
#include "platform/text/PlainTextLines_p.h"
#include "platform/text/PlainTextReader.h"
#include "platform/text/PrintLayout_p.h"

#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace platform::text {

namespace {

// Pages whose contents one thread writes at the least (about half a
// megabyte of text): each thread holds a compressor of a quarter of a
// megabyte and pages of its own while it writes, which would weigh on a
// short text more than the time they save.
constexpr int kPagesPerThread = 300;

// Where the document road puts each line: down the page, the advance apart
// within a paragraph and the full height after one; a line that would
// cross the page's foot starts the next page.
struct Placement {
    std::vector<float> tops; // of each line, from its page's top (whole steps: exact)
    std::vector<qsizetype> pageStarts; // the first line of each page
    double height = 0; // of all the text
};

Placement place(const std::vector<ShownLines>& parts, const Geometry& geometry)
{
    Placement placement;
    size_t lineCount = 0;
    for (const ShownLines& part : parts)
        lineCount += part.lines.size();
    placement.tops.reserve(lineCount);
    placement.pageStarts.push_back(0);
    qint64 y = 0, pageTop = 0;
    qsizetype index = 0;
    for (const ShownLines& part : parts) {
        for (const ShownLines::Line& line : part.lines) {
            const ShownLines::Room& room = part.rooms[line.room];
            if (y + room.heightSteps > pageTop + geometry.pageSteps) {
                pageTop += geometry.pageSteps;
                y = std::max(y, pageTop);
                placement.pageStarts.push_back(index);
            }
            placement.tops.push_back(float(double(y - pageTop) / kLayoutSteps));
            const qint64 bottom = y + room.heightSteps;
            y += room.advanceSteps;
            if (line.endsParagraph)
                y = std::max(y, bottom);
            ++index;
        }
    }
    placement.height = double(y) / kLayoutSteps;
    return placement;
}

// Walks the lines of all parts in order from any line on.
class LineCursor {
public:
    LineCursor(const std::vector<ShownLines>& parts, qsizetype from) : m_parts(parts)
    {
        while (m_part < parts.size() && from >= qsizetype(parts[m_part].lines.size())) {
            from -= qsizetype(parts[m_part].lines.size());
            ++m_part;
        }
        m_line = size_t(from);
        skipEmptyParts();
    }
    const ShownLines& part() const { return m_parts[m_part]; }
    size_t line() const { return m_line; }
    void next()
    {
        ++m_line;
        skipEmptyParts();
    }

private:
    void skipEmptyParts()
    {
        while (m_part < m_parts.size() && m_line >= m_parts[m_part].lines.size()) {
            ++m_part;
            m_line = 0;
        }
    }
    const std::vector<ShownLines>& m_parts;
    size_t m_part = 0;
    size_t m_line = 0;
};

// The text the lines show and how their glyphs are written.
struct LineSource {
    const QString& text;
    const std::vector<Span>& paragraphs;
    const CharacterMap* map;
    double baseline; // of a paragraph shown alone
    const std::vector<pdf::GlyphStrings>& fonts;
};

// Writes the line at cursor into content; glyphs: room for the glyphs of a
// paragraph shown alone.
void showLine(pdf::GlyphPageContent& content, const LineSource& source, const LineCursor& cursor,
              std::vector<quint16>& glyphs)
{
    const ShownLines& shown = cursor.part();
    const ShownLines::Line& line = shown.lines[cursor.line()];
    if (line.paragraph >= 0) {
        const Span& paragraph = source.paragraphs[size_t(line.paragraph)];
        glyphs.resize(size_t(paragraph.length));
        const QChar* characters = source.text.constData() + paragraph.start;
        for (qsizetype i = 0; i < paragraph.length; ++i)
            glyphs[size_t(i)] = source.map->glyphOf[characters[i].unicode()];
        content.showRun(0, QPointF(0, source.baseline), glyphs.data(), paragraph.length);
        return;
    }
    for (qsizetype r = line.firstRun; r < shown.endRun(cursor.line()); ++r) {
        const ShownLines::Run& run = shown.runs[size_t(r)];
        const QPointF start(run.x, run.y);
        const quint16* runGlyphs = shown.glyphs.data() + run.first;
        if (run.font == ShownLines::kOutlines) {
            for (qint32 i = 0; i < run.count; ++i)
                content.fillOutline(shown.places[size_t(run.places + i)], shown.outlines[runGlyphs[i]]);
        } else if (run.places >= 0) {
            content.showPlacedGlyphs(run.font, shown.places.data() + run.places, runGlyphs, run.count);
        } else {
            content.showRun(run.font, start, runGlyphs, run.count);
        }
    }
}

// The pages' contents, made on several threads.
std::vector<pdf::PageContent> pageContents(const std::vector<ShownLines>& parts, const Placement& placement,
                                           const LineSource& source, const QColor& color, const Geometry& geometry)
{
    pdf::GlyphPageFrame frame;
    frame.paperHeight = geometry.paper.height();
    frame.origin = QPointF(geometry.left, geometry.top);
    frame.pointsPerUnit = geometry.pointsPerUnit;
    // As wide as the paper, so that nothing is cut at the margins.
    frame.clip = QRectF(-geometry.left / geometry.pointsPerUnit, 0, geometry.paper.width() / geometry.pointsPerUnit,
                        geometry.pageHeight);
    const qsizetype pageCount = qsizetype(placement.pageStarts.size());
    const qsizetype lineCount = qsizetype(placement.tops.size());
    std::vector<pdf::PageContent> contents(static_cast<size_t>(pageCount));
    // Each thread writes pages of its own.
    pdf::PageContent* pages = contents.data();
    const int threads = int(std::clamp<qsizetype>(pageCount / kPagesPerThread, 1, workerThreadCount()));
    runInParallel(threads, [&](int part) {
        const qsizetype first = pageCount * part / threads, end = pageCount * (part + 1) / threads;
        if (first >= end)
            return;
        std::vector<quint16> glyphs;
        LineCursor cursor(parts, placement.pageStarts[size_t(first)]);
        for (qsizetype page = first; page < end; ++page) {
            pdf::GlyphPageContent content(source.fonts, color, frame);
            const qsizetype last = page + 1 < pageCount ? placement.pageStarts[size_t(page) + 1] : lineCount;
            for (qsizetype index = placement.pageStarts[size_t(page)]; index < last; ++index, cursor.next()) {
                content.beginLine(placement.tops[size_t(index)]);
                showLine(content, source, cursor, glyphs);
            }
            pages[page] = content.finish();
        }
    });
    return contents;
}

// The printed characters of every page.
QList<int> printedPerPage(const std::vector<ShownLines>& parts, const Placement& placement)
{
    QList<int> counts(qsizetype(placement.pageStarts.size()), 0);
    qsizetype index = 0, page = 0;
    for (const ShownLines& part : parts)
        for (const ShownLines::Line& line : part.lines) {
            while (page + 1 < counts.size() && placement.pageStarts[size_t(page) + 1] <= index)
                ++page;
            counts[page] += line.printed;
            ++index;
        }
    return counts;
}

Geometry geometryOf(const PrintSettings& settings, const Look& look)
{
    Geometry geometry;
    geometry.paper = turnedPaper(settings);
    geometry.left = settings.leftMargin;
    geometry.top = settings.topMargin;
    geometry.pointsPerUnit = look.pointsPerUnit;
    const QSizeF page = layoutPageSize(textArea(settings) / look.pointsPerUnit);
    geometry.width = page.width();
    geometry.pageHeight = page.height();
    geometry.pageSteps = layoutSteps(geometry.pageHeight);
    return geometry;
}

bool drawsGlyphs(const ShownText& shown)
{
    return std::any_of(shown.fonts.begin(), shown.fonts.end(), [](const LineFont& font) {
        return std::any_of(font.advances.begin(), font.advances.end(), [](double a) { return !std::isnan(a); });
    });
}

} // namespace

std::optional<std::shared_ptr<pdf::PdfDocument>> printStraightPlainText(QString& text, const QVariantMap& attributes,
                                                                        const PrintSettings& settings,
                                                                        QList<int>* printedCharacters)
{
    if (printedCharacters)
        printedCharacters->clear();
    if (!isPrintable(settings))
        return std::nullopt;
    const Look look(attributes);
    const std::optional<Paragraphs> paragraphs = plainParagraphs(text, look);
    Geometry geometry = geometryOf(settings, look);
    if (!paragraphs || !measureLines(look, geometry))
        return std::nullopt;
    const std::optional<CharacterMap> map = mapCharacters(paragraphs->simple, look);
    std::optional<ShownText> shown = showAllLines(text, *paragraphs, attributes, geometry, map ? &*map : nullptr);
    // Text that draws no glyph embeds no font: nothing for this road.
    if (!shown || !drawsGlyphs(*shown))
        return std::nullopt;
    const Placement placement = place(shown->parts, geometry);
    if (!(placement.height < kMaxLayoutHeight))
        return std::nullopt;
    const std::optional<PrintedFonts> fonts = printedFonts(shown->fonts, look, map ? &*map : nullptr);
    if (!fonts)
        return std::nullopt;
    const LineSource source{text, paragraphs->spans, map ? &*map : nullptr, geometry.baseline, fonts->strings};
    std::vector<pdf::PageContent> contents = pageContents(shown->parts, placement, source, look.color, geometry);
    if (printedCharacters)
        *printedCharacters = printedPerPage(shown->parts, placement);
    // The lines are written: their room and the text's is the pages'.
    shown.reset();
    text = QString();
    if (!pdf::replacePages(*fonts->document, geometry.paper, std::move(contents), fonts->fontNames))
        return nullptr;
    return fonts->document;
}

std::optional<std::shared_ptr<pdf::PdfDocument>> printPlainTextFile(const QString& path, const QVariantMap& attributes,
                                                                    const PrintSettings& settings,
                                                                    QList<int>* printedCharacters)
{
    if (!isReadAsPlainText(path))
        return std::nullopt;
    std::optional<QString> text = readPlainTextFile(path);
    if (!text)
        return std::nullopt;
    if (auto printed = printStraightPlainText(*text, attributes, settings, printedCharacters))
        return printed;
    QTextDocument document;
    setPlainTextDocument(document, *text);
    addAttributes(document, attributes, 0, characterCount(document));
    return printToPdfDocument(document, settings, printedCharacters);
}

} // namespace platform::text
