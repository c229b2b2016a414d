/*
 * Converts equations into a single line of plain text, such as "(a)/(b)", "x_i^2" or "√(x)".
 * Office Math goes through readElement: a t element gives its text, and any other element has its
 * children gathered into a Node by readChildren, which structureText then formats by the element's
 * name. MathML goes through readMathML, which reads each child whole and lets a StarMath
 * annotation take the place of the presentation markup. Each level of nesting passes depth + 1,
 * and past kMaxMathDepth the rest of an element is read as plain text. Both entry points need the
 * reader on the start element of the equation.
 */
#include "platform/text/LinearMath_p.h"

#include "platform/text/DocumentXml_p.h"

#include <QHash>
#include <QList>
#include <QXmlStreamReader>

namespace platform::text {

namespace {

// Equations nested deeper than this are read as their plain text: real ones
// stay within a few levels, and the reader recurses once per level.
constexpr int kMaxMathDepth = 48;

// One element read: its text, and its children by name (arguments of a
// structure, properties of it).
struct Node {
    QString text;
    QHash<QString, QString> arguments; // num, den, sub, sup, e (the first), deg, fName, lim
    QList<QString> bases; // every e, in order
    QList<QList<QString>> rows; // a matrix's rows
    QHash<QString, QString> properties; // chr, begChr, endChr, sepChr: their values
};

// Containers such as fPr or naryPr hold settings rather than arguments, and readChildren hands
// them to readProperties.
bool isProperty(QStringView name) { return name.endsWith(u"Pr") || name == u"ctrlPr"; }

// A script or argument as written after ^ or _: bare when it is one
// symbol or a plain number or word, else in parentheses.
QString group(const QString& text)
{
    // Empty text counts as not plain, so "2" stays "2", while "x+1" gives "(x+1)" and "" gives
    // "()".
    bool plain = !text.isEmpty();
    for (const QChar c : text)
        plain = plain && c.isLetterOrNumber();
    return plain ? text : QLatin1Char('(') + text + QLatin1Char(')');
}

// These are declared ahead because readChildren and mathMLChildren recurse into them.
QString readElement(QXmlStreamReader& xml, int depth);
QString readMathML(QXmlStreamReader& xml, int depth);

// The values of a structure's properties (m:chr m:val="∑", m:begChr ...).
void readProperties(QXmlStreamReader& xml, Node& node)
{
    // Each setting is stored under its local name (chr, not m:chr) when it has a val, and
    // skipCurrentElement moves past the rest of it, so nested content is ignored.
    while (xml.readNextStartElement()) {
        if (hasAttr(xml, QLatin1StringView("val")))
            node.properties.insert(xml.name().toString(), attr(xml, QLatin1StringView("val")).toString());
        xml.skipCurrentElement();
    }
}

Node readChildren(QXmlStreamReader& xml, int depth)
{
    Node node;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        if (isProperty(name)) {
            // Settings are kept in properties only and never reach node.text.
            readProperties(xml, node);
        } else if (name == u"t") {
            node.text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == u"mr") {
            // Each cell of a matrix row is read as an element, and the rows do not become part of
            // node.text.
            QList<QString> row;
            while (xml.readNextStartElement())
                row.append(readElement(xml, depth + 1));
            node.rows.append(row);
        } else {
            // Every argument is also added to node.text, so names that structureText does not know
            // still print their content.
            const QString text = readElement(xml, depth + 1);
            if (name == u"e")
                node.bases.append(text);
            // Only the first child of each name is kept here. In a d with three e children,
            // arguments["e"] is the first, while bases holds all three.
            if (!node.arguments.contains(name))
                node.arguments.insert(name, text);
            node.text += text;
        }
    }
    return node;
}

QString property(const Node& node, const char* name, const QString& fallback)
{
    const auto it = node.properties.constFind(QLatin1StringView(name));
    return it == node.properties.constEnd() ? fallback : *it;
}

// The subscript comes before the superscript: scripts("i", "2") gives "_i^2", and scripts("",
// "n+1") gives "^(n+1)".
QString scripts(const QString& sub, const QString& sup)
{
    QString text;
    if (!sub.isEmpty())
        text += QLatin1Char('_') + group(sub);
    if (!sup.isEmpty())
        text += QLatin1Char('^') + group(sup);
    return text;
}

QString scripts(const Node& node)
{
    return scripts(node.arguments.value(QStringLiteral("sub")), node.arguments.value(QStringLiteral("sup")));
}

// Both parts are always put in parentheses, so a and b give "(a)/(b)".
QString fraction(const QString& numerator, const QString& denominator)
{
    return QLatin1Char('(') + numerator + QStringLiteral(")/(") + denominator + QLatin1Char(')');
}

// The degree goes in front when there is one: "3" and "x" give "3√(x)", and an empty degree gives
// "√(x)".
QString radical(const QString& degree, const QString& base)
{
    return degree + QStringLiteral("√(") + base + QLatin1Char(')');
}

// The rows [[a, b], [c, d]] give "a, b; c, d".
QString matrix(const QList<QList<QString>>& rows)
{
    QStringList lines;
    for (const QList<QString>& row : rows)
        lines.append(row.join(QStringLiteral(", ")));
    return lines.join(QStringLiteral("; "));
}

QString structureText(const QString& name, const Node& node)
{
    const auto arg = [&](const char* key) { return node.arguments.value(QLatin1StringView(key)); };
    if (name == u"f")
        return fraction(arg("num"), arg("den"));
    if (name == u"sSup" || name == u"sSub" || name == u"sSubSup")
        return arg("e") + scripts(node);
    if (name == u"sPre")
        return scripts(node) + arg("e");
    if (name == u"rad")
        return radical(arg("deg"), arg("e"));
    // With chr ∑, sub "i=1", sup "n" and body "x_i", this gives "∑_(i=1)^n x_i". Without chr the
    // operator is ∫.
    if (name == u"nary") {
        const QString body = arg("e");
        return property(node, "chr", QStringLiteral("∫")) + scripts(node)
            + (body.isEmpty() ? body : QLatin1Char(' ') + body);
    }
    // All the e children are joined by the separator, so a and b give "(a|b)" when no characters
    // are given.
    if (name == u"d") {
        QString text = property(node, "begChr", QStringLiteral("("));
        text += node.bases.join(property(node, "sepChr", QStringLiteral("|")));
        return text + property(node, "endChr", QStringLiteral(")"));
    }
    if (name == u"m")
        return matrix(node.rows);
    if (name == u"eqArr")
        return node.bases.join(QStringLiteral("; "));
    // With fName "sin", the body "(x)" gives "sin(x)" and the body "x" gives "sin x".
    if (name == u"func") {
        const QString body = arg("e");
        return arg("fName") + (body.startsWith(QLatin1Char('(')) ? body : QLatin1Char(' ') + body);
    }
    if (name == u"limLow")
        return arg("e") + QLatin1Char('_') + group(arg("lim"));
    if (name == u"limUpp")
        return arg("e") + QLatin1Char('^') + group(arg("lim"));
    if (name == u"acc")
        return arg("e") + property(node, "chr", QString(QChar(0x0302)));
    // Names that are not listed, such as runs and the equation itself, give their children's text
    // joined together.
    return node.text;
}

QString readElement(QXmlStreamReader& xml, int depth)
{
    // The depth check comes first, so an element past the limit is read whole as text and nothing
    // below it is recursed into.
    if (depth > kMaxMathDepth)
        return xml.readElementText(QXmlStreamReader::IncludeChildElements);
    const QString name = xml.name().toString();
    if (name == u"t")
        return xml.readElementText(QXmlStreamReader::IncludeChildElements);
    return structureText(name, readChildren(xml, depth));
}

// MathML: the children of a presentation element, each read whole.
QList<QString> mathMLChildren(QXmlStreamReader& xml, int depth, QString* annotation)
{
    QList<QString> children;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        // Only the first StarMath annotation that is not empty is kept, and only when the caller
        // asks for it. Other annotations are read and dropped.
        if (name == u"annotation") {
            const bool starMath = attr(xml, QLatin1StringView("encoding")).startsWith(u"StarMath");
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            if (starMath && annotation && annotation->isEmpty())
                *annotation = text;
        } else if (name == u"annotation-xml") {
            xml.skipCurrentElement();
        } else {
            children.append(readMathML(xml, depth + 1));
        }
    }
    return children;
}

// Token elements give their trimmed text. mfenced and mtable are built here, and every other
// element is built from its children.
QString readMathML(QXmlStreamReader& xml, int depth)
{
    if (depth > kMaxMathDepth)
        return xml.readElementText(QXmlStreamReader::IncludeChildElements);
    const QString name = xml.name().toString();
    if (name == u"mi" || name == u"mn" || name == u"mo" || name == u"mtext" || name == u"ms")
        return xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    if (name == u"mfenced") {
        const QString open = hasAttr(xml, QLatin1StringView("open")) ? attr(xml, QLatin1StringView("open")).toString()
                                                                     : QStringLiteral("(");
        const QString close = hasAttr(xml, QLatin1StringView("close"))
            ? attr(xml, QLatin1StringView("close")).toString()
            : QStringLiteral(")");
        const QString separators = hasAttr(xml, QLatin1StringView("separators"))
            ? attr(xml, QLatin1StringView("separators")).toString().trimmed()
            : QStringLiteral(",");
        // Only the first separator character joins all the children: separators ";," joins with
        // ";", and an empty attribute joins with nothing.
        return open + mathMLChildren(xml, depth, nullptr).join(separators.left(1)) + close;
    }
    if (name == u"mtable") {
        QList<QList<QString>> rows;
        // Each row (mtr) is read through mathMLChildren, so each of its cells becomes one entry of
        // the row.
        while (xml.readNextStartElement())
            rows.append(mathMLChildren(xml, depth + 1, nullptr));
        return matrix(rows);
    }
    QString annotation;
    const QList<QString> c = mathMLChildren(xml, depth, &annotation);
    // An element with a StarMath annotation (semantics) returns the annotation in place of its
    // presentation children.
    if (!annotation.isEmpty())
        return annotation;
    // A missing child reads as empty, so an mfrac with one child gives "(a)/()".
    const auto at = [&](int i) { return i < c.size() ? c[i] : QString(); };
    if (name == u"mfrac")
        return fraction(at(0), at(1));
    if (name == u"msqrt")
        return radical({}, c.join(QString()));
    if (name == u"mroot")
        return radical(at(1), at(0));
    // Over and under scripts print as superscripts and subscripts: msup with x and 2 gives "x^2".
    if (name == u"msup" || name == u"mover")
        return at(0) + scripts({}, at(1));
    if (name == u"msub" || name == u"munder")
        return at(0) + scripts(at(1), {});
    if (name == u"msubsup" || name == u"munderover")
        return at(0) + scripts(at(1), at(2));
    // mrow, math and the other elements not listed give their children joined together.
    return c.join(QString());
}

} // namespace

// Reading starts at depth 0.
QString mathMLText(QXmlStreamReader& xml) { return readMathML(xml, 0); }

QString officeMathText(QXmlStreamReader& xml) { return readElement(xml, 0); }

} // namespace platform::text
