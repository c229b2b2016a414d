/*
 * Reads frames, unframed pictures, formula objects, form controls and drawing shapes, and places
 * what floats. readFrame and readShape queue Floating entries in m_floating: a text box's captured
 * XML, a picture reference, or a drawing's bytes, each with its place on the page. placeFloating,
 * called at a paragraph's end or at once outside paragraphs, empties that queue. It sends each
 * entry to a placed page story, a header's or footer's drawing, a text box read again through
 * readBody, or the text itself. m_boxDepth counts nested text boxes so capturing stops at
 * kMaxTextBoxDepth.
 */
#include "platform/text/odf/OdtParser_p.h"

#include "platform/text/DocumentXml_p.h"
#include "platform/text/LinearMath_p.h"
#include "platform/text/odf/OdfShapes_p.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace platform::text::odt {

// A picture of the package, by its reference there; false when there is no
// such part or it is no picture.
bool OdtParser::placePart(QString href, const QSizeF& size)
{
    // "#Pictures/..." in OpenOffice.org 1 files.
    if (href.startsWith(QLatin1StringView("./")))
        href = href.mid(2);
    else if (href.startsWith(QLatin1Char('#')))
        href = href.mid(1);
    // References reaching outside the package, empty ones, or a parser given no way to fetch parts
    // place nothing.
    if (href.isEmpty() || href.contains(QLatin1StringView("://")) || !m_parts)
        return false;
    ensureParagraph();
    // The builder gets a key for the part and a loader that fetches its bytes through m_parts.
    return m_builder.addImage(
        QStringLiteral("part:") + href, [&] { return m_parts(href); }, size);
}

// OpenOffice.org 1: a picture stands in the text without a frame around it.
void OdtParser::readUnframedImage(QXmlStreamReader& xml)
{
    // A missing width or height reads as 0.
    placePart(attr(xml, QLatin1StringView("href")).toString(),
              QSizeF(lengthPoints(attr(xml, QLatin1StringView("width"))).value_or(0),
                     lengthPoints(attr(xml, QLatin1StringView("height"))).value_or(0)));
    xml.skipCurrentElement();
}

void OdtParser::readFrame(QXmlStreamReader& xml)
{
    const QSizeF size(lengthPoints(attr(xml, QLatin1StringView("width"))).value_or(0),
                      lengthPoints(attr(xml, QLatin1StringView("height"))).value_or(0));
    const QStringView anchor = attr(xml, QLatin1StringView("anchor-type"));
    // Only an anchor other than as-char floats; a frame with no anchor stays in the text.
    const bool floats = !anchor.isEmpty() && anchor != u"as-char";
    const BoxLines lines = frameLines(xml, false);
    const OdfFramePlace place
        = odfFramePlace(graphicStyle(xml), anchor, lengthPoints(attr(xml, QLatin1StringView("x"))),
                        lengthPoints(attr(xml, QLatin1StringView("y"))), size);
    // Lets the frame's place go to the entry this frame queues, told apart from those queued
    // before.
    const qsizetype floatingBefore = m_floating.size();
    bool placed = false;
    QString text;
    const auto visit = [&](QXmlStreamReader& x) {
        if (x.name() == u"title" || x.name() == u"desc") {
            x.skipCurrentElement(); // alternative text, not shown
            return true;
        }
        // Past the nesting limit a text box is not captured.
        if (x.name() == u"text-box" && m_boxDepth < kMaxTextBoxDepth) {
            m_floating.append({captureElement(x), size.width(), lines, {}, size, {}});
            return true;
        }
        if (x.name() == u"object") {
            const QString formula = readObject(x);
            // Only the first formula or picture of a frame is used; later ones are skipped.
            if (!formula.isEmpty() && !placed) {
                text = formula;
                placed = true;
            }
            return true;
        }
        if (x.name() != u"image")
            return false;
        if (placed) {
            x.skipCurrentElement();
            return true;
        }
        const QString href = attr(x, QLatin1StringView("href")).toString();
        // A floating picture is queued by reference and placed later by placeFloating.
        if (floats && !href.isEmpty()) {
            m_floating.append({{}, 0, {}, href, size, {}});
            placed = true;
            x.skipCurrentElement();
            return true;
        }
        placed = placePart(href, size);
        if (placed)
            return false;
        // Pictures kept in the XML itself (flat files).
        walkElement(x, [&](QXmlStreamReader& data) {
            if (data.name() == u"binary-data" && !placed) {
                // The element text is base64; the decoded bytes go straight to the builder.
                const QByteArray bytes = QByteArray::fromBase64(data.readElementText().toLatin1());
                ensureParagraph();
                placed = m_builder.addImage(bytes, size);
            } else {
                data.skipCurrentElement();
            }
            return true;
        });
        return true;
    };
    // Loose text inside the frame, outside the children handled above, is gathered trimmed and
    // joined with single spaces.
    walkElement(xml, visit, [&](QStringView characters) {
        const QStringView trimmed = characters.trimmed();
        if (trimmed.isEmpty())
            return;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += trimmed;
    });
    // The place goes to the queued entry only when this frame added exactly one; with two (a text
    // box and a floating picture) neither gets it.
    if (m_floating.size() == floatingBefore + 1)
        m_floating.last().place = place;
    if (!text.isEmpty()) {
        ensureParagraph();
        m_builder.addText(text, currentFormat());
        // Text after the frame gets a separating space from following white space.
        m_lastWasSpace = false;
    }
}

QString OdtParser::readObject(QXmlStreamReader& xml)
{
    QString href = attr(xml, QLatin1StringView("href")).toString();
    // A flat file holds the formula inside the object.
    QString text;
    // A formula inside the object is read first; only the first math element counts.
    walkElement(xml, [&](QXmlStreamReader& x) {
        if (x.name() == u"math" && text.isEmpty())
            text = mathMLText(x);
        else
            x.skipCurrentElement();
        return true;
    });
    if (!text.isEmpty() || !m_parts)
        return text;
    if (href.startsWith(QLatin1StringView("./")))
        href = href.mid(2);
    if (href.isEmpty() || href.contains(QLatin1StringView("://")))
        return {};
    // Otherwise the formula part is the object's directory plus content.xml, and its root must be
    // a math element.
    const std::optional<QByteArray> content = m_parts(href + QStringLiteral("/content.xml"));
    if (!content)
        return {};
    QXmlStreamReader formula(*content);
    if (!formula.readNextStartElement() || formula.name() != u"math")
        return {};
    return mathMLText(formula).trimmed();
}

// A check box prints as a checked or an empty box, a text field as its
// text, a list as its chosen entries.
void OdtParser::readFormControls(QXmlStreamReader& xml)
{
    walkElement(xml, [&](QXmlStreamReader& x) {
        const QStringView n = x.name();
        QString id = attr(x, QLatin1StringView("id")).toString();
        if (n == u"checkbox") {
            const QStringView state = attr(x, QLatin1StringView("current-state"));
            // current-state is preferred; without it the state attribute decides.
            const bool checked = (state.isEmpty() ? attr(x, QLatin1StringView("state")) : state) == u"checked";
            // Controls are kept by id; a later control with the same id replaces an earlier one.
            m_formControls.insert(id, QString(QChar(checked ? 0x2612 : 0x2610)));
        } else if (n == u"text" || n == u"textarea" || n == u"formatted-text" || n == u"combobox") {
            const QStringView current = attr(x, QLatin1StringView("current-value"));
            // The current value is preferred, else the value attribute.
            m_formControls.insert(id, (current.isEmpty() ? attr(x, QLatin1StringView("value")) : current).toString());
        } else if (n == u"listbox") {
            QStringList chosen;
            walkElement(x, [&](QXmlStreamReader& option) {
                if (option.name() == u"option"
                    && (attr(option, QLatin1StringView("current-selected")) == u"true"
                        || attr(option, QLatin1StringView("selected")) == u"true"))
                    chosen.append(attr(option, QLatin1StringView("label")).toString());
                option.skipCurrentElement();
                return true;
            });
            // E.g. options "A" and "B" both chosen print as "A, B". The options walk has consumed
            // the listbox, so it is not skipped again.
            m_formControls.insert(id, chosen.join(QStringLiteral(", ")));
            return true;
        } else {
            return false;
        }
        x.skipCurrentElement();
        return true;
    });
}

void OdtParser::readShape(QXmlStreamReader& xml)
{
    const double width = lengthPoints(attr(xml, QLatin1StringView("width"))).value_or(0);
    if (m_boxDepth >= kMaxTextBoxDepth) {
        // Past the nesting limit only the shape's text is kept, flattened to one run.
        addRun(xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified());
        return;
    }
    const QStringView anchor = attr(xml, QLatin1StringView("anchor-type"));
    const bool inText = anchor == u"as-char";
    const bool group = xml.name() == u"g";
    const BoxLines lines = frameLines(xml, true);
    const QSizeF size(width, lengthPoints(attr(xml, QLatin1StringView("height"))).value_or(0));
    const OdfFramePlace place
        = odfFramePlace(graphicStyle(xml), anchor, lengthPoints(attr(xml, QLatin1StringView("x"))),
                        lengthPoints(attr(xml, QLatin1StringView("y"))), size);
    // The shape is captured so it can be read twice: once looking for text, then as a drawing.
    const QByteArray content = captureElement(xml);
    // A shape with text is read again as a text box, not as the shape it is.
    static const QRegularExpression paragraph(QStringLiteral("<(p|h)[ >]"));
    // A group is always drawn, even if its members hold text.
    if (!group && paragraph.match(QString::fromUtf8(content)).hasMatch()) {
        QXmlStreamReader box(content);
        if (box.readNextStartElement())
            m_floating.append({captureElement(box, QStringLiteral("text-box")), width, lines, {}, size, {}, place});
        return;
    }
    QXmlStreamReader shape(content);
    if (!shape.readNextStartElement())
        return;
    const std::optional<ShapeDrawing> drawing
        = readOdfShapes(shape, [&](const QString& style) { return resolve(QStringLiteral("graphic"), style).frame; });
    // A shape that draws nothing leaves nothing behind.
    if (!drawing)
        return;
    if (inText) {
        ensureParagraph();
        m_builder.addDrawing(*drawing);
        return;
    }
    // The drawing is queued as bytes with its own size and its place on the page.
    m_floating.append({{}, 0, {}, {}, drawing->size, drawing->toBytes(), place});
}

void OdtParser::placeFloating()
{
    // The queue is emptied before placing, so floats met while a text box is read are queued
    // afresh and placed there, not placed again here.
    const QList<Floating> floating = std::exchange(m_floating, {});
    for (const Floating& f : floating) {
        // Once the builder's budget is spent, the rest are dropped.
        if (!m_builder.isComplete())
            return;
        if (f.place.placement && placeOnPage(f))
            continue;
        if (f.place.placement && setOnPage(f))
            continue;
        if (!f.box.isEmpty()) {
            placeBox(f.box, f.width, f.lines, f.place.side, f.size.height());
            continue;
        }
        // A picture or drawing the text runs beside stands in a box without
        // lines, outside tables.
        const bool beside = f.place.side != BoxFloat::None && m_tables.isEmpty();
        // Inside a table a picture that floats to a side is placed in the flow instead.
        if (beside)
            m_builder.beginTextBox(f.size.width(), false, f.place.side);
        // The picture or drawing gets a paragraph of its own, and text after it starts a new one.
        m_inParagraph = false;
        if (!f.drawing.isEmpty()) {
            ensureParagraph();
            m_builder.addDrawing(ShapeDrawing::fromBytes(f.drawing));
        } else {
            placePart(f.picture, f.size);
        }
        if (beside)
            m_builder.endTextBox();
        m_inParagraph = false;
    }
}

bool OdtParser::placeOnPage(const Floating& floating)
{
    // Only the body's parser, outside text boxes, makes placed stories.
    if (!m_readsStories || m_boxDepth > 0)
        return false;
    PageFurniture& furniture = PageFurniture::of(m_builder.document());
    const int index = furniture.addPlacedStory(*floating.place.placement);
    // When the furniture takes no story, the float stays in the text's flow.
    if (index < 0)
        return false;
    RichTextBuilder builder(furniture.placedText(index), &m_builder.pictures());
    // A child parser with the same styles reads the float into the story; with its place cleared,
    // it is placed there as an in-flow float.
    OdtParser story(*this, builder);
    Floating inFlow = floating;
    inFlow.place = {};
    story.m_floating = {inFlow};
    story.placeFloating();
    builder.finish();
    // The story is anchored in the builder's current paragraph.
    m_builder.anchorPlacedStory(index);
    return true;
}

// A header's or footer's drawing the text runs through takes no room in
// its story: it is drawn at its place on each page.
bool OdtParser::setOnPage(const Floating& floating)
{
    // Only in headers and footers, outside text boxes, and only for drawings.
    if (!m_furniture || m_boxDepth > 0 || floating.drawing.isEmpty())
        return false;
    ensureParagraph();
    m_builder.addDrawing(ShapeDrawing::fromBytes(floating.drawing), pagePositionOf(*floating.place.placement));
    // The drawing's paragraph is closed so following text starts a new one.
    m_inParagraph = false;
    return true;
}

FrameLines OdtParser::graphicStyle(const QXmlStreamReader& xml)
{
    return resolve(QStringLiteral("graphic"), attr(xml, QLatin1StringView("style-name")).toString()).frame;
}

BoxLines OdtParser::frameLines(const QXmlStreamReader& xml, bool shape) { return graphicStyle(xml).lines(shape); }

// A one-cell table with the frame's lines around it, the box's content read
// into it as the body is.
void OdtParser::placeBox(const QByteArray& content, double width, const BoxLines& lines, BoxFloat side, double height)
{
    m_builder.beginTextBox(width, lines, side, height);
    // The enclosing lists and spans are set aside so the box's content starts fresh, and restored
    // after it.
    const QList<ListState> lists = std::exchange(m_lists, {});
    const QList<QTextCharFormat> spans = std::exchange(m_spans, {});
    const qsizetype stack = m_stack.size();
    const qsizetype tables = m_tables.size();
    m_inParagraph = false;
    // Counts the nesting so deeper text boxes are no longer captured.
    ++m_boxDepth;
    QXmlStreamReader xml(content);
    readBody(xml);
    --m_boxDepth;
    // Elements the box's read left open are dropped from the stack without their end handling.
    m_stack.resize(stack);
    // Tables begun inside the box and never closed are ended before the box ends.
    while (m_tables.size() > tables) {
        if (m_tables.last().started)
            m_builder.endTable();
        m_tables.removeLast();
    }
    m_builder.endTextBox();
    m_lists = lists;
    m_spans = spans;
    // Text after the box starts a new paragraph.
    m_inParagraph = false;
}

} // namespace platform::text::odt
