#include "platform/text/word/DocParser_p.h"

#include "platform/text/PageFieldCode_p.h"

#include <QTextDocument>

#include <algorithm>

namespace platform::text::doc {

void DocParser::emitPicture(qint64 offset)
{
    auto found = m_inlinePictures.constFind(offset);
    if (found == m_inlinePictures.cend())
        found = m_inlinePictures.insert(offset, docInlinePicture(m_data, offset));
    if (const std::optional<DocInlinePicture>& picture = *found)
        m_builder->addImage(
            QStringLiteral("data:%1").arg(offset), [&] { return officeArtImageFile(picture->picture); }, picture->size,
            picture->crop);
}

void DocParser::flushRun(QString& text, const QTextCharFormat& format)
{
    if (!text.isEmpty())
        m_builder->addText(text, format);
    text.clear();
}

DocParser::Paragraph DocParser::paragraphAt(qsizetype mark) const
{
    Paragraph paragraph;
    paragraph.papx = mark < m_text.size() ? find(m_papx, m_text[mark].fc) : nullptr;
    // A paragraph without a valid style of its own is in the normal style.
    paragraph.style = styleOf(paragraph.papx ? paragraph.papx->istd : 0, Style::Paragraph);
    if (!paragraph.style)
        paragraph.style = styleOf(0, Style::Paragraph);
    ParagraphProperties& p = paragraph.p;
    if (paragraph.style)
        p = paragraph.style->paragraph;
    if (paragraph.papx)
        applyParagraphSprms(m_w, paragraph.papx->from, paragraph.papx->to, p);
    paragraph.depth = p.inTable ? std::max(p.depth, 1) : 0;
    paragraph.isRowMark = paragraph.depth > 0 && (paragraph.depth == 1 ? p.rowEnd : p.innerRowEnd);
    return paragraph;
}

// A paragraph of the text: into its table's cell, with its look and its
// list, then its characters.
void DocParser::emitParagraph(qsizetype from, qsizetype to, qsizetype mark)
{
    const Paragraph paragraph = paragraphAt(mark);
    enterTables(paragraph.depth, from);
    if (paragraph.depth > 0 && !enterParagraphCell(paragraph, from, to, mark))
        return;
    beginParagraph(paragraph);
    emitCharacters(from, to, paragraph.style);
    if (paragraph.depth > 0)
        endCellAt(mark, paragraph.p);
}

// A row's end mark ends its row; the empty paragraph of a cell merged into
// another adds nothing to it. False when the paragraph is done with.
bool DocParser::enterParagraphCell(const Paragraph& paragraph, qsizetype from, qsizetype to, qsizetype mark)
{
    Level& level = m_tableLevels.last();
    if (paragraph.isRowMark) {
        if (level.rowOpen) {
            applyRowLook(paragraph.papx, level.rows == 0);
            ++level.rows;
            m_builder->endRow();
        }
        level.rowOpen = false;
        level.cellOpen = false;
        return false;
    }
    enterCell();
    if (level.cellMerged && from == to) {
        endCellAt(mark, paragraph.p);
        return false;
    }
    return true;
}

// Starts the paragraph with its look, and as an item of its list or of
// Word 6's numbered paragraphs.
void DocParser::beginParagraph(const Paragraph& paragraph)
{
    const Run* const papx = paragraph.papx;
    const Style* const style = paragraph.style;
    ParagraphProperties p = paragraph.p;
    // A list level's indents lie under the paragraph's own.
    const ListLevels* list = nullptr;
    if (p.ilfo > 0 && p.ilfo <= m_lfoLsids.size()) {
        const auto found = m_lists.constFind(m_lfoLsids[p.ilfo - 1]);
        list = found != m_lists.cend() ? &*found : &m_missingList;
        ParagraphProperties placed = style ? style->paragraph : ParagraphProperties();
        placed.block.merge((*list)[p.ilvl].block);
        if (papx)
            applyParagraphSprms(m_w, papx->from, papx->to, placed);
        p.block = placed.block;
    }
    setDocTabs(p.block, p.tabs, m_builder->twips(1));
    p.borders.apply(p.block, m_builder->points(1));
    measureTabsFromLineStart(p.block);
    p.block.setProperty(kParagraphStyleProperty, QString::number(papx ? papx->istd : 0));
    m_builder->startParagraph(p.block, style ? style->character : QTextCharFormat());
    if (list) {
        QList<ListLevelLook> looks;
        for (const DocListLevel& level : *list)
            looks.append(level.look);
        m_builder->setListItem(QStringLiteral("doc:%1").arg(m_lfoLsids[p.ilfo - 1]), p.ilvl, looks);
    } else if (p.autonumber && p.autonumberLevel >= kWord6ListLevel) {
        // Numbers count on over the numbered paragraphs that follow each other.
        m_builder->setListItem(QStringLiteral("word6:%1").arg(m_autonumberedRuns), 0, {*p.autonumber});
    } else {
        ++m_autonumberedRuns;
    }
}

// The characters [from, to) of a paragraph whose style is style, in runs
// of one format; field codes, note marks and the space after a note's own
// mark are left out.
void DocParser::emitCharacters(qsizetype from, qsizetype to, const Style* style)
{
    QString pending;
    QTextCharFormat pendingFormat;
    const Run* last = nullptr;
    QTextCharFormat format;
    RunExtras extras;
    for (qsizetype i = from; i < to; ++i) {
        const Character ch = m_text[i];
        const Run* run = find(m_chpx, ch.fc);
        if (run != last || i == from) {
            format = charFormat(run, style, extras);
            last = run;
        }
        if (takeFieldCharacter(ch.c))
            continue;
        if (const auto note = m_noteReferences.constFind(i); note != m_noteReferences.cend()) {
            flushRun(pending, pendingFormat);
            addNoteReference(*note, ch.c, format);
            continue;
        }
        if (ch.c == 0x02 && m_inNote) {
            m_dropSpace = true;
            continue;
        }
        if (ch.c == u' ' && std::exchange(m_dropSpace, false))
            continue;
        m_dropSpace = false;
        QTextCharFormat shown = format;
        if (const int field = pageFieldShown())
            shown.setProperty(kPageFieldProperty, field);
        if (shown != pendingFormat) {
            flushRun(pending, pendingFormat);
            pendingFormat = shown;
        }
        emitCharacter(i, ch.c, extras, pending, pendingFormat);
    }
    flushRun(pending, pendingFormat);
}

// A field's start, separator and end marks open a field, start its result
// and close it; the characters of its code are kept (the first word names
// it) and not shown. True when c is not shown.
bool DocParser::takeFieldCharacter(char16_t c)
{
    switch (c) {
    case 0x13:
        if (m_fields.size() < kMaxFieldDepth) {
            m_fields.append(OpenField());
            ++m_fieldsInCode;
        } else {
            ++m_ignoredFields;
        }
        return true;
    case 0x14:
        if (m_ignoredFields == 0 && !m_fields.isEmpty() && !m_fields.last().inResult) {
            m_fields.last().inResult = true;
            m_fields.last().pageField = pageFieldOfCode(m_fields.last().code);
            --m_fieldsInCode;
        }
        return true;
    case 0x15:
        if (m_ignoredFields > 0) {
            --m_ignoredFields;
        } else if (!m_fields.isEmpty()) {
            if (!m_fields.takeLast().inResult)
                --m_fieldsInCode;
        }
        return true;
    default:
        break;
    }
    if (m_ignoredFields == 0 && !m_fields.isEmpty() && !m_fields.last().inResult
        && m_fields.last().code.size() < kMaxFieldCode)
        m_fields.last().code.append(QChar(c));
    return m_fieldsInCode > 0 || m_ignoredFields > 0;
}

// A shown character at i: text, or a picture, break or drawn object's
// anchor in its place.
void DocParser::emitCharacter(qsizetype i, char16_t c, const RunExtras& extras, QString& pending,
                              const QTextCharFormat& pendingFormat)
{
    switch (c) {
    case 0x01:
        if (extras.special && extras.picture >= 0) {
            flushRun(pending, pendingFormat);
            emitPicture(extras.picture);
        }
        break;
    case 0x0B:
        pending.append(QChar(QChar::LineSeparator));
        break;
    case 0x0C:
        flushRun(pending, pendingFormat);
        m_builder->addPageBreak();
        break;
    case 0x0E:
        pending.append(QChar(QChar::LineSeparator));
        break;
    case 0x08: // a drawn object's anchor
        if (i < m_mainLength && m_drawings)
            m_floating.append(m_drawings->take(DocDrawingPlace::MainText, i));
        else if (i >= m_headersStart && i < m_headersStart + m_headersLength && m_drawings)
            m_floating.append(m_drawings->take(DocDrawingPlace::Headers, i - m_headersStart));
        break;
    case 0x1E:
        pending.append(QChar(0x2011));
        break;
    case 0x09:
        pending.append(QLatin1Char('\t'));
        break;
    default: // note marks, drawn objects and optional hyphens fall out here
        if (c >= 0x20)
            pending.append(QChar(c));
        break;
    }
}

void DocParser::emitRange(qsizetype from, qsizetype to)
{
    const qsizetype rangeEnd = std::exchange(m_rangeEnd, to);
    qsizetype start = from;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = m_text[i].c;
        const auto section = c == 0x0C ? m_sectionMarks.constFind(i) : m_sectionMarks.cend();
        if (c == 0x0D || c == 0x07 || section != m_sectionMarks.cend()) {
            emitParagraph(start, i, i);
            placeFloating();
            start = i + 1;
            if (section != m_sectionMarks.cend() && *section > 0)
                m_builder->startSection(*section);
        }
    }
    if (start < to) {
        emitParagraph(start, to, to);
        placeFloating();
    }
    while (!m_tableLevels.isEmpty()) {
        m_builder->endTable();
        m_tableLevels.removeLast();
    }
    m_rangeEnd = rangeEnd;
}

bool DocParser::emitStory(qsizetype from, qsizetype to, QTextDocument& document, bool note)
{
    RichTextBuilder builder(document, &m_builder->pictures());
    RichTextBuilder* const body = std::exchange(m_builder, &builder);
    m_inNote = note;
    emitInner(from, to);
    builder.finish();
    m_inNote = false;
    m_builder = body;
    return builder.isComplete();
}

void DocParser::emitInner(qsizetype from, qsizetype to)
{
    const auto fields = std::exchange(m_fields, {});
    const int fieldsInCode = std::exchange(m_fieldsInCode, 0);
    const int ignoredFields = std::exchange(m_ignoredFields, 0);
    const auto tableLevels = std::exchange(m_tableLevels, {});
    const auto floating = std::exchange(m_floating, {});
    m_dropSpace = false;
    // A story's closing paragraph mark ends its last paragraph.
    if (to > from && m_text[to - 1].c == 0x0D)
        --to;
    emitRange(from, to);
    m_fields = fields;
    m_fieldsInCode = fieldsInCode;
    m_ignoredFields = ignoredFields;
    m_tableLevels = tableLevels;
    m_floating = floating;
}

void DocParser::addNoteReference(int index, char16_t c, const QTextCharFormat& format)
{
    const PageFurniture* furniture = PageFurniture::find(m_builder->document());
    QTextCharFormat mark = format;
    mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    mark.setProperty(kNoteReferenceProperty, index);
    m_builder->addText(c == 0x02 && furniture ? furniture->notes().at(index).mark : QString(QChar(c)), mark);
}

// The page field whose result the text is in, the innermost first; 0: none.
int DocParser::pageFieldShown() const
{
    for (auto it = m_fields.crbegin(); it != m_fields.crend(); ++it)
        if (it->inResult && it->pageField)
            return it->pageField;
    return 0;
}

} // namespace platform::text::doc
