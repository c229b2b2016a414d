#include "platform/text/rtf/RtfParser_p.h"

#include "platform/HexDigits.h"
#include "platform/text/FontFamilies.h"
#include "platform/text/PageBreakRules.h"
#include "platform/text/SymbolFonts.h"
#include "platform/text/TextDefaults.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace platform::text::rtf {

namespace {

// Only ASCII letters count, since RTF control word names consist of them alone; any other byte
// after a backslash is read as a control symbol.
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Values outside the Unicode range are dropped silently. A value above 0xFFFF is appended as a
// surrogate pair.
void appendCodePoint(QString& text, qint64 codePoint)
{
    if (codePoint < 0 || codePoint > 0x10FFFF)
        return;
    const char32_t c = static_cast<char32_t>(codePoint);
    text.append(QStringView(QChar::fromUcs4(c)));
}

// Characters the document model gives a meaning of its own (frame and object
// markers) or that no text holds; unpaired surrogates become U+FFFD.
QString cleanText(const QString& text)
{
    // All surrogates count as bad here, so any text holding a pair takes the slow path, where
    // pairs are checked and kept.
    const auto bad = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t') || u == 0xFFFC || u == 0xFDD0 || u == 0xFDD1 || u == 0x2029 || c.isSurrogate();
    };
    // When nothing needs removing, the input is returned as it is, without building a new string.
    if (std::none_of(text.begin(), text.end(), bad))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!bad(c)) {
            out.append(c);
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
        } else if (c.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else if (c.unicode() == 0x2029) {
            out.append(QChar(QChar::LineSeparator));
        }
    }
    return out;
}

} // namespace

void RtfParser::parse(const char* begin, const char* end)
{
    m_p = begin;
    m_end = end;
    m_cursor.beginEditBlock();
    while (m_p < m_end && !m_finished) {
        const char c = *m_p;
        switch (c) {
        case '{':
            ++m_p;
            openGroup();
            break;
        case '}':
            ++m_p;
            closeGroup();
            break;
        case '\\':
            ++m_p;
            controlWord();
            break;
        case '\r':
        case '\n':
            ++m_p;
            break;
        default:
            // In a picture destination the byte is passed to pictureData, and this branch does not
            // advance m_p itself.
            if (cur().dest == Dest::Picture) {
                pictureData();
                break;
            }
            ++m_p;
            if (m_ucSkip > 0) {
                --m_ucSkip;
                break;
            }
            textByte(static_cast<unsigned char>(c));
        }
    }
    finish();
    m_cursor.endEditBlock();
    // Section page breaks are applied only after the edit block closes, and only when the document
    // has page furniture.
    if (PageFurniture* furniture = PageFurniture::find(m_document))
        furniture->breakPagesAtSections();
}

void RtfParser::openGroup()
{
    m_ucSkip = 0;
    m_ignorable = false;
    flushText();
    // The base state plus the document's own group do not count.
    if (m_stack.size() > kMaxGroupDepth) {
        // Deeper nesting ends the whole parse rather than just ignoring the group: finish sets
        // m_finished and the main loop stops.
        finish();
        return;
    }
    // The child starts as a copy of its parent's state. Nested groups inside a picture, attachment
    // or colour table become Skip, so they cannot add to the data those destinations are
    // collecting.
    Group child = cur();
    if (child.dest == Dest::Picture || child.dest == Dest::Attachment || child.dest == Dest::ColorTable)
        child.dest = Dest::Skip;
    m_stack.push_back(std::move(child));
}

void RtfParser::closeGroup()
{
    m_ucSkip = 0;
    m_ignorable = false;
    flushText();
    // At size 2 or less, this brace closes the document's outermost group or is a stray extra one,
    // and either way parsing ends.
    if (m_stack.size() <= 2) {
        finish();
        return;
    }
    bool attachment = false;
    bool instructionEnds = false;
    // The story, a note or header being read, ends at the brace of the group it started in,
    // checked before that group is popped.
    if (m_story && m_stack.size() == m_story->depth)
        endStory();
    switch (cur().dest) {
    case Dest::FontTable:
        commitFont();
        break;
    case Dest::FieldInstruction:
        // Nested groups inside an instruction copy the FieldInstruction destination, so only the
        // outermost one ends it. endFieldInstruction then runs after the pop, in the parent's
        // state.
        instructionEnds = m_stack[m_stack.size() - 2].dest != Dest::FieldInstruction;
        break;
    case Dest::Picture:
        finishPicture();
        break;
    case Dest::Attachment:
        finishAttachment();
        attachment = true;
        break;
    default:
        break;
    }
    m_stack.pop_back();
    if (instructionEnds)
        endFieldInstruction();
    // The attachment character that follows an attachment's group stands
    // for the attachment itself.
    m_placeholderPending = attachment;
}

void RtfParser::controlWord()
{
    if (m_p >= m_end)
        return;
    // The byte after the backslash is consumed together with the symbol.
    if (!isLetter(*m_p)) {
        controlSymbol(*m_p++);
        return;
    }
    const char* nameStart = m_p;
    while (m_p < m_end && isLetter(*m_p))
        ++m_p;
    const std::string_view name(nameStart, size_t(m_p - nameStart));
    bool hasParam = false;
    qint64 value = 0;
    bool negative = false;
    // A minus sign counts only when a digit follows it; in "\li-x" the "-" stays in the input.
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && isDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && isDigit(*m_p)) {
        hasParam = true;
        // Once the value passes kMaxControlParameter, further digits are still consumed but no
        // longer added, so it cannot overflow; the clamp below then caps it. Example: "\fs24 "
        // gives name "fs" and parameter 24, and the single space after it is taken as the word's
        // delimiter.
        if (value <= kMaxControlParameter)
            value = value * 10 + (*m_p - '0');
        ++m_p;
    }
    // Only one space is taken as part of the control word; any further spaces are text.
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    value = std::min<qint64>(value, kMaxControlParameter);
    keyword(name, hasParam, static_cast<int>(negative ? -value : value));
}

void RtfParser::controlSymbol(char c)
{
    if (c == '\'') {
        // Both digits or no byte; a lone digit is eaten with the escape.
        int byte = 0;
        int digits = 0;
        while (digits < 2 && m_p < m_end && hexValue(*m_p) >= 0) {
            byte = byte * 16 + hexValue(*m_p++);
            ++digits;
        }
        if (digits < 2)
            byte = -1;
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        if (byte >= 0)
            textByte(static_cast<unsigned char>(byte));
        return;
    }
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // Escaped braces and backslashes go through the byte path, and so are decoded with the
        // current code page like any other text byte.
        textByte(static_cast<unsigned char>(c));
        break;
    case '~':
        textChar(0x00A0);
        break;
    case '-':
        textChar(0x00AD);
        break;
    case '_':
        textChar(0x2011);
        break;
    case '*':
        // Marks the next keyword as optional. If that keyword is not one the reader handles inside
        // such a group (ShpPict, Ud or FldInst), the whole group is skipped.
        m_ignorable = true;
        break;
    case '\t':
        textChar('\t');
        break;
    case '\r':
    case '\n':
        // A backslash followed by a raw line break ends a paragraph, but only when textual()
        // holds.
        if (textual())
            paragraphBreak();
        break;
    default:
        break;
    }
}

// Limits the jump to the bytes that are left. For example, \bin-5 skips nothing, and \bin1000 with
// 10 bytes left skips 10.
void RtfParser::skipBinary(int count) { m_p += std::clamp<qint64>(count, 0, m_end - m_p); }

void RtfParser::keyword(std::string_view name, bool hasParam, int param)
{
    const Keyword entry = findKeyword(name);
    const bool ignorable = m_ignorable;
    m_ignorable = false;

    if (m_ucSkip > 0) {
        --m_ucSkip;
        if (entry.kw == Kw::Bin)
            skipBinary(param);
        return;
    }
    Group& g = cur();
    if (g.dest == Dest::Skip || g.dest == Dest::Upr) {
        if (entry.kw == Kw::Bin)
            skipBinary(param);
        else if (entry.kw == Kw::Ud && g.dest == Dest::Upr)
            g.dest = g.beforeUpr;
        return;
    }
    if (ignorable && entry.kw != Kw::ShpPict && entry.kw != Kw::Ud && entry.kw != Kw::FldInst) {
        flushText();
        cur().dest = Dest::Skip;
        if (entry.kw == Kw::Bin)
            skipBinary(param);
        return;
    }
    switch (g.dest) {
    case Dest::FontTable:
        if (entry.kw == Kw::U) {
            textChar(param < 0 ? qint64(param) + 65536 : param);
            m_ucSkip = g.uc;
            return;
        }
        fontTableKeyword(entry.kw, param);
        if (entry.kw == Kw::FontFamily)
            m_fontDefinition.hint = static_cast<QFont::StyleHint>(entry.value);
        return;
    case Dest::ColorTable:
        // Channel values are clamped to the range 0 to 255. Only red, green and blue mark the
        // entry as given, so an entry that holds only ";" stays empty rather than black.
        if (entry.kw == Kw::Red)
            m_colorDefinition.red = std::clamp(param, 0, 255);
        else if (entry.kw == Kw::Green)
            m_colorDefinition.green = std::clamp(param, 0, 255);
        else if (entry.kw == Kw::Blue)
            m_colorDefinition.blue = std::clamp(param, 0, 255);
        else
            return;
        m_colorDefinition.given = true;
        return;
    case Dest::Picture:
        pictureKeyword(entry.kw, param);
        return;
    case Dest::FieldInstruction:
        if (entry.kw == Kw::U || entry.kw == Kw::Char)
            textKeyword(entry, hasParam, param);
        return;
    case Dest::Attachment:
        // The first keyword in an attachment ends its name; bytes after it are no longer added to
        // the name.
        flushText();
        m_attachment.nameDone = true;
        if (entry.kw == Kw::Width)
            m_attachment.width = param;
        else if (entry.kw == Kw::Height)
            m_attachment.height = param;
        else if (entry.kw == Kw::Bin)
            skipBinary(param);
        return;
    default:
        textKeyword(entry, hasParam, param);
    }
}

void RtfParser::fontTableKeyword(Kw kw, int param)
{
    switch (kw) {
    case Kw::F:
        flushText();
        // A new \f commits the font still pending, so a font table whose entries lack a ";" still
        // records every font.
        if (m_fontDefinition.number >= 0)
            commitFont();
        m_fontDefinition = FontDefinition{};
        m_fontDefinition.number = param;
        break;
    case Kw::Fcharset:
        flushText();
        m_fontDefinition.charset = param;
        break;
    case Kw::Cpg:
        flushText();
        m_fontDefinition.codePage = param;
        break;
    case Kw::Bin:
        skipBinary(param);
        break;
    default:
        break;
    }
}

void RtfParser::textKeyword(const Keyword& entry, bool hasParam, int param)
{
    if (characterKeyword(entry, param))
        return;
    flushText();
    if (destinationKeyword(entry.kw) || documentKeyword(entry, hasParam, param)
        || characterFormatKeyword(entry, hasParam, param) || paragraphFormatKeyword(entry, hasParam, param))
        return;
    tableKeyword(entry, param);
}

bool RtfParser::characterKeyword(const Keyword& entry, int param)
{
    Group& g = cur();
    switch (entry.kw) {
    // Unknown words are consumed here, without flushing and with no other effect.
    case Kw::Unknown:
        return true;
    case Kw::Char:
        textChar(entry.value);
        return true;
    case Kw::U:
        textChar(param < 0 ? qint64(param) + 65536 : param);
        m_ucSkip = g.uc;
        return true;
    case Kw::Tab:
        textChar('\t');
        return true;
    case Kw::Line:
        textChar(QChar::LineSeparator);
        return true;
    case Kw::NestCell:
        textChar('\t');
        return true;
    case Kw::NestRow:
        textChar(QChar::LineSeparator);
        return true;
    case Kw::Uc:
        // The count is stored in the group, so it goes back to the parent's value when the group
        // closes.
        g.uc = std::clamp(param, 0, 16);
        return true;
    case Kw::Bin:
        skipBinary(param);
        return true;
    default:
        return false;
    }
}

bool RtfParser::destinationKeyword(Kw kw)
{
    Group& g = cur();
    switch (kw) {
    case Kw::FontTable:
        g.dest = Dest::FontTable;
        m_fontDefinition = FontDefinition{};
        return true;
    case Kw::ColorTable:
        g.dest = Dest::ColorTable;
        m_colorDefinition = ColorDefinition{};
        return true;
    case Kw::Pict:
        g.dest = Dest::Picture;
        m_picture = Picture{};
        return true;
    case Kw::Attachment:
        g.dest = Dest::Attachment;
        m_attachment = Attachment{};
        return true;
    case Kw::Footnote:
        startNote();
        return true;
    case Kw::Upr:
        g.beforeUpr = g.dest;
        g.dest = Dest::Upr;
        return true;
    case Kw::SkipDest:
        g.dest = Dest::Skip;
        return true;
    default:
        return false;
    }
}

bool RtfParser::documentKeyword(const Keyword& entry, bool hasParam, int param)
{
    switch (entry.kw) {
    case Kw::Ansi:
        m_documentCodePage = 1252;
        return true;
    case Kw::Mac:
        m_documentCodePage = 10000;
        return true;
    case Kw::Pc:
        m_documentCodePage = 437;
        return true;
    case Kw::Pca:
        m_documentCodePage = 850;
        return true;
    case Kw::AnsiCpg:
        // A zero or negative \ansicpg leaves the code page unchanged.
        if (param > 0)
            m_documentCodePage = param;
        return true;
    case Kw::Deff:
        m_defaultFont = param;
        m_charFormatValid = false;
        return true;
    case Kw::WidowCtrl:
        // \widowctrl with no parameter turns widow control on, and \widowctrl0 turns it off.
        m_widowControl = !hasParam || param != 0;
        return true;
    case Kw::Par:
        paragraphBreak();
        return true;
    case Kw::Sect:
        sectionBreak();
        return true;
    case Kw::Page:
        pageBreak();
        return true;
    case Kw::Sectd:
    case Kw::SbkPage:
    case Kw::SbkOdd:
    case Kw::SbkEven:
    case Kw::SbkNone:
    case Kw::PgnRestart:
    case Kw::PgnStarts:
        // A section keyword without a parameter is passed 1.
        sectionKeyword(entry.kw, hasParam ? param : 1);
        return true;
    case Kw::HeaderFooter:
    case Kw::FtnAlt:
    case Kw::Chftn:
    case Kw::Chpgn:
    case Kw::FldInst:
    case Kw::TitlePg:
    case Kw::FacingP:
    case Kw::HeaderY:
    case Kw::FooterY:
    case Kw::NoteNumbering:
        furnitureKeyword(entry, param);
        return true;
    default:
        return false;
    }
}

// Returns true only once, for the first character after an attachment's group, and then clears the
// flag, so that character is dropped.
bool RtfParser::dropPlaceholder()
{
    if (!m_placeholderPending)
        return false;
    m_placeholderPending = false;
    return true;
}

void RtfParser::textByte(unsigned char byte)
{
    Group& g = cur();
    switch (g.dest) {
    case Dest::Text:
    case Dest::Story:
        // Hidden (\v) text is dropped, but field instruction bytes are kept whether hidden or not.
        if (g.chr.hidden || dropPlaceholder())
            return;
        m_bytes.append(static_cast<char>(byte));
        return;
    case Dest::FieldInstruction:
        m_bytes.append(static_cast<char>(byte));
        return;
    case Dest::FontTable:
        // In the font table, ";" ends the font entry instead of being part of its name.
        if (byte == ';') {
            flushText();
            commitFont();
        } else {
            m_bytes.append(static_cast<char>(byte));
        }
        return;
    case Dest::ColorTable:
        // Each ";" adds one colour entry, so the entry's index in m_colors is the number of ";"
        // seen before it.
        if (byte == ';')
            commitColor();
        return;
    case Dest::Attachment:
        if (!m_attachment.nameDone)
            m_bytes.append(static_cast<char>(byte));
        return;
    default:
        return;
    }
}

void RtfParser::textChar(qint64 codePoint)
{
    Group& g = cur();
    switch (g.dest) {
    case Dest::Text:
    case Dest::Story:
        if (g.chr.hidden || dropPlaceholder())
            return;
        break;
    case Dest::FontTable:
    case Dest::FieldInstruction:
        break;
    case Dest::Attachment:
        if (m_attachment.nameDone)
            return;
        break;
    default:
        return;
    }
    decodeBytes();
    appendCodePoint(m_text, codePoint);
}

// A negative number means the default font, and a number with no entry also falls back to the
// default font. The result is null when neither exists.
const FontInfo* RtfParser::fontFor(int number) const
{
    auto found = m_fonts.find(number < 0 ? m_defaultFont : number);
    if (found == m_fonts.end() && number >= 0)
        found = m_fonts.find(m_defaultFont);
    return found == m_fonts.end() ? nullptr : &found->second;
}

int RtfParser::codePage()
{
    // While a font is being defined, its name is decoded with its own \cpg, or else the code page
    // of its \fcharset, or else the document's. For example, \fcharset204 decodes the name as code
    // page 1251.
    if (cur().dest == Dest::FontTable) {
        if (m_fontDefinition.codePage > 0)
            return m_fontDefinition.codePage;
        const int fromCharset = codePageForCharset(m_fontDefinition.charset);
        return fromCharset > 0 ? fromCharset : m_documentCodePage;
    }
    const FontInfo* font = fontFor(cur().chr.font);
    return font && font->codePage > 0 ? font->codePage : m_documentCodePage;
}

void RtfParser::decodeBytes()
{
    if (m_bytes.isEmpty())
        return;
    // A symbol font's bytes are glyph codes, not characters of a code page.
    if (textual() && symbolFont())
        m_text += QString::fromLatin1(m_bytes);
    else
        m_text += m_decoder.decode(codePage(), m_bytes);
    m_bytes.clear();
}

const FontInfo* RtfParser::symbolFont()
{
    const FontInfo* font = fontFor(cur().chr.font);
    return font && isSymbolFont(font->name) ? font : nullptr;
}

// Writes decoded text to the current destination. Body and story text is cleaned and inserted with
// the current character format; instruction, font name and attachment name text is added to its
// buffer; in any other destination the text is dropped. m_text is cleared in every case.
void RtfParser::flushText()
{
    decodeBytes();
    if (m_text.isEmpty())
        return;
    switch (cur().dest) {
    case Dest::Text:
    case Dest::Story: {
        const FontInfo* symbol = symbolFont();
        QString clean = cleanText(symbol ? symbolFontText(symbol->name, m_text) : m_text);
        // Only one leading space is removed, and the flag stays set until some text is actually
        // inserted.
        if (m_dropLeadingSpace && m_story && clean.startsWith(QLatin1Char(' ')))
            clean.remove(0, 1);
        if (!clean.isEmpty()) {
            m_dropLeadingSpace = false;
            if (!m_story)
                m_pendingMark.reset(); // a mark followed by text has no note
            prepareInsert();
            cursor().insertText(clean, charFormat());
        }
        break;
    }
    case Dest::FieldInstruction:
        // The length is checked before appending, so a single run can take the instruction past
        // the limit once; after that nothing more is added.
        if (m_fieldInstruction.size() < kMaxFieldInstruction)
            m_fieldInstruction += m_text;
        break;
    case Dest::FontTable:
        m_fontDefinition.name += m_text;
        break;
    case Dest::Attachment:
        m_attachment.name += m_text;
        break;
    default:
        break;
    }
    m_text.clear();
}

// Cached against the last CharState. Fonts, colours and the default font are not part of
// CharState, so changing them clears m_charFormatValid instead.
const QTextCharFormat& RtfParser::charFormat()
{
    const CharState& s = cur().chr;
    if (m_charFormatValid && s == m_charFormatState)
        return m_charFormat;
    QTextCharFormat f;
    const FontInfo* font = fontFor(s.font);
    // Symbol fonts' characters are written as what they draw, in the
    // document's font.
    if (font && isSymbolFont(font->name))
        font = fontFor(-1);
    if (font && isSymbolFont(font->name))
        font = nullptr;
    f.setFontFamilies(documentFontFamilies(font && !font->name.isEmpty() ? font->name : defaultRichTextFontFamily()));
    if (font && font->hint != QFont::AnyStyle)
        f.setFontStyleHint(font->hint);
    // The size is in half points with a minimum of 2; for example, \fs24 gives 12 points and \fs0
    // gives 1.
    f.setFontPointSize(std::max(s.halfPoints, 2) / 2.0);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setUnderlineStyle(static_cast<QTextCharFormat::UnderlineStyle>(s.underline));
    f.setFontStrikeOut(s.strike);
    if (s.caps)
        f.setFontCapitalization(s.caps == 1 ? QFont::AllUppercase : QFont::SmallCaps);
    if (s.valign)
        f.setVerticalAlignment(s.valign == 1 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
    // An index outside the table, or an entry without values (just ";"), leaves that colour unset.
    const auto color = [&](int index) -> std::optional<QColor> {
        if (index < 0 || index >= m_colors.size())
            return std::nullopt;
        return m_colors.at(index);
    };
    if (const auto c = color(s.foreground))
        f.setForeground(*c);
    if (const auto c = color(s.background))
        f.setBackground(*c);
    if (s.field)
        f.setProperty(kPageFieldProperty, int(s.field));
    m_charFormat = f;
    m_charFormatState = s;
    m_charFormatValid = true;
    return m_charFormat;
}

// Returns a copy, cached against the last ParaState the same way charFormat is.
QTextBlockFormat RtfParser::blockFormat()
{
    const ParaState& s = cur().para;
    if (m_blockFormatValid && s == m_blockFormatState)
        return m_blockFormat;
    QTextBlockFormat f;
    f.setAlignment(s.alignment);
    f.setLeftMargin(twips(s.left));
    f.setRightMargin(twips(s.right));
    f.setTextIndent(twips(s.first));
    f.setTopMargin(twips(s.before));
    f.setBottomMargin(twips(s.after));
    if (s.line != 0) {
        // With \slmult, the value is in 240ths of a line, so \sl360\slmult1 gives 150%. Otherwise
        // a positive value is a minimum height and a negative one an exact height.
        if (s.lineMultiple)
            f.setLineHeight(std::abs(s.line) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (s.line > 0)
            f.setLineHeight(twips(s.line), QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(twips(-s.line), QTextBlockFormat::FixedHeight);
    }
    if (!s.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        tabs.reserve(s.tabs.size());
        for (const TabStop& t : s.tabs)
            tabs.append(
                QTextOption::Tab(twips(t.twips), t.type, t.type == QTextOption::DelimiterTab ? QChar('.') : QChar()));
        f.setTabPositions(tabs);
    }
    if (s.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (s.keepNext)
        f.setProperty(kKeepWithNextProperty, true);
    if (s.keepLines)
        f.setProperty(kKeepLinesTogetherProperty, true);
    // A paragraph without its own widow setting (-1) uses the document's \widowctrl setting.
    setWidowControl(f, s.widowControl < 0 ? m_widowControl : s.widowControl == 1);
    m_blockFormat = f;
    m_blockFormatState = s;
    m_blockFormatValid = true;
    return f;
}

// Stories take the paragraph format alone. The body also takes the pending page break and section
// start, each applied to one block and then cleared.
void RtfParser::applyBlockFormat()
{
    if (m_story) {
        cursor().setBlockFormat(blockFormat());
        return;
    }
    QTextBlockFormat f = blockFormat();
    if (m_pageBreakPending)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (m_sectionStart > 0)
        f.setProperty(kSectionProperty, m_sectionStart);
    m_pageBreakPending = false;
    m_sectionStart = 0;
    m_cursor.setBlockFormat(f);
}

void RtfParser::paragraphBreak()
{
    flushText();
    prepareInsert();
    // The format goes on the paragraph being ended. The new block starts with a blank format until
    // the next applyBlockFormat sets it.
    applyBlockFormat();
    cursor().insertBlock(QTextBlockFormat(), charFormat());
}

void RtfParser::pageBreak()
{
    flushText();
    if (m_story)
        return;
    prepareInsert();
    if (m_table)
        return; // no page break inside a table cell
    applyBlockFormat();
    m_cursor.insertBlock(QTextBlockFormat(), charFormat());
    // The break is carried by the block that follows, through applyBlockFormat.
    m_pageBreakPending = true;
}

void RtfParser::sectionBreak()
{
    flushText();
    // A break right after a paragraph's end ends no paragraph of its own:
    // the empty one there is the next section's first.
    if (m_story || m_table || m_cursor.block().length() > 1 || !m_cursor.block().previous().isValid())
        paragraphBreak();
    if (m_story || m_table)
        return;
    // The section's properties follow its break.
    const int index = PageFurniture::of(m_document).addSection();
    // Only a positive index is recorded, so the section that index 0 denotes gets no mark.
    if (index > 0)
        m_sectionStart = index;
    m_pageNumberRestart = false;
    m_firstPageNumber = 1;
}

// Ignored until a \f has given a number. A later definition with the same number replaces the
// earlier one, and the definition is reset in every case.
void RtfParser::commitFont()
{
    FontDefinition& d = m_fontDefinition;
    if (d.number >= 0) {
        FontInfo info;
        info.name = d.name.trimmed();
        info.codePage = d.codePage > 0 ? d.codePage : codePageForCharset(d.charset);
        info.hint = d.hint;
        m_fonts[d.number] = info;
        m_charFormatValid = false;
    }
    d = FontDefinition{};
}

void RtfParser::commitColor()
{
    const ColorDefinition& d = m_colorDefinition;
    m_colors.append(d.given ? std::optional<QColor>(QColor(d.red, d.green, d.blue)) : std::nullopt);
    m_colorDefinition = ColorDefinition{};
    // Colour indexes in the character state now point at a different table, so the cached
    // character format is invalidated.
    m_charFormatValid = false;
}

// Runs only once. Clearing m_ucSkip first lets the last text flush without fallback counting. The
// final applyBlockFormat formats the last block.
void RtfParser::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_ucSkip = 0;
    flushText();
    if (m_story)
        endStory();
    closeTable();
    // The empty paragraph after the last paragraph mark is none of the
    // document's: a page break before that the paragraphs carry is not its.
    if (m_cursor.block().length() <= 1 && m_cursor.block().previous().isValid())
        cur().para.pageBreakBefore = false;
    applyBlockFormat();
}

} // namespace platform::text::rtf
