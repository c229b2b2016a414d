#pragma once
// Private to the OpenDocument reader: the parser of OpenDocument text (a
// package's content and styles parts, or a flat document), which reads its
// styles, paragraphs, lists, tables, frames, shapes, notes and master
// pages and writes them through a rich text builder. Its work is spread
// over files by concern: the parts and the document (OdtReader.cpp),
// styles and their properties (OdtStyles.cpp), the body's elements
// (OdtBody.cpp), frames, pictures, shapes and form controls
// (OdtFrames.cpp), and notes, fields and master pages (OdtStories.cpp).
#include "platform/text/ListLabels.h"
#include "platform/text/PageFurniture.h"
#include "platform/text/RichTextBuilder.h"
#include "platform/text/TableLook.h"
#include "platform/text/odf/OdfFrameLines_p.h"
#include "platform/text/odf/OdfFramePlace_p.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <functional>
#include <optional>

class QTextDocument;
class QXmlStreamReader;

namespace platform::text::odt {

inline constexpr int kMaxListDepth = kMaxListLevels;

inline constexpr int kMaxListIds = 10000;

inline constexpr int kMaxSpaces = 1000;

// Master pages looked at; documents have a handful.
inline constexpr int kMaxMasterPages = 1000;

struct ListLevel {
    ListLevelLook look;
    QTextBlockFormat block; // the label's place and the text's indent
};

struct Style {
    QString parent;
    QTextCharFormat chars;
    QTextBlockFormat block;
    QString listStyle;
    double columnWidth = 0; // points, table columns
    CellLook cell; // table cells
    FrameLines frame; // frames and shapes
    std::optional<Qt::Alignment> tableAlignment;
    QString masterPage; // the page style a paragraph or table starts
    std::optional<int> pageNumber; // the number of the first page it starts
};

struct ResolvedStyle {
    QTextCharFormat chars;
    QTextBlockFormat block;
    QString listStyle;
    double columnWidth = 0;
    CellLook cell;
    FrameLines frame;
    Qt::Alignment tableAlignment = Qt::AlignLeft;
};

// A master page's margins, which place its header and footer.
struct PageLayout {
    std::optional<double> top, bottom; // points
};

// The master pages of a document, their page layout and which of their
// headers and footers they have.
struct MasterPage {
    QString name;
    QString layout;
    QStringList parts; // "header", "footer-first", ...
};

class OdtParser {
public:
    OdtParser(RichTextBuilder& builder, std::function<std::optional<QByteArray>(const QString&)> parts)
        : m_builder(builder), m_parts(std::move(parts)), m_readsStories(true)
    {
    }

    // Reads a whole part or flat document; body says whether its text is
    // taken. False on malformed XML or when a body is wanted and none is found.
    bool read(const QByteArray& bytes, bool body);
    // Reads the headers and footers of the master page the body starts on
    // from the part (or flat document) holding the master pages.
    bool readPageFurniture(const QByteArray& bytes);

private:
    // A story apart from the body (a header, a footer, a note's text), read
    // with the styles of the parser that met it; it holds no notes.
    OdtParser(const OdtParser& parent, RichTextBuilder& builder)
        : m_builder(builder), m_parts(parent.m_parts), m_fontFaces(parent.m_fontFaces), m_styles(parent.m_styles),
          m_listStyles(parent.m_listStyles), m_readsStories(false)
    {
    }

    enum class Kind { Other, Paragraph, Span, List, ListItem, Table, Row };

    void readFontFaces(QXmlStreamReader& xml);
    void readStyles(QXmlStreamReader& xml);
    void readStyle(QXmlStreamReader& xml, const QString& family, bool isDefault);
    void readListStyle(QXmlStreamReader& xml);
    void readListLevel(QXmlStreamReader& xml, ListLevel& level);
    void readTextProperties(QXmlStreamReader& xml, QTextCharFormat& f);
    void readTextAttributes(const QXmlStreamReader& xml, QTextCharFormat& f);
    void readParagraphProperties(QXmlStreamReader& xml, QTextBlockFormat& f);
    void readCellProperties(QXmlStreamReader& xml, CellLook& look);
    bool readBody(QXmlStreamReader& xml);
    // What the start of an element did: opened it, its end to come as a
    // kind of element; read it whole; or refused the document.
    struct Opened {
        enum Outcome { Open, Whole, Refused };
        Outcome outcome = Open;
        Kind kind = Kind::Other;
    };
    Opened startElement(QXmlStreamReader& xml);
    // The handlers of the groups of elements; none for an element of
    // another group.
    std::optional<Opened> startText(QXmlStreamReader& xml);
    std::optional<Opened> startList(QXmlStreamReader& xml);
    std::optional<Opened> startTable(QXmlStreamReader& xml);
    std::optional<Opened> startObject(QXmlStreamReader& xml);
    void startRow(const QXmlStreamReader& xml);
    void endElement(Kind kind);
    void readFrame(QXmlStreamReader& xml);
    // A formula object's linear text; empty for other objects (charts),
    // whose replacement picture stands in the frame beside them.
    QString readObject(QXmlStreamReader& xml);
    // A shape (custom, rectangle, ellipse): its text as a text box.
    void readShape(QXmlStreamReader& xml);
    // The form's controls, by id, as they print where the text draws them.
    void readFormControls(QXmlStreamReader& xml);
    // What floats is placed after the paragraph anchoring it, or at once
    // outside paragraphs.
    void placeFloating();
    // side and height: where the box stands beside the text, and its least
    // height there.
    void placeBox(const QByteArray& content, double width, const BoxLines& lines, BoxFloat side = BoxFloat::None,
                  double height = 0);
    // The graphic style a frame or shape names, and the lines around it.
    FrameLines graphicStyle(const QXmlStreamReader& xml);
    BoxLines frameLines(const QXmlStreamReader& xml, bool shape);
    void readUnframedImage(QXmlStreamReader& xml);
    bool placePart(QString href, const QSizeF& size);
    void readColumn(QXmlStreamReader& xml);
    QString outermostListKey(const QXmlStreamReader& xml);
    void readPageLayout(QXmlStreamReader& xml);
    // A header or footer (furniture) sets its drawings placed on the page
    // there on each page it prints on, taking no room in its text.
    bool readStory(QXmlStreamReader& xml, QTextDocument& document, bool furniture = false);
    bool readNote(QXmlStreamReader& xml);
    void addField(const QString& text, PageField field);
    void noteMasterPage(const QString& family, const QString& styleName);
    // Walks the part holding the master pages: its automatic styles are read
    // again (the body's may have taken their names), and visit sees each
    // master page.
    bool walkMasterPages(const QByteArray& bytes, const std::function<void(QXmlStreamReader&)>& visit);
    // The headers and footers of each master page named, by the names of
    // its elements ("header", "footer-first", ...), those switched off left
    // out.
    using MasterStories = QHash<QString, std::shared_ptr<QTextDocument>>;
    bool readMasterStories(const QByteArray& bytes, QHash<QString, MasterStories>& stories);

    ResolvedStyle resolve(const QString& family, const QString& name);
    void startParagraph(const QXmlStreamReader& xml, bool heading);
    void ensureParagraph();
    void emitCharacters(QStringView text);
    void addRun(const QString& text);
    QTextCharFormat currentFormat() const { return m_spans.isEmpty() ? m_paragraphChars : m_spans.last(); }

    RichTextBuilder& m_builder;
    std::function<std::optional<QByteArray>(const QString&)> m_parts;
    QHash<QString, QString> m_fontFaces;
    QHash<QString, Style> m_styles; // "family:name"; defaults as "family:"
    QHash<QString, QHash<int, ListLevel>> m_listStyles;
    QHash<QString, PageLayout> m_pageLayouts;
    const bool m_readsStories;
    // The master page of each section of the body: the first paragraph's
    // or table's, then each one's that names one.
    QStringList m_masterPages;

    QList<Kind> m_stack;
    QList<QTextCharFormat> m_spans;
    QTextCharFormat m_paragraphChars;
    bool m_inParagraph = false;
    bool m_lastWasSpace = true;
    bool m_sawBody = false;

    struct ListState {
        QString style;
        QString key;
        bool itemHasParagraph = false;
        bool header = false;
        bool bulleted = false; // an unordered list of OpenOffice.org 1
        std::optional<int> startValue; // of the item being read
    };
    QList<ListState> m_lists;
    int m_listCount = 0;
    QString m_lastListKey; // of the last outermost list, which a list may continue
    QHash<QString, QString> m_listKeys; // by the lists' own ids

    struct TableState {
        QString styleName;
        QList<double> columns;
        bool started = false;
        int coveredInRow = 0; // covered cells that a column span already counts
    };
    QList<TableState> m_tables;

    // A text box's content captured, or a picture by its reference.
    struct Floating {
        QByteArray box;
        double width = 0; // points
        BoxLines lines;
        QString picture;
        QSizeF size;
        QByteArray drawing; // a ShapeDrawing's bytes
        OdfFramePlace place = {};
    };
    QList<Floating> m_floating;
    // Makes what is set on the page a placed story of the body's page
    // furniture, anchored in the paragraph just ended; false to leave it in
    // the text's flow.
    bool placeOnPage(const Floating& floating);
    // Sets a header's or footer's drawing at its place on each page.
    bool setOnPage(const Floating& floating);
    QHash<QString, QString> m_formControls;
    int m_boxDepth = 0;
    bool m_furniture = false;
};

} // namespace platform::text::odt
