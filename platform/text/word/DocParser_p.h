#pragma once
// Private to the Word 97 reader: the parser of a Word 97 (and Word 6 and
// 95) document, which reads its text, properties, styles, lists, tables,
// sections, headers, notes and drawings from the WordDocument, table and
// Data streams and writes them through a rich text builder. Its work is
// spread over files by concern: the streams and pieces (DocReader.cpp),
// fonts, styles, lists and property modifiers (DocProperties.cpp), the
// text of paragraphs and stories (DocText.cpp), tables (DocTables.cpp),
// and sections, headers, notes and floating content (DocStories.cpp).
#include "platform/text/ListLabels.h"
#include "platform/text/PageFurniture.h"
#include "platform/text/RichTextBuilder.h"
#include "platform/text/word/DocDrawings_p.h"
#include "platform/text/word/DocFile_p.h"
#include "platform/text/word/DocParagraphLook_p.h"
#include "platform/text/word/DocTableGrid_p.h"
#include "platform/text/word/Word6Format_p.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <array>
#include <optional>

class QTextDocument;

namespace platform::text::doc {

inline constexpr int kMaxFieldDepth = 64;
// A field's code is kept this far: its first word names the field.
inline constexpr int kMaxFieldCode = 256;
// The header stories: six separators of the notes, then six for each
// section (even and odd header, even and odd footer, first header and footer).
inline constexpr int kStoriesPerSection = 6;
inline constexpr quint8 kAllStories = 0x3F;
inline constexpr int kMaxFonts = 32767;
inline constexpr int kMaxLists = 32767;
inline constexpr int kMaxStyles = 4095; // style indices are 12 bits
inline constexpr int kNoStyle = 0x0FFF;
// The unit of a cell margin's width that names twips; the others (none,
// automatic, percent) give no margin of their own.
inline constexpr quint8 kTwipsUnit = 3;
inline constexpr int kMaxStyleDepth = 32;
// Word 6's autonumbering levels: 1 to 9 number headings, these list items.
inline constexpr int kWord6ListLevel = 10;

struct Run {
    quint32 fcStart, fcEnd;
    qint64 from, to; // grpprl in the WordDocument stream
    quint16 istd = 0;
};
struct Character {
    char16_t c;
    quint32 fc;
};
// The number format of each level of a list.
// A list level: its label and the indents it gives its items.
struct DocListLevel {
    ListLevelLook look;
    QTextBlockFormat block;
};
using ListLevels = QList<DocListLevel>;
// What a run's modifiers say besides its look.
struct RunExtras {
    qint64 picture = -1;
    bool special = false;
};
struct ParagraphProperties {
    QTextBlockFormat block;
    QList<DocTabStop> tabs;
    DocParagraphLines borders;
    bool inTable = false, rowEnd = false, innerCell = false, innerRowEnd = false;
    int depth = 0;
    int ilfo = 0, ilvl = 0;
    // Word 6 and 95 number paragraphs of their own (levels 10 and up) by
    // the label they describe.
    std::optional<ListLevelLook> autonumber;
    int autonumberLevel = 0;
};
// Styles live in the table stream; their modifiers apply under the direct
// formatting.
struct Style {
    enum Kind { None, Paragraph, Character };
    Kind kind = None;
    int sti = kNoStyle;
    int base = kNoStyle;
    qint64 papxFrom = 0, papxTo = 0;
    qint64 chpxFrom = 0, chpxTo = 0;
    QList<int> chain; // this style and its bases, the farthest base first
    // Paragraph styles, resolved through the chain.
    ParagraphProperties paragraph;
    QTextCharFormat character;
};

class DocParser {
public:
    DocParser(const QByteArray& word, const QByteArray& table, const QByteArray& data, const DocFib& fib,
              RichTextBuilder& builder)
        : m_word(word), m_table(table), m_data(data), m_w{word}, m_t{table}, m_dt{data}, m_fib(fib), m_builder(&builder)
    {
    }

    bool parse();

private:
    // Reads the text, all stories when the pieces hold them; false when
    // they do not hold the body whole.
    bool readPieces(quint32 fcClx, quint32 lcbClx, quint32 bodyLength, quint32 textLength);
    // The characters of a piece; false when the stream does not hold them.
    bool addPiece(quint32 fc, qint64 count, bool eightBit);
    // The pages a bin table names.
    QList<quint32> binTablePages(quint32 fc, quint32 lcb, bool paragraphs) const;
    void readFkps(quint32 fc, quint32 lcb, bool paragraphs);
    void readSections(quint32 fc, quint32 lcb);
    void readFonts(quint32 fc, quint32 lcb);
    void readStyles(quint32 fc, quint32 lcb);
    void resolveStyles();
    void readLists(quint32 fcLst, quint32 lcbLst, quint32 fcLfo, quint32 lcbLfo);
    DocListLevel readListLevel(qint64 at, qint64 end) const;
    const Run* find(const QList<Run>& runs, quint32 fc) const;
    void applyCharacterSprms(const Bytes& b, qint64 from, qint64 to, QTextCharFormat& f, RunExtras& extras) const;
    void applyParagraphSprms(const Bytes& b, qint64 from, qint64 to, ParagraphProperties& p) const;
    const Style* styleOf(int istd, Style::Kind kind) const;
    QTextCharFormat charFormat(const Run* run, const Style* paragraphStyle, RunExtras& extras) const;
    void emitParagraph(qsizetype from, qsizetype to, qsizetype mark);
    // Paragraphs of characters [from, to) of the text, and the tables they open closed.
    void emitRange(qsizetype from, qsizetype to);
    // The same into a header, footer or note; false when it outgrew its budget.
    bool emitStory(qsizetype from, qsizetype to, QTextDocument& document, bool note);
    // A story within what is being written, its fields and tables its own.
    void emitInner(qsizetype from, qsizetype to);
    // What floats beside the paragraph just written, placed after it.
    void placeFloating();
    void placeInText(const DocFloating& f);
    bool placeOnPage(const DocFloating& f);
    void readSectionFurniture(quint32 fcSed, quint32 lcbSed);
    void readHeaders(quint32 fc, quint32 lcb, qsizetype start, qsizetype length);
    bool readNotes(Note::Kind kind, quint32 fcRef, quint32 lcbRef, quint32 fcTxt, quint32 lcbTxt, qsizetype start,
                   qsizetype length);
    void addNoteReference(int index, char16_t c, const QTextCharFormat& format);
    int pageFieldShown() const;
    void emitPicture(qint64 offset);
    void flushRun(QString& text, const QTextCharFormat& format);
    // A table row's definition, at its end mark: the cells' lines, shading
    // and alignment, and for a table's first row its lines and widths.
    void applyRowLook(const Run* papx, bool firstRow);

    // A paragraph's properties: its style's under its own modifiers.
    struct Paragraph {
        const Run* papx = nullptr;
        const Style* style = nullptr;
        ParagraphProperties p;
        int depth = 0; // of tables
        bool isRowMark = false;
    };
    Paragraph paragraphAt(qsizetype mark) const;
    // The steps of a paragraph: into its table's cell (false when the
    // paragraph ends there), its look and list, its characters.
    bool enterParagraphCell(const Paragraph& paragraph, qsizetype from, qsizetype to, qsizetype mark);
    void beginParagraph(const Paragraph& paragraph);
    void emitCharacters(qsizetype from, qsizetype to, const Style* style);
    bool takeFieldCharacter(char16_t c);
    void emitCharacter(qsizetype i, char16_t c, const RunExtras& extras, QString& pending,
                       const QTextCharFormat& pendingFormat);
    // The row definitions of the table at depth that starts at from.
    QList<DocRowCells> tableRows(qsizetype from, int depth) const;
    // Opens or closes tables to depth; the row and cell of a paragraph in
    // one, placed on the table's grid.
    void enterTables(int depth, qsizetype from);
    void enterCell();
    // Closes the open cell when the paragraph's mark ends it.
    void endCellAt(qsizetype mark, const ParagraphProperties& p);

    const QByteArray& m_word;
    const QByteArray& m_table;
    const QByteArray& m_data;
    Bytes m_w, m_t, m_dt;
    qsizetype m_rangeEnd = 0; // of the characters being written
    const DocFib& m_fib;
    const std::array<char16_t, 256> m_eightBit = eightBitCharacters(m_fib.legacy ? m_fib.codePage : 1252);
    RichTextBuilder* m_builder; // the body's, or a header's or note's while one is read
    QList<Character> m_text;
    qsizetype m_mainLength = 0; // the body's characters, the first of the text
    QList<Run> m_chpx, m_papx;
    QStringList m_fonts;
    QList<Style> m_styles;
    int m_defaultFont = -1;
    QHash<quint32, ListLevels> m_lists;
    // Section marks, which end paragraphs, by their position: the index of
    // the section starting after each (0 after the last).
    QHash<qsizetype, int> m_sectionMarks;
    // Word 6 and 95: which header stories each section has, a bit for each
    // in their order.
    QList<quint8> m_sectionStories;
    // Where the main text's characters are in the WordDocument stream, sorted.
    QList<quint32> m_sortedTextFcs;
    // The character formatting runs start from: a paragraph style's with a
    // character style over it, worked out once for each pair met.
    struct CharacterBase {
        QTextCharFormat format;
        RunExtras extras;
    };
    mutable QHash<std::pair<const Style*, const Style*>, CharacterBase> m_characterBases;
    QList<quint32> m_lfoLsids;
    // Runs of Word 6 numbered paragraphs met, each counting from its start.
    int m_autonumberedRuns = 0;
    // A list override naming no list: its items are bulleted.
    const ListLevels m_missingList = [] {
        ListLevels levels(kMaxListLevels);
        for (DocListLevel& level : levels) {
            level.look.numberFormat = QStringLiteral("bullet");
            level.look.text = QStringLiteral("\u2022");
        }
        return levels;
    }();
    // Fields: for each open one, whether its result has begun; text shows
    // only where no open field is in its code. Fields nested past the depth
    // bound are counted and hidden whole.
    struct OpenField {
        bool inResult = false;
        QString code;
        int pageField = 0; // the PageField its result stands for
    };
    QList<OpenField> m_fields;
    int m_fieldsInCode = 0;
    int m_ignoredFields = 0;
    // Notes by the position of their reference in the body.
    QHash<qsizetype, int> m_noteReferences;
    bool m_inNote = false; // a note's text: its own mark is left to the printer
    bool m_dropSpace = false; // the space after that mark
    struct Level {
        bool rowOpen = false;
        bool cellOpen = false;
        int rows = 0;
        int cell = 0; // of the text in the open row
        int nextColumn = 0; // of the grid, after the cells placed
        bool cellMerged = false; // the open cell's text goes into another cell's
        std::optional<DocTableGrid> grid;
    };
    QList<Level> m_tableLevels;
    std::optional<DocDrawings> m_drawings;
    // Where the headers' document starts in the text, and its length; where
    // the text-box documents of the main text and of the headers start.
    qsizetype m_headersStart = 0, m_headersLength = 0;
    qsizetype m_textBoxStart = 0, m_headerTextBoxStart = 0;
    QList<DocFloating> m_floating;
    // Inline pictures by their descriptor's offset in the Data stream.
    QHash<qint64, std::optional<DocInlinePicture>> m_inlinePictures;
};

} // namespace platform::text::doc
