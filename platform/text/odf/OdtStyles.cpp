/*
 * Reads the style sections of an OpenDocument file into parser state: font faces into m_fontFaces,
 * text, paragraph, cell, table and graphic styles into m_styles keyed by family, a colon and the
 * name, list styles into m_listStyles by level, and page layouts. Each property reader copies only
 * the attributes present, so a style records just what it sets. resolve later flattens a named
 * style by seeding from the family's default style and merging the styles of its chain.
 */
#include "platform/text/odf/OdtParser_p.h"

#include "platform/text/DocumentXml_p.h"
#include "platform/text/FontFamilies.h"
#include "platform/text/Hyphenation_p.h"
#include "platform/text/PageBreakRules.h"
#include "platform/text/ParagraphDecorations.h"

#include <QColor>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace platform::text::odt {

namespace {

// "150%" gives 150; text without a trailing percent sign, a bare "%", or a value that is not a
// finite number gives nothing.
std::optional<double> percent(QStringView value)
{
    if (!value.endsWith(u'%'))
        return std::nullopt;
    bool ok = false;
    const double v = value.chopped(1).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The number formats of OpenDocument by their WordprocessingML names.
QString numberFormat(QStringView format)
{
    if (format == u"a")
        return QStringLiteral("lowerLetter");
    if (format == u"A")
        return QStringLiteral("upperLetter");
    if (format == u"i")
        return QStringLiteral("lowerRoman");
    if (format == u"I")
        return QStringLiteral("upperRoman");
    if (format.isEmpty())
        return QStringLiteral("none");
    // Any other non-empty format, such as 1, maps to decimal.
    return QStringLiteral("decimal");
}

// Reads attributes only and leaves the reader on the element, so the caller must skip it. widows
// and orphans are clamped to 0..kMaxKeptLines: widows="-2" stores 0, and a non-integer leaves the
// property unset.
void readPageBreakRules(const QXmlStreamReader& xml, QTextBlockFormat& f)
{
    if (attr(xml, QLatin1StringView("keep-with-next")) == u"always")
        f.setProperty(kKeepWithNextProperty, true);
    if (attr(xml, QLatin1StringView("keep-together")) == u"always")
        f.setProperty(kKeepLinesTogetherProperty, true);
    bool ok = false;
    if (const int lines = attr(xml, QLatin1StringView("widows")).toInt(&ok); ok)
        f.setProperty(kWidowLinesProperty, std::clamp(lines, 0, kMaxKeptLines));
    if (const int lines = attr(xml, QLatin1StringView("orphans")).toInt(&ok); ok)
        f.setProperty(kOrphanLinesProperty, std::clamp(lines, 0, kMaxKeptLines));
}

} // namespace

void OdtParser::readFontFaces(QXmlStreamReader& xml)
{
    while (xml.readNextStartElement()) {
        // font-decl: the older name of OpenOffice.org 1 files.
        if (xml.name() == u"font-face" || xml.name() == u"font-decl") {
            QString family = attr(xml, QLatin1StringView("font-family")).toString();
            family.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
            m_fontFaces.insert(attr(xml, QLatin1StringView("name")).toString(), family.trimmed());
        }
        xml.skipCurrentElement();
    }
}

void OdtParser::readTextProperties(QXmlStreamReader& xml, QTextCharFormat& f)
{
    // Children of the properties element are ignored; the skip leaves the reader past its end.
    readTextAttributes(xml, f);
    xml.skipCurrentElement();
}

void OdtParser::readTextAttributes(const QXmlStreamReader& xml, QTextCharFormat& f)
{
    // Only attributes that are present change f, so merging formats later lets a style override
    // just what it names. A hyphenate value of true stores the in-language marker; any other value
    // stores an empty string.
    const QStringView hyphenate = attr(xml, QLatin1StringView("hyphenate"));
    if (!hyphenate.isEmpty())
        f.setProperty(kHyphenationProperty, hyphenate == u"true" ? QString(kHyphenateInLanguage) : QString());
    const QStringView language = attr(xml, QLatin1StringView("language"));
    if (!language.isEmpty() && language != u"none") {
        const QStringView country = attr(xml, QLatin1StringView("country"));
        // Language en with country GB gives en-GB; a missing or none country gives just en.
        f.setProperty(kLanguageProperty,
                      country.isEmpty() || country == u"none"
                          ? language.toString()
                          : language.toString() + QLatin1Char('-') + country.toString());
    }
    const QStringView weight = attr(xml, QLatin1StringView("font-weight"));
    if (!weight.isEmpty()) {
        bool numeric = false;
        const int w = weight.toInt(&numeric);
        // bold, or a number of 600 and up, gives bold; any other value, such as normal or 500,
        // gives normal.
        f.setFontWeight(weight == u"bold" || (numeric && w >= 600) ? QFont::Bold : QFont::Normal);
    }
    const QStringView style = attr(xml, QLatin1StringView("font-style"));
    if (!style.isEmpty())
        f.setFontItalic(style == u"italic" || style == u"oblique");
    // The second names are those of OpenOffice.org 1 files.
    QStringView underline = attr(xml, QLatin1StringView("text-underline-style"));
    // The second attribute name is read only when the first is absent.
    if (underline.isEmpty())
        underline = attr(xml, QLatin1StringView("text-underline"));
    if (!underline.isEmpty())
        f.setFontUnderline(underline != u"none");
    QStringView strike = attr(xml, QLatin1StringView("text-line-through-style"));
    if (strike.isEmpty())
        strike = attr(xml, QLatin1StringView("text-crossing-out"));
    if (!strike.isEmpty())
        f.setFontStrikeOut(strike != u"none");
    const QStringView color = attr(xml, QLatin1StringView("color"));
    if (color.startsWith(u'#') && QColor(color.toString()).isValid())
        f.setForeground(QColor(color.toString()));
    const QStringView background = attr(xml, QLatin1StringView("background-color"));
    if (background.startsWith(u'#') && QColor(background.toString()).isValid())
        f.setBackground(QColor(background.toString()));
    // Sizes below one point are ignored and larger ones capped at 1638.
    if (const auto size = lengthPoints(attr(xml, QLatin1StringView("font-size"))); size && *size >= 1)
        f.setFontPointSize(std::min(*size, 1638.0));
    const QString fontName = attr(xml, QLatin1StringView("font-name")).toString();
    // A font-name is looked up among the font faces and, if unknown, used as a family name itself;
    // a font-family attribute counts only when there is no font-name.
    if (!fontName.isEmpty())
        f.setFontFamilies(documentFontFamilies(m_fontFaces.value(fontName, fontName)));
    QString family = attr(xml, QLatin1StringView("font-family")).toString();
    family.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    if (!family.trimmed().isEmpty() && fontName.isEmpty())
        f.setFontFamilies(documentFontFamilies(family.trimmed()));
    const QStringView position = attr(xml, QLatin1StringView("text-position"));
    if (!position.isEmpty()) {
        // Only the first token counts: "super 58%" and "33%" give superscript, "-33%" and sub give
        // subscript, "0%" or anything else gives normal.
        const QStringView first = position.split(u' ').first();
        if (first == u"super" || (percent(first) && *percent(first) > 0))
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (first == u"sub" || (percent(first) && *percent(first) < 0))
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    }
    if (attr(xml, QLatin1StringView("font-variant")) == u"small-caps")
        f.setFontCapitalization(QFont::SmallCaps);
    // If both small caps and uppercase are given, uppercase wins because it is set last.
    if (attr(xml, QLatin1StringView("text-transform")) == u"uppercase")
        f.setFontCapitalization(QFont::AllUppercase);
    if (attr(xml, QLatin1StringView("display")) == u"none")
        f.setProperty(kHiddenTextProperty, true);
    // normal sets zero spacing, a length passes on what lengthPoints returns, and anything else
    // leaves spacing untouched.
    const QStringView spacing = attr(xml, QLatin1StringView("letter-spacing"));
    if (spacing == u"normal")
        setCharacterSpacing(f, 0);
    else if (const auto points = lengthPoints(spacing))
        setCharacterSpacing(f, *points);
}

void OdtParser::readCellProperties(QXmlStreamReader& xml, CellLook& look)
{
    readOdfBorders(xml, look.borders);
    const QStringView background = attr(xml, QLatin1StringView("background-color"));
    if (background.startsWith(u'#') && QColor(background.toString()).isValid())
        look.shading = QColor(background.toString());
    const QStringView align = attr(xml, QLatin1StringView("vertical-align"));
    // Unlisted values leave the alignment as it was.
    if (align == u"middle")
        look.verticalAlignment = QTextCharFormat::AlignMiddle;
    else if (align == u"bottom")
        look.verticalAlignment = QTextCharFormat::AlignBottom;
    else if (align == u"top")
        look.verticalAlignment = QTextCharFormat::AlignTop;
    if (const auto padding = lengthPoints(attr(xml, QLatin1StringView("padding")))) {
        // One padding value is clamped to 0..144 and applied to all four sides.
        const double p = std::clamp(*padding, 0.0, 144.0);
        look.padding = std::array<double, 4>{p, p, p, p};
    }
    xml.skipCurrentElement();
}

void OdtParser::readParagraphProperties(QXmlStreamReader& xml, QTextBlockFormat& f)
{
    // end and right both map to right, start and left to left, without regard to writing
    // direction.
    const QStringView align = attr(xml, QLatin1StringView("text-align"));
    if (align == u"center")
        f.setAlignment(Qt::AlignHCenter);
    else if (align == u"end" || align == u"right")
        f.setAlignment(Qt::AlignRight);
    else if (align == u"justify")
        f.setAlignment(Qt::AlignJustify);
    else if (align == u"start" || align == u"left")
        f.setAlignment(Qt::AlignLeft);
    if (const auto v = lengthPoints(attr(xml, QLatin1StringView("margin-left"))))
        f.setLeftMargin(m_builder.points(*v));
    if (const auto v = lengthPoints(attr(xml, QLatin1StringView("margin-right"))))
        f.setRightMargin(m_builder.points(*v));
    if (const auto v = lengthPoints(attr(xml, QLatin1StringView("text-indent"))))
        f.setTextIndent(m_builder.points(*v));
    // Top and bottom margins are floored at zero, while left, right and indent may be negative;
    // all pass through m_builder.points.
    if (const auto v = lengthPoints(attr(xml, QLatin1StringView("margin-top"))))
        f.setTopMargin(m_builder.points(std::max(0.0, *v)));
    if (const auto v = lengthPoints(attr(xml, QLatin1StringView("margin-bottom"))))
        f.setBottomMargin(m_builder.points(std::max(0.0, *v)));
    if (attr(xml, QLatin1StringView("break-before")) == u"page")
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // When both break attributes say page, break-after is set last and replaces break-before.
    if (attr(xml, QLatin1StringView("break-after")) == u"page")
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    readPageBreakRules(xml, f);
    const QStringView lineHeight = attr(xml, QLatin1StringView("line-height"));
    // A percentage gives proportional height clamped to 50..1000, so 150% stays 150 and 20%
    // becomes 50; otherwise a positive length gives fixed height. Zero or negative values are
    // ignored.
    if (const auto p = percent(lineHeight); p && *p > 0)
        f.setLineHeight(std::clamp(*p, 50.0, 1000.0), QTextBlockFormat::ProportionalHeight);
    else if (const auto v = lengthPoints(lineHeight); v && *v > 0)
        f.setLineHeight(m_builder.points(*v), QTextBlockFormat::FixedHeight);
    const QStringView background = attr(xml, QLatin1StringView("background-color"));
    if (background.startsWith(u'#') && QColor(background.toString()).isValid())
        f.setBackground(QColor(background.toString()));
    std::array<std::optional<BorderLine>, 4> lines;
    readOdfBorders(xml, lines);
    // Borders are set only when at least one side was given, so a style without borders adds no
    // border property.
    if (std::any_of(lines.begin(), lines.end(), [](const auto& line) { return line.has_value(); }))
        setParagraphBorders(f, lines);
    // Unlike readTextAttributes, this loop consumes the element to its end, so callers must read
    // any other attribute of it first.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"tab-stops") {
            readTabStops(xml, f, [&](const QXmlStreamReader& tab) -> std::optional<double> {
                const auto at = lengthPoints(attr(tab, QLatin1StringView("position")));
                return at ? std::optional(m_builder.points(*at)) : std::nullopt;
            });
        } else {
            xml.skipCurrentElement();
        }
    }
}

void OdtParser::readStyle(QXmlStreamReader& xml, const QString& family, bool isDefault)
{
    // A default style gets an empty name and is stored under the family and colon alone, the key
    // resolve uses as its root.
    const QString name = isDefault ? QString() : attr(xml, QLatin1StringView("name")).toString();
    Style style;
    style.parent = attr(xml, QLatin1StringView("parent-style-name")).toString();
    style.listStyle = attr(xml, QLatin1StringView("list-style-name")).toString();
    style.masterPage = attr(xml, QLatin1StringView("master-page-name")).toString();
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"text-properties")
            readTextProperties(xml, style.chars);
        else if (n == u"paragraph-properties") {
            bool numbered = false;
            // page-number is read before readParagraphProperties, which moves the reader past this
            // element.
            const int number = attr(xml, QLatin1StringView("page-number")).toInt(&numbered);
            if (numbered)
                style.pageNumber = number;
            readParagraphProperties(xml, style.block);
        } else if (n == u"table-cell-properties")
            readCellProperties(xml, style.cell);
        else if (n == u"graphic-properties") {
            style.frame.read(xml);
            xml.skipCurrentElement();
        } else if (n == u"table-row-properties") {
            // A row kept together may not break across pages.
            readPageBreakRules(xml, style.block);
            xml.skipCurrentElement();
        } else if (n == u"table-properties") {
            const QStringView align = attr(xml, QLatin1StringView("align"));
            // Only center and right are recorded; other values leave tableAlignment unset, so an
            // ancestor's value survives resolve.
            if (align == u"center")
                style.tableAlignment = Qt::AlignHCenter;
            else if (align == u"right")
                style.tableAlignment = Qt::AlignRight;
            xml.skipCurrentElement();
        } else if (n == u"properties") {
            // OpenOffice.org 1: one element for every family's properties.
            readTextAttributes(xml, style.chars);
            if (const auto w = lengthPoints(attr(xml, QLatin1StringView("column-width"))))
                style.columnWidth = std::max(0.0, *w);
            readParagraphProperties(xml, style.block);
        } else if (n == u"table-column-properties") {
            if (const auto w = lengthPoints(attr(xml, QLatin1StringView("column-width"))))
                style.columnWidth = std::max(0.0, *w);
            xml.skipCurrentElement();
        } else
            xml.skipCurrentElement();
    }
    const int level = attr(xml, QLatin1StringView("default-outline-level")).toInt();
    if (level > 0 && level <= 9)
        style.block.setHeadingLevel(level);
    // A later style with the same family and name replaces the earlier one, so a content automatic
    // style overrides a same-named one read from styles.xml.
    m_styles.insert(family + QLatin1Char(':') + name, style);
}

void OdtParser::readListLevel(QXmlStreamReader& xml, ListLevel& level)
{
    // Levels are 1-based in the file and stored 0-based after clamping to 1..kMaxListLevels, so a
    // missing or zero level becomes index 0.
    const int index = std::clamp(attr(xml, QLatin1StringView("level")).toInt(), 1, kMaxListLevels) - 1;
    ListLevelLook& look = level.look;
    const QStringView kind = xml.name();
    if (kind == u"list-level-style-number") {
        look.numberFormat = numberFormat(attr(xml, QLatin1StringView("num-format")));
        bool given = false;
        const int start = attr(xml, QLatin1StringView("start-value")).toInt(&given);
        // A missing start-value gives 1; an explicit 0 stays 0.
        look.start = given ? start : 1;
        // The numbers of the levels shown, the deepest last: "1.2.".
        const int shown = std::clamp(attr(xml, QLatin1StringView("display-levels")).toInt(), 1, index + 1);
        QStringList numbers;
        // Example: level 3 with display-levels 2, prefix ( and suffix ) gives (%2.%3). The clamp
        // keeps the count between the level itself alone and all levels from 1.
        for (int l = index + 2 - shown; l <= index + 1; ++l)
            numbers.append(QLatin1Char('%') + QString::number(l));
        look.text = attr(xml, QLatin1StringView("num-prefix")).toString() + numbers.join(QLatin1Char('.'))
            + attr(xml, QLatin1StringView("num-suffix")).toString();
    } else {
        look.numberFormat = QStringLiteral("bullet");
        const QStringView bullet = attr(xml, QLatin1StringView("bullet-char"));
        // Image levels land here too, as bullets; a longer bullet string is cut to its first
        // character.
        look.text = bullet.isEmpty() ? QStringLiteral("\u2022") : bullet.left(1).toString();
    }
    walkElement(xml, [&](QXmlStreamReader& x) {
        const QStringView n = x.name();
        if (n == u"text-properties") {
            readTextProperties(x, look.chars);
            return true;
        }
        if (n == u"list-level-label-alignment") {
            if (const auto v = lengthPoints(attr(x, QLatin1StringView("margin-left"))))
                level.block.setLeftMargin(m_builder.points(*v));
            if (const auto v = lengthPoints(attr(x, QLatin1StringView("text-indent"))))
                level.block.setTextIndent(m_builder.points(*v));
            const QStringView followed = attr(x, QLatin1StringView("label-followed-by"));
            // A missing or unknown label-followed-by gives a tab.
            look.separator = followed == u"space" ? QStringLiteral(" ")
                : followed == u"nothing"          ? QString()
                                                  : QStringLiteral("\t");
        } else if (n == u"list-level-properties") {
            // The older placement: the label's start and its width.
            const auto before = lengthPoints(attr(x, QLatin1StringView("space-before")));
            const auto width = lengthPoints(attr(x, QLatin1StringView("min-label-width")));
            if (before || width) {
                // Example: space-before 18 and min-label-width 18 give a left margin from 36 and
                // an indent from -18 through m_builder.points, hanging the label within its width.
                level.block.setLeftMargin(m_builder.points(before.value_or(0) + width.value_or(0)));
                level.block.setTextIndent(-m_builder.points(width.value_or(0)));
            }
        }
        return false;
    });
}

void OdtParser::readListStyle(QXmlStreamReader& xml)
{
    const QString name = attr(xml, QLatin1StringView("name")).toString();
    // operator[] creates the list style even when it has no levels.
    QHash<int, ListLevel>& levels = m_listStyles[name];
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"list-level-style-bullet" || n == u"list-level-style-number" || n == u"list-level-style-image") {
            const int index = std::clamp(attr(xml, QLatin1StringView("level")).toInt(), 1, kMaxListLevels) - 1;
            ListLevel level;
            readListLevel(xml, level);
            // The index is recomputed with the same clamp as readListLevel; a later level with the
            // same index replaces the earlier one.
            levels.insert(index, level);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void OdtParser::readStyles(QXmlStreamReader& xml)
{
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"style")
            readStyle(xml, attr(xml, QLatin1StringView("family")).toString(), false);
        else if (n == u"default-style")
            readStyle(xml, attr(xml, QLatin1StringView("family")).toString(), true);
        else if (n == u"list-style")
            readListStyle(xml);
        else if (n == u"page-layout" || n == u"page-master") // page-master: OpenOffice.org 1
            readPageLayout(xml);
        else
            xml.skipCurrentElement();
    }
}

ResolvedStyle OdtParser::resolve(const QString& family, const QString& name)
{
    const QString prefix = family + QLatin1Char(':');
    ResolvedStyle r;
    // The family's default style is the root of every chain.
    const auto root = m_styles.constFind(prefix);
    // Only the default's character, block and frame settings seed the result; its cell look, list
    // style, column width and table alignment are not applied.
    if (root != m_styles.constEnd()) {
        r.chars = root->chars;
        r.block = root->block;
        r.frame = root->frame;
    }
    const auto chain = styleChain(name, [&](const QString& n) -> const Style* {
        const auto it = m_styles.constFind(prefix + n);
        return it == m_styles.constEnd() ? nullptr : &*it;
    });
    // Merging runs from the chain's end back to its start; since QTextFormat merge lets set
    // properties of the merged format win, entries nearer the start override those nearer the end,
    // and every entry overrides the family default.
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        const Style& style = **it;
        r.chars.merge(style.chars);
        r.block.merge(style.block);
        if (!style.listStyle.isEmpty())
            r.listStyle = style.listStyle;
        // columnWidth is replaced by each entry in turn, so the last merged entry's value stands.
        r.columnWidth = style.columnWidth;
        r.cell.merge(style.cell);
        r.frame.merge(style.frame);
        if (style.tableAlignment)
            r.tableAlignment = *style.tableAlignment;
    }
    return r;
}

} // namespace platform::text::odt
