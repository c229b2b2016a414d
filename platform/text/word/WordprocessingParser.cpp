// The parser's body: paragraphs, runs and tables read element by element
// into the builder, styles resolved along their inheritance.
#include "platform/text/word/WordprocessingParser_p.h"

#include "platform/text/DocumentXml_p.h"
#include "platform/text/FontFamilies.h"
#include "platform/text/Hyphenation_p.h"
#include "platform/text/LinearMath_p.h"
#include "platform/text/PageBreakRules.h"
#include "platform/text/PageFurniture.h"
#include "platform/text/RichTextBuilder.h"
#include "platform/text/SymbolFonts.h"

#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

namespace platform::text {

namespace {

// Namespace prefixes of the markup compatibility choices whose content is
// read; a choice requiring others gives way to its fallback.
bool understood(QStringView required)
{
    // The set is built once, on the first call, and holds the prefixes as strings, so each prefix
    // from the attribute is copied to a string for the lookup.
    static const QSet<QString> known = {
        QStringLiteral("wps"),    QStringLiteral("wpg"),    QStringLiteral("wpc"), QStringLiteral("wp14"),
        QStringLiteral("w14"),    QStringLiteral("w15"),    QStringLiteral("w16"), QStringLiteral("w16se"),
        QStringLiteral("w16cid"), QStringLiteral("w16cex"), QStringLiteral("v"),   QStringLiteral("o"),
        QStringLiteral("w10"),    QStringLiteral("m"),      QStringLiteral("a14"), QStringLiteral("pic"),
    };
    // Requires lists prefixes separated by spaces; "wps w14" is understood because both are known.
    // An empty or blank attribute gives no prefixes and so counts as not understood, which sends
    // the reader to the fallback.
    const QList<QStringView> prefixes = required.split(u' ', Qt::SkipEmptyParts);
    return !prefixes.isEmpty()
        && std::all_of(prefixes.begin(), prefixes.end(), [](QStringView p) { return known.contains(p.toString()); });
}

} // namespace

// Only the four exact spellings mean off; any other value counts as on, including "False" in
// another case and an empty value. That is why callers for whom absence must mean off check for an
// empty value first, as the note reference does.
bool onOff(const QXmlStreamReader& xml, QLatin1StringView name)
{
    const QStringView v = attr(xml, name);
    return !(v == u"0" || v == u"false" || v == u"off" || v == u"none");
}

// Either the part-name or the part-reading function may be empty; the picture and diagram code
// checks both before calling them.
WordprocessingParser::WordprocessingParser(RichTextBuilder& builder, PartName partName, PartReader readPart)
    : m_builder(builder), m_partName(std::move(partName)), m_readPart(std::move(readPart))
{
}

WordprocessingParser::~WordprocessingParser() = default;

// Only the content of the root element is read; an XML error anywhere in it makes the result
// false, so empty bytes fail as well.
bool WordprocessingParser::readStyles(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (xml.readNextStartElement())
        readStylesElement(xml);
    return !xml.hasError();
}

bool WordprocessingParser::readNumbering(const QByteArray& bytes) { return m_numbering.read(bytes, propertyReaders()); }

// The result for an id is cached for the parser's life, so a style read after an id was first
// resolved does not change what that id gives.
WordprocessingParser::ResolvedStyle WordprocessingParser::resolve(const QString& styleId)
{
    const auto cached = m_resolved.constFind(styleId);
    if (cached != m_resolved.constEnd())
        return *cached;
    const auto chain = styleChain(styleId, [&](const QString& id) -> const Style* {
        const auto it = m_styles.constFind(id);
        return it == m_styles.constEnd() ? nullptr : &*it;
    });
    ResolvedStyle r;
    // The chain is merged from its end back to its start, so an entry nearer the front overrides
    // the properties of those behind it.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        const Style& style = **it;
        r.block.merge(style.block);
        r.chars.merge(style.chars);
        // The list id and the level are taken only when set; a level below zero means unset. A
        // later style that names only a level keeps the list of the style behind it.
        if (style.hasNumbering) {
            if (!style.numId.isEmpty())
                r.numId = style.numId;
            if (style.level >= 0)
                r.level = style.level;
            r.hasNumbering = true;
        }
    }
    m_resolved.insert(styleId, r);
    return r;
}

// Starts the innermost table in the builder lazily, on its first row or cell, so its tblPr and
// tblGrid have been read before beginTable gets the grid and the look.
void WordprocessingParser::ensureTable()
{
    if (m_tables.isEmpty() || m_tables.last().started)
        return;
    // A nested table opens the cell that holds it first.
    if (m_tables.size() >= 2) {
        // ensureCell works on the last table, so the inner table is lifted off while the outer
        // table's cell is opened, then put back.
        const TableState t = m_tables.takeLast();
        ensureCell();
        m_tables.append(t);
    }
    TableState& t = m_tables.last();
    t.look = resolveWordTableLook(t.properties, [&](const QString& id) -> const WordTableStyle* {
        const auto it = m_tableStyles.constFind(id);
        return it == m_tableStyles.constEnd() ? nullptr : &*it;
    });
    m_builder.beginTable(t.grid, t.look);
    t.started = true;
}

// Opens the pending cell of the innermost table, if any. Without one the builder is left as it is,
// and callers may call this freely.
void WordprocessingParser::ensureCell()
{
    if (m_tables.isEmpty())
        return;
    ensureTable();
    TableState& t = m_tables.last();
    if (t.cellOpen && !t.cellStarted) {
        // A row that starts past grid columns leaves them empty.
        for (; t.gridColumn < t.gridBefore && t.gridColumn < kMaxTableColumns; ++t.gridColumn)
            m_builder.skipCell();
        m_builder.beginCell(t.cell.span, 1, t.cell.continuesMerge);
        m_builder.setCellLook(t.cell.look);
        // The row is kept at zero or above before the look is asked for its regions; the regions
        // are kept for the paragraphs of this cell.
        t.cellRegions = t.look.regionLook(std::max(t.row, 0), t.gridColumn, -1, int(t.grid.size()));
        t.gridColumn += t.cell.span;
        t.cellStarted = true;
    }
}

// Begins the builder's paragraph only when there is content or a nested element to keep, so
// properties read from pPr before the first run still apply.
void WordprocessingParser::ensureParagraph()
{
    if (m_paragraphStarted)
        return;
    ensureCell();
    const QString styleId = m_paragraph.styleId.isEmpty() ? m_defaultParagraphStyle : m_paragraph.styleId;
    const ResolvedStyle style = resolve(styleId);
    // A table's style lies between the document's defaults and the
    // paragraph's style, and over the default paragraph style, as Word has it.
    const CellLook* cell = m_tables.isEmpty() ? nullptr : &m_tables.last().cellRegions;
    // For a paragraph in the default style the layers run defaults, style, cell. For any other
    // style they run defaults, cell, style, so the paragraph's own style wins over the table's.
    const bool overStyle = styleId == m_defaultParagraphStyle;
    QTextBlockFormat block = m_defaultBlock;
    m_paragraphChars = m_defaultChars;
    if (cell && !overStyle) {
        block.merge(cell->block);
        m_paragraphChars.merge(cell->chars);
    }
    block.merge(style.block);
    m_paragraphChars.merge(style.chars);
    if (cell && overStyle) {
        block.merge(cell->block);
        m_paragraphChars.merge(cell->chars);
    }
    // A list level's indents lie over the paragraph's style, under its own.
    QString numId = style.numId;
    int level = style.level;
    bool numbered = style.hasNumbering;
    if (m_paragraph.hasNumbering) {
        numbered = true;
        if (!m_paragraph.numId.isEmpty())
            numId = m_paragraph.numId;
        if (m_paragraph.level >= 0)
            level = m_paragraph.level;
    }
    const std::optional<WordNumbering::Item> item
        = numbered ? m_numbering.item(numId, std::max(level, 0)) : std::nullopt;
    if (item)
        block.merge(item->block);
    block.merge(m_paragraph.block);
    // Word controls widows and orphans unless told not to.
    if (!block.hasProperty(kWidowLinesProperty))
        setWidowControl(block, true);
    // Hyphenated as the settings say, unless the paragraph's own or its
    // style's properties suppress it, in the language of its text.
    const bool suppressed
        = block.hasProperty(kHyphenationProperty) && block.stringProperty(kHyphenationProperty).isEmpty();
    block.clearProperty(kHyphenationProperty);
    if (m_autoHyphenation && !suppressed) {
        QTextCharFormat text = m_paragraphChars;
        text.merge(m_paragraph.mark);
        const QString language = text.stringProperty(kLanguageProperty);
        block.setProperty(kHyphenationProperty, language.isEmpty() ? QString(kDefaultLanguage) : language);
    }
    block.setProperty(kParagraphStyleProperty, styleId);
    measureTabsFromLineStart(block);
    QTextCharFormat mark = m_paragraphChars;
    mark.merge(m_paragraph.mark);
    // The mark is started without its hidden flag, since a hidden mark has already led to joining
    // in endParagraph.
    mark.clearProperty(kHiddenTextProperty);
    m_builder.startParagraph(block, mark);
    m_paragraphStarted = true;
    // The paragraph's characters have just changed, so the cached run format must be rebuilt from
    // them.
    m_runFormatValid = false;
    if (item)
        m_builder.setListItem(QStringLiteral("w:") + item->key, std::max(level, 0), item->levels, item->startOverride);
}

// The run format layers the paragraph's characters, the run style's resolved characters, then the
// run's direct properties. The result is cached until rPr, a run boundary or a new paragraph
// clears the flag.
QTextCharFormat WordprocessingParser::runFormat()
{
    if (!m_runFormatValid) {
        m_runFormat = m_paragraphChars;
        if (!m_runStyle.isEmpty())
            m_runFormat.merge(resolve(m_runStyle).chars);
        m_runFormat.merge(m_runDirect);
        m_runFormatValid = true;
    }
    return m_runFormat;
}

void WordprocessingParser::emitText(const QString& text)
{
    ensureParagraph();
    // While a custom note mark is pending, the first text that is not blank becomes the mark.
    // Blank text is printed as usual and leaves the note pending.
    if (m_customNote && !text.trimmed().isEmpty()) {
        emitCustomNoteMark(text);
        return;
    }
    if (m_pageField == 0) {
        m_builder.addText(text, runFormat());
        return;
    }
    QTextCharFormat format = runFormat();
    // Text inside a PAGE or NUMPAGES field carries the field's kind, so it can be replaced on each
    // page.
    format.setProperty(kPageFieldProperty, m_pageField);
    m_builder.addText(text, format);
}

// Within the innermost AlternateContent only the first branch accepted is read: a Choice whose
// prefixes are all understood, or else the Fallback. Outside any AlternateContent this returns
// false, so a stray Choice or Fallback is skipped.
bool WordprocessingParser::takeAlternative(QXmlStreamReader& xml)
{
    if (m_alternateTaken.isEmpty() || m_alternateTaken.last())
        return false;
    if (xml.name() == u"Choice" && !understood(attr(xml, QLatin1StringView("Requires"))))
        return false;
    m_alternateTaken.last() = true;
    return true;
}

// Events are dispatched one token at a time. The same loop reads captured text box content from
// placeBox, which calls it again for each box.
bool WordprocessingParser::readBody(QXmlStreamReader& xml)
{
    while (!xml.atEnd()) {
        // Past the builder's budget the document is refused: read no further.
        if (!m_builder.isComplete())
            return false;
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            startElement(xml);
        else if (token == QXmlStreamReader::EndElement)
            endElement(xml.name());
    }
    return !xml.hasError();
}

void WordprocessingParser::startElement(QXmlStreamReader& xml)
{
    // Handlers are tried in this order and the first to claim the element wins. An element none
    // claims and this list does not skip has its children read as body elements, as hyperlinks,
    // insertions and content controls do.
    if (startParagraphElement(xml) || startRunElement(xml) || startObjectElement(xml) || startTableElement(xml)
        || startDocumentElement(xml) || readFieldOrNote(xml))
        return;
    const QStringView n = xml.name();
    if (n == u"instrText" || n == u"delText" || n == u"delInstrText" || n == u"del" || n == u"moveFrom"
        || n == u"sectPr" || n == u"tblPrEx" || n == u"sdtPr" || n == u"sdtEndPr" || n == u"footnoteReference"
        || n == u"endnoteReference" || n == u"footnote" || n == u"endnote" || n == u"rt" || n == u"docPr"
        || n == u"DocumentProperties" || n == u"CustomDocumentProperties" || n == u"background" || n == u"bgPict"
        || n == u"hdr" || n == u"ftr" || n == u"footnotePr" || n == u"endnotePr")
        xml.skipCurrentElement();
}

bool WordprocessingParser::startParagraphElement(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"p") {
        if (m_joinNext) {
            // The paragraph before lost its mark: this one goes on in it, or
            // stands in its place when it holds nothing.
            m_joinNext = false;
            // If the joined paragraph had not started yet, it held nothing, so the new paragraph's
            // properties replace its own.
            if (!m_paragraphStarted)
                m_paragraph = Paragraph();
            m_paragraph.mark.clearProperty(kHiddenTextProperty);
            m_inParagraph = true;
            return true;
        }
        // A paragraph nested inside an open one first starts the outer one, so an empty outer
        // paragraph still prints.
        if (m_inParagraph)
            ensureParagraph(); // a paragraph inside one: keep both
        m_paragraph = Paragraph();
        m_inParagraph = true;
        m_paragraphStarted = false;
    } else if (n == u"pPr") {
        if (m_inParagraph && !m_paragraphStarted) {
            readParagraphProperties(xml, m_paragraph);
        } else if (m_inParagraph) {
            // A paragraph joined to the one before: only its mark counts,
            // which may join it to the next in turn.
            Paragraph joined;
            readParagraphProperties(xml, joined);
            // Of a joined paragraph's properties only its hidden mark and its section are kept;
            // its other properties do not apply.
            m_paragraph.mark.setProperty(kHiddenTextProperty, joined.mark.boolProperty(kHiddenTextProperty));
            if (!joined.section.isEmpty())
                m_paragraph.section = joined.section;
        } else {
            xml.skipCurrentElement();
        }
    } else {
        return false;
    }
    return true;
}

bool WordprocessingParser::startRunElement(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"r") {
        resetRun();
    } else if (n == u"rPr") {
        readRunProperties(xml, m_runDirect, &m_runStyle);
        m_runFormatValid = false;
    } else if (n == u"t") {
        emitText(xml.readElementText(QXmlStreamReader::IncludeChildElements));
    } else if (n == u"tab" || n == u"ptab") {
        emitText(QStringLiteral("\t"));
    } else if (n == u"br" || n == u"cr") {
        ensureParagraph();
        // Only a page break breaks the page; column and text-wrapping breaks become line breaks.
        if (attr(xml, QLatin1StringView("type")) == u"page")
            m_builder.addPageBreak();
        else
            m_builder.addLineBreak(runFormat());
    } else if (n == u"noBreakHyphen") {
        // A non-breaking hyphen is printed as U+2011.
        emitText(QString(QChar(0x2011)));
    } else if (n == u"sym") {
        emitSymbol(xml);
    } else {
        return false;
    }
    return true;
}

void WordprocessingParser::resetRun()
{
    m_runDirect = QTextCharFormat();
    m_runStyle.clear();
    m_runFormatValid = false;
}

void WordprocessingParser::emitSymbol(const QXmlStreamReader& xml)
{
    bool ok = false;
    // The code is hex. The symbol font is looked up with the code as written, before the shift
    // below.
    uint code = attr(xml, QLatin1StringView("char")).toUInt(&ok, 16);
    const auto symbol = symbolFontCharacter(attr(xml, QLatin1StringView("font")).toString(), code);
    // Private-use codes from F000 to F0FF are moved down into 00 to FF, so F041 with an unmapped
    // font prints code 0x41. Codes below 0x20 and from 0xD800 up are dropped.
    if (ok && code >= 0xF000 && code <= 0xF0FF)
        code -= 0xF000;
    if (symbol)
        emitText(*symbol);
    else if (ok && code >= 0x20 && code < 0xD800)
        emitText(QString(QChar(char16_t(code))));
}

bool WordprocessingParser::startObjectElement(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"drawing") {
        readDrawing(xml);
    } else if (n == u"oMath") {
        emitText(officeMathText(xml));
    } else if (n == u"AlternateContent") {
        // Each AlternateContent pushes its own flag, so nested ones choose independently;
        // endElement pops it.
        m_alternateTaken.append(false);
    } else if (n == u"Choice" || n == u"Fallback") {
        if (!takeAlternative(xml))
            xml.skipCurrentElement();
    } else if (n == u"pict" || n == u"object") {
        readPicture(xml);
    } else {
        return false;
    }
    return true;
}

bool WordprocessingParser::startTableElement(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"tbl") {
        // An open paragraph before the table is started so it keeps its place, unless it is a
        // joined paragraph that holds nothing yet; that one is dropped.
        if (m_inParagraph && !(m_joinNext && !m_paragraphStarted))
            ensureParagraph();
        m_joinNext = false;
        m_inParagraph = false;
        m_paragraphStarted = false;
        // A table inside a table opens the outer table's cell before it starts.
        if (!m_tables.isEmpty())
            ensureCell();
        m_tables.append(TableState());
        return true;
    }
    if (n != u"tblGrid" && n != u"tblPr" && n != u"tr" && n != u"trPr" && n != u"tc" && n != u"tcPr")
        return false;
    // Table parts outside a table are skipped (or, for rows and cells, their
    // content read as the body's).
    if (m_tables.isEmpty()) {
        if (n != u"tr" && n != u"tc")
            xml.skipCurrentElement();
        return true;
    }
    if (n == u"tr") {
        // The table starts at its first row, after its tblPr and tblGrid. The row count goes up
        // and the grid column and gridBefore are reset for the new row's properties.
        ensureTable();
        m_builder.beginRow();
        TableState& t = m_tables.last();
        t.cellOpen = false;
        ++t.row;
        t.gridColumn = 0;
        t.gridBefore = 0;
        return true;
    }
    TableState& t = m_tables.last();
    if (n == u"tblGrid") {
        readGrid(xml, t);
    } else if (n == u"tblPr") {
        // Once the table has started its look is fixed, so a later tblPr is skipped.
        if (!t.started)
            readWordTableProperties(xml, t.properties);
        else
            xml.skipCurrentElement();
    } else if (n == u"trPr") {
        readRowProperties(xml, t);
    } else if (n == u"tc") {
        t.cellOpen = true;
        t.cellStarted = false;
        t.cell = WordCellProperties();
    } else if (t.cellOpen && !t.cellStarted) {
        // Only tcPr reaches here; it is read only before the cell has content, and a tcPr after
        // that is skipped.
        readWordCellProperties(xml, t.cell);
    } else {
        xml.skipCurrentElement();
    }
    return true;
}

bool WordprocessingParser::startDocumentElement(QXmlStreamReader& xml)
{
    const QStringView n = xml.name();
    if (n == u"styles") {
        readStylesElement(xml);
    } else if (n == u"fonts") { // Word 2003 XML: the document's default font
        // Only a defaultFonts entry with an ascii family sets the default font, and only when no
        // font family has been set yet, as by the styles.
        while (xml.readNextStartElement()) {
            const QStringView family = attr(xml, QLatin1StringView("ascii"));
            if (xml.name() == u"defaultFonts" && !family.isEmpty()
                && !m_defaultChars.hasProperty(QTextFormat::FontFamilies))
                m_defaultChars.setFontFamilies(documentFontFamilies(family.toString()));
            xml.skipCurrentElement();
        }
    } else if (n == u"lists" || n == u"numbering") {
        m_numbering.read(xml, propertyReaders());
    } else if (n == u"annotation") {
        // Comments and deleted text are not printed; insertions are.
        const QStringView type = attr(xml, QLatin1StringView("type"));
        if (type == u"Word.Comment" || type == u"Word.Deletion")
            xml.skipCurrentElement();
    } else if (n == u"sectPr" && m_sectionEnd) {
        // A body-level sectPr ends the last section: no new section follows, unlike one in a
        // paragraph's properties. Without a section callback the element falls to the skip list.
        endSection(captureElement(xml), false);
    } else {
        return false;
    }
    return true;
}

void WordprocessingParser::endElement(QStringView n)
{
    // Called first, so that a custom note pending at the end of a paragraph is dropped before the
    // paragraph closes.
    endFieldOrNote(n);
    if (n == u"p") {
        endParagraph();
    } else if (n == u"AlternateContent") {
        if (!m_alternateTaken.isEmpty())
            m_alternateTaken.removeLast();
    } else if (n == u"r") {
        resetRun();
    } else if (n == u"tc") {
        if (!m_tables.isEmpty()) {
            // An empty cell is still begun in the builder, so the cells after it keep their
            // columns.
            ensureCell();
            m_tables.last().cellOpen = false;
        }
        m_joinNext = false;
        m_inParagraph = false;
        m_paragraphStarted = false;
    } else if (n == u"tr") {
        if (!m_tables.isEmpty() && m_tables.last().started)
            m_builder.endRow();
    } else if (n == u"tbl") {
        if (!m_tables.isEmpty()) {
            if (m_tables.last().started)
                m_builder.endTable();
            m_tables.removeLast();
            m_inParagraph = false;
            m_paragraphStarted = false;
        }
    }
}

// A paragraph with a hidden mark leaves its floating items queued, and they are placed when the
// paragraph it joins ends. Its section still ends here.
void WordprocessingParser::endParagraph()
{
    // A deleted or hidden paragraph mark joins the paragraph to the next, as
    // a word processor prints it.
    if (m_paragraph.mark.boolProperty(kHiddenTextProperty)) {
        m_joinNext = true;
        endSection(std::exchange(m_paragraph.section, {}), true);
        return;
    }
    // An empty paragraph is started too, so it prints as a blank line.
    if (m_inParagraph)
        ensureParagraph();
    m_inParagraph = false;
    m_paragraphStarted = false;
    placeFloating();
    endSection(std::exchange(m_paragraph.section, {}), true);
}

// The callback gets the current section's number. Only a section ending at a paragraph opens the
// next section in the builder.
void WordprocessingParser::endSection(const QByteArray& properties, bool atParagraph)
{
    // Sections end in the body's own flow, never inside a table or box.
    if (properties.isEmpty() || !m_sectionEnd || !m_tables.isEmpty() || m_boxDepth > 0)
        return;
    m_sectionEnd(m_section, properties, atParagraph);
    if (atParagraph)
        m_builder.startSection(++m_section);
}

bool WordprocessingParser::readDocument(const QByteArray& bytes, const QString& rootName)
{
    QXmlStreamReader xml(bytes);
    // A root element of another name refuses the document before anything reaches the builder.
    if (!xml.readNextStartElement() || xml.name() != rootName)
        return false;
    const bool ok = readBody(xml);
    // Items queued after the last paragraph are placed. The builder is finished even when the body
    // failed, and the result still reports that failure.
    placeFloating();
    m_builder.finish();
    return ok;
}

} // namespace platform::text
