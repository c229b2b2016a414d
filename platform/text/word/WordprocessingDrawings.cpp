// The parser's drawings: pictures, shapes, diagrams and text boxes, in the
// text's flow after their paragraph, beside it or placed on the page.
#include "platform/text/word/WordprocessingParser_p.h"

#include "platform/text/DocumentXml_p.h"
#include "platform/text/PageFurniture.h"
#include "platform/text/RichTextBuilder.h"
#include "platform/text/word/DrawingMLShapes_p.h"
#include "platform/text/word/VmlShape_p.h"
#include "platform/text/word/WordDiagram_p.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::text {

namespace {

constexpr double kEmuPerPoint = 12700.0;

// A VML length in a shape's style ("width:120pt;height:1in").
double vmlStyleLength(const QXmlStreamReader& xml, QStringView name)
{
    for (QStringView item : attr(xml, QLatin1StringView("style")).split(u';')) {
        const qsizetype colon = item.indexOf(u':');
        if (colon >= 0 && item.left(colon).trimmed() == name)
            return lengthPoints(item.mid(colon + 1)).value_or(0);
    }
    return 0;
}

// Where an anchored shape lies along one axis: at an offset from the page's
// edge, the margin's (a column's: one column is the text area) or, down the
// page, its paragraph's top, or aligned within the page or the margins
// (down from a paragraph, at its top); none for other references.
struct AxisPlace {
    double offset = 0;
    bool fromMargin = false;
    bool fromParagraph = false;
    PlacedAlign align = PlacedAlign::Offset;
};

std::optional<PlacedAlign> placedAlign(QStringView align)
{
    if (align == u"left" || align == u"top" || align == u"inside")
        return PlacedAlign::Start;
    if (align == u"center")
        return PlacedAlign::Center;
    if (align == u"right" || align == u"bottom" || align == u"outside")
        return PlacedAlign::End;
    return std::nullopt;
}

struct AxisPosition {
    std::optional<AxisPlace> place;
    QString align;
};

AxisPosition readAxisPlace(QXmlStreamReader& xml, bool vertical)
{
    const QStringView from = attr(xml, QLatin1StringView("relativeFrom"));
    const bool paragraph = vertical && (from == u"paragraph" || from == u"line");
    const bool margin = from == u"margin" || (!vertical && from == u"column");
    const bool known = margin || paragraph || from == u"page";
    std::optional<double> offset;
    AxisPosition position;
    walkElement(xml, [&](QXmlStreamReader& x) {
        if (x.name() == u"align") {
            position.align = x.readElementText().trimmed();
            return true;
        }
        if (x.name() != u"posOffset")
            return false;
        bool ok = false;
        const double emu = x.readElementText().trimmed().toDouble(&ok);
        if (ok && std::abs(emu / kEmuPerPoint) <= kMaxLengthPoints)
            offset = emu / kEmuPerPoint;
        return true;
    });
    if (known && offset && position.align.isEmpty())
        position.place = AxisPlace{*offset, margin, paragraph};
    else if (const auto align = placedAlign(position.align); known && align)
        position.place = AxisPlace{0, margin, paragraph, paragraph ? PlacedAlign::Offset : *align};
    return position;
}

// How an anchored shape lies: the text flows over it (no wrapping) and it
// stands at offsets of its own; the text runs beside it (square, tight or
// through wrapping); or the text goes on below it.
struct ShapeAnchor {
    enum class Wrap { TopAndBottom, None, Beside };
    bool anchored = false;
    bool simplePosition = false; // placed by wp:simplePos, which is not read
    bool behindText = false;
    Wrap wrap = Wrap::TopAndBottom;
    AxisPosition horizontal, vertical;

    std::optional<PagePlacement> placement(QSizeF size) const
    {
        if (!anchored || simplePosition || wrap != Wrap::None || !horizontal.place || !vertical.place
            || !(size.width() >= 0) || !(size.height() >= 0) || size.width() > kMaxLengthPoints
            || size.height() > kMaxLengthPoints)
            return std::nullopt;
        PagePlacement p{QPointF(horizontal.place->offset, vertical.place->offset), horizontal.place->fromMargin,
                        vertical.place->fromMargin, size};
        p.verticalFromParagraph = vertical.place->fromParagraph;
        p.behindText = behindText;
        p.horizontalAlign = horizontal.place->align;
        p.verticalAlign = vertical.place->align;
        return p;
    }

    BoxFloat side(QSizeF size) const
    {
        if (!anchored || wrap != Wrap::Beside)
            return BoxFloat::None;
        if (!horizontal.align.isEmpty())
            return horizontal.align == u"right" || horizontal.align == u"outside" ? BoxFloat::Right : BoxFloat::Left;
        if (!horizontal.place)
            return BoxFloat::Left;
        return sideOfBox(horizontal.place->offset, size.width(), horizontal.place->fromMargin);
    }
};

} // namespace

void WordprocessingParser::addPicture(const QString& relationshipId, const QString& binaryName, QSizeF size)
{
    const QString part = relationshipId.isEmpty() || !m_partName ? QString() : m_partName(relationshipId);
    if (!part.isEmpty() && m_readPart) {
        ensureParagraph();
        if (m_builder.addImage(
                QStringLiteral("part:") + part, [&] { return m_readPart(part); }, size))
            return;
    }
    const auto data = m_binaryData.constFind(binaryName);
    if (data != m_binaryData.constEnd()) {
        ensureParagraph();
        m_builder.addImage(
            QStringLiteral("binData:") + binaryName, [&] { return std::optional(*data); }, size);
    }
}

// Text of a text box inside a picture.
void WordprocessingParser::appendBoxText(QXmlStreamReader& xml, QString& text)
{
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
}

void WordprocessingParser::readDrawing(QXmlStreamReader& xml)
{
    QSizeF size;
    QString embed;
    QString text;
    QString diagram;
    ShapeAnchor anchor;
    DrawingMLShapes shapes;
    const qsizetype floatingBefore = m_floating.size();
    // A shape's line: its own (a:ln with a fill, or noFill), else its
    // style's (lnRef of a theme line), else none.
    std::optional<bool> ownLine;
    std::optional<bool> styleLine;
    bool boxed = false;
    walkElement(xml, [&](QXmlStreamReader& x) {
        const QStringView n = x.name();
        if (n == u"anchor") {
            anchor.anchored = true;
            const QStringView simple = attr(x, QLatin1StringView("simplePos"));
            anchor.simplePosition = simple == u"1" || simple == u"true";
            const QStringView behind = attr(x, QLatin1StringView("behindDoc"));
            anchor.behindText = behind == u"1" || behind == u"true";
        } else if (n == u"positionH" || n == u"positionV") {
            const bool vertical = n == u"positionV";
            (vertical ? anchor.vertical : anchor.horizontal) = readAxisPlace(x, vertical);
            return true;
        } else if (n == u"wrapNone") {
            anchor.wrap = ShapeAnchor::Wrap::None;
        } else if (n == u"wrapSquare" || n == u"wrapTight" || n == u"wrapThrough") {
            anchor.wrap = ShapeAnchor::Wrap::Beside;
        } else if (n == u"relIds") {
            diagram = attr(x, QLatin1StringView("dm")).toString();
        } else if (n == u"extent" && size.isEmpty()) {
            size = QSizeF(attr(x, QLatin1StringView("cx")).toDouble() / kEmuPerPoint,
                          attr(x, QLatin1StringView("cy")).toDouble() / kEmuPerPoint);
        } else if (n == u"blip" && embed.isEmpty()) {
            embed = attr(x, QLatin1StringView("embed")).toString();
        } else if (n == u"ln") {
            walkElement(x, [&](QXmlStreamReader& line) {
                const QStringView fill = line.name();
                if (fill == u"noFill")
                    ownLine = false;
                else if (fill == u"solidFill" || fill == u"gradFill" || fill == u"pattFill")
                    ownLine = ownLine.value_or(true);
                line.skipCurrentElement();
                return true;
            });
            return true;
        } else if (n == u"lnRef") {
            styleLine = attr(x, QLatin1StringView("idx")).toInt() > 0;
        } else if (n == u"wsp" || n == u"wgp" || n == u"wpc") {
            readDrawingMLShapes(x, shapes, m_boxDepth < kMaxTextBoxDepth);
            return true;
        } else if (n == u"txbxContent" && captureBox(x, size.width(), ownLine.value_or(styleLine.value_or(false)))) {
            boxed = true;
            return true;
        } else if (n == u"Fallback") {
            x.skipCurrentElement();
            return true;
        } else if (n == u"t") {
            appendBoxText(x, text);
            return true;
        } else if (n == u"p" && !text.isEmpty()) {
            text += QLatin1Char(' ');
        }
        return false;
    });
    if (!embed.isEmpty()) {
        if (anchor.anchored)
            m_floating.append({{}, 0, false, embed, size, {}, {}});
        else
            addPicture(embed, QString(), size);
    }
    for (const DrawingMLShapes::TextBox& box : shapes.textBoxes) {
        m_floating.append({box.content, box.width, box.border, {}, {}, {}, {}});
        boxed = true;
    }
    shapes.drawing.size = size;
    if (!shapes.drawing.isEmpty()) {
        if (anchor.anchored) {
            m_floating.append({{}, 0, false, {}, size, {}, shapes.drawing.toBytes()});
        } else {
            ensureParagraph();
            m_builder.addDrawing(shapes.drawing);
        }
    }
    if (!shapes.text.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + shapes.text;
    // A group's shapes have places within the group, which are not read:
    // only a drawing of one box or picture is placed on the page.
    if (m_floating.size() == floatingBefore + 1) {
        Floating& one = m_floating.last();
        one.placement = anchor.placement(size);
        one.side = anchor.side(size);
        // A box that gives no width of its own is as wide as its drawing,
        // and as tall at least where the text runs beside it.
        if (!one.boxContent.isEmpty() && !(one.width > 0) && size.width() > 0 && size.width() <= kMaxLengthPoints)
            one.width = size.width();
        if (!one.boxContent.isEmpty() && one.size.isEmpty())
            one.size = size;
    }
    if (!boxed && !text.trimmed().isEmpty())
        emitText(text.trimmed());
    if (!diagram.isEmpty())
        addDiagram(diagram);
}

void WordprocessingParser::addDiagram(const QString& dataRelationshipId)
{
    if (!m_partName || !m_readPart)
        return;
    const QList<DiagramBox> boxes
        = readDiagram(dataRelationshipId, [&](const QString& id) -> std::optional<QByteArray> {
              const QString part = m_partName(id);
              return part.isEmpty() ? std::nullopt : m_readPart(part);
          });
    for (const DiagramBox& box : boxes) {
        if (m_boxDepth < kMaxTextBoxDepth) {
            m_floating.append({box.content, box.width, box.border, {}, {}, {}, {}});
            continue;
        }
        QXmlStreamReader content(box.content);
        if (content.readNextStartElement())
            emitText(content.readElementText(QXmlStreamReader::IncludeChildElements).simplified());
    }
}

void WordprocessingParser::readPicture(QXmlStreamReader& xml)
{
    QSizeF size;
    QString relationship;
    QString source;
    QString text;
    bool border = true;
    // The first shape, drawn when it holds no picture and no text box.
    std::optional<VmlShape> drawn;
    walkElement(xml, [&](QXmlStreamReader& x) {
        const QStringView n = x.name();
        if (n == u"shapetype") {
            x.skipCurrentElement();
            return true;
        }
        if (VmlShape::isShape(n) && !drawn)
            drawn.emplace(x);
        else if (drawn)
            drawn->readChild(x);
        if (n == u"imagedata" || n == u"txbxContent" || n == u"binData") {
            if (drawn)
                drawn->markContent();
        }
        if (n == u"shape" || n == u"rect" || n == u"roundrect" || n == u"oval") {
            if (size.isEmpty())
                size = QSizeF(vmlStyleLength(x, u"width"), vmlStyleLength(x, u"height"));
            const QStringView stroked = attr(x, QLatin1StringView("stroked"));
            border = !(stroked == u"f" || stroked == u"false");
        } else if (n == u"imagedata") {
            if (relationship.isEmpty())
                relationship = attr(x, QLatin1StringView("id")).toString();
            if (source.isEmpty())
                source = attr(x, QLatin1StringView("src")).toString();
        } else if (n == u"binData") {
            const QString name = attr(x, QLatin1StringView("name")).toString();
            const QString data = x.readElementText();
            if (m_binaryData.size() < 4096 && !m_binaryData.contains(name))
                m_binaryData.insert(name, QByteArray::fromBase64(data.toLatin1()));
            if (source.isEmpty())
                source = name;
            return true;
        } else if (n == u"txbxContent") {
            if (captureBox(x, size.width(), border))
                return true;
        } else if (n == u"t") {
            appendBoxText(x, text);
            return true;
        }
        return false;
    });
    if (const std::optional<ShapeDrawing> drawing = drawn ? drawn->drawing() : std::nullopt) {
        ensureParagraph();
        m_builder.addDrawing(*drawing, m_positionedDrawings ? drawn->position() : std::nullopt);
    }
    addPicture(relationship, source, size);
    if (!text.trimmed().isEmpty())
        emitText(text.trimmed());
}

bool WordprocessingParser::captureBox(QXmlStreamReader& xml, double width, bool border)
{
    if (m_boxDepth >= kMaxTextBoxDepth)
        return false;
    m_floating.append({captureElement(xml), width, border, {}, {}, {}, {}});
    return true;
}

bool WordprocessingParser::placeOnPage(const Floating& floating)
{
    if (!floating.placement || !m_placeOnPage)
        return false;
    const int index = m_placeOnPage(floating);
    if (index < 0)
        return false;
    m_builder.anchorPlacedStory(index);
    return true;
}

// What floated beside the paragraph just ended, each in a block of its own
// unless it is placed on the page; those are anchored first, while the
// paragraph is still the builder's.
void WordprocessingParser::placeFloating()
{
    QList<Floating> floating;
    for (const Floating& f : std::exchange(m_floating, {}))
        if (!placeOnPage(f))
            floating.append(f);
    for (const Floating& f : floating) {
        if (!m_builder.isComplete())
            return;
        if (!f.boxContent.isEmpty()) {
            placeBox(f);
            continue;
        }
        // A picture or drawing the text runs beside stands in a box without
        // lines, outside tables.
        const bool beside = f.side != BoxFloat::None && m_tables.isEmpty();
        if (beside)
            m_builder.beginTextBox(f.size.width(), false, f.side);
        m_paragraph = Paragraph();
        m_paragraphStarted = false;
        if (!f.drawing.isEmpty()) {
            // A header's or footer's drawing takes no room in its story.
            const bool onPage = m_positionedDrawings && f.placement && m_boxDepth == 0;
            ensureParagraph();
            m_builder.addDrawing(ShapeDrawing::fromBytes(f.drawing),
                                 onPage ? std::optional(pagePositionOf(*f.placement)) : std::nullopt);
        } else {
            addPicture(f.relationshipId, QString(), f.size);
        }
        m_paragraphStarted = false;
        if (beside)
            m_builder.endTextBox();
    }
}

void WordprocessingParser::readFloating(const Floating& floating)
{
    m_floating = {floating};
    placeFloating();
    m_builder.finish();
}

// A text box as a one-cell table with the box's line, read from its
// captured content as the body is.
void WordprocessingParser::placeBox(const Floating& box)
{
    TableState t;
    t.started = true;
    t.row = 0;
    t.cellOpen = true;
    t.cellStarted = true;
    ensureCell();
    m_builder.beginTextBox(box.width, box.border, box.side, box.size.height());
    m_tables.append(t);
    const qsizetype depth = m_tables.size();
    ++m_boxDepth;
    QXmlStreamReader xml(box.boxContent);
    readBody(xml);
    --m_boxDepth;
    if (m_inParagraph)
        ensureParagraph();
    // A damaged box may leave its own tables open: close them with it.
    while (m_tables.size() > depth) {
        if (m_tables.last().started)
            m_builder.endTable();
        m_tables.removeLast();
    }
    m_tables.removeLast();
    m_builder.endTextBox();
    m_inParagraph = false;
    m_paragraphStarted = false;
    m_joinNext = false;
}

} // namespace platform::text
