// The image converter's watermarks: the boxes placed on a preview mapped
// onto the rendered bitmap, and the text and the image drawn there.
#include "engine/ImageConverter.h"

#include "engine/WatermarkCanvas.h"
#include "platform/image/BitmapImageRep.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <cmath>

using platform::image::Bitmap;

namespace {

// The longer side of the output on which a watermark is drawn at its size
// on the preview, in single precision as stored settings were drawn.
constexpr float kPreviewSide = 550;
// The longer side a watermark image is drawn from, before its scale.
constexpr double kWatermarkImageSide = 550;
// Degrees to radians, in single precision as stored settings were drawn.
constexpr float kRadiansPerDegree = 0.017453292f;
// The stroke's joins as text is stroked by default: mitred, cut off at ten
// times the line width.
constexpr double kMiterLimit = 10;

double sizeFactorOf(double width, double height) { return double(float(std::max(width, height)) / kPreviewSide); }

double anchored(double near, double far, double output, double preview, double factor)
{
    const double k = output / preview;
    const double half = (far - near) * 0.5;
    const double fromCentre = half + near - 0.5 * preview;
    const float toCentre = std::fabs(float(fromCentre));
    const float toNearEdge = std::fabs(float(near));
    const float toFarEdge = std::fabs(float(preview - far));
    if (toCentre > toNearEdge && toFarEdge > toNearEdge)
        return near * k;
    if (toNearEdge > toCentre && toFarEdge > toCentre)
        return output * 0.5 + fromCentre * k - half * factor;
    if (toNearEdge > toFarEdge && toCentre > toFarEdge)
        return output - (preview - far) * k - (far - near) * factor;
    return 0;
}

// The drawing modes of text: filled, stroked, both, or neither (invisible
// and clipping only); the clipping ones draw as the others, their clip
// ending with the drawing. A mode not known leaves the default, filling.
struct TextInk {
    bool fill = true;
    bool stroke = false;
};

TextInk inkOf(std::int32_t mode)
{
    switch (mode) {
    case 1:
    case 5:
        return {false, true};
    case 2:
    case 6:
        return {true, true};
    case 3:
    case 7:
        return {false, false};
    default:
        return {true, false};
    }
}

// The chosen font at a size, or the default font when the system does not
// know its family; invalid when neither can be made.
QRawFont watermarkFont(const QFont& chosen, double pixelSize)
{
    QFont font
        = QFontDatabase::hasFamily(chosen.family()) ? chosen : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid())
        raw.setPixelSize(pixelSize);
    return raw;
}

// The text's outline glyph by glyph (no shaping, no kerning), each glyph's
// advance followed by the spacing; the origin on the baseline, y down.
QPainterPath glyphOutline(const QRawFont& font, const QString& text, double spacing)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances
        = font.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    QPointF pen(0, 0);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        outline.addPath(font.pathForGlyph(glyphs[i]).translated(pen));
        pen += advances.value(i) + QPointF(spacing, 0);
    }
    return outline;
}

// From the glyphs' space (y down) to the canvas's (y down, height h): turned
// counter-clockwise by radians about the origin on axes pointing up, the
// origin placed at (x, y) of those axes.
QTransform textMatrix(double radians, const QPointF& origin, double height)
{
    const double c = std::cos(radians), s = std::sin(radians);
    return QTransform(1, 0, 0, -1, 0, 0) * QTransform(c, s, -s, c, 0, 0)
        * QTransform::fromTranslate(origin.x(), origin.y()) * QTransform(1, 0, 0, -1, 0, height);
}

// The watermark image at the size it is drawn at: shrunk beforehand (a
// painter samples a much larger image too coarsely), else as it is.
QImage watermarkPixels(const Bitmap& image, const QSizeF& drawn)
{
    if (drawn.width() >= image.width() || drawn.height() >= image.height())
        return image.toQImage();
    return image.resized(std::max(1, int(std::lround(drawn.width()))), std::max(1, int(std::lround(drawn.height()))))
        .toQImage();
}

} // namespace

QPointF AnchorWatermarkPosition(double x1, double y1, double x2, double y2, double outputWidth, double outputHeight,
                                double previewWidth, double previewHeight, double horizontalFactor,
                                double verticalFactor)
{
    return {anchored(x1, x2, outputWidth, previewWidth, horizontalFactor),
            anchored(y1, y2, outputHeight, previewHeight, verticalFactor)};
}

QPointF ImageConverter::AnchorTextWatermark(double width, double height, double& sizeFactor, double x1, double y1,
                                            double x2, double y2) const
{
    sizeFactor = sizeFactorOf(width, height);
    return AnchorWatermarkPosition(x1, y1, x2, y2, width, height, m_textWatermark.previewWidth,
                                   m_textWatermark.previewHeight, sizeFactor, sizeFactor);
}

void ImageConverter::DrawImageWatermark(WatermarkCanvas& context, double width, double height) const
{
    // A preview without a size places nothing; an image without pixels
    // draws nothing.
    if (!(m_textWatermark.previewWidth > 0 && m_textWatermark.previewHeight > 0))
        return;
    const auto rep = BitmapRepOfImage(m_watermarkImage);
    const Bitmap image = rep ? rep->bitmap() : Bitmap();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    double w = image.width(), h = image.height();
    if (w > h && w > kWatermarkImageSide) {
        h = h / (w / kWatermarkImageSide);
        w = kWatermarkImageSide;
    } else if (h >= w && h > kWatermarkImageSide) {
        w = w / (h / kWatermarkImageSide);
        h = kWatermarkImageSide;
    }
    double s = 0;
    const QPointF at = AnchorTextWatermark(width, height, s, m_imageWatermarkBox[0], m_imageWatermarkBox[1],
                                           m_imageWatermarkBox[2], m_imageWatermarkBox[3]);
    const QSizeF drawn(w * m_watermarkScale * s, h * m_watermarkScale * s);
    // Placed on axes pointing up; the canvas's point down.
    const QRectF rect(at.x(), height - at.y() - drawn.height(), drawn.width(), drawn.height());
    if (!rect.isValid() || !rect.intersects(QRectF(0, 0, width, height)))
        return;
    const QImage pixels = watermarkPixels(image, drawn);
    const double alpha = m_watermarkAlpha;
    context.paint(rect, [&](QPainter& painter) {
        painter.setOpacity(alpha);
        painter.drawImage(rect, pixels);
    });
}

void ImageConverter::DrawTextWatermark(WatermarkCanvas& context, double width, double height) const
{
    DrawText(context, m_textWatermark, width, height);
}

void ImageConverter::DrawText(WatermarkCanvas& context, const TextWatermarkSettings& settings, double width,
                              double height) const
{
    if (!(m_textWatermark.previewWidth > 0 && m_textWatermark.previewHeight > 0))
        return;
    double s = 0;
    const QPointF at = AnchorTextWatermark(width, height, s, settings.x1, settings.y1, settings.x2, settings.y2);
    const double fontSize = double(settings.fontSize) * s;
    const TextInk ink = inkOf(settings.drawingMode);
    if (!(fontSize > 0) || (!ink.fill && !ink.stroke))
        return;
    const QRawFont font = watermarkFont(settings.font, fontSize);
    if (!font.isValid())
        return;
    const float radians = float(settings.rotation) * kRadiansPerDegree;
    const QPainterPath outline
        = textMatrix(radians, at, height).map(glyphOutline(font, settings.text, settings.characterSpacing * s));
    if (outline.isEmpty())
        return;

    // The colour fills in the fill mode and strokes in the others; what is
    // not given a colour is drawn in the default black. The alpha applies to
    // each drawing alike: it is the colours' own.
    const QColor colour = CreateCGColorFromNSColor(settings.colour).value_or(Qt::black);
    const auto withAlpha = [alpha = settings.alpha > 0 ? std::min(settings.alpha, 1.0) : 0.0](QColor c) {
        c.setAlphaF(float(c.alphaF() * alpha));
        return c;
    };
    const QColor fillColour = withAlpha(settings.drawingMode == 0 ? colour : QColor(Qt::black));
    QPen pen(withAlpha(settings.drawingMode == 0 ? QColor(Qt::black) : colour), double(settings.strokeWidth) * s,
             Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(kMiterLimit);
    const auto draw = [&](QPainter& painter) {
        if (ink.fill)
            painter.fillPath(outline, fillColour);
        if (ink.stroke)
            painter.strokePath(outline, pen);
    };
    const double strokeReach = ink.stroke ? pen.widthF() * kMiterLimit / 2 + 1 : 1;
    const QRectF area = outline.boundingRect().adjusted(-strokeReach, -strokeReach, strokeReach, strokeReach);

    const std::optional<QColor> shadowColour = CreateCGColorFromNSColor(settings.shadowColour);
    if (!settings.shadow || !shadowColour) {
        context.paint(area, draw);
        return;
    }
    // Offsets in whole pixels on axes pointing up; the blur as a Gaussian
    // of half its width.
    const WatermarkShadow shadow{
        *shadowColour,
        QPointF(std::trunc(double(settings.shadowOffsetX) * s), -std::trunc(double(settings.shadowOffsetY) * s)),
        double(settings.shadowBlur) * s / 2};
    context.paint(area, draw, &shadow);
}
