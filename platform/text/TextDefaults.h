#pragma once
// What the text system assumes where a document says nothing: the font of
// plain and rich text, and the resolution of layout units.
#include <QFont>
#include <QString>

namespace platform::text {

// The family of text that names no font.
QString defaultFontFamily();

// Plain text: Helvetica 12.
QFont defaultTextFont();

// Rich text (RTF) that names no font: the serif word processors print it
// in, at 12 points.
QString defaultRichTextFontFamily();
QFont defaultRichTextFont();

// Dots per inch of a document's layout units until it is laid out on a
// device: the default resolution, which a new image has.
double defaultLayoutDpi();

// Layout units of the default resolution per point.
double layoutUnitsPerPoint();

} // namespace platform::text
