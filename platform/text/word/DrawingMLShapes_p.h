#pragma once
// DrawingML shapes of a Word drawing (a shape wps:wsp, a group wpg:wgp or
// a canvas wpc:wpc) read into a drawing: each shape's geometry, preset or
// free-form, placed by its transform within its groups, with its fill and
// outline from its own properties or else its style. The text boxes of
// shapes with text are handed back to be read as the body is.
#include "platform/text/ShapeDrawing.h"

#include <QByteArray>
#include <QList>

class QXmlStreamReader;

namespace platform::text {

struct DrawingMLShapes {
    ShapeDrawing drawing; // points, from the top left of the outermost item
    struct TextBox {
        QByteArray content; // the captured w:txbxContent
        double width = 0; // points
        bool border = false;
    };
    QList<TextBox> textBoxes;
    // Text of boxes nested too deep to read as boxes.
    QString text;
};

// Reads the shape, group or canvas the reader stands on to its end and adds
// it to shapes. boxesAllowed: text boxes may be captured (else their text
// is kept plain).
void readDrawingMLShapes(QXmlStreamReader& xml, DrawingMLShapes& shapes, bool boxesAllowed);

} // namespace platform::text
