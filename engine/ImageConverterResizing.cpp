// The image converter's resizing: resize options turned into a resolution
// and a target in pixels, and each representation fitted, filled, cropped or
// stretched to it, or given only a new resolution.
#include "engine/ImageConverter.h"

#include "engine/ImageType.h"
#include "platform/image/BitmapImageRep.h"

#include <cmath>

using platform::image::Bitmap;
using platform::image::BitmapImageRep;

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kMillimetresPerInch = 25.4;
constexpr double kCentimetresPerInch = 2.54;

// Rounded to the nearest whole number, halves to even (the default
// rounding mode).
double nearest(double x) { return std::nearbyint(x); }

// The bitmap to make and where in it the source is drawn (a canvas whose
// y axis points up).
struct Placement {
    double width = 0;
    double height = 0;
    QRectF rect;
};

// Only a target that is a length can be reached: a negative, infinite or
// undefined one fails.
bool usableTarget(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0;
}

bool withinPixelLimit(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width >= 1 && height >= 1
        && width * height <= double(platform::image::kDefaultPixelLimit);
}

// Scaled by one factor: fitted inside the target, filling it (cropped
// around the centre in fill-and-crop), or by the one side given.
Placement keepingAspect(const ResizeOptions& options, double sw, double sh, double tw, double th)
{
    double s = 0;
    switch (options.fitMode) {
    case FitModeFill:
    case FitModeFillAndCrop:
        s = tw / sw;
        if (th > nearest(sh * s))
            s = th / sh;
        break;
    case FitModeFit:
        s = tw / sw;
        if (nearest(sh * s) > th)
            s = th / sh;
        break;
    default:
        if (th == 0 && tw > 0)
            s = tw / sw;
        else if (tw == 0 && th > 0)
            s = th / sh;
        break;
    }
    const double w = nearest(sw * s), h = nearest(sh * s);
    if (!options.allowEnlarging && (w > sw || h > sh))
        return {sw, sh, QRectF(0, 0, sw, sh)};
    if (options.fitMode != FitModeFillAndCrop)
        return {w, h, QRectF(0, 0, w, h)};
    Placement placement{w, h, QRectF(0, 0, w, h)};
    if (w > tw) {
        placement.rect.moveLeft(-nearest((w - tw) * 0.5));
        placement.width = std::trunc(tw);
    }
    if (h > th) {
        placement.rect.moveTop(-nearest((h - th) * 0.5));
        placement.height = std::trunc(th);
    }
    return placement;
}

// Each side on its own: the source cropped around its centre at its own
// scale, or stretched to the target.
Placement eachSideAlone(const ResizeOptions& options, double sw, double sh, double tw, double th)
{
    if (options.fitMode == FitModeCropAtSourceScale) {
        const double w = std::trunc(std::min(sw, tw)), h = std::trunc(std::min(sh, th));
        return {w, h, QRectF(-nearest((sw - w) * 0.5), -nearest((sh - h) * 0.5), sw, sh)};
    }
    const bool keepSource = !options.allowEnlarging && (tw > sw || th > sh);
    const double w = std::trunc(keepSource ? sw : tw), h = std::trunc(keepSource ? sh : th);
    return {w, h, QRectF(0, 0, w, h)};
}

// A resolution that follows another's change in the same ratio.
double followed(double resolution, double changedTo, double changedFrom)
{
    return changedFrom > 0 ? resolution * (changedTo / changedFrom) : changedTo;
}

} // namespace

double UnitToPoints(std::int32_t unit, double length)
{
    switch (unit) {
    case SizeUnitMillimetres:
        return length / kMillimetresPerInch * kPointsPerInch;
    case SizeUnitCentimetres:
        return length / kCentimetresPerInch * kPointsPerInch;
    default:
        return length * kPointsPerInch;
    }
}

double UnitToInches(std::int32_t unit, double length)
{
    // The factors in single precision, as stored settings were computed.
    switch (unit) {
    case SizeUnitMillimetres:
        return length * double(float(1 / kMillimetresPerInch));
    case SizeUnitCentimetres:
        return length * double(float(1 / kCentimetresPerInch));
    default:
        return length / kPointsPerInch;
    }
}

bool ImageConverter::Resize(ResizeOptions options)
{
    double width = 0, height = 0;
    ResizeTarget(options, true, width, height);
    return ResizeRepresentations(options, width, height);
}

void ImageConverter::ResizeTarget(const ResizeOptions& options, bool setResolution, double& width, double& height)
{
    if (setResolution) {
        m_horizontalResolution = options.resolution > 0 ? double(options.resolution) : SourceResolutionX();
        m_verticalResolution = options.resolution > 0 ? double(options.resolution) : SourceResolutionY();
    }
    switch (options.unit) {
    case SizeUnitPixels:
        width = options.width;
        height = options.height;
        break;
    case SizeUnitPoints:
        width = options.width * m_horizontalResolution / kPointsPerInch;
        height = options.height * m_verticalResolution / kPointsPerInch;
        break;
    case SizeUnitPercent:
        width = options.width / 100 * PixelsWide();
        height = options.height / 100 * PixelsHigh();
        break;
    default:
        width = UnitToPoints(options.unit, options.width) * m_horizontalResolution / kPointsPerInch;
        height = UnitToPoints(options.unit, options.height) * m_verticalResolution / kPointsPerInch;
        break;
    }
}

void ImageConverter::PrepareRepresentation(double& targetWidth, double& targetHeight, ResizeOptions& options)
{
    if (m_prepareCallback)
        m_prepareCallback(this, &options, m_prepareContext);
    ResizeTarget(options, options.unit != SizeUnitPercent, targetWidth, targetHeight);
}

bool ImageConverter::ResizeRepresentations(ResizeOptions& options, double targetWidth, double targetHeight)
{
    const platform::image::ImageRepList reps = m_image ? m_image->representations() : platform::image::ImageRepList();
    // Further representations go to the data sink; a file takes the first.
    const qsizetype count = m_dataSink ? reps.size() : 1;
    bool result = false;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0) {
            m_currentRep = i < m_representations.size() ? m_representations[i] : nullptr;
            PrepareRepresentation(targetWidth, targetHeight, options);
        }
        std::shared_ptr<BitmapImageRep> bitmap;
        if (i < reps.size() && reps[i]->isBitmap())
            bitmap = std::static_pointer_cast<BitmapImageRep>(reps[i]);
        else if (m_image)
            bitmap = BitmapImageRep::fromData(m_image->tiffRepresentation());
        if (!bitmap || bitmap->bitmap().isNull())
            continue;
        result = options.resize == 1 ? ResizeRepresentation(options, *bitmap, targetWidth, targetHeight)
                                     : ChangeResolutionOnly(bitmap->bitmap(), targetWidth, targetHeight);
    }
    return result;
}

bool ImageConverter::ResizeRepresentation(const ResizeOptions& options, const BitmapImageRep& source,
                                          double targetWidth, double targetHeight)
{
    // A representation with no size (or none at all) cannot be scaled.
    const double sw = PixelsWide(), sh = PixelsHigh();
    if (sw <= 0 || sh <= 0 || !usableTarget(targetWidth, targetHeight))
        return false;
    const Placement placement = options.keepAspectRatio ? keepingAspect(options, sw, sh, targetWidth, targetHeight)
                                                        : eachSideAlone(options, sw, sh, targetWidth, targetHeight);
    if (!withinPixelLimit(placement.width, placement.height)
        || !withinPixelLimit(placement.rect.width(), placement.rect.height()))
        return false;
    // Drawn smaller than it is, a picture need not be decoded whole.
    return RenderImage(source.bitmapFor(placement.rect.size()), std::uint64_t(placement.width),
                       std::uint64_t(placement.height), options.sharpen, placement.rect);
}

bool ImageConverter::ChangeResolutionOnly(const Bitmap& source, double targetWidth, double targetHeight)
{
    const double sw = PixelsWide(), sh = PixelsHigh();
    if (sw <= 0 || sh <= 0 || !usableTarget(targetWidth, targetHeight))
        return false;
    // The printed size follows the side given; a target of 0 keeps the
    // resolution.
    if (targetWidth == 0 && targetHeight > 0) {
        const double vertical = sh / (targetHeight / kPointsPerInch);
        m_horizontalResolution = followed(m_horizontalResolution, vertical, m_verticalResolution);
        m_verticalResolution = vertical;
    } else if (targetWidth > 0) {
        const double horizontal = sw / (targetWidth / kPointsPerInch);
        m_verticalResolution = followed(m_verticalResolution, horizontal, m_horizontalResolution);
        m_horizontalResolution = horizontal;
    }
    if (m_textWatermarkOn || m_imageWatermarkOn || m_outputType == ImageTypeCMYKTIFF || m_colorMode != ColorModeKeep)
        return RenderImage(source, std::uint64_t(sw), std::uint64_t(sh), false, QRectF(0, 0, sw, sh));
    if (m_outputType == ImageTypeNone)
        m_outputType = ImageTypeOfURL(m_sourceURL);
    return WriteImage(source);
}
