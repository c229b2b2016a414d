#pragma once
// Pages of glyph lines written straight into a document that a painter has
// printed: the fonts it embedded stay, the codes its content gives the
// glyphs are learnt from a page that drew them, and every page's content is
// written here, each run of glyphs at their advances shown as one string
// (the painter places glyph after glyph, some twenty bytes each).
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::pdf {

class PdfDocument;

// How a document's content shows the glyphs of one of its fonts.
struct ShownFont {
    QByteArray resourceName; // its name in the page resources, "/F7"
    std::vector<int> codes; // by glyph index: the code that shows it, -1 when none
    std::vector<double> widths; // by code, up to the last shown: its advance, thousandths of the size
};

// The fonts in which the first page of document shows glyphs: drawn[i] is
// the glyph indexes of the i-th run drawn there, in order, each run in a
// font of its own. nullopt unless the page shows each run's glyphs one
// two-byte code each, upright and unstretched, in a single embedded font.
// A run of glyph 0 alone only embeds its font: it may be shown in any way.
std::optional<std::vector<ShownFont>> shownFonts(const PdfDocument& document, const std::vector<QList<quint32>>& drawn);

// How the glyphs of a shown font are written at one size so that each one
// advances as a layout advanced it: its code, then the adjustment that
// moves the next glyph from where the font's width puts it to where that
// advance does.
class GlyphStrings {
public:
    // advances: by glyph index, in units of size; glyphs without a code in
    // font are not shown.
    GlyphStrings(const ShownFont& font, double size, const std::vector<double>& advances);

    bool shows(quint32 glyph) const { return glyph < m_fragments.size() && !m_fragments[glyph].empty(); }
    // What the layout advances after glyph; shows(glyph) must hold.
    double advance(quint32 glyph) const { return m_advances[glyph]; }

private:
    friend class GlyphPageContent;
    QByteArray m_resourceName;
    double m_size = 0;
    std::vector<std::string> m_fragments; // by glyph index
    std::vector<std::string> m_codes; // by glyph index: the code alone
    std::vector<double> m_advances; // by glyph index
};

// Where a page's lines go: units of pointsPerUnit points, y downwards, from
// origin (points from the paper's top-left corner), drawn within clip
// (units).
struct GlyphPageFrame {
    double paperHeight = 0;
    QPointF origin;
    double pointsPerUnit = 1;
    QRectF clip;
};

// The content of one page, compressed and held as a document holds it:
// replacePages takes it in without a copy. Made on any thread.
class PageContent {
public:
    PageContent();
    ~PageContent();
    PageContent(PageContent&&) noexcept;
    PageContent& operator=(PageContent&&) noexcept;

    bool isNull() const { return !m_data; }

private:
    friend class GlyphPageContent;
    friend bool replacePages(PdfDocument&, const QSizeF&, std::vector<PageContent>, const QList<QByteArray>&);
    struct Data;
    std::unique_ptr<Data> m_data;
};

// The content stream of one page of glyph lines.
class GlyphPageContent {
public:
    // fonts: what showRun's font indexes stand for; they live as long as
    // this.
    GlyphPageContent(const std::vector<GlyphStrings>& fonts, const QColor& color, const GlyphPageFrame& frame);
    // Starts a line with its origin y units down.
    void beginLine(double y);
    // Shows glyphs of fonts[font] (each one that it shows) from start,
    // measured from the line's origin (x along it, y down to the baseline),
    // each glyph at the advance of the one before.
    void showRun(int font, const QPointF& start, const quint16* glyphs, qsizetype count);
    // The same with each glyph at a place of its own, measured as start.
    void showPlacedGlyphs(int font, const QPointF* places, const quint16* glyphs, qsizetype count);
    // Fills outline (units, y down) in the text's colour with its origin at
    // place, measured as start; it holds no text.
    void fillOutline(const QPointF& place, const QPainterPath& outline);
    // The content, compressed.
    PageContent finish();

private:
    void selectFont(int font);
    void moveTo(const QPointF& place);

    const std::vector<GlyphStrings>& m_fonts;
    std::string m_content;
    QPointF m_pen;
    double m_lineY = 0;
    int m_font = -1;
};

// Replaces the pages of document by one page of size (points) for each of
// contents, every one with the resources of the first page, of its fonts
// only those named in fonts. False when that fails (or a content is null).
bool replacePages(PdfDocument& document, const QSizeF& size, std::vector<PageContent> contents,
                  const QList<QByteArray>& fonts);

} // namespace platform::pdf
