/*
 * Reads the body's element stream into the rich text builder. readBody pulls tokens and hands each
 * start tag to startElement, which tries the text, list, table and object handlers in that order.
 * It keeps a stack of element kinds, popping one at each end tag so endElement can close what the
 * start opened. Open paragraphs, spans, lists and tables are tracked in m_spans, m_lists and
 * m_tables between those calls. Loose character data reaches the builder through emitCharacters
 * and addRun, which open a paragraph on demand with ensureParagraph.
 */
#include "platform/text/odf/OdtParser_p.h"

#include "platform/text/DocumentXml_p.h"
#include "platform/text/Hyphenation_p.h"
#include "platform/text/PageBreakRules.h"
#include "platform/text/odf/OdfShapes_p.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace platform::text::odt {

// Can be entered again while another read is under way (placeBox reads a text box's content this
// way), so it stops at the end tag of the element it was entered inside rather than at the
// document's end.
bool OdtParser::readBody(QXmlStreamReader& xml)
{
    // The stack depth at entry; any end tag met when the stack is no deeper than this belongs to
    // an element opened before this call.
    const int depthAtStart = int(m_stack.size());
    while (!xml.atEnd()) {
        // Past the builder's budget the document is refused: read no further.
        if (!m_builder.isComplete())
            return false;
        const auto token = xml.readNext();
        // Character data outside a paragraph, such as indentation between elements, is dropped.
        if (token == QXmlStreamReader::Characters) {
            if (m_inParagraph)
                emitCharacters(xml.text());
            continue;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (int(m_stack.size()) <= depthAtStart)
                break; // the end of the body
            endElement(m_stack.takeLast());
            continue;
        }
        // Comments, processing instructions and document tokens carry nothing to read.
        if (token != QXmlStreamReader::StartElement)
            continue;
        const Opened opened = startElement(xml);
        // Open pushes the kind whose end tag endElement will handle (Other for elements with no
        // end work); Whole pushes nothing, because the handler has already read past the element's
        // end tag.
        if (opened.outcome == Opened::Refused)
            return false;
        if (opened.outcome == Opened::Open)
            m_stack.append(opened.kind);
    }
    return !xml.hasError();
}

// Each element goes to the handler of its group: text, lists, tables, and
// objects (frames, shapes, pictures, notes, fields, controls); the others
// are opened and their content read.
OdtParser::Opened OdtParser::startElement(QXmlStreamReader& xml)
{
    // The first handler that claims the element's local name wins; the namespace prefix is not
    // compared.
    for (const auto handler :
         {&OdtParser::startText, &OdtParser::startList, &OdtParser::startTable, &OdtParser::startObject})
        if (const std::optional<Opened> opened = (this->*handler)(xml))
            return *opened;
    // The office text element is unclaimed by the handlers; meeting it records that a body was
    // seen.
    if (xml.name() == u"text")
        m_sawBody = true;
    // An unknown element is opened as Kind::Other, so its content is read and its end tag pops
    // without effect.
    return {};
}

std::optional<OdtParser::Opened> OdtParser::startText(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"p" || n == u"h") {
        if (m_inParagraph)
            m_inParagraph = false; // a paragraph inside one starts afresh
        startParagraph(xml, n == u"h");
        return Opened{Opened::Open, Kind::Paragraph};
    }
    if (n == u"span") {
        // A span's format is the current one (the paragraph's or the enclosing span's) with the
        // span style's character format merged over it, so nested spans inherit; endElement pops
        // it.
        QTextCharFormat f = currentFormat();
        f.merge(resolve(QStringLiteral("text"), attr(xml, QLatin1StringView("style-name")).toString()).chars);
        m_spans.append(f);
        return Opened{Opened::Open, Kind::Span};
    }
    if (n == u"s") {
        // A missing, unreadable or zero count reads as 0 and becomes 1; e.g. c="5000" gives
        // kMaxSpaces spaces. These spaces are not collapsed like character data.
        const int count = std::clamp(attr(xml, QLatin1StringView("c")).toInt(), 1, kMaxSpaces);
        addRun(QString(count, QLatin1Char(' ')));
        // Marks a space so that white space right after it in the text adds no further one.
        m_lastWasSpace = true;
        return Opened{};
    }
    if (n == u"tab" || n == u"tab-stop") { // tab-stop: OpenOffice.org 1
        addRun(QStringLiteral("\t"));
        m_lastWasSpace = true;
        return Opened{};
    }
    if (n == u"line-break") {
        // A line break needs a paragraph to sit in, even outside one.
        ensureParagraph();
        m_builder.addLineBreak(currentFormat());
        m_lastWasSpace = true;
        return Opened{};
    }
    if (n == u"page-number" || n == u"page-count") {
        // readElementText consumes the field to its end tag, hence Whole; the page number or count
        // as written in the file goes with the field.
        addField(xml.readElementText(QXmlStreamReader::IncludeChildElements),
                 n == u"page-number" ? PageField::PageNumber : PageField::PageCount);
        return Opened{Opened::Whole};
    }
    if (n == u"annotation" || n == u"tracked-changes" || n == u"sequence-decls" || n == u"table-of-content-source"
        || n == u"user-field-decls" || n == u"variable-decls"
        || n == u"placeholder") { // prompts to the writer, not printed
        xml.skipCurrentElement();
        return Opened{Opened::Whole};
    }
    return std::nullopt;
}

std::optional<OdtParser::Opened> OdtParser::startList(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"list" || n == u"ordered-list" || n == u"unordered-list") {
        // The two kinds of OpenOffice.org 1 lists are one kind since.
        m_inParagraph = false;
        // Past the depth limit the list is opened as Other: its items fall under the deepest list
        // kept, and its end tag removes no list.
        if (m_lists.size() >= kMaxListDepth)
            return Opened{};
        ListState list;
        list.bulleted = n == u"unordered-list";
        list.style = attr(xml, QLatin1StringView("style-name")).toString();
        // Nested lists share the outermost list's key, so every level numbers as one list.
        list.key = m_lists.isEmpty() ? outermostListKey(xml) : m_lists.first().key;
        m_lists.append(list);
        return Opened{Opened::Open, Kind::List};
    }
    if (n == u"list-item" || n == u"list-header") {
        if (!m_lists.isEmpty()) {
            ListState& list = m_lists.last();
            list.itemHasParagraph = false;
            list.header = n == u"list-header";
            bool given = false;
            // toInt reports whether the attribute was a number, so an explicit 0 is kept and an
            // absent value leaves no start value.
            const int start = attr(xml, QLatin1StringView("start-value")).toInt(&given);
            list.startValue = given ? std::optional(start) : std::nullopt;
        }
        return Opened{Opened::Open, Kind::ListItem};
    }
    return std::nullopt;
}

std::optional<OdtParser::Opened> OdtParser::startTable(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"table") {
        m_inParagraph = false;
        const QString styleName = attr(xml, QLatin1StringView("style-name")).toString();
        // A table's style may name the master page a new section starts with.
        noteMasterPage(QStringLiteral("table"), styleName);
        // The table is only begun on its first row, so the column widths read before it can be
        // handed to the builder.
        m_tables.append(TableState());
        m_tables.last().styleName = styleName;
        return Opened{Opened::Open, Kind::Table};
    }
    if (n == u"table-column") {
        readColumn(xml);
        xml.skipCurrentElement();
        return Opened{Opened::Whole};
    }
    if (n == u"table-row") {
        startRow(xml);
        return Opened{Opened::Open, Kind::Row};
    }
    if (n == u"table-cell") {
        // Missing or zero spans read as 1.
        const int columns = std::max(1, attr(xml, QLatin1StringView("number-columns-spanned")).toInt());
        const int rows = std::max(1, attr(xml, QLatin1StringView("number-rows-spanned")).toInt());
        m_builder.beginCell(columns, rows, false);
        m_builder.setCellLook(
            resolve(QStringLiteral("table-cell"), attr(xml, QLatin1StringView("style-name")).toString()).cell);
        if (!m_tables.isEmpty())
            m_tables.last().coveredInRow = std::min(columns, kMaxTableColumns) - 1;
        m_inParagraph = false;
        // The cell is open now: its end takes no further place.
        return Opened{};
    }
    if (n == u"covered-table-cell") {
        // Covered cells beyond those the column span counted (e.g. those under a row span) are
        // passed to the builder as skipped cells.
        if (!m_tables.isEmpty() && m_tables.last().coveredInRow > 0)
            --m_tables.last().coveredInRow;
        else
            m_builder.skipCell();
        xml.skipCurrentElement();
        return Opened{Opened::Whole};
    }
    return std::nullopt;
}

// A table's first row starts it, with the columns read before.
void OdtParser::startRow(const QXmlStreamReader& xml)
{
    if (m_tables.isEmpty())
        return;
    TableState& t = m_tables.last();
    // Only the first row begins the table; later rows just begin a row.
    if (!t.started) {
        // Cells have only the lines and padding their styles give.
        TableLook look;
        look.padding = {0, 0, 0, 0};
        look.alignment = resolve(QStringLiteral("table"), t.styleName).tableAlignment;
        m_builder.beginTable(t.columns, look);
        t.started = true;
    }
    m_builder.beginRow();
    // Each row starts with no covered cells owed to a column span.
    m_tables.last().coveredInRow = 0;
    const QString rowStyle = attr(xml, QLatin1StringView("style-name")).toString();
    if (resolve(QStringLiteral("table-row"), rowStyle).block.boolProperty(kKeepLinesTogetherProperty))
        m_builder.keepRowTogether();
}

std::optional<OdtParser::Opened> OdtParser::startObject(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"forms") {
        // The form's controls are recorded by id, printed later where a control element names
        // them.
        readFormControls(xml);
    } else if (n == u"control") {
        // An unknown id gives an empty string, which addRun ignores.
        addRun(m_formControls.value(attr(xml, QLatin1StringView("control")).toString()));
        xml.skipCurrentElement();
    } else if (n == u"frame" || isOdfShape(n)) {
        if (n == u"frame")
            readFrame(xml);
        else
            readShape(xml);
        // Inside a paragraph what floats waits for the paragraph's end, where endElement places it
        // after the paragraph.
        if (!m_inParagraph)
            placeFloating();
    } else if (n == u"image") {
        readUnframedImage(xml);
    } else if (n == u"note" || n == u"footnote" || n == u"endnote") { // the last two: OpenOffice.org 1
        // A note the reader refuses stops the whole body.
        if (!readNote(xml))
            return Opened{Opened::Refused};
    } else {
        return std::nullopt;
    }
    return Opened{Opened::Whole};
}

void OdtParser::endElement(Kind kind)
{
    switch (kind) {
    case Kind::Paragraph:
        // If something inside the paragraph closed it (a list, a table or a placed float clears
        // m_inParagraph), an empty paragraph is started first; then the floats collected while it
        // was read are placed after it.
        ensureParagraph();
        m_inParagraph = false;
        placeFloating();
        break;
    case Kind::Span:
        if (!m_spans.isEmpty())
            m_spans.removeLast();
        break;
    case Kind::List:
        if (!m_lists.isEmpty())
            m_lists.removeLast();
        break;
    case Kind::ListItem:
        // The next paragraph of the list opens a new item and gets a label.
        if (!m_lists.isEmpty())
            m_lists.last().itemHasParagraph = false;
        break;
    case Kind::Row:
        m_builder.endRow();
        break;
    case Kind::Table:
        if (!m_tables.isEmpty()) {
            // A table that had no rows was never begun, so it is not ended.
            if (m_tables.last().started)
                m_builder.endTable();
            m_tables.removeLast();
        }
        m_inParagraph = false;
        break;
    default:
        break;
    }
}

void OdtParser::startParagraph(const QXmlStreamReader& xml, bool heading)
{
    const QString styleName = attr(xml, QLatin1StringView("style-name")).toString();
    noteMasterPage(QStringLiteral("paragraph"), styleName);
    const ResolvedStyle style = resolve(QStringLiteral("paragraph"), styleName);
    QTextBlockFormat block = style.block;
    if (heading) {
        // outline-level, else the older level attribute; missing both gives 0, clamped to 1; e.g.
        // 12 becomes 9.
        int level = attr(xml, QLatin1StringView("outline-level")).toInt();
        if (level == 0)
            level = attr(xml, QLatin1StringView("level")).toInt(); // OpenOffice.org 1
        block.setHeadingLevel(std::clamp(level, 1, 9));
    }
    // A list's level places the paragraph; only an item's first paragraph
    // has a label.
    std::optional<QList<ListLevelLook>> label;
    int level = 0;
    if (!m_lists.isEmpty()) {
        const ListState& list = m_lists.last();
        // The nesting depth of the lists, 0 for the outermost, capped to the last level a list
        // style describes.
        level = std::min(int(m_lists.size()) - 1, kMaxListLevels - 1);
        QString listStyle;
        // The innermost list naming a style wins, else the paragraph style's list style.
        for (const ListState& l : m_lists)
            if (!l.style.isEmpty())
                listStyle = l.style;
        if (listStyle.isEmpty())
            listStyle = style.listStyle;
        const QHash<int, ListLevel> levels = m_listStyles.value(listStyle);
        QTextBlockFormat place = levels.value(level).block;
        // A header or an item's later paragraph gets no label, and its first-line indent is zeroed
        // so it lines up with the item's text.
        if (list.header || list.itemHasParagraph)
            place.setTextIndent(0);
        else {
            label = QList<ListLevelLook>();
            // The label carries a look for every level, not just this one.
            for (int l = 0; l < kMaxListLevels; ++l) {
                ListLevelLook look = levels.value(l).look;
                // OpenOffice.org 1: an unordered list the style says nothing of.
                if (!levels.contains(l) && l < m_lists.size() && m_lists[l].bulleted) {
                    look.numberFormat = QStringLiteral("bullet");
                    look.text = QString(QChar(0x2022));
                }
                label->append(look);
            }
        }
        block.merge(place);
    }
    measureTabsFromLineStart(block, block.leftMargin());
    // Hyphenation in the text's language puts that language, or kDefaultLanguage when none is set,
    // on the block.
    if (style.chars.stringProperty(kHyphenationProperty) == kHyphenateInLanguage) {
        const QString language = style.chars.stringProperty(kLanguageProperty);
        block.setProperty(kHyphenationProperty, language.isEmpty() ? QString(kDefaultLanguage) : language);
    }
    // Widows and orphans are controlled unless the style says otherwise.
    for (const int property : {kWidowLinesProperty, kOrphanLinesProperty})
        if (!block.hasProperty(property))
            block.setProperty(property, kControlledLines);
    m_paragraphChars = style.chars;
    QTextCharFormat mark = m_paragraphChars;
    // The mark format handed to the builder drops the hidden-text property the paragraph style may
    // carry.
    mark.clearProperty(kHiddenTextProperty);
    m_builder.startParagraph(block, mark);
    // Spans of the previous paragraph do not carry into this one.
    m_spans.clear();
    m_inParagraph = true;
    // Leading white space of the paragraph is dropped.
    m_lastWasSpace = true;
    if (!m_lists.isEmpty()) {
        ListState& list = m_lists.last();
        // The list's key comes from the outermost list, so all levels share one numbering.
        if (label)
            m_builder.setListItem(m_lists.first().key, level, *label, list.startValue);
        list.itemHasParagraph = true;
    }
}

void OdtParser::ensureParagraph()
{
    // Text, breaks and pictures met outside a paragraph get one with empty formats.
    if (!m_inParagraph) {
        m_builder.startParagraph({}, {});
        m_paragraphChars = QTextCharFormat();
        m_spans.clear();
        m_inParagraph = true;
        m_lastWasSpace = true;
    }
}

void OdtParser::addRun(const QString& text)
{
    if (text.isEmpty())
        return;
    ensureParagraph();
    m_builder.addText(text, currentFormat());
}

// White space in the text collapses to one space, none at a paragraph's start.
void OdtParser::emitCharacters(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (!m_lastWasSpace)
                out.append(QLatin1Char(' '));
            m_lastWasSpace = true;
        } else {
            out.append(c);
            m_lastWasSpace = false;
        }
    }
    addRun(out);
}

void OdtParser::readColumn(QXmlStreamReader& xml)
{
    if (m_tables.isEmpty())
        return;
    const ResolvedStyle style
        = resolve(QStringLiteral("table-column"), attr(xml, QLatin1StringView("style-name")).toString());
    // A missing count reads as 1; each repeat appends the style's width, and the table stops
    // growing at kMaxTableColumns.
    const int repeat = std::clamp(attr(xml, QLatin1StringView("number-columns-repeated")).toInt(), 1, kMaxTableColumns);
    for (int i = 0; i < repeat && m_tables.last().columns.size() < kMaxTableColumns; ++i)
        m_tables.last().columns.append(style.columnWidth);
}

// The list an outermost list continues (the one before it, or the one its
// continue-list names), else a new one.
QString OdtParser::outermostListKey(const QXmlStreamReader& xml)
{
    QString key;
    // An unknown continue-list id finds no key and starts a new list.
    const QString continued = attr(xml, QLatin1StringView("continue-list")).toString();
    if (!continued.isEmpty())
        key = m_listKeys.value(continued);
    else if (attr(xml, QLatin1StringView("continue-numbering")) == u"true")
        key = m_lastListKey;
    // New keys are numbered in order: the first is "odt:1".
    if (key.isEmpty())
        key = QStringLiteral("odt:%1").arg(++m_listCount);
    const QString id = attr(xml, QLatin1StringView("id")).toString();
    // The list's own id maps to its key so a later list can continue it, up to kMaxListIds ids.
    if (!id.isEmpty() && m_listKeys.size() < kMaxListIds)
        m_listKeys.insert(id, key);
    // Every outermost list, continuing or new, becomes the one continue-numbering refers to next.
    m_lastListKey = key;
    return key;
}

} // namespace platform::text::odt
