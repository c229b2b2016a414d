#pragma once
// What watermarks are drawn on: a surface the size of a rendered bitmap, in
// its pixels (y pointing down). Each drawing is painted on a layer of its
// own that covers only what it draws, so that a large bitmap costs no
// painted copy of itself; the layers are then laid over the bitmap in
// order, in the bitmap's own colour model.
#include "platform/image/Bitmap.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <functional>

class QPainter;

// A drawing's shadow: what it paints, blurred, tinted and moved.
struct WatermarkShadow {
    QColor colour;
    QPointF offset; // canvas pixels, y down
    double sigma = 0; // of the Gaussian the blur stands for, in pixels
};

class WatermarkCanvas {
public:
    explicit WatermarkCanvas(QSize size);
    QSize size() const { return m_size; }

    // Runs draw on a transparent layer covering area (canvas pixels,
    // clipped to the canvas), its painter in the canvas's coordinates with
    // antialiasing; with a shadow, draw runs first on the shadow's mask.
    // Nothing happens when the layer would lie outside the canvas.
    void paint(const QRectF& area, const std::function<void(QPainter&)>& draw, const WatermarkShadow* shadow = nullptr);

    // The bitmap with every layer laid over it; itself without any.
    platform::image::Bitmap over(const platform::image::Bitmap& bitmap) const;

private:
    // The shadow of what draw paints within area, as a layer's painter
    // draws it beneath.
    void paintShadow(QPainter& painter, const QRectF& area, const std::function<void(QPainter&)>& draw,
                     const WatermarkShadow& shadow) const;

    QSize m_size;
    QList<platform::image::Bitmap::Layer> m_layers;
};
