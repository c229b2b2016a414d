#include "platform/text/DrawnFaces_p.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/text/PrintedPdf_p.h"
#include "platform/text/TextLog_p.h"

#include <QGlyphRun>
#include <QMutex>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

// Faces kept: a run's documents take one or a few.
constexpr size_t kKeptFaces = 4;
// Glyphs of a font a face takes over from the one before it at the most:
// every document embeds the glyphs of its face.
constexpr qsizetype kMaxTakenGlyphs = 256;
// The page a face is drawn on, points: its pages are replaced anyway.
constexpr QSizeF kFacePaper(200, 200);

// A font of a document as this thread finds it, with the glyphs to draw.
struct FaceFont {
    FontIdentity identity;
    QRawFont raw;
    QList<quint32> glyphs; // ascending
};

// A document whose first page draws the glyphs of its fonts.
struct DrawnFace {
    QByteArray pdf;
    std::vector<FontIdentity> fonts;
    std::vector<std::vector<bool>> holds; // by font, by glyph
    std::vector<pdf::ShownFont> shown; // by font
};

// The font of identity on this thread, as the layout takes it for a line
// that shows it: found the way the layout found it, it is drawn as the
// layout's was (made bolder or slanted where the font has no such face).
std::optional<QRawFont> rawFontFor(const LineFont& font, const Look& look)
{
    QTextLayout layout(font.sample, look.font);
    QTextOption option = look.option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (isFontless(raw))
            continue;
        if (identityOf(raw) == font.identity)
            return raw;
    }
    qCDebug(lcText) << "font not found again:" << font.identity.family << font.identity.style;
    return std::nullopt;
}

// The glyphs of a font that have an advance, ascending.
QList<quint32> glyphsOf(const LineFont& font)
{
    QList<quint32> glyphs;
    for (size_t glyph = 0; glyph < font.advances.size(); ++glyph)
        if (!std::isnan(font.advances[glyph]))
            glyphs << quint32(glyph);
    return glyphs;
}

QStringList fontNames(const std::vector<FaceFont>& fonts)
{
    QStringList names;
    for (const FaceFont& font : fonts)
        names << font.identity.family + QLatin1Char(' ') + font.identity.style;
    return names;
}

std::shared_ptr<const DrawnFace> drawFace(const std::vector<FaceFont>& fonts)
{
    PrintedPdf output(kFacePaper);
    QPainter painter;
    if (!output.isValid() || !painter.begin(&output.device()))
        return nullptr;
    std::vector<QList<quint32>> drawn;
    for (const FaceFont& font : fonts) {
        QGlyphRun glyphs;
        glyphs.setRawFont(font.raw);
        glyphs.setGlyphIndexes(font.glyphs);
        QList<QPointF> positions;
        for (qsizetype i = 0; i < font.glyphs.size(); ++i)
            positions << QPointF(double(i) * font.raw.averageCharWidth(), font.raw.ascent());
        glyphs.setPositions(positions);
        painter.drawGlyphRun(QPointF(), glyphs);
        drawn.push_back(font.glyphs);
    }
    if (!painter.end())
        return nullptr;
    const std::shared_ptr<pdf::PdfDocument> document = output.finish();
    std::optional<std::vector<pdf::ShownFont>> shown = document ? pdf::shownFonts(*document, drawn) : std::nullopt;
    if (!shown) {
        qCDebug(lcText) << "the painter draws the glyphs of these fonts in a way of its own:" << fontNames(fonts);
        return nullptr;
    }
    auto result = std::make_shared<DrawnFace>();
    result->pdf = document->dataRepresentation();
    if (result->pdf.isEmpty())
        return nullptr;
    result->shown = std::move(*shown);
    for (const FaceFont& font : fonts) {
        result->fonts.push_back(font.identity);
        std::vector<bool>& holds = result->holds.emplace_back(size_t(font.glyphs.back()) + 1, false);
        for (const quint32 glyph : font.glyphs)
            holds[glyph] = true;
    }
    return result;
}

class DrawnFaces {
public:
    static DrawnFaces& instance()
    {
        static DrawnFaces faces;
        return faces;
    }

    // A face of the look's fonts that holds their glyphs: one drawn before,
    // else one drawn now for them and for those the last face of the look
    // drew in the same fonts (a few more glyphs in each document, far fewer
    // faces drawn in a run).
    std::shared_ptr<const DrawnFace> faceFor(const QString& look, std::vector<FaceFont>& fonts)
    {
        const QMutexLocker lock(&m_mutex);
        auto entry = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.look == look; });
        if (entry != m_entries.end()) {
            const std::shared_ptr<const DrawnFace> drawn = entry->drawn;
            if (holdsAll(*drawn, fonts)) {
                std::rotate(m_entries.begin(), entry, entry + 1);
                return drawn;
            }
            takeOver(*drawn, fonts);
            m_entries.erase(entry);
        }
        std::shared_ptr<const DrawnFace> drawn = drawFace(fonts);
        if (!drawn)
            return nullptr;
        m_entries.insert(m_entries.begin(), {look, drawn});
        if (m_entries.size() > kKeptFaces)
            m_entries.pop_back();
        return drawn;
    }

private:
    struct Entry {
        QString look;
        std::shared_ptr<const DrawnFace> drawn;
    };

    static qsizetype fontIn(const DrawnFace& drawn, const FontIdentity& identity)
    {
        const auto found = std::find(drawn.fonts.begin(), drawn.fonts.end(), identity);
        return found == drawn.fonts.end() ? -1 : found - drawn.fonts.begin();
    }

    static bool holdsAll(const DrawnFace& drawn, const std::vector<FaceFont>& fonts)
    {
        return std::all_of(fonts.begin(), fonts.end(), [&](const FaceFont& font) {
            const qsizetype index = fontIn(drawn, font.identity);
            if (index < 0)
                return false;
            const std::vector<bool>& holds = drawn.holds[size_t(index)];
            return std::all_of(font.glyphs.begin(), font.glyphs.end(),
                               [&](quint32 glyph) { return glyph < holds.size() && holds[glyph]; });
        });
    }

    static void takeOver(const DrawnFace& drawn, std::vector<FaceFont>& fonts)
    {
        for (FaceFont& font : fonts) {
            const qsizetype index = fontIn(drawn, font.identity);
            if (index < 0)
                continue;
            const std::vector<bool>& holds = drawn.holds[size_t(index)];
            QList<quint32> taken;
            for (size_t glyph = 0; glyph < holds.size() && taken.size() < kMaxTakenGlyphs; ++glyph)
                if (holds[glyph] && !std::binary_search(font.glyphs.begin(), font.glyphs.end(), quint32(glyph)))
                    taken << quint32(glyph);
            font.glyphs += taken;
            std::sort(font.glyphs.begin(), font.glyphs.end());
        }
    }

    QMutex m_mutex;
    std::vector<Entry> m_entries; // the most recently used first
};

} // namespace

std::optional<PrintedFonts> printedFonts(const std::vector<LineFont>& fonts, const Look& look, const CharacterMap* map)
{
    std::vector<FaceFont> faceFonts;
    for (size_t index = 0; index < fonts.size(); ++index) {
        const LineFont& font = fonts[index];
        // A font shown without glyphs is embedded with its first, the one
        // every embedded font holds.
        QList<quint32> glyphs = glyphsOf(font);
        if (glyphs.isEmpty())
            glyphs << 0;
        const std::optional<QRawFont> raw
            = index == 0 && map ? std::optional<QRawFont>(map->font) : rawFontFor(font, look);
        if (!raw)
            return std::nullopt;
        faceFonts.push_back({font.identity, *raw, std::move(glyphs)});
    }
    if (faceFonts.empty())
        return std::nullopt;
    const std::shared_ptr<const DrawnFace> face = DrawnFaces::instance().faceFor(look.font.key(), faceFonts);
    if (!face)
        return std::nullopt;
    PrintedFonts result;
    result.document = pdf::PdfDocument::fromData(face->pdf);
    if (!result.document)
        return std::nullopt;
    for (const LineFont& font : fonts) {
        const auto found = std::find(face->fonts.begin(), face->fonts.end(), font.identity);
        const pdf::ShownFont none;
        const pdf::ShownFont& shown
            = found == face->fonts.end() ? none : face->shown[size_t(found - face->fonts.begin())];
        result.fontNames << shown.resourceName;
        const pdf::GlyphStrings& strings = result.strings.emplace_back(shown, font.identity.pixelSize, font.advances);
        for (size_t glyph = 0; glyph < font.advances.size(); ++glyph)
            if (!std::isnan(font.advances[glyph]) && !strings.shows(quint32(glyph)))
                return std::nullopt;
    }
    return result;
}

} // namespace platform::text
