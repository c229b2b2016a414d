#include "engine/WatermarkCanvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A shadow blurred wider than this many pixels is a faint haze over the
// whole picture; the bound keeps its mask within a few times the canvas.
constexpr double kMaxShadowSigma = 250;
// Box blurs run one after another to stand for a Gaussian: three come
// within a few percent of it.
constexpr int kBoxPasses = 3;
// A shadow's mask is made at a reduced scale where its blur is still this
// many pixels wide (a standard deviation) there.
constexpr double kShadowSigmaAtReducedScale = 4;
// How far a Gaussian reaches, in standard deviations.
constexpr double kGaussianReach = 3;

// The widths of the boxes whose succession has the Gaussian's variance
// (odd widths, the smaller ones first).
std::vector<int> boxWidths(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / kBoxPasses + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double smaller = std::round(
        (12 * sigma * sigma - kBoxPasses * lower * lower - 4 * kBoxPasses * lower - 3 * kBoxPasses) / (-4 * lower - 4));
    std::vector<int> widths;
    for (int i = 0; i < kBoxPasses; ++i)
        widths.push_back(i < smaller ? lower : upper);
    return widths;
}

// One box of width (odd) along each row, zero beyond the ends: a running
// sum, so the cost does not grow with the width.
void boxRows(QImage& mask, int width)
{
    const int radius = width / 2, w = mask.width();
    std::vector<std::uint8_t> line(size_t(w), 0);
    for (int y = 0; y < mask.height(); ++y) {
        std::uint8_t* row = mask.scanLine(y);
        std::memcpy(line.data(), row, size_t(w));
        int sum = 0;
        for (int x = 0; x <= std::min(radius, w - 1); ++x)
            sum += line[size_t(x)];
        for (int x = 0; x < w; ++x) {
            row[x] = std::uint8_t((sum + width / 2) / width);
            if (x + radius + 1 < w)
                sum += line[size_t(x + radius + 1)];
            if (x - radius >= 0)
                sum -= line[size_t(x - radius)];
        }
    }
}

// The same down each column, the columns summed side by side.
void boxColumns(QImage& mask, int width)
{
    const int radius = width / 2, w = mask.width(), h = mask.height();
    const QImage source = mask.copy();
    std::vector<int> sums(size_t(w), 0);
    for (int y = 0; y <= std::min(radius, h - 1); ++y) {
        const std::uint8_t* row = source.constScanLine(y);
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = mask.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = std::uint8_t((sums[size_t(x)] + width / 2) / width);
        if (y + radius + 1 < h) {
            const std::uint8_t* added = source.constScanLine(y + radius + 1);
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += added[x];
        }
        if (y - radius >= 0) {
            const std::uint8_t* removed = source.constScanLine(y - radius);
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] -= removed[x];
        }
    }
}

void blur(QImage& mask, double sigma)
{
    for (const int width : boxWidths(sigma)) {
        if (width <= 1)
            continue;
        boxRows(mask, width);
        boxColumns(mask, width);
    }
}

} // namespace

WatermarkCanvas::WatermarkCanvas(QSize size) : m_size(size) { }

void WatermarkCanvas::paint(const QRectF& area, const std::function<void(QPainter&)>& draw,
                            const WatermarkShadow* shadow)
{
    const double sigma = shadow ? std::clamp(shadow->sigma, 0.0, kMaxShadowSigma) : 0;
    const double reach = std::ceil(kGaussianReach * sigma) + 1;
    QRectF covered = area;
    if (shadow)
        covered |= area.translated(shadow->offset).adjusted(-reach, -reach, reach, reach);
    if (!area.isValid())
        return;
    // Clipped before it is made whole pixels: a drawing may reach far out.
    const QRect bounds = covered.intersected(QRectF(QPointF(0, 0), m_size)).toAlignedRect();
    if (bounds.isEmpty())
        return;
    platform::image::Bitmap::Layer layer{QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied), bounds.topLeft()};
    if (layer.image.isNull())
        return;
    layer.image.fill(Qt::transparent);
    QPainter painter(&layer.image);
    painter.translate(-bounds.topLeft());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (shadow) {
        WatermarkShadow bounded = *shadow;
        bounded.sigma = sigma;
        paintShadow(painter, area, draw, bounded);
    }
    draw(painter);
    painter.end();
    m_layers.append(layer);
}

void WatermarkCanvas::paintShadow(QPainter& painter, const QRectF& area, const std::function<void(QPainter&)>& draw,
                                  const WatermarkShadow& shadow) const
{
    // The mask holds what draw paints where its blur can reach the canvas.
    const double reach = std::ceil(kGaussianReach * shadow.sigma) + 1;
    const QRectF reachable
        = QRectF(QPointF(0, 0), m_size).translated(-shadow.offset).adjusted(-reach, -reach, reach, reach);
    const QRect bounds = area.adjusted(-reach, -reach, reach, reach).intersected(reachable).toAlignedRect();
    if (bounds.isEmpty())
        return;
    // A wide blur leaves no detail finer than a fraction of its width: the
    // mask is made and blurred that much smaller, and drawn enlarged.
    const int reduction = std::max(1, int(shadow.sigma / kShadowSigmaAtReducedScale));
    const QSize reduced((bounds.width() + reduction - 1) / reduction, (bounds.height() + reduction - 1) / reduction);
    QImage mask(reduced, QImage::Format_Alpha8);
    if (mask.isNull())
        return;
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHints(painter.renderHints());
        maskPainter.scale(1.0 / reduction, 1.0 / reduction);
        maskPainter.translate(-bounds.topLeft());
        draw(maskPainter);
    }
    blur(mask, shadow.sigma / reduction);
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(shadow.colour);
    {
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(0, 0, mask);
    }
    painter.save();
    painter.setOpacity(1);
    painter.drawImage(QRectF(QPointF(bounds.topLeft()) + shadow.offset, QSizeF(reduced * reduction)), tinted);
    painter.restore();
}

platform::image::Bitmap WatermarkCanvas::over(const platform::image::Bitmap& bitmap) const
{
    return m_layers.isEmpty() ? bitmap : bitmap.composited(m_layers);
}
