#pragma once
// Private to platform/text: the lines of plain text as the document road
// breaks and places them, found without a document. A paragraph of simple
// characters that fits its line is shown glyph by glyph from the font's own
// map; any other is laid out alone, as the document lays out its block, on
// several threads. Lines come out as runs of glyphs in the fonts the layout
// took, with the room each line takes.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QSizeF>
#include <QString>
#include <QTextOption>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace platform::text {

// How the document road lays out and draws plain text in the attributes'
// font. Made on the thread that uses it: a font keeps its engines for one
// thread.
struct Look {
    QFont font;
    QTextOption option; // as the document's; the direction is each paragraph's
    QColor color;
    double pointsPerUnit = 1;

    explicit Look(const QVariantMap& attributes);
};

// A run of the text: a paragraph, or a line of one.
struct Span {
    qsizetype start = 0;
    qsizetype length = 0;
};

struct Paragraphs {
    std::vector<Span> spans;
    QString simple; // each simple character of the text once
};

// The paragraphs of text as the document road makes them (a line feed, a
// carriage return, both together or a paragraph separator ends one), with
// the characters that the text's own font draws alone, left to right,
// whatever their neighbours. nullopt when a character would make the
// document road build something other than a paragraph of text (controls
// other than tabs, object and frame markers, line separators).
std::optional<Paragraphs> plainParagraphs(const QString& text, const Look& look);

// A font glyphs are shown in, as the layout of any thread takes it: its
// file, size, and the weight and slant asked of it (which the painter makes
// up where the file has none).
struct FontIdentity {
    QString family, style;
    double pixelSize = 0;
    int weight = 0;
    int italic = 0;
    QByteArray head; // the font's header table: tells files of one name apart

    bool operator==(const FontIdentity&) const = default;
};

FontIdentity identityOf(const QRawFont& font);

// A font of the document and the advances of the glyphs shown in it.
struct LineFont {
    FontIdentity identity;
    std::vector<double> advances; // by glyph index, layout units; NaN for a glyph not shown
    QString sample; // a line that shows it, when it is not the map's
};

// Whether the layout took font for characters that no font has: it draws
// their boxes as outlines.
bool isFontless(const QRawFont& font);

// How the lines are laid out, in layout units; sizes that the layout holds
// exactly also in whole steps of its precision.
struct Geometry {
    QSizeF paper;
    double left = 0, top = 0; // the text area's corner on the paper, points
    double pointsPerUnit = 1;
    double width = 0; // of a line
    double pageHeight = 0;
    double lineHeight = 0; // what a line of the text's font takes at the end of its paragraph
    double lineAdvance = 0; // from one line to the next within it
    double baseline = 0; // from a line's top
    qint64 pageSteps = 0, heightSteps = 0, advanceSteps = 0;
};

qint64 layoutSteps(double units);

// Measures a line of look's font into geometry; false when the text's lines
// would be laid out by rules of their own (taller than the page, or taking
// no room).
bool measureLines(const Look& look, Geometry& geometry);

// The text's own font: the glyph and advance the layout gives each simple
// character. Font 0 of every document that has simple characters.
struct CharacterMap {
    QRawFont font; // of the thread that made the map
    std::vector<quint16> glyphOf;
    std::vector<double> advanceOf; // NaN for a character drawn otherwise (a tab)
};

// The map of the simple characters; nullopt when the layout does not draw
// them all from one font, one glyph each.
std::optional<CharacterMap> mapCharacters(const QString& simple, const Look& look);

// Lines of a part of the text, each as glyph runs.
struct ShownLines {
    struct Run {
        float x = 0, y = 0; // its start from the line's origin
        qint32 first = 0; // into glyphs
        qint32 count = 0;
        qint32 places = -1; // into places when each glyph has a place of its own
        qint16 font = 0; // into fonts; kOutlines: glyphs index outlines, each at its place
    };
    static constexpr int kOutlines = -1;
    // The room a line takes down the page.
    struct Room {
        qint32 heightSteps = 0, advanceSteps = 0;
        bool operator==(const Room&) const = default;
    };
    struct Line {
        qint32 firstRun = 0; // its runs go on up to the next line's first
        qint32 paragraph = -1; // a paragraph shown alone, in the map's glyphs on the baseline; -1 else
        qint32 printed = 0; // characters other than white space
        quint16 room = 0; // into rooms
        bool endsParagraph = false;
    };
    std::vector<quint16> glyphs;
    std::vector<QPointF> places; // from the line's origin
    // Glyphs of no font (characters no font has), which the painter fills
    // as outlines and which hold no text.
    std::vector<QPainterPath> outlines;
    std::vector<Run> runs;
    std::vector<Room> rooms; // the few rooms the lines take
    std::vector<Line> lines;
    std::vector<LineFont> fonts;
    bool shown = true; // false: a line the document road lays out otherwise

    // The runs of lines[index].
    qsizetype endRun(size_t index) const
    {
        return index + 1 < lines.size() ? lines[index + 1].firstRun : qsizetype(runs.size());
    }
};

// Every line of the text as the document road breaks it, shown on several
// threads, with the fonts of all parts in one list (the map's font first);
// nullopt when a line would not be laid out as a line of text (wider than
// the text area, taller than a page, in a font that cannot be told apart),
// or the text is too long for the lines to count in.
struct ShownText {
    std::vector<ShownLines> parts;
    std::vector<LineFont> fonts;
};
std::optional<ShownText> showAllLines(const QString& text, const Paragraphs& paragraphs, const QVariantMap& attributes,
                                      const Geometry& geometry, const CharacterMap* map);

} // namespace platform::text
