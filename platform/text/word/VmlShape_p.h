#pragma once
// A VML shape of a Word document (v:line, v:rect, v:roundrect, v:oval,
// v:polyline, or v:shape of text, with its v:fill, v:stroke and
// v:textpath) as a drawing: collected as the reader walks a w:pict, drawn
// when it holds no picture and no text box. WordArt and watermarks are
// shapes of text.
#include "platform/text/ShapeDrawing.h"

#include <QString>

#include <optional>

class QXmlStreamReader;

namespace platform::text {

class VmlShape {
public:
    // Whether the element is a VML shape this reads.
    static bool isShape(QStringView name);
    // Starts a shape from the element the reader stands on (not read on).
    explicit VmlShape(const QXmlStreamReader& xml);
    // A child of the shape: its fill, outline or text.
    void readChild(const QXmlStreamReader& xml);
    // The shape holds a picture or a text box: it is no drawing.
    void markContent() { m_content = true; }

    // The shape as a drawing; none when it is no drawing or draws nothing.
    std::optional<ShapeDrawing> drawing() const;
    // Where the shape is set on the page rather than in the text; none for
    // a shape in the text's flow.
    std::optional<PagePosition> position() const;

private:
    QString m_kind;
    QString m_style;
    QString m_from, m_to, m_points;
    std::optional<QColor> m_fill = QColor(Qt::white);
    std::optional<QColor> m_line = QColor(Qt::black);
    double m_lineWidth = 0.75;
    Qt::PenStyle m_dash = Qt::SolidLine;
    bool m_arrowAtStart = false, m_arrowAtEnd = false;
    QString m_text;
    QString m_fontFamily;
    bool m_content = false;
};

} // namespace platform::text
