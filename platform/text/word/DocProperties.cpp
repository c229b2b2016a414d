#include "platform/text/word/DocParser_p.h"

#include "platform/text/FontFamilies.h"
#include "platform/text/word/Word6Format_p.h"

#include <QColor>

#include <algorithm>

namespace platform::text {

namespace {

// The operand size of a property modifier; -1 when it cannot be walked.
qint64 operandSize(const Bytes& b, quint16 sprm, qint64 at)
{
    switch (sprm >> 13) {
    case 0:
    case 1:
        return 1;
    case 2:
    case 4:
    case 5:
        return 2;
    case 3:
        return 4;
    case 7:
        return 3;
    default:
        if (sprm == 0xD608 || sprm == 0xD606) // table definitions: a 16-bit size
            return b.has(at, 2) ? qint64(b.u16(at)) + 1 : -1;
        if (sprm == 0xC615 && b.u8(at) == 255)
            return -1;
        return b.has(at, 1) ? qint64(b.u8(at)) + 1 : -1;
    }
}

} // namespace

std::optional<Sprm> word97SprmAt(const Bytes& b, qint64 at, qint64 to)
{
    if (at + 2 > to || !b.has(at, 2))
        return std::nullopt;
    const quint16 code = b.u16(at);
    const qint64 size = operandSize(b, code, at + 2);
    if (size < 0 || at + 2 + size > to)
        return std::nullopt;
    qint64 operand = at + 2;
    qint64 length = size;
    if ((code >> 13) == 6) { // the size byte(s) precede the operand
        const qint64 prefix = (code == 0xD608 || code == 0xD606) ? 2 : 1;
        operand += prefix;
        length -= prefix;
        if (operand + length > to)
            return std::nullopt;
    }
    return Sprm{code, operand, length, at + 2 + size};
}

} // namespace platform::text

namespace platform::text::doc {

void DocParser::readFonts(quint32 fc, quint32 lcb)
{
    if (m_fib.legacy) {
        m_fonts = readWord6Fonts(m_t, fc, lcb, kMaxFonts);
        return;
    }
    if (lcb < 4 || !m_t.has(fc, lcb))
        return;
    qint64 at = fc;
    const qint64 end = qint64(fc) + lcb;
    qint64 count = m_t.u16(at);
    at += 2;
    if (count == 0xFFFF) { // extended: 16-bit characters, a 32-bit count
        count = m_t.u16(at);
        at += 2;
    }
    at += 2; // extra data size
    for (qint64 i = 0; i < std::min<qint64>(count, kMaxFonts) && at < end; ++i) {
        const qint64 size = m_t.u8(at);
        const qint64 entry = at + 1;
        QString name;
        for (qint64 k = entry + 39; k + 1 < entry + size && k + 1 < end; k += 2) {
            const quint16 c = m_t.u16(k);
            if (c == 0)
                break;
            name.append(QChar(c));
        }
        m_fonts.append(name);
        at = entry + size;
    }
}

void DocParser::readStyles(quint32 fc, quint32 lcb)
{
    if (lcb < 2 || !m_t.has(fc, lcb))
        return;
    const qint64 end = qint64(fc) + lcb;
    const qint64 header = fc + 2;
    const qint64 headerSize = m_t.u16(fc);
    if (headerSize < 14 || header + headerSize > end)
        return;
    const int count = std::min<int>(m_t.u16(header), kMaxStyles);
    const qint64 baseSize = m_t.u16(header + 2);
    if (baseSize < (m_fib.legacy ? 8 : 10))
        return;
    m_defaultFont = m_t.u16(header + 12);
    qint64 at = header + headerSize;
    for (int i = 0; i < count && at + 2 <= end; ++i) {
        const qint64 size = m_t.u16(at);
        const qint64 entry = at + 2;
        const qint64 entryEnd = entry + size;
        at = entryEnd;
        Style style;
        if (size < baseSize || entryEnd > end) {
            m_styles.append(style); // an empty slot
            continue;
        }
        style.sti = m_t.u16(entry) & 0x0FFF;
        const int kind = m_t.u16(entry + 2) & 0x000F;
        style.base = m_t.u16(entry + 2) >> 4;
        const int upxCount = m_t.u16(entry + 4) & 0x000F;
        // The name, then the property lists, each padded to an even size.
        qint64 upx = entry + baseSize;
        upx = m_fib.legacy ? word6StylePropertiesAt(m_t, entry, baseSize) : upx + 2 + 2 * qint64(m_t.u16(upx)) + 2;
        QList<QPair<qint64, qint64>> lists;
        for (int k = 0; k < upxCount && upx + 2 <= entryEnd; ++k) {
            const qint64 length = m_t.u16(upx);
            if (upx + 2 + length > entryEnd)
                break;
            lists.append({upx + 2, upx + 2 + length});
            upx += 2 + length + (length & 1);
        }
        // Paragraph styles: the style index and paragraph modifiers, then the
        // character modifiers. Character styles: character modifiers.
        if (kind == 1 && lists.size() >= 1 && lists[0].second - lists[0].first >= 2) {
            style.kind = Style::Paragraph;
            style.papxFrom = lists[0].first + 2;
            style.papxTo = lists[0].second;
            if (lists.size() >= 2)
                std::tie(style.chpxFrom, style.chpxTo) = lists[1];
        } else if (kind == 2 && lists.size() >= 1) {
            style.kind = Style::Character;
            std::tie(style.chpxFrom, style.chpxTo) = lists[0];
        }
        m_styles.append(style);
    }
    resolveStyles();
}

void DocParser::resolveStyles()
{
    for (int index = 0; index < m_styles.size(); ++index) {
        Style& style = m_styles[index];
        if (style.kind == Style::None)
            continue;
        // A base of another kind, a loop or a chain past the depth bound ends
        // the chain there.
        QList<int> chain;
        for (int istd = index; chain.size() < kMaxStyleDepth;) {
            chain.prepend(istd);
            istd = m_styles[istd].base;
            if (istd >= m_styles.size() || m_styles[istd].kind != style.kind || chain.contains(istd))
                break;
        }
        style.chain = chain;
        if (style.kind != Style::Paragraph)
            continue;
        RunExtras ignored;
        for (int istd : std::as_const(chain)) {
            const Style& s = m_styles[istd];
            applyParagraphSprms(m_t, s.papxFrom, s.papxTo, style.paragraph);
            applyCharacterSprms(m_t, s.chpxFrom, s.chpxTo, style.character, ignored);
        }
        if (style.sti >= 1 && style.sti <= 9) // the built-in heading styles
            style.paragraph.block.setHeadingLevel(style.sti);
    }
}

const Style* DocParser::styleOf(int istd, Style::Kind kind) const
{
    return istd >= 0 && istd < m_styles.size() && m_styles[istd].kind == kind ? &m_styles[istd] : nullptr;
}

DocListLevel DocParser::readListLevel(qint64 at, qint64 end) const
{
    // A fixed part, paragraph and character modifiers, then the number text
    // whose characters 0 to 8 stand for the numbers of those levels.
    DocListLevel level;
    ListLevelLook& look = level.look;
    look.start = int(std::clamp<qint64>(qint32(m_t.u32(at)), 0, 99999));
    look.numberFormat = wordNumberFormatName(m_t.u8(at + 4)).toString();
    const quint8 flags = m_t.u8(at + 5);
    look.legal = flags & 0x04;
    const quint8 follow = m_t.u8(at + 15);
    look.separator = follow == 1 ? QStringLiteral(" ") : follow == 2 ? QString() : QStringLiteral("\t");
    const qint64 chpx = m_t.u8(at + 24);
    const qint64 papx = m_t.u8(at + 25);
    const qint64 papxFrom = at + 28;
    const qint64 chpxFrom = papxFrom + papx;
    if (chpxFrom + chpx <= end) {
        ParagraphProperties p;
        applyParagraphSprms(m_t, papxFrom, chpxFrom, p);
        level.block = p.block;
        RunExtras ignored;
        applyCharacterSprms(m_t, chpxFrom, chpxFrom + chpx, look.chars, ignored);
    }
    const qint64 textAt = chpxFrom + chpx;
    const qint64 count = m_t.u16(textAt);
    QString text;
    for (qint64 k = 0; k < std::min<qint64>(count, 256) && m_t.has(textAt + 2 + 2 * k, 2); ++k) {
        const char16_t c = m_t.u16(textAt + 2 + 2 * k);
        if (c < kMaxListLevels)
            text += QLatin1Char('%') + QString::number(c + 1);
        else
            text += QChar(c);
    }
    look.text = text;
    return level;
}

void DocParser::readLists(quint32 fcLst, quint32 lcbLst, quint32 fcLfo, quint32 lcbLfo)
{
    if (lcbLst >= 2 && m_t.has(fcLst, lcbLst)) {
        // The levels follow the list table, outside its counted size.
        const qint64 end = m_table.size();
        const int count = std::min<int>(m_t.s16(fcLst), kMaxLists);
        qint64 levels = fcLst + 2 + qint64(std::max(count, 0)) * 28;
        for (int i = 0; i < count && levels <= end; ++i) {
            const qint64 lstf = fcLst + 2 + qint64(i) * 28;
            ListLevels list(kMaxListLevels);
            const int levelCount = (m_t.u8(lstf + 26) & 1) ? 1 : 9;
            for (int k = 0; k < levelCount && levels + 28 <= end; ++k) {
                list[k] = readListLevel(levels, end);
                const qint64 chpx = m_t.u8(levels + 24);
                const qint64 papx = m_t.u8(levels + 25);
                levels += 28 + chpx + papx;
                levels += 2 + 2 * qint64(m_t.u16(levels)); // the number text
            }
            m_lists.insert(m_t.u32(lstf), list);
        }
    }
    if (lcbLfo >= 4 && m_t.has(fcLfo, lcbLfo)) {
        const qint64 count = std::min<qint64>(m_t.u32(fcLfo), (lcbLfo - 4) / 16);
        for (qint64 i = 0; i < count; ++i)
            m_lfoLsids.append(m_t.u32(fcLfo + 4 + 16 * i));
    }
}

void DocParser::applyCharacterSprms(const Bytes& b, qint64 from, qint64 to, QTextCharFormat& f, RunExtras& extras) const
{
    // Toggles: 0x80 keeps what the style gives, 0x81 turns it over.
    const auto toggle = [&](qint64 at, bool current) {
        const quint8 v = b.u8(at);
        return v == 0x80 ? current : v == 0x81 ? !current : v == 1;
    };
    const auto setCapitalization = [&](qint64 at, QFont::Capitalization mode) {
        const bool on = toggle(at, f.fontCapitalization() == mode);
        if (on)
            f.setFontCapitalization(mode);
        else if (f.fontCapitalization() == mode)
            f.setFontCapitalization(QFont::MixedCase);
    };
    forEachSprm(m_fib.legacy, b, from, to, [&](const Sprm& s) {
        switch (s.code) {
        case 0x0835:
            f.setFontWeight(toggle(s.operand, f.fontWeight() >= QFont::Bold) ? QFont::Bold : QFont::Normal);
            break;
        case 0x0836:
            f.setFontItalic(toggle(s.operand, f.fontItalic()));
            break;
        case 0x0837:
        case 0x2A53:
            f.setFontStrikeOut(toggle(s.operand, f.fontStrikeOut()));
            break;
        case 0x083A:
            setCapitalization(s.operand, QFont::SmallCaps);
            break;
        case 0x083B:
            setCapitalization(s.operand, QFont::AllUppercase);
            break;
        case 0x083C:
            f.setProperty(kHiddenTextProperty, toggle(s.operand, f.boolProperty(kHiddenTextProperty)));
            break;
        case 0x0800: // deleted with changes tracked: printed as accepted
            if (b.u8(s.operand))
                f.setProperty(kHiddenTextProperty, true);
            break;
        case 0x2A3E:
            f.setFontUnderline(b.u8(s.operand) != 0);
            break;
        case 0x2A42: {
            const quint8 ico = b.u8(s.operand);
            if (ico > 0 && ico < 17)
                f.setForeground(QColor(kIcoColors[ico]));
            else
                f.clearForeground(); // automatic
            break;
        }
        case 0x6870: // red, green, blue and an "auto" flag
            if (b.u8(s.operand + 3) == 0)
                f.setForeground(QColor(b.u8(s.operand), b.u8(s.operand + 1), b.u8(s.operand + 2)));
            else
                f.clearForeground();
            break;
        case 0x2A0C: {
            const quint8 ico = b.u8(s.operand);
            if (ico > 0 && ico < 17)
                f.setBackground(QColor(kIcoColors[ico]));
            else
                f.clearBackground();
            break;
        }
        case 0x4A43: {
            const int half = b.u16(s.operand);
            if (half >= 2 && half <= 3276)
                f.setFontPointSize(half / 2.0);
            break;
        }
        case 0x4A4F:
        case 0x4A51: {
            const int index = b.u16(s.operand);
            if (index < m_fonts.size() && !m_fonts[index].isEmpty()
                && (s.code == 0x4A4F || !f.hasProperty(QTextFormat::FontFamilies)))
                f.setFontFamilies(documentFontFamilies(m_fonts[index]));
            break;
        }
        case 0x2A48: {
            const quint8 iss = b.u8(s.operand);
            f.setVerticalAlignment(iss == 1       ? QTextCharFormat::AlignSuperScript
                                       : iss == 2 ? QTextCharFormat::AlignSubScript
                                                  : QTextCharFormat::AlignNormal);
            break;
        }
        case 0x8840:
            setCharacterSpacing(f, b.s16(s.operand) / 20.0);
            break; // twips between characters
        case 0x0855:
            extras.special = b.u8(s.operand) != 0;
            break;
        case 0x6A03:
            extras.picture = b.u32(s.operand);
            break;
        default:
            break;
        }
    });
}

void DocParser::applyParagraphSprms(const Bytes& b, qint64 from, qint64 to, ParagraphProperties& p) const
{
    forEachSprm(m_fib.legacy, b, from, to, [&](const Sprm& s) {
        switch (s.code) {
        case 0x2403:
        case 0x2461: {
            const quint8 jc = b.u8(s.operand);
            p.block.setAlignment(jc == 1       ? Qt::AlignHCenter
                                     : jc == 2 ? Qt::AlignRight
                                     : jc >= 3 ? Qt::AlignJustify
                                               : Qt::AlignLeft);
            break;
        }
        case 0x840F:
        case 0x845E:
            p.block.setLeftMargin(m_builder->twips(b.s16(s.operand)));
            break;
        case 0x840E:
        case 0x845D:
            p.block.setRightMargin(m_builder->twips(b.s16(s.operand)));
            break;
        case 0x8411:
        case 0x8460:
            p.block.setTextIndent(m_builder->twips(b.s16(s.operand)));
            break;
        case 0xA413:
            p.block.setTopMargin(m_builder->twips(b.u16(s.operand)));
            break;
        case 0xA414:
            p.block.setBottomMargin(m_builder->twips(b.u16(s.operand)));
            break;
        case 0x6412: { // a multiple of 240ths, else at least or (negative) exactly so many twips
            const int line = b.s16(s.operand);
            if (b.s16(s.operand + 2) != 0 && line > 0)
                p.block.setLineHeight(std::clamp(line * 100.0 / 240.0, 50.0, 1000.0),
                                      QTextBlockFormat::ProportionalHeight);
            else if (b.s16(s.operand + 2) == 0 && line != 0)
                p.block.setLineHeight(m_builder->twips(std::abs(line)),
                                      line > 0 ? QTextBlockFormat::MinimumHeight : QTextBlockFormat::FixedHeight);
            break;
        }
        case 0x2407:
            p.block.setPageBreakPolicy(b.u8(s.operand) ? QTextFormat::PageBreak_AlwaysBefore
                                                       : QTextFormat::PageBreak_Auto);
            break;
        case 0x246D:
            p.block.setProperty(kContextualSpacingProperty, b.u8(s.operand) != 0);
            break;
        case 0xC60D:
            changeDocTabs(p.tabs, b, s, false);
            break;
        case 0xC615:
            changeDocTabs(p.tabs, b, s, true);
            break;
        case 0x6424: // Word 97's lines: top, left, bottom, right, between
        case 0x6425:
        case 0x6426:
        case 0x6427:
        case 0x6428:
            p.borders.read(s.code - 0x6424, b, s.operand, false);
            break;
        case 0xC64E: // Word 2000's
        case 0xC64F:
        case 0xC650:
        case 0xC651:
        case 0xC652:
            p.borders.read(s.code - 0xC64E, b, s.operand, true);
            break;
        case kWord6ParagraphBorder + EdgeTop: // Word 6's, of 16 bits
        case kWord6ParagraphBorder + EdgeLeft:
        case kWord6ParagraphBorder + EdgeBottom:
        case kWord6ParagraphBorder + EdgeRight:
            p.borders.lines[s.code - kWord6ParagraphBorder] = word6Border(b.u16(s.operand));
            p.borders.space[s.code - kWord6ParagraphBorder] = (b.u16(s.operand) >> 11) & 0x1F;
            break;
        case kWord6ParagraphBorder + DocParagraphLines::kBetween:
            p.borders.between = word6Border(b.u16(s.operand));
            break;
        case 0x2416:
            p.inTable = b.u8(s.operand) != 0;
            break;
        case 0x2417:
            p.rowEnd = b.u8(s.operand) != 0;
            break;
        case 0x6649:
            p.depth = int(std::min<quint32>(b.u32(s.operand), kMaxTableDepth + 8));
            break;
        case 0x244B:
            p.innerCell = b.u8(s.operand) != 0;
            break;
        case 0x244C:
            p.innerRowEnd = b.u8(s.operand) != 0;
            break;
        case 0x460B:
            p.ilfo = b.s16(s.operand);
            break;
        case 0x260A:
            p.ilvl = std::min<int>(b.u8(s.operand), 8);
            break;
        case kWord6Autonumber:
            p.autonumber = word6Autonumber(b, s.operand, s.size, m_fonts, m_eightBit);
            break;
        case 0x25FF:
            p.autonumberLevel = b.u8(s.operand);
            break;
        case 0x2640: {
            const int level = b.u8(s.operand);
            p.block.setHeadingLevel(level < 9 ? level + 1 : 0); // 9 is body text
            break;
        }
        default:
            break;
        }
    });
}

QTextCharFormat DocParser::charFormat(const Run* run, const Style* paragraphStyle, RunExtras& extras) const
{
    extras = RunExtras();
    if (!run)
        return paragraphStyle ? paragraphStyle->character : QTextCharFormat();
    // The character style goes under the run's own modifiers.
    int characterStyle = -1;
    forEachSprm(m_fib.legacy, m_w, run->from, run->to, [&](const Sprm& s) {
        if (s.code == 0x4A30)
            characterStyle = m_w.u16(s.operand);
    });
    const Style* style = styleOf(characterStyle, Style::Character);
    auto base = m_characterBases.constFind({paragraphStyle, style});
    if (base == m_characterBases.cend()) {
        CharacterBase made{paragraphStyle ? paragraphStyle->character : QTextCharFormat(), {}};
        if (style)
            for (int istd : style->chain)
                applyCharacterSprms(m_t, m_styles[istd].chpxFrom, m_styles[istd].chpxTo, made.format, made.extras);
        base = m_characterBases.insert({paragraphStyle, style}, made);
    }
    QTextCharFormat f = base->format;
    extras = base->extras;
    applyCharacterSprms(m_w, run->from, run->to, f, extras);
    return f;
}

} // namespace platform::text::doc
