// The filters of Bitmap: blurring and sharpening.
#include "platform/image/Bitmap.h"

#include "platform/image/Bitmap_p.h"

#include <cmath>

using vips::VImage;

namespace platform::image {

using namespace bitmap_detail;

namespace {

// Blurs wider than this many pixels describe nothing a page needs.
constexpr double kMaxSigma = 1000;
// Lightness moves at most the whole range: no limit of its own.
constexpr double kLightnessRange = 100;

bool usableSigma(double sigma) { return std::isfinite(sigma) && sigma > 0 && sigma <= kMaxSigma; }

} // namespace

Bitmap Bitmap::blurred(double sigma) const
{
    if (!d || !usableSigma(sigma))
        return {};
    // Premultiplied, so that transparent pixels lend no colour.
    const bool premultiply = alpha() == Alpha::Straight;
    const Bitmap source = premultiply ? premultiplied() : *this;
    if (source.isNull())
        return {};
    const Bitmap result = derived(
        *source.d, [sigma](const VImage& input) { return input.gaussblur(sigma).cast(input.format()); }, d->model,
        source.alpha());
    return premultiply ? result.unpremultiplied() : result;
}

Bitmap Bitmap::sharpenedLuminance(double amount, double radius) const
{
    if (!d || !std::isfinite(amount) || amount < 0 || !usableSigma(radius))
        return {};
    if (amount == 0)
        return *this;
    const Bitmap straight = unpremultiplied();
    if (straight.isNull())
        return {};
    const ColorModel model = d->model;
    const bool alpha = hasAlpha();
    const Bitmap result = derived(
        *straight.d,
        [model, alpha, amount, radius](const VImage& input) {
            const VImage colours = coloursOf(input, model);
            VImage sharp;
            if (model == ColorModel::CMYK) {
                // Inks carry the lightness between them: each is sharpened
                // alike, so that the separation (the black above all) stays.
                sharp = colours.linear(1 + amount, 0) - colours.gaussblur(radius).linear(amount, 0);
            } else {
                // On L* of CIE Lab: every lightness difference moves by
                // amount, none limited, flat or not.
                sharp = colours.sharpen(VImage::option()
                                            ->set("sigma", radius)
                                            ->set("x1", 0.0)
                                            ->set("m1", amount)
                                            ->set("m2", amount)
                                            ->set("y2", kLightnessRange)
                                            ->set("y3", kLightnessRange));
            }
            sharp = sharp.cast(input.format());
            return alpha ? sharp.bandjoin(alphaOf(input, model)) : sharp;
        },
        model, straight.alpha());
    return isPremultiplied() ? result.premultiplied() : result;
}

} // namespace platform::image
