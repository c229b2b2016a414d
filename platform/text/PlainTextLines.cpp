#include "platform/text/PlainTextLines_p.h"

#include "platform/ParallelWork.h"
#include "platform/text/PlainTextReader.h"
#include "platform/text/PrintLayout_p.h"
#include "platform/text/TextPrinter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::text {

namespace {

// Characters one thread lays out at the least (a quarter of a megabyte of
// text): each thread loads fonts and layout caches of its own, which would
// weigh on a short text more than the time they save.
constexpr qsizetype kCharactersPerThread = 256 * 1024;
// Glyph indexes a line's runs hold: two bytes.
constexpr quint32 kMaxGlyph = std::numeric_limits<quint16>::max();

QString textOf(const QString& text, const Span& span)
{
    return QString::fromRawData(text.constData() + span.start, span.length);
}

// What a character makes of the paragraph it stands in.
enum class Verdict : unsigned char {
    Unknown,
    Simple, // drawn alone from the text's own font
    Laid, // needs the layout: another script, font or direction, a mark
    Structure, // the document road builds something else of it
};

// Whether c is drawn from the text font's own glyph, left to right,
// whatever its neighbours: letters, digits, punctuation, spaces and
// symbols of the Latin and common scripts that the font itself holds, and
// tabs. own: metrics of the font alone, without the fonts that stand in
// for it.
bool isSimple(QChar c, const QFontMetricsF& own)
{
    if (c == u'\t')
        return true;
    if (c.isSurrogate() || c.isNonCharacter())
        return false;
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    if (c.script() != QChar::Script_Common && c.script() != QChar::Script_Latin)
        return false;
    switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirNSM:
        return false;
    default:
        break;
    }
    return own.inFont(c);
}

Verdict verdictOf(QChar c, const QFontMetricsF& own)
{
    // Inline objects and frames.
    if (c == QChar::ObjectReplacementCharacter || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
        return Verdict::Structure;
    return isSimple(c, own) ? Verdict::Simple : Verdict::Laid;
}

// The direction the document gives a paragraph: that of its first strongly
// directed character, left to right when it has none.
Qt::LayoutDirection directionOf(QStringView paragraph)
{
    for (const char32_t c : paragraph.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return Qt::LeftToRight;
}

// The side a paragraph aligned to its start (or its end) is drawn on: a
// right-to-left paragraph swaps left and right, as the document does,
// unless the alignment says it is absolute.
Qt::Alignment sideOf(Qt::LayoutDirection direction, Qt::Alignment alignment)
{
    Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (!horizontal)
        horizontal = Qt::AlignLeft;
    if (!(alignment & Qt::AlignAbsolute) && (horizontal & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direction == Qt::RightToLeft)
            horizontal ^= Qt::AlignLeft | Qt::AlignRight;
        horizontal |= Qt::AlignAbsolute;
    }
    return (alignment & ~Qt::AlignHorizontal_Mask) | horizontal;
}

// Characters the layout draws nothing for yet gives an advance: it counts
// that advance where a line's glyphs change font, drawing does not.
bool isDroppedWithAdvance(QChar c)
{
    return (c.category() == QChar::Other_Control && c != u'\t') || c == QChar::SoftHyphen;
}

int printedCharactersOf(QStringView line)
{
    return int(std::count_if(line.begin(), line.end(), [](QChar c) { return !c.isSpace(); }));
}

// The index of room in shown's rooms, added when new; -1 when there are
// more than a line can tell apart.
int roomIndex(ShownLines& shown, const ShownLines::Room& room)
{
    const auto found = std::find(shown.rooms.begin(), shown.rooms.end(), room);
    if (found != shown.rooms.end())
        return int(found - shown.rooms.begin());
    if (shown.rooms.size() > std::numeric_limits<quint16>::max())
        return -1;
    shown.rooms.push_back(room);
    return int(shown.rooms.size()) - 1;
}

// Shows a paragraph that fits its line without the layout's help: its
// glyphs one after the other at their advances, as the layout would place
// them. False for one that would need the layout (a tab, a character
// that is not simple, too wide).
bool showAlone(ShownLines& shown, QStringView paragraph, size_t index, const CharacterMap& map,
               const Geometry& geometry)
{
    double width = 0;
    for (const QChar c : paragraph)
        width += map.advanceOf[c.unicode()];
    // NaN fails the comparison.
    const int room = roomIndex(shown, {qint32(geometry.heightSteps), qint32(geometry.advanceSteps)});
    if (!(width <= geometry.width) || room < 0)
        return false;
    ShownLines::Line line;
    line.firstRun = qint32(shown.runs.size());
    line.paragraph = qint32(index);
    line.printed = printedCharactersOf(paragraph);
    line.room = quint16(room);
    line.endsParagraph = true;
    shown.lines.push_back(line);
    return true;
}

// The fonts one thread's lines are shown in, known by their engines there.
class ThreadFonts {
public:
    explicit ThreadFonts(std::vector<LineFont>& fonts) : m_fonts(fonts) { }

    // The index of font in the list, added when new with the line that
    // shows it.
    int indexOf(const QRawFont& font, QStringView line)
    {
        for (const auto& [known, index] : m_known)
            if (known == font)
                return index;
        const FontIdentity identity = identityOf(font);
        auto found
            = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const LineFont& f) { return f.identity == identity; });
        if (found == m_fonts.end())
            found = m_fonts.insert(m_fonts.end(), LineFont{identity, {}, line.toString()});
        const int index = int(found - m_fonts.begin());
        m_known.emplace_back(font, index);
        return index;
    }

    // The advances of glyphs in fonts[index], each looked up once.
    const std::vector<double>& advances(int index, const QRawFont& font, const QList<quint32>& glyphs)
    {
        std::vector<double>& advances = m_fonts[size_t(index)].advances;
        QList<quint32> missing;
        for (const quint32 glyph : glyphs)
            if (glyph >= advances.size() || std::isnan(advances[glyph]))
                missing << glyph;
        if (!missing.isEmpty()) {
            const QList<QPointF> found = font.advancesForGlyphIndexes(missing, QRawFont::UseDesignMetrics);
            const quint32 largest = *std::max_element(missing.begin(), missing.end());
            if (advances.size() <= largest)
                advances.resize(size_t(largest) + 1, qQNaN());
            for (qsizetype i = 0; i < missing.size() && i < found.size(); ++i)
                advances[missing[i]] = found[i].x();
        }
        return advances;
    }

private:
    std::vector<LineFont>& m_fonts;
    std::vector<std::pair<QRawFont, int>> m_known;
};

// The layout's box for a character no font has, as the painter fills it: a
// square as high as the box font, less three units, standing on its baseline
// from the box's top.
QPainterPath boxOutline(const QRawFont& font)
{
    const double size = font.ascent();
    QPainterPath box;
    box.setFillRule(Qt::WindingFill);
    box.addRect(QRectF(0, -size, size - 3, size - 3));
    return box;
}

void showOutlines(ShownLines& shown, const QGlyphRun& run, const QList<QPointF>& positions, double lineTop)
{
    const QPainterPath outline = boxOutline(run.rawFont());
    auto found = std::find(shown.outlines.begin(), shown.outlines.end(), outline);
    if (found == shown.outlines.end())
        found = shown.outlines.insert(shown.outlines.end(), outline);
    const quint16 index = quint16(found - shown.outlines.begin());
    shown.runs.push_back({0, 0, qint32(shown.glyphs.size()), qint32(positions.size()), qint32(shown.places.size()),
                          ShownLines::kOutlines});
    for (const QPointF& position : positions) {
        shown.glyphs.push_back(index);
        shown.places.emplace_back(position.x(), position.y() - lineTop);
    }
}

// Appends the glyph runs of a laid out line; false when the document road
// would lay it out otherwise: wider than the text, taller than a page, or
// taking a room of its own.
bool showLine(ShownLines& shown, ThreadFonts& fonts, const QTextLine& line, QStringView text, const Geometry& geometry)
{
    const ShownLines::Room room{qint32(layoutSteps(line.height())),
                                qint32(layoutSteps(std::ceil(line.ascent() + line.descent() + line.leading())))};
    if (line.naturalTextWidth() > geometry.width || !(room.advanceSteps > 0) || room.heightSteps < room.advanceSteps
        || room.heightSteps > geometry.pageSteps)
        return false;
    const int roomAt = roomIndex(shown, room);
    if (roomAt < 0)
        return false;
    ShownLines::Line entry;
    entry.room = quint16(roomAt);
    entry.firstRun = qint32(shown.runs.size());
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QList<QPointF> positions = run.positions();
        const QList<quint32> glyphs = run.glyphIndexes();
        if (positions.size() != glyphs.size())
            return false;
        if (glyphs.isEmpty()) {
            // The painter embeds the font of characters it draws nothing
            // for all the same.
            if (!isFontless(run.rawFont()))
                fonts.indexOf(run.rawFont(), text);
            continue;
        }
        if (*std::max_element(glyphs.begin(), glyphs.end()) > kMaxGlyph)
            return false;
        const QRawFont font = run.rawFont();
        if (isFontless(font)) {
            showOutlines(shown, run, positions, line.y());
            continue;
        }
        const int index = fonts.indexOf(font, text);
        if (index > std::numeric_limits<qint16>::max())
            return false;
        const std::vector<double>& advances = fonts.advances(index, font, glyphs);
        // Glyphs one after the other at their advances on one baseline are
        // shown as one string; others each at its place.
        bool inLine = true;
        for (qsizetype i = 1; i < glyphs.size() && inLine; ++i)
            inLine = positions[i].y() == positions.front().y()
                && positions[i].x() - positions[i - 1].x() == advances[glyphs[i - 1]];
        ShownLines::Run shownRun{float(positions.front().x()),
                                 float(positions.front().y() - line.y()),
                                 qint32(shown.glyphs.size()),
                                 qint32(glyphs.size()),
                                 -1,
                                 qint16(index)};
        if (!inLine) {
            shownRun.places = qint32(shown.places.size());
            for (const QPointF& position : positions)
                shown.places.emplace_back(position.x(), position.y() - line.y());
        }
        shown.runs.push_back(shownRun);
        for (const quint32 glyph : glyphs)
            shown.glyphs.push_back(quint16(glyph));
    }
    shown.lines.push_back(entry);
    return true;
}

// Lays a paragraph out alone as the document lays out its block and shows
// its lines.
bool layOut(ShownLines& shown, ThreadFonts& fonts, const QString& paragraph, const Look& look, const Geometry& geometry)
{
    QTextLayout layout(paragraph, look.font);
    QTextOption option = look.option;
    const Qt::LayoutDirection direction = directionOf(paragraph);
    option.setTextDirection(direction);
    // The document aligns a paragraph to the side it starts from.
    option.setAlignment(sideOf(direction, option.alignment()));
    layout.setTextOption(option);
    // Shaped once, for breaking the lines and for showing them.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(geometry.width);
    }
    layout.endLayout();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qsizetype runs = qsizetype(shown.runs.size());
        const QStringView text = QStringView(paragraph).mid(line.textStart(), line.textLength());
        if (!showLine(shown, fonts, line, text, geometry))
            return false;
        if (std::any_of(shown.runs.begin() + runs + 1, shown.runs.end(),
                        [&](const ShownLines::Run& run) { return run.font != shown.runs[size_t(runs)].font; })
            && std::any_of(text.begin(), text.end(), isDroppedWithAdvance))
            return false;
        shown.lines.back().printed = printedCharactersOf(text);
        shown.lines.back().endsParagraph = i + 1 == layout.lineCount();
    }
    return true;
}

// The lines of paragraphs [first, end) as the document road breaks them (at
// the text width, leading included).
ShownLines showParagraphs(const QString& text, const std::vector<Span>& paragraphs, size_t first, size_t end,
                          const QVariantMap& attributes, const Geometry& geometry, const CharacterMap* map,
                          const FontIdentity& mapIdentity)
{
    ShownLines result;
    // A line for most paragraphs.
    result.lines.reserve(end - first);
    if (map)
        result.fonts.push_back({mapIdentity, {}, {}});
    ThreadFonts fonts(result.fonts);
    // Made when a paragraph needs the layout.
    std::optional<Look> look;
    for (size_t p = first; p < end && result.shown; ++p) {
        const QString paragraph = textOf(text, paragraphs[p]);
        if (map && showAlone(result, paragraph, p, *map, geometry))
            continue;
        if (!look)
            look.emplace(attributes);
        result.shown = layOut(result, fonts, paragraph, *look, geometry);
    }
    result.lines.shrink_to_fit();
    result.runs.shrink_to_fit();
    result.glyphs.shrink_to_fit();
    result.places.shrink_to_fit();
    return result;
}

// Takes the advances of from into to; false when a glyph's differ.
bool mergeAdvances(std::vector<double>& to, const std::vector<double>& from)
{
    if (to.size() < from.size())
        to.resize(from.size(), qQNaN());
    for (size_t glyph = 0; glyph < from.size(); ++glyph) {
        if (std::isnan(from[glyph]))
            continue;
        if (!std::isnan(to[glyph]) && to[glyph] != from[glyph])
            return false;
        to[glyph] = from[glyph];
    }
    return true;
}

// The map's font with the advances of the simple characters of the text.
LineFont mapFont(const CharacterMap& map, const QString& simple)
{
    LineFont font{identityOf(map.font), {}, {}};
    for (const QChar c : simple) {
        const quint16 glyph = map.glyphOf[c.unicode()];
        if (font.advances.size() <= glyph)
            font.advances.resize(size_t(glyph) + 1, qQNaN());
        if (!std::isnan(map.advanceOf[c.unicode()]))
            font.advances[glyph] = map.advanceOf[c.unicode()];
    }
    return font;
}

// Takes the fonts of part into fonts, its runs then counting in fonts;
// false when a glyph's advances differ.
bool joinFonts(std::vector<LineFont>& fonts, ShownLines& part)
{
    std::vector<int> indexes;
    for (const LineFont& font : part.fonts) {
        auto found
            = std::find_if(fonts.begin(), fonts.end(), [&](const LineFont& f) { return f.identity == font.identity; });
        if (found == fonts.end())
            found = fonts.insert(fonts.end(), LineFont{font.identity, {}, font.sample});
        if (!mergeAdvances(found->advances, font.advances) || fonts.size() > size_t(std::numeric_limits<qint16>::max()))
            return false;
        indexes.push_back(int(found - fonts.begin()));
    }
    for (ShownLines::Run& run : part.runs)
        if (run.font != ShownLines::kOutlines)
            run.font = qint16(indexes[size_t(run.font)]);
    part.fonts.clear();
    return true;
}

} // namespace

Look::Look(const QVariantMap& attributes)
{
    QTextDocument model;
    setPlainTextDocument(model, QStringLiteral("x"));
    addAttributes(model, attributes, 0, 1);
    pointsPerUnit = kPointsPerInch / layoutDpi(model);
    prepareLayout(model, pointsPerUnit);
    const QTextCharFormat format = model.begin().begin().fragment().charFormat();
    font = format.font();
    // Text without a colour of its own prints black.
    color = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
    option = model.defaultTextOption();
}

std::optional<Paragraphs> plainParagraphs(const QString& text, const Look& look)
{
    QFont own = look.font;
    own.setStyleStrategy(QFont::StyleStrategy(own.styleStrategy() | QFont::NoFontMerging));
    const QFontMetricsF metrics(own);
    // Verdicts by character, found once each.
    std::vector<Verdict> verdicts(0x10000, Verdict::Unknown);
    Paragraphs result;
    std::vector<Span>& paragraphs = result.spans;
    Span paragraph;
    const QChar* chars = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = chars[i];
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
            paragraph.length = i - paragraph.start;
            paragraphs.push_back(paragraph);
            if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
                ++i;
            paragraph.start = i + 1;
            continue;
        }
        Verdict& verdict = verdicts[c.unicode()];
        if (verdict == Verdict::Unknown) {
            verdict = verdictOf(c, metrics);
            if (verdict == Verdict::Simple)
                result.simple += c;
        }
        if (verdict == Verdict::Structure)
            return std::nullopt;
    }
    paragraph.length = size - paragraph.start;
    paragraphs.push_back(paragraph);
    // Kept while the pages are written, beside the text and its lines.
    paragraphs.shrink_to_fit();
    return result;
}

bool isFontless(const QRawFont& font)
{
    // A font of no size and no name.
    return !(font.pixelSize() > 0);
}

FontIdentity identityOf(const QRawFont& font)
{
    return {font.familyName(), font.styleName(),  font.pixelSize(),
            font.weight(),     int(font.style()), font.fontTable("head")};
}

qint64 layoutSteps(double units) { return qint64(std::llround(units * kLayoutSteps)); }

bool measureLines(const Look& look, Geometry& geometry)
{
    QTextLayout layout(QStringLiteral(" "), look.font);
    QTextOption option = look.option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(geometry.width);
    layout.endLayout();
    geometry.lineHeight = line.height();
    geometry.lineAdvance = std::ceil(line.ascent() + line.descent() + line.leading());
    const QList<QGlyphRun> runs = line.glyphRuns();
    geometry.baseline = runs.isEmpty() || runs.front().positions().isEmpty()
        ? qQNaN()
        : runs.front().positions().front().y() - line.y();
    geometry.heightSteps = layoutSteps(geometry.lineHeight);
    geometry.advanceSteps = layoutSteps(geometry.lineAdvance);
    return geometry.advanceSteps > 0 && geometry.heightSteps >= geometry.advanceSteps
        && geometry.heightSteps <= geometry.pageSteps && std::isfinite(geometry.baseline);
}

std::optional<CharacterMap> mapCharacters(const QString& simple, const Look& look)
{
    const QString drawn = QString(simple).remove(u'\t');
    if (drawn.isEmpty())
        return std::nullopt;
    QTextLayout layout(drawn, look.font);
    QTextOption option = look.option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    CharacterMap map;
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (glyphs.isEmpty())
            map.font = run.rawFont();
        else if (run.rawFont() != map.font)
            return std::nullopt;
        glyphs += run.glyphIndexes();
    }
    if (glyphs.size() != drawn.size() || *std::max_element(glyphs.begin(), glyphs.end()) > kMaxGlyph)
        return std::nullopt;
    // Each glyph advances as the layout advances it, by the font's own
    // unhinted metrics.
    const QList<QPointF> advances = map.font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    map.glyphOf.assign(0x10000, 0);
    map.advanceOf.assign(0x10000, qQNaN());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        map.glyphOf[drawn[i].unicode()] = quint16(glyphs[i]);
        map.advanceOf[drawn[i].unicode()] = advances[i].x();
    }
    return map;
}

std::optional<ShownText> showAllLines(const QString& text, const Paragraphs& paragraphs, const QVariantMap& attributes,
                                      const Geometry& geometry, const CharacterMap* map)
{
    const std::vector<Span>& spans = paragraphs.spans;
    // Runs count characters and glyphs in 32 bits.
    if (text.size() > std::numeric_limits<qint32>::max() / 2)
        return std::nullopt;
    const int threads = int(std::clamp<qsizetype>(text.size() / kCharactersPerThread, 1, workerThreadCount()));
    // Paragraphs shared out by their characters.
    std::vector<size_t> bounds{0};
    for (size_t p = 0; p < spans.size() && int(bounds.size()) < threads; ++p)
        if (spans[p].start >= text.size() * qsizetype(bounds.size()) / threads)
            bounds.push_back(p);
    bounds.push_back(spans.size());
    ShownText result;
    if (map)
        result.fonts.push_back(mapFont(*map, paragraphs.simple));
    const FontIdentity mapIdentity = map ? result.fonts.front().identity : FontIdentity();
    result.parts.resize(bounds.size() - 1);
    runInParallel(int(result.parts.size()), [&](int part) {
        result.parts[size_t(part)] = showParagraphs(text, spans, bounds[size_t(part)], bounds[size_t(part) + 1],
                                                    attributes, geometry, map, mapIdentity);
    });
    for (ShownLines& part : result.parts)
        if (!part.shown || !joinFonts(result.fonts, part))
            return std::nullopt;
    return result;
}

} // namespace platform::text
