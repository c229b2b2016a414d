/*
 * Reads WordprocessingML table markup and works out a table's TableLook. readWordTableProperties
 * and readWordCellProperties walk tblPr and tcPr children; readWordBorders and readWordShading
 * read the lines and fills they contain. Table properties record with has flags which settings an
 * element actually gave. readWordTableStyle gathers a style's parent, properties and conditional
 * regions through the same readers. resolveWordTableLook lays a table's style chain and then its
 * own properties into one look, with later layers taking over from earlier ones.
 */
#include "platform/text/word/WordTables_p.h"

#include "platform/text/DocumentXml_p.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace platform::text {

namespace {

// Lines are at most 12 points wide (96 eighths).
constexpr double kMaxLinePoints = 12;
// Row and column band sizes are clamped to 1 to this; a non-numeric value gives 1.
constexpr int kMaxBandSize = 1000;

// Twentieths of a point into points, clamped to plus or minus kMaxLengthPoints; e.g. w="1440"
// gives 72. It is null when the attribute is missing, not a number, or not finite.
std::optional<double> twipsAttr(const QXmlStreamReader& xml, QLatin1StringView name)
{
    bool ok = false;
    const double v = attr(xml, name).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return std::clamp(v / 20.0, -kMaxLengthPoints, kMaxLengthPoints);
}

// Kinds not matched here, such as single or thick, are drawn solid; thinThickSmallGap and its like
// are drawn double.
QTextFrameFormat::BorderStyle borderStyle(QStringView kind)
{
    if (kind == u"dotted")
        return QTextFrameFormat::BorderStyle_Dotted;
    if (kind.startsWith(u"dash") || kind == u"dotDash" || kind == u"dotDotDash")
        return QTextFrameFormat::BorderStyle_Dashed;
    if (kind == u"double" || kind.startsWith(u"thinThick") || kind.startsWith(u"thickThin"))
        return QTextFrameFormat::BorderStyle_Double;
    if (kind == u"inset")
        return QTextFrameFormat::BorderStyle_Inset;
    if (kind == u"outset")
        return QTextFrameFormat::BorderStyle_Outset;
    return QTextFrameFormat::BorderStyle_Solid;
}

// Maps tblStylePr type names to regions; an unknown name gives null, and the caller then drops
// that region's properties.
std::optional<TableRegion> regionNamed(QStringView name)
{
    static const QHash<QString, TableRegion> regions = {
        {"wholeTable", TableRegion::WholeTable},    {"band1Vert", TableRegion::OddColumnBand},
        {"band2Vert", TableRegion::EvenColumnBand}, {"band1Horz", TableRegion::OddRowBand},
        {"band2Horz", TableRegion::EvenRowBand},    {"firstCol", TableRegion::FirstColumn},
        {"lastCol", TableRegion::LastColumn},       {"firstRow", TableRegion::FirstRow},
        {"lastRow", TableRegion::LastRow},          {"neCell", TableRegion::TopRightCell},
        {"nwCell", TableRegion::TopLeftCell},       {"seCell", TableRegion::BottomRightCell},
        {"swCell", TableRegion::BottomLeftCell},
    };
    const auto it = regions.constFind(name.toString());
    if (it == regions.constEnd())
        return std::nullopt;
    return *it;
}

// tblLook: attributes, or the older bit field in "val".
void readTableLookFlags(const QXmlStreamReader& xml, TableLook& look)
{
    // A named attribute decides when it is present; otherwise the bit from val decides. E.g.
    // val="04A0" sets 0x20, 0x80 and 0x400: first row and first column on, and no column bands.
    const auto flag = [&](const char* name, bool fallback) {
        const QStringView v = attr(xml, QLatin1StringView(name));
        return v.isEmpty() ? fallback : (v == u"1" || v == u"true" || v == u"on");
    };
    bool ok = false;
    // val is read as hex. A missing or malformed val gives 0, so every fallback is off and both
    // kinds of band stay on.
    const uint bits = attr(xml, QLatin1StringView("val")).toUInt(&ok, 16);
    const uint given = ok ? bits : 0;
    look.firstRow = flag("firstRow", given & 0x0020);
    look.lastRow = flag("lastRow", given & 0x0040);
    look.firstColumn = flag("firstColumn", given & 0x0080);
    look.lastColumn = flag("lastColumn", given & 0x0100);
    // The attributes name the absence of bands, so they are inverted.
    look.rowBands = !flag("noHBand", given & 0x0200);
    look.columnBands = !flag("noVBand", given & 0x0400);
}

// start and end count as left and right. A child that names no edge, or lacks a usable w, leaves
// the padding unchanged; values are clamped to 0 to kMaxCellPaddingPoints.
void readCellMargins(QXmlStreamReader& xml, std::array<double, 4>& padding)
{
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        const std::optional<double> w = twipsAttr(xml, QLatin1StringView("w"));
        const int edge = n == u"top"        ? EdgeTop
            : n == u"bottom"                ? EdgeBottom
            : n == u"left" || n == u"start" ? EdgeLeft
            : n == u"right" || n == u"end"  ? EdgeRight
                                            : -1;
        if (edge >= 0 && w)
            padding[edge] = std::clamp(*w, 0.0, kMaxCellPaddingPoints);
        // Only attributes were read, so every child is skipped to its end.
        xml.skipCurrentElement();
    }
}

} // namespace

// Returns a default BorderLine for an empty, nil or none kind.
BorderLine readWordBorder(const QXmlStreamReader& xml)
{
    BorderLine line;
    const QStringView kind = attr(xml, QLatin1StringView("val"));
    if (kind.isEmpty() || kind == u"nil" || kind == u"none")
        return line;
    bool ok = false;
    const double eighths = attr(xml, QLatin1StringView("sz")).toDouble(&ok);
    // Word draws a line of no given width at its thinnest, a quarter point.
    line.width = ok && std::isfinite(eighths) ? std::clamp(eighths / 8.0, 0.25, kMaxLinePoints) : 0.5;
    line.style = borderStyle(kind);
    const QStringView color = attr(xml, QLatin1StringView("color"));
    // Only a six-digit colour is taken, so a value such as auto keeps the line's default colour.
    if (color.size() == 6) {
        const QColor c(QLatin1Char('#') + color.toString());
        if (c.isValid())
            line.color = c;
    }
    return line;
}

// It is null for a nil pattern, for a value that is not six characters long (such as auto) or for
// an invalid hex colour.
std::optional<QColor> readWordShading(const QXmlStreamReader& xml)
{
    const QStringView pattern = attr(xml, QLatin1StringView("val"));
    // A solid pattern shows the pattern's colour, others the fill.
    QStringView value = attr(xml, pattern == u"solid" ? QLatin1StringView("color") : QLatin1StringView("fill"));
    if (value.size() != 6 || pattern == u"nil")
        return std::nullopt;
    const QColor c(QLatin1Char('#') + value.toString());
    if (!c.isValid())
        return std::nullopt;
    return c;
}

// Every child is read as a border before its name is checked, and children with other names are
// skipped.
void readWordBorders(QXmlStreamReader& xml, CellLook& look)
{
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        const BorderLine line = readWordBorder(xml);
        if (n == u"top")
            look.borders[EdgeTop] = line;
        else if (n == u"bottom")
            look.borders[EdgeBottom] = line;
        else if (n == u"left" || n == u"start")
            look.borders[EdgeLeft] = line;
        else if (n == u"right" || n == u"end")
            look.borders[EdgeRight] = line;
        else if (n == u"insideH" || n == u"between") // a paragraph's line to the next of its box
            look.insideHorizontal = line;
        else if (n == u"insideV")
            look.insideVertical = line;
        xml.skipCurrentElement();
    }
}

// The has flags mark padding, alignment, indent and band sizes as given, so that
// resolveWordTableLook can tell an absent setting from one given as its default value.
void readWordTableProperties(QXmlStreamReader& xml, WordTableProperties& p)
{
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        const QStringView val = attr(xml, QLatin1StringView("val"));
        if (n == u"tblStyle") {
            p.styleId = val.toString();
        } else if (n == u"tblBorders") {
            readWordBorders(xml, p.look.whole);
            // readWordBorders consumed tblBorders, and readCellMargins tblCellMar, so the loop
            // continues without skipping.
            continue;
        } else if (n == u"shd") {
            if (const auto c = readWordShading(xml))
                p.look.whole.shading = c;
        } else if (n == u"tblCellMar") {
            readCellMargins(xml, p.look.padding);
            p.hasPadding = true;
            continue;
        } else if (n == u"jc") {
            // left, start, both and any other value give left alignment.
            p.look.alignment = val == u"center"    ? Qt::AlignHCenter
                : val == u"right" || val == u"end" ? Qt::AlignRight
                                                   : Qt::AlignLeft;
            p.hasAlignment = true;
        } else if (n == u"tblInd") {
            // A missing or unusable w gives an indent of 0, which still counts as given.
            p.look.indent = twipsAttr(xml, QLatin1StringView("w")).value_or(0);
            p.hasIndent = true;
        } else if (n == u"tblLook") {
            readTableLookFlags(xml, p.look);
        } else if (n == u"tblStyleRowBandSize" || n == u"tblStyleColBandSize") {
            // Only the named size is set here, while hasBandSizes covers both.
            const int size = std::clamp(val.toInt(), 1, kMaxBandSize);
            (n == u"tblStyleRowBandSize" ? p.look.rowBandSize : p.look.columnBandSize) = size;
            p.hasBandSizes = true;
        }
        xml.skipCurrentElement();
    }
}

void readWordCellProperties(QXmlStreamReader& xml, WordCellProperties& p)
{
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        const QStringView val = attr(xml, QLatin1StringView("val"));
        if (n == u"gridSpan") {
            // A span is clamped to 1 to 64 columns; a non-numeric value gives 1.
            p.span = std::clamp(val.toInt(), 1, 64);
        } else if (n == u"vMerge" || n == u"vmerge") {
            // Any value but restart, including none at all, continues the merge from the cell
            // above. vmerge is the Word 2003 spelling.
            p.continuesMerge = val != u"restart";
        } else if (n == u"tcBorders") {
            readWordBorders(xml, p.look);
            continue;
        } else if (n == u"shd") {
            if (const auto c = readWordShading(xml))
                p.look.shading = c;
        } else if (n == u"vAlign") {
            p.look.verticalAlignment = val == u"center" ? QTextCharFormat::AlignMiddle
                : val == u"bottom"                      ? QTextCharFormat::AlignBottom
                                                        : QTextCharFormat::AlignTop;
        }
        xml.skipCurrentElement();
    }
}

// readPart reads pPr, rPr, tcPr and tblPr into a look and returns false for any other element,
// which the caller then skips. At the style's top level, tblPr is also kept whole as the style's
// properties, and the last tblPr given wins. Inside a region the pointer is null, so only that
// tblPr's borders and shading reach the region's look.
WordTableStyle readWordTableStyle(QXmlStreamReader& xml, const WordPropertyReaders& readers)
{
    WordTableStyle style;
    // The parts of a style, or of one of its regions, into a look.
    const auto readPart = [&](QXmlStreamReader& x, CellLook& look, WordTableProperties* table) {
        const QStringView n = x.name();
        if (n == u"pPr") {
            readers.paragraph(x, look.block);
        } else if (n == u"rPr") {
            readers.run(x, look.chars);
        } else if (n == u"tcPr") {
            WordCellProperties cell;
            readWordCellProperties(x, cell);
            look.merge(cell.look);
        } else if (n == u"tblPr") {
            WordTableProperties properties;
            readWordTableProperties(x, properties);
            look.merge(properties.look.whole);
            if (table)
                *table = properties;
        } else {
            return false;
        }
        return true;
    };
    CellLook whole;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"basedOn") {
            style.parent = attr(xml, QLatin1StringView("val")).toString();
            xml.skipCurrentElement();
        } else if (n == u"tblStylePr") {
            // A region of unknown type is still read through, then dropped.
            const std::optional<TableRegion> region = regionNamed(attr(xml, QLatin1StringView("type")));
            CellLook look;
            while (xml.readNextStartElement())
                if (!readPart(xml, look, nullptr))
                    xml.skipCurrentElement();
            if (region)
                style.regions[*region].merge(look);
        } else if (!readPart(xml, whole, &style.properties)) {
            xml.skipCurrentElement();
        }
    }
    // The style's own borders and shading are the table's; its paragraph and
    // run properties hold for every cell.
    style.properties.look.whole.merge(whole);
    // Only the paragraph and run formats go to the WholeTable region; the borders and shading were
    // merged into the properties above.
    CellLook text;
    text.block = whole.block;
    text.chars = whole.chars;
    style.regions[TableRegion::WholeTable].merge(text);
    return style;
}

// The chain is applied from its end back to its start, each style's properties and then its
// regions, and the table's own properties last.
TableLook resolveWordTableLook(const WordTableProperties& own,
                               const std::function<const WordTableStyle*(const QString&)>& findStyle)
{
    TableLook look;
    const auto chain = styleChain(own.styleId, findStyle);
    // The whole-table look is always merged. The other settings are taken only when their has flag
    // is set, so a style that gives no padding keeps an earlier style's padding.
    const auto lay = [&](const WordTableProperties& p) {
        look.whole.merge(p.look.whole);
        if (p.hasPadding)
            look.padding = p.look.padding;
        if (p.hasAlignment)
            look.alignment = p.look.alignment;
        if (p.hasIndent)
            look.indent = p.look.indent;
        if (p.hasBandSizes) {
            look.rowBandSize = p.look.rowBandSize;
            look.columnBandSize = p.look.columnBandSize;
        }
    };
    for (auto it = chain.crbegin(); it != chain.crend(); ++it) {
        const WordTableStyle& style = **it;
        lay(style.properties);
        for (auto region = style.regions.cbegin(); region != style.regions.cend(); ++region)
            look.regions[region.key()].merge(region.value());
    }
    lay(own);
    // The tblLook flags come only from the table's own properties; lay never copies a style's
    // flags.
    look.firstRow = own.look.firstRow;
    look.lastRow = own.look.lastRow;
    look.firstColumn = own.look.firstColumn;
    look.lastColumn = own.look.lastColumn;
    look.rowBands = own.look.rowBands;
    look.columnBands = own.look.columnBands;
    return look;
}

} // namespace platform::text
