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

// Pages whose contents one thread writes at the least: below that a thread
// costs more than it saves.
constexpr int kPagesPerThread = 24;

// Where the document road puts each line: down the page, the advance apart
// within a paragraph and the full height after one; a line that would
// cross the page's foot starts the next page.
struct Placement {
    std::vector<double> tops;          // of each line, from its page's top
    std::vector<qsizetype> pageStarts; // the first line of each page
    double height = 0;                 // of all the text
};

Placement place(const std::vector<ShownLines>& parts, const Geometry& geometry)
{
    Placement placement;
    placement.pageStarts.push_back(0);
    qint64 y = 0, pageTop = 0;
    qsizetype index = 0;
    for (const ShownLines& part : parts) {
        for (const ShownLines::Line& line : part.lines) {
            if (y + line.heightSteps > pageTop + geometry.pageSteps) {
                pageTop += geometry.pageSteps;
                y = std::max(y, pageTop);
                placement.pageStarts.push_back(index);
            }
            placement.tops.push_back(double(y - pageTop) / kLayoutSteps);
            const qint64 bottom = y + line.heightSteps;
            y += line.advanceSteps;
            if (line.endsParagraph)
                y = std::max(y, bottom);
            ++index;
        }
    }
    placement.height = double(y) / kLayoutSteps;
    return placement;
}

// Writes a line's runs into content.
void showLine(pdf::GlyphPageContent& content, const ShownLines& shown, const ShownLines::Line& line)
{
    for (qsizetype r = line.firstRun; r < line.endRun; ++r) {
        const ShownLines::Run& run = shown.runs[size_t(r)];
        const quint16* glyphs = shown.glyphs.data() + run.first;
        if (run.font == ShownLines::kOutlines) {
            for (qsizetype i = 0; i < run.count; ++i)
                content.fillOutline(shown.places[size_t(run.places + i)], shown.outlines[glyphs[i]]);
        } else if (run.places >= 0)
            content.showPlacedGlyphs(run.font, shown.places.data() + run.places, glyphs, run.count);
        else
            content.showRun(run.font, run.start, glyphs, run.count);
    }
}

// The pages' contents, made on several threads.
QList<QByteArray> pageContents(const std::vector<ShownLines>& parts, const Placement& placement,
                               const std::vector<pdf::GlyphStrings>& fonts, const QColor& color,
                               const Geometry& geometry)
{
    struct Line {
        const ShownLines* part;
        const ShownLines::Line* line;
    };
    std::vector<Line> lines;
    for (const ShownLines& part : parts)
        for (const ShownLines::Line& line : part.lines)
            lines.push_back({&part, &line});
    pdf::GlyphPageFrame frame;
    frame.paperHeight = geometry.paper.height();
    frame.origin = QPointF(geometry.left, geometry.top);
    frame.pointsPerUnit = geometry.pointsPerUnit;
    // As wide as the paper, so that nothing is cut at the margins.
    frame.clip = QRectF(-geometry.left / geometry.pointsPerUnit, 0, geometry.paper.width() / geometry.pointsPerUnit,
                        geometry.pageHeight);
    const qsizetype pageCount = qsizetype(placement.pageStarts.size());
    std::vector<QByteArray> contents(static_cast<size_t>(pageCount));
    const int threads = int(std::clamp<qsizetype>(pageCount / kPagesPerThread, 1, workerThreadCount()));
    runInParallel(threads, [&](int part) {
        for (qsizetype page = pageCount * part / threads; page < pageCount * (part + 1) / threads; ++page) {
            pdf::GlyphPageContent content(fonts, color, frame);
            const qsizetype end = page + 1 < pageCount ? placement.pageStarts[size_t(page) + 1] : qsizetype(lines.size());
            for (qsizetype index = placement.pageStarts[size_t(page)]; index < end; ++index) {
                content.beginLine(placement.tops[size_t(index)]);
                showLine(content, *lines[size_t(index)].part, *lines[size_t(index)].line);
            }
            contents[size_t(page)] = content.finish();
        }
    });
    return QList<QByteArray>(std::make_move_iterator(contents.begin()), std::make_move_iterator(contents.end()));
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
    return std::any_of(shown.parts.begin(), shown.parts.end(), [](const ShownLines& part) { return !part.glyphs.empty(); });
}

} // namespace

std::optional<std::shared_ptr<pdf::PdfDocument>> printStraightPlainText(const QString& text,
                                                                        const QVariantMap& attributes,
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
    const std::optional<ShownText> shown =
        showAllLines(text, *paragraphs, attributes, geometry, map ? &*map : nullptr);
    // Text that draws no glyph embeds no font: nothing for this road.
    if (!shown || !drawsGlyphs(*shown))
        return std::nullopt;
    const Placement placement = place(shown->parts, geometry);
    if (!(placement.height < kMaxLayoutHeight))
        return std::nullopt;
    const std::optional<PrintedFonts> fonts = printedFonts(shown->fonts, look, map ? &*map : nullptr);
    if (!fonts)
        return std::nullopt;
    if (!pdf::replacePages(*fonts->document, geometry.paper,
                           pageContents(shown->parts, placement, fonts->strings, look.color, geometry),
                           fonts->fontNames))
        return nullptr;
    if (printedCharacters)
        *printedCharacters = printedPerPage(shown->parts, placement);
    return fonts->document;
}

std::optional<std::shared_ptr<pdf::PdfDocument>> printPlainTextFile(const QString& path,
                                                                    const QVariantMap& attributes,
                                                                    const PrintSettings& settings,
                                                                    QList<int>* printedCharacters)
{
    if (!isReadAsPlainText(path))
        return std::nullopt;
    const std::optional<QString> text = readPlainTextFile(path);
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
