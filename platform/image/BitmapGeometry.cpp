// The geometric operations of Bitmap: resampling, placing, cropping and the
// transforms, with quarter turns and flips done by moving pixels.
#include "platform/image/Bitmap.h"

#include "platform/image/Bitmap_p.h"

#include <cmath>

using vips::VImage;

namespace platform::image {

using namespace bitmap_detail;

namespace {

constexpr int kMaxSide = 10000000; // libvips's own limit on a side
// Matrix entries and offsets closer than this to a whole number count as it.
constexpr double kWholeTolerance = 1e-6;

bool isWhole(double value) { return std::abs(value - std::round(value)) < kWholeTolerance; }

bool isNear(double value, double target) { return std::abs(value - target) < kWholeTolerance; }

// image placed at (left, top) on a canvas of zero samples.
VImage onCanvas(const VImage& image, double left, double top, const QSize& canvas)
{
    if (left == 0 && top == 0 && image.width() == canvas.width() && image.height() == canvas.height())
        return image;
    return image.embed(int(std::lround(left)), int(std::lround(top)), canvas.width(), canvas.height(),
                       VImage::option()->set("extend", VIPS_EXTEND_BLACK));
}

// Quarter turns, vertical flips and resampling off the axes read rows out
// of order: a pipeline that reads a decoder in order is read into memory
// for them.
Bitmap readableInAnyOrder(const Bitmap& bitmap) { return bitmap.impl().readsInOrder() ? bitmap.inMemory() : bitmap; }

} // namespace

Bitmap Bitmap::resized(int newWidth, int newHeight) const
{
    if (!d)
        return {};
    newWidth = std::clamp(newWidth, 1, kMaxSide);
    newHeight = std::clamp(newHeight, 1, kMaxSide);
    if (newWidth == width() && newHeight == height())
        return *this;
    // Resampled premultiplied, so that transparent pixels lend no colour.
    const bool premultiply = alpha() == Alpha::Straight;
    const Bitmap premultipliedSource = premultiply ? premultiplied() : *this;
    // Enlarging reads rows behind the one it makes.
    const bool enlarging = newWidth > width() || newHeight > height();
    const Bitmap source = enlarging ? readableInAnyOrder(premultipliedSource) : premultipliedSource;
    if (source.isNull())
        return {};
    const double xScale = double(newWidth) / width(), yScale = double(newHeight) / height();
    const Bitmap result = derived(
        *source.d,
        [xScale, yScale, newWidth, newHeight](const VImage& input) {
            VImage image
                = input.resize(xScale, VImage::option()->set("vscale", yScale)->set("kernel", VIPS_KERNEL_LANCZOS3));
            // Rounding inside the resampler may leave a pixel more or less.
            if (image.width() != newWidth || image.height() != newHeight)
                image = image.embed(0, 0, newWidth, newHeight, VImage::option()->set("extend", VIPS_EXTEND_COPY));
            return image.cast(input.format());
        },
        d->model, source.alpha());
    return premultiply ? result.unpremultiplied() : result;
}

Bitmap Bitmap::transformed(const QTransform& transform, const QSize& canvas) const
{
    if (!d || canvas.width() <= 0 || canvas.height() <= 0 || canvas.width() > kMaxSide || canvas.height() > kMaxSide
        || !transform.isAffine() || !transform.isInvertible())
        return {};
    const double a = transform.m11(), b = transform.m12(), c = transform.m21(), e = transform.m22();
    const double dx = transform.dx(), dy = transform.dy();
    if (isNear(b, 0) && isNear(c, 0)) {
        // Along the axes: scaled to whole pixels, flipped, moved.
        const double w = std::abs(a) * width(), h = std::abs(e) * height();
        const double left = a > 0 ? dx : dx - w, top = e > 0 ? dy : dy - h;
        if (isWhole(w) && isWhole(h) && isWhole(left) && isWhole(top) && w >= 1 && h >= 1) {
            const Bitmap scaled = resized(int(std::lround(w)), int(std::lround(h)));
            const Bitmap source = e < 0 ? readableInAnyOrder(scaled) : scaled;
            if (source.isNull())
                return {};
            return derived(
                *source.d,
                [a, e, left, top, canvas](const VImage& input) {
                    VImage image = e < 0 ? input.flip(VIPS_DIRECTION_VERTICAL) : input;
                    return onCanvas(a < 0 ? image.flip(VIPS_DIRECTION_HORIZONTAL) : image, left, top, canvas);
                },
                d->model, alpha());
        }
    } else if (isNear(a, 0) && isNear(e, 0) && isNear(std::abs(b), 1) && isNear(std::abs(c), 1) && isWhole(dx)
               && isWhole(dy)) {
        // A quarter turn, mirrored when both turn the same way:
        // x' = c y + dx, y' = b x + dy.
        const Bitmap source = readableInAnyOrder(*this);
        if (source.isNull())
            return {};
        const double left = c > 0 ? dx : dx - height(), top = b > 0 ? dy : dy - width();
        return derived(
            *source.d,
            [b, c, left, top, canvas](const VImage& input) {
                VImage image = input.rot(b > 0 ? VIPS_ANGLE_D90 : VIPS_ANGLE_D270);
                if ((b > 0) == (c > 0))
                    image = image.flip(VIPS_DIRECTION_HORIZONTAL);
                return onCanvas(image, left, top, canvas);
            },
            d->model, alpha());
    }
    // Anything else is resampled, premultiplied, pixel centres mapped.
    const bool premultiply = alpha() == Alpha::Straight;
    const Bitmap source = readableInAnyOrder(premultiply ? premultiplied() : *this);
    if (source.isNull())
        return {};
    const Bitmap result = derived(
        *source.d,
        [a, b, c, e, dx, dy, canvas](const VImage& input) {
            return input
                .affine({a, c, b, e},
                        VImage::option()
                            ->set("oarea", std::vector<int>{0, 0, canvas.width(), canvas.height()})
                            ->set("odx", dx + 0.5 * (a + c) - 0.5)
                            ->set("ody", dy + 0.5 * (b + e) - 0.5)
                            ->set("interpolate", vips::VInterpolate::new_from_name("bicubic"))
                            ->set("extend", VIPS_EXTEND_BLACK))
                .cast(input.format());
        },
        d->model, source.alpha());
    return premultiply ? result.unpremultiplied() : result;
}

Bitmap Bitmap::embedded(const QPoint& offset, const QSize& canvas, const QColor& background) const
{
    if (!d || canvas.width() <= 0 || canvas.height() <= 0 || canvas.width() > kMaxSide || canvas.height() > kMaxSide)
        return {};
    std::vector<double> ground = samplesOf(background, d->model, d->image.format(), hasAlpha());
    if (isPremultiplied())
        for (size_t i = 0; i + 1 < ground.size(); ++i)
            ground[i] *= background.alphaF();
    return derived(
        *d,
        [offset, canvas, ground](const VImage& input) {
            return input
                .embed(offset.x(), offset.y(), canvas.width(), canvas.height(),
                       VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", ground))
                .cast(input.format());
        },
        d->model, alpha());
}

Bitmap Bitmap::cropped(const QRect& rect) const
{
    if (!d)
        return {};
    const QRect part = rect.intersected(QRect(0, 0, width(), height()));
    if (part.isEmpty())
        return {};
    if (part.size() == QSize(width(), height()))
        return *this;
    return derived(
        *d, [part](const VImage& input) { return input.extract_area(part.x(), part.y(), part.width(), part.height()); },
        d->model, alpha());
}

} // namespace platform::image
