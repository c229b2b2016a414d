/*
 * Supplies the fonts and layout resolution assumed when a document names none; both font getters
 * build a 12-point font of their family through one shared helper.
 */
#include "platform/text/TextDefaults.h"

#include <QImage>

namespace platform::text {

QString defaultFontFamily() { return QStringLiteral("Helvetica"); }

namespace {

QFont twelvePoints(const QString& family)
{
    QFont font(family);
    font.setPointSizeF(12);
    return font;
}

} // namespace

QFont defaultTextFont() { return twelvePoints(defaultFontFamily()); }

QString defaultRichTextFontFamily() { return QStringLiteral("Times New Roman"); }

QFont defaultRichTextFont() { return twelvePoints(defaultRichTextFontFamily()); }

double defaultLayoutDpi()
{
    // A fresh one-pixel image reports the default resolution; a zero or negative answer falls back
    // to 72, one unit per point.
    const int dpi = QImage(1, 1, QImage::Format_Mono).logicalDpiY();
    return dpi > 0 ? dpi : 72.0;
}

// At 96 dpi, for example, 96 / 72 gives about 1.333 layout units per point.
double layoutUnitsPerPoint() { return defaultLayoutDpi() / 72.0; }

} // namespace platform::text
