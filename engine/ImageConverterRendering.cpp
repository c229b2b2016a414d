// The image converter's rendering: an image redrawn into a new bitmap in
// the colour model of the output, turned, mirrored, placed and sharpened,
// and the CMYK JPEG encoding of rendered pixels.
#include "engine/ImageConverter.h"

#include "Common UI Code/KLVUtil.h"
#include "engine/ImageType.h"
#include "engine/WatermarkCanvas.h"
#include "engine/codecs/JPEGBuffer.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/ImagePropertyKeys.h"
#include "platform/image/ImageSource.h"

#include <cstdlib>

using platform::image::Bitmap;
using platform::image::ColorModel;
using platform::image::SampleFormat;

namespace {

// The luminance sharpening of a rendered image: the filter's default
// radius, and the sharpness asked of it.
constexpr double kSharpenAmount = 0.25;
constexpr double kSharpenRadius = 1.69;

// The eight drawing matrices, by index: unchanged, mirrored left to right,
// half turn, mirrored top to bottom, quarter turn and mirror, quarter turn,
// quarter turn and mirror, quarter turn the other way.
QTransform orientationMatrix(int index, double w, double h)
{
    switch (index) {
    case 1:
        return QTransform(-1, 0, 0, 1, w, 0);
    case 2:
        return QTransform(-1, 0, 0, -1, w, h);
    case 3:
        return QTransform(1, 0, 0, -1, 0, h);
    case 4:
        return QTransform(0, -1, -1, 0, h, w);
    case 5:
        return QTransform(0, -1, 1, 0, 0, w);
    case 6:
        return QTransform(0, 1, 1, 0, 0, 0);
    case 7:
        return QTransform(0, 1, -1, 0, h, 0);
    default:
        return QTransform();
    }
}

// Which matrix an angle and a flip (0 to 2) choose.
int orientationIndex(std::int64_t angle, int flip)
{
    const int byFlip[4][3] = {
        {7, 6, 4}, // 90 or -270
        {2, 3, 1}, // 180 or -180
        {5, 4, 6}, // 270 or -90
        {0, 1, 3}, // any other
    };
    const int row = angle == 90 || angle == -270 ? 0
        : angle == 180 || angle == -180          ? 1
        : angle == 270 || angle == -90           ? 2
                                                 : 3;
    return byFlip[row][flip];
}

// Where the image's pixels land in the bitmap's rows: into rect on a canvas
// whose y axis points up, through the orientation, then counted from the
// top of a bitmap of height rows.
QTransform drawingTransform(const Bitmap& image, const QRectF& rect, const QTransform& orientation,
                            std::uint64_t height)
{
    const QTransform intoRect(rect.width() / image.width(), 0, 0, -rect.height() / image.height(), rect.x(),
                              rect.y() + rect.height());
    const QTransform toRows(1, 0, 0, -1, 0, double(height));
    return intoRect * orientation * toRows;
}

bool withinPixelLimit(std::uint64_t width, std::uint64_t height)
{
    const auto limit = std::uint64_t(platform::image::kDefaultPixelLimit);
    return width > 0 && height > 0 && width <= limit / height;
}

} // namespace

QTransform OrientationTransform(std::uint64_t width, std::uint64_t height, std::int32_t flip, std::int64_t angle)
{
    flip = ((flip % 4) + 4) % 4;
    if (flip == 3) {
        flip = 0;
        angle = angle + 180 <= 359 ? angle + 180 : angle - 180;
    }
    return orientationMatrix(orientationIndex(angle, flip), double(width), double(height));
}

Bitmap CreateAlphaMask(const Bitmap& image, std::uint64_t width, std::uint64_t height, const QTransform& transform,
                       const QRectF& rect)
{
    if (image.isNull() || !withinPixelLimit(width, height))
        return {};
    return image.alphaMask().transformed(drawingTransform(image, rect, transform, height),
                                         QSize(int(width), int(height)));
}

std::optional<QColor> CreateCGColorFromNSColor(const QColor& colour)
{
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

bool ImageConverter::SourceIsIndexed() const
{
    if (!m_currentRep || !m_currentRep->isBitmap())
        return false;
    const auto& rep = static_cast<const platform::image::BitmapImageRep&>(*m_currentRep);
    return rep.properties().value(platform::image::keys::kCGImagePropertyIsIndexed).toBool();
}

bool ImageConverter::RenderImage(const Bitmap& image, std::uint64_t width, std::uint64_t height, bool sharpen,
                                 const QRectF& rect)
{
    if (image.isNull())
        return false;
    const bool sourceAlpha = image.hasAlpha();
    const bool beforeLion = CompareSystemVersion(10, 7, 0) < 0;
    const bool quarterTurned = (m_rotation / 90) % 2 != 0;
    if (quarterTurned)
        std::swap(m_horizontalResolution, m_verticalResolution);
    const std::uint64_t bitmapWidth = quarterTurned ? height : width;
    const std::uint64_t bitmapHeight = quarterTurned ? width : height;

    // The bitmap's colour model: the output's, else the colour mode's, else
    // the image's own at its own depth.
    ColorModel model = image.colorModel();
    SampleFormat format = image.sampleFormat();
    const bool ownModel = m_outputType != ImageTypeCMYKTIFF && m_colorMode != ColorModeRGB
        && m_colorMode != ColorModeCMYK && m_colorMode != ColorModeGray;
    if (m_outputType == ImageTypeCMYKTIFF || m_colorMode == ColorModeCMYK)
        model = ColorModel::CMYK;
    else if (m_colorMode == ColorModeRGB)
        model = ColorModel::RGB;
    else if (m_colorMode == ColorModeGray)
        model = ColorModel::Gray;
    if (m_outputType == ImageTypeCMYKTIFF || (m_colorMode >= ColorModeRGB && m_colorMode <= ColorModeGray))
        format = SampleFormat::UInt8;
    if (m_outputType == ImageTypeNone)
        m_outputType = ImageTypeOfURL(m_sourceURL);
    // A palette kept as the image's own model is drawn in RGB; CMYK keeps a
    // transparency only in TIFF.
    bool masked = sourceAlpha;
    const bool cmykWithoutAlpha = model == ColorModel::CMYK && sourceAlpha && m_outputType != ImageTypeTIFF
        && m_outputType != ImageTypeCMYKTIFF;
    if ((ownModel && SourceIsIndexed()) || cmykWithoutAlpha) {
        model = ColorModel::RGB;
        m_colorMode = ColorModeRGB;
        masked = false;
    }
    // CMYK carries the transparency as a mask, gray loses it, and RGB keeps
    // it as alpha, when the image has any.
    const bool alphaChannel = model == ColorModel::RGB && sourceAlpha;
    masked = masked && model == ColorModel::CMYK;
    if (!withinPixelLimit(bitmapWidth, bitmapHeight))
        return false;

    const QSize canvas{int(bitmapWidth), int(bitmapHeight)};
    const QTransform orientation = OrientationTransform(width, height, m_flip, m_rotation);
    const Bitmap colours = image.convertedTo(model, format);
    if (colours.isNull())
        return false;
    Bitmap drawn = (alphaChannel || masked ? colours : colours.withoutAlpha())
                       .transformed(drawingTransform(image, rect, orientation, bitmapHeight), canvas);
    // The watermarks on the drawn image, under its mask as all else drawn.
    if (m_imageWatermarkOn || m_textWatermarkOn) {
        WatermarkCanvas watermarks(canvas);
        if (m_imageWatermarkOn)
            DrawImageWatermark(watermarks, double(bitmapWidth), double(bitmapHeight));
        if (m_textWatermarkOn)
            DrawTextWatermark(watermarks, double(bitmapWidth), double(bitmapHeight));
        drawn = watermarks.over(drawn);
    }
    if (masked)
        drawn = drawn.withAlpha(CreateAlphaMask(image, bitmapWidth, bitmapHeight, orientation, rect));
    if (drawn.isNull())
        return false;

    // The resolution: forced, or limited so that the image prints no larger
    // than the target page.
    if (m_forcedResolution > 0) {
        m_horizontalResolution = m_verticalResolution = m_forcedResolution;
    } else if (m_targetPageWidth > 0 && m_targetPageHeight > 0) {
        const bool exchanged = m_exifOrientation >= 5;
        const double w = double(exchanged ? bitmapHeight : bitmapWidth);
        const double h = double(exchanged ? bitmapWidth : bitmapHeight);
        if (w > m_targetPageWidth || h > m_targetPageHeight)
            m_horizontalResolution = m_verticalResolution
                = 72 * std::max(w / m_targetPageWidth, h / m_targetPageHeight);
    }
    if (m_horizontalResolution > 0 || m_verticalResolution > 0)
        drawn = drawn.withResolution(m_horizontalResolution, m_verticalResolution);

    if (beforeLion && model == ColorModel::CMYK && m_outputType == ImageTypeJPEG) {
        // The CMYK JPEG road of systems whose encoder wrote no CMYK JPEG.
        const QByteArray pixels = drawn.pixels();
        if (pixels.isEmpty()
            || !EncodeJPEGWithLibJPEG(int(bitmapWidth), int(bitmapHeight),
                                      reinterpret_cast<const std::uint8_t*>(pixels.constData()), JCS_CMYK, 4))
            return false;
        const QByteArray data = *m_outputData;
        const bool result = DeliverEncodedData(data, QUrl());
        if (!m_keepOutputInMemory)
            m_outputData.reset();
        return result;
    }
    if (m_keepUnchangedJPEG && !sharpen && !masked && model == image.colorModel() && format == image.sampleFormat()
        && SourceDrawnUnchanged(image, width, height, rect))
        if (const std::optional<QByteArray> jpeg = UnchangedSourceJPEG())
            return DeliverEncodedData(*jpeg, QUrl());
    if (sharpen) {
        const Bitmap sharpened = drawn.sharpenedLuminance(kSharpenAmount, kSharpenRadius);
        if (!sharpened.isNull())
            drawn = sharpened;
    }
    return WriteImage(drawn);
}

bool ImageConverter::EncodeJPEGWithLibJPEG(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                                           std::int32_t colourSpace, std::int32_t components)
{
    QByteArray data;
    if (!EncodeJPEGWithLibJPEG(width, height, pixels, colourSpace, components, data))
        return false;
    m_outputData = data;
    return true;
}

bool ImageConverter::EncodeJPEGWithLibJPEG(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                                           std::int32_t colourSpace, std::int32_t components, QByteArray& data) const
{
    if (width <= 0 || height <= 0)
        return false;
    std::uint8_t* out = nullptr;
    std::size_t size = 0;
    EncodeJPEGBuffer(std::uint32_t(width), std::uint32_t(height), pixels, J_COLOR_SPACE(colourSpace), components, &out,
                     m_horizontalResolution, m_verticalResolution, &size, int(m_quality * 100));
    if (size == 0) {
        std::free(out);
        return false;
    }
    data = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return true;
}
