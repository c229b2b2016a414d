// The parser's properties: of runs, paragraphs and styles (with the
// document's defaults), and of table rows and grids.
#include "platform/text/word/WordprocessingParser_p.h"

#include "platform/text/DocumentXml_p.h"
#include "platform/text/FontFamilies.h"
#include "platform/text/Hyphenation_p.h"
#include "platform/text/PageBreakRules.h"
#include "platform/text/ParagraphDecorations.h"
#include "platform/text/RichTextBuilder.h"

#include <QColor>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

// Upper bound for w:sz, which counts half-points, so only values from 2 to 3276 half-points (1 to
// 1638 points) are accepted.
constexpr double kMaxFontPoints = 1638;
// Every value read through intAttr is clamped to plus or minus this bound, so indents, spacing,
// tab positions, gridBefore and grid widths all stay within it.
constexpr int kMaxTwips = 31680 * 20; // 22 inches

// Parses the attribute as a double, so "720.9" gives 720 (truncated toward zero) and "1e9" clamps
// to 633600. A missing, non-numeric or infinite value yields the fallback, which is not clamped.
int intAttr(const QXmlStreamReader& xml, QLatin1StringView name, int fallback = 0)
{
    bool ok = false;
    const double v = attr(xml, name).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return fallback;
    return int(std::clamp(v, -double(kMaxTwips), double(kMaxTwips)));
}

// Accepts only six-character values, so "auto" (four characters) yields nothing and the earlier
// colour stays. Non-hex digits fail QColor's validity check.
std::optional<QColor> hexColor(QStringView value)
{
    if (value.size() != 6)
        return std::nullopt;
    const QColor color(QLatin1Char('#') + value.toString());
    if (!color.isValid())
        return std::nullopt;
    return color;
}

// Maps the fixed highlight names, case-sensitively; any other name, such as "none", yields
// nothing, leaving the background as it was. The table is built once, on first call.
std::optional<QColor> highlightColor(QStringView name)
{
    static const QHash<QString, QColor> colors = {
        {"yellow", QColor(255, 255, 0)},      {"green", QColor(0, 255, 0)},         {"cyan", QColor(0, 255, 255)},
        {"magenta", QColor(255, 0, 255)},     {"blue", QColor(0, 0, 255)},          {"red", QColor(255, 0, 0)},
        {"darkBlue", QColor(0, 0, 128)},      {"darkCyan", QColor(0, 128, 128)},    {"darkGreen", QColor(0, 128, 0)},
        {"darkMagenta", QColor(128, 0, 128)}, {"darkRed", QColor(128, 0, 0)},       {"darkYellow", QColor(128, 128, 0)},
        {"darkGray", QColor(128, 128, 128)},  {"lightGray", QColor(192, 192, 192)}, {"black", QColor(0, 0, 0)},
        {"white", QColor(255, 255, 255)},
    };
    const auto it = colors.constFind(name.toString());
    if (it == colors.constEnd())
        return std::nullopt;
    return *it;
}

// Heading levels of the built-in styles that carry no outline level.
int headingLevelOfStyleId(const QString& id)
{
    // "Heading 3" and "heading3" give 3. "Heading 10" fails, because exactly one digit must end
    // the id, and 0 means no heading.
    static const QRegularExpression heading(QStringLiteral("^[Hh]eading ?([1-9])$"));
    const QRegularExpressionMatch m = heading.match(id);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace

// Reads the children of an rPr into f, adding to whatever f already holds, so a later element
// overrides an earlier one of the same kind. styleId is null for defaults, styles and paragraph
// marks, so rStyle is ignored there.
void WordprocessingParser::readRunProperties(QXmlStreamReader& xml, QTextCharFormat& f, QString* styleId)
{
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        const QStringView val = attr(xml, QLatin1StringView("val"));
        if (n == u"rStyle") {
            if (styleId)
                *styleId = val.toString();
        } else if (n == u"b") {
            // A bare w:b makes the text bold; w:val="0" sets Normal explicitly, which overrides
            // bold inherited from a style.
            f.setFontWeight(onOff(xml) ? QFont::Bold : QFont::Normal);
        } else if (n == u"i") {
            f.setFontItalic(onOff(xml));
        } else if (n == u"u") {
            // Unlike the toggles, a bare w:u does not underline: only a value other than "none",
            // such as "single" or "double", does, and every kind is drawn as one plain underline.
            f.setFontUnderline(!val.isEmpty() && val != u"none");
        } else if (n == u"strike" || n == u"dstrike") {
            // Single and double strike-through both become Qt's single strike-out.
            f.setFontStrikeOut(onOff(xml));
        } else if (n == u"color") {
            if (const auto c = hexColor(val))
                f.setForeground(*c);
        } else if (n == u"highlight") {
            if (const auto c = highlightColor(val))
                f.setBackground(*c);
        } else if (n == u"shd") {
            if (const auto c = hexColor(attr(xml, QLatin1StringView("fill"))))
                f.setBackground(*c);
        } else if (n == u"sz") {
            // Half-points: w:val="24" gives 12 points, while 1 or 3277 is ignored and the
            // inherited size stays.
            bool ok = false;
            const double half = val.toDouble(&ok);
            if (ok && half >= 2 && half <= 2 * kMaxFontPoints)
                f.setFontPointSize(half / 2);
        } else if (n == u"rFonts") {
            // A theme font, where named, wins over the family beside it.
            QString family;
            // Tries the attributes in this order and keeps the first that gives a family. A theme
            // name m_theme cannot map gives an empty family, so the plain ascii family is tried
            // next; the theme must therefore be set before styles are read.
            for (const char* name : {"asciiTheme", "hAnsiTheme", "ascii", "hAnsi", "h-ansi"}) {
                const QStringView value = attr(xml, QLatin1StringView(name));
                family = QLatin1StringView(name).endsWith(QLatin1StringView("Theme")) ? m_theme.family(value)
                                                                                      : value.toString();
                if (!family.isEmpty())
                    break;
            }
            if (!family.isEmpty())
                f.setFontFamilies(documentFontFamilies(family));
        } else if (n == u"font") { // Word 2003 XML's resolved font
            // Any family f already holds, whether from an earlier rFonts or brought in by the
            // caller, wins over Word 2003's resolved font.
            if (!val.isEmpty() && !f.hasProperty(QTextFormat::FontFamilies))
                f.setFontFamilies(documentFontFamilies(val.toString()));
        } else if (n == u"lang") {
            // The language is kept on the format so hyphenation can follow the text's language.
            if (!val.isEmpty())
                f.setProperty(kLanguageProperty, val.toString());
        } else if (n == u"vertAlign") {
            // Any value other than superscript or subscript resets to normal, so "baseline" undoes
            // an inherited superscript.
            if (val == u"superscript")
                f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            else if (val == u"subscript")
                f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
            else
                f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        } else if (n == u"caps") {
            f.setFontCapitalization(onOff(xml) ? QFont::AllUppercase : QFont::MixedCase);
        } else if (n == u"smallCaps") {
            f.setFontCapitalization(onOff(xml) ? QFont::SmallCaps : QFont::MixedCase);
        } else if (n == u"del") { // a deleted paragraph mark
            // Hidden unconditionally, without looking at w:val.
            f.setProperty(kHiddenTextProperty, true);
        } else if (n == u"vanish") {
            f.setProperty(kHiddenTextProperty, onOff(xml));
        } else if (n == u"spacing") { // twips between characters
            // Twips to points: 40 gives 2 points, and negative values (condensed text) pass
            // through.
            bool ok = false;
            const double twips = val.toDouble(&ok);
            if (ok)
                setCharacterSpacing(f, twips / 20);
        }
        // Every branch above reads only attributes, so this consumes the child and its end tag.
        // Without it the loop would step into the child's own children.
        xml.skipCurrentElement();
    }
}

// Branches that consume their element themselves (pBdr, tabs, numPr, rPr, sectPr) continue past
// the final skip, which would otherwise skip the next sibling.
void WordprocessingParser::readParagraphProperties(QXmlStreamReader& xml, Paragraph& p)
{
    QTextBlockFormat& f = p.block;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        const QStringView val = attr(xml, QLatin1StringView("val"));
        if (n == u"pStyle") {
            p.styleId = val.toString();
        } else if (n == u"jc") {
            // "end" is taken as right, and "left", "start" or any unknown value as left; text
            // direction is not considered.
            if (val == u"center")
                f.setAlignment(Qt::AlignHCenter);
            else if (val == u"right" || val == u"end")
                f.setAlignment(Qt::AlignRight);
            else if (val == u"both" || val == u"distribute" || val == u"justify")
                f.setAlignment(Qt::AlignJustify);
            else
                f.setAlignment(Qt::AlignLeft);
        } else if (n == u"ind") {
            // "start" is tested after "left", so when both are present, start wins; likewise "end"
            // over "right".
            for (const char* name : {"left", "start"})
                if (hasAttr(xml, QLatin1StringView(name)))
                    f.setLeftMargin(m_builder.twips(intAttr(xml, QLatin1StringView(name))));
            for (const char* name : {"right", "end"})
                if (hasAttr(xml, QLatin1StringView(name)))
                    f.setRightMargin(m_builder.twips(intAttr(xml, QLatin1StringView(name))));
            // "hanging" is applied after "firstLine", so when both are present the negative
            // hanging indent wins.
            if (hasAttr(xml, QLatin1StringView("firstLine")))
                f.setTextIndent(m_builder.twips(intAttr(xml, QLatin1StringView("firstLine"))));
            if (hasAttr(xml, QLatin1StringView("hanging")))
                f.setTextIndent(-m_builder.twips(intAttr(xml, QLatin1StringView("hanging"))));
        } else if (n == u"spacing") {
            if (hasAttr(xml, QLatin1StringView("before")))
                f.setTopMargin(m_builder.twips(std::max(0, intAttr(xml, QLatin1StringView("before")))));
            if (hasAttr(xml, QLatin1StringView("after")))
                f.setBottomMargin(m_builder.twips(std::max(0, intAttr(xml, QLatin1StringView("after")))));
            // A missing or zero line leaves the line height alone. Under the auto rule line counts
            // 240ths of a line: 360 gives 150 percent, clamped to the range 50 to 1000.
            const int line = intAttr(xml, QLatin1StringView("line"));
            const QStringView rule = attr(xml, QLatin1StringView("lineRule"));
            if (line > 0) {
                if (rule == u"exact")
                    f.setLineHeight(m_builder.twips(line), QTextBlockFormat::FixedHeight);
                else if (rule == u"atLeast" || rule == u"at-least")
                    f.setLineHeight(m_builder.twips(line), QTextBlockFormat::MinimumHeight);
                else
                    f.setLineHeight(std::clamp(line * 100.0 / 240.0, 50.0, 1000.0),
                                    QTextBlockFormat::ProportionalHeight);
            }
        } else if (n == u"pBdr") {
            // readWordBorders consumes the whole pBdr, hence the continue.
            CellLook lines;
            readWordBorders(xml, lines);
            setParagraphBorders(f, lines.borders, lines.insideHorizontal);
            continue;
        } else if (n == u"contextualSpacing") {
            f.setProperty(kContextualSpacingProperty, onOff(xml));
        } else if (n == u"suppressAutoHyphens") {
            // Suppressing stores an empty hyphenation value; off stores hyphenation in the text's
            // language.
            f.setProperty(kHyphenationProperty, onOff(xml) ? QString() : QString(kHyphenateInLanguage));
        } else if (n == u"keepNext") {
            f.setProperty(kKeepWithNextProperty, onOff(xml));
        } else if (n == u"keepLines") {
            f.setProperty(kKeepLinesTogetherProperty, onOff(xml));
        } else if (n == u"widowControl") {
            setWidowControl(f, onOff(xml));
        } else if (n == u"pageBreakBefore") {
            // Off undoes the break a style this one is based on asks for.
            f.setPageBreakPolicy(onOff(xml) ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
        } else if (n == u"tabs") {
            readTabStops(xml, f, [&](const QXmlStreamReader& tab) {
                return std::optional(m_builder.twips(intAttr(tab, QLatin1StringView("pos"), -1)));
            });
            continue;
        } else if (n == u"numPr" || n == u"listPr") {
            // numPr (Office Open XML) and listPr (Word 2003) are read alike. The level is clamped
            // to 0–8, and a numPr with only a numId still counts as numbered, with level -1.
            while (xml.readNextStartElement()) {
                const QStringView v = attr(xml, QLatin1StringView("val"));
                if (xml.name() == u"ilvl") {
                    p.level = std::clamp(v.toInt(), 0, 8);
                    p.hasNumbering = true;
                } else if (xml.name() == u"numId" || xml.name() == u"ilfo") {
                    p.numId = v.toString();
                    p.hasNumbering = true;
                }
                xml.skipCurrentElement();
            }
            continue;
        } else if (n == u"outlineLvl") {
            // Outline levels 0–8 become heading levels 1–9; level 9 and anything else leave no
            // heading.
            const int level = val.toInt();
            if (level >= 0 && level < 9)
                f.setHeadingLevel(level + 1);
        } else if (n == u"shd") {
            if (const auto c = hexColor(attr(xml, QLatin1StringView("fill"))))
                f.setBackground(*c);
        } else if (n == u"rPr") {
            // The paragraph mark's formatting, with nullptr so any rStyle in it is dropped.
            readRunProperties(xml, p.mark, nullptr);
            continue;
        } else if (n == u"sectPr") {
            // The section's properties are captured as raw bytes, consuming the sectPr, for the
            // paragraph's end to report.
            p.section = captureElement(xml);
            continue;
        }
        xml.skipCurrentElement();
    }
}

// Reads the children of a styles element. Defaults update the document defaults, table styles go
// to their own map, and paragraph and character styles are keyed by id, where a repeated id
// replaces the earlier entry.
void WordprocessingParser::readStylesElement(QXmlStreamReader& xml)
{
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"docDefaults") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"rPrDefault" || xml.name() == u"pPrDefault") {
                    while (xml.readNextStartElement()) {
                        if (xml.name() == u"rPr") {
                            // Run defaults add onto m_defaultChars, while paragraph defaults
                            // replace m_defaultBlock outright; any numbering in the default pPr is
                            // dropped.
                            readRunProperties(xml, m_defaultChars, nullptr);
                        } else if (xml.name() == u"pPr") {
                            Paragraph p;
                            readParagraphProperties(xml, p);
                            m_defaultBlock = p.block;
                        } else {
                            xml.skipCurrentElement();
                        }
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (n == u"style" && attr(xml, QLatin1StringView("type")) == u"table") {
            const QString id = attr(xml, QLatin1StringView("styleId")).toString();
            const WordNumbering::Readers readers = propertyReaders();
            const WordTableStyle style = readWordTableStyle(xml, {readers.paragraph, readers.run});
            if (!id.isEmpty())
                m_tableStyles.insert(id, style);
        } else if (n == u"style") {
            const QString type = attr(xml, QLatin1StringView("type")).toString();
            const QString id = attr(xml, QLatin1StringView("styleId")).toString();
            const QString isDefault = attr(xml, QLatin1StringView("default")).toString();
            Style style;
            // Only the last pPr is kept, since each replaces the block and numbering.
            while (xml.readNextStartElement()) {
                const QStringView c = xml.name();
                if (c == u"basedOn") {
                    style.parent = attr(xml, QLatin1StringView("val")).toString();
                    xml.skipCurrentElement();
                } else if (c == u"pPr") {
                    Paragraph p;
                    readParagraphProperties(xml, p);
                    style.block = p.block;
                    style.numId = p.numId;
                    style.level = p.level;
                    style.hasNumbering = p.hasNumbering;
                } else if (c == u"rPr") {
                    readRunProperties(xml, style.chars, nullptr);
                } else {
                    xml.skipCurrentElement();
                }
            }
            // The heading level falls back to the style id only when no outlineLvl set one:
            // styleId "Heading2" gives heading 2. The display name is not consulted.
            if (type == u"paragraph" && !style.block.hasProperty(QTextFormat::HeadingLevel)) {
                if (const int level = headingLevelOfStyleId(id))
                    style.block.setHeadingLevel(level);
            }
            // When several paragraph styles claim to be the default, the last one read wins.
            if (type == u"paragraph" && (isDefault == u"1" || isDefault == u"on" || isDefault == u"true"))
                m_defaultParagraphStyle = id;
            // Only paragraph and character styles are stored, so numbering styles are read and
            // dropped.
            if (!id.isEmpty() && (type == u"paragraph" || type == u"character"))
                m_styles.insert(id, style);
        } else {
            xml.skipCurrentElement();
        }
    }
    // Cached resolutions may rest on styles just replaced, so they are rebuilt on demand.
    m_resolved.clear();
}

// Adapters that let numbering levels and table styles parse pPr and rPr exactly as here. The
// paragraph reader keeps only the block format, dropping style id, numbering, mark and section.
WordNumbering::Readers WordprocessingParser::propertyReaders()
{
    return {[this](QXmlStreamReader& x, QTextBlockFormat& block) {
                Paragraph p;
                readParagraphProperties(x, p);
                block = p.block;
            },
            [this](QXmlStreamReader& x, QTextCharFormat& chars) { readRunProperties(x, chars, nullptr); }};
}

// gridBefore is clamped to 0 through kMaxTableColumns. cantSplit keeps no state in t: it tells the
// builder at once.
void WordprocessingParser::readRowProperties(QXmlStreamReader& xml, TableState& t)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == u"gridBefore")
            t.gridBefore = std::clamp(intAttr(xml, QLatin1StringView("val")), 0, int(kMaxTableColumns));
        else if (xml.name() == u"cantSplit" && onOff(xml))
            m_builder.keepRowTogether();
        xml.skipCurrentElement();
    }
}

// Twips to points: w="2880" gives 144. Negative widths become 0, and columns past kMaxTableColumns
// are dropped. Columns are appended to whatever grid t already holds.
void WordprocessingParser::readGrid(QXmlStreamReader& xml, TableState& t)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == u"gridCol" && t.grid.size() < kMaxTableColumns)
            t.grid.append(std::max(0, intAttr(xml, QLatin1StringView("w"))) / 20.0);
        xml.skipCurrentElement();
    }
}

} // namespace platform::text
