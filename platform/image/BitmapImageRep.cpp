/*
 * Each representation either wraps one frame of an ImageSource or wraps pixels it is given, and
 * both kinds keep their size, resolution and alpha in one property map. For a source frame, that
 * map is read from the source at construction, and the pixels are decoded once, on first request,
 * under a once_flag. For given pixels, the constructor fills the map itself. Size and alpha
 * queries read only the map, so they never decode. Scaled decoding, rasterizing and encoding all
 * get their pixels through bitmap() or through the source's on-demand decoding.
 */
#include "platform/image/BitmapImageRep.h"

#include "platform/image/BitmapFileType.h"
#include "platform/image/ImageDestination.h"
#include "platform/image/ImagePropertyKeys.h"

#include <cmath>

namespace platform::image {

BitmapImageRep::BitmapImageRep(std::shared_ptr<ImageSource> source, int index)
    : m_source(std::move(source)), m_index(index), m_properties(m_source ? m_source->properties(index) : QVariantMap())
{
}

BitmapImageRep::BitmapImageRep(const Bitmap& bitmap) : m_bitmap(bitmap)
{
    // The empty call_once marks the flag as done, so bitmap() never runs its decoding lambda and
    // simply returns the given pixels.
    std::call_once(m_decoded, [] {});
    m_properties.insert(keys::kCGImagePropertyPixelWidth, bitmap.width());
    m_properties.insert(keys::kCGImagePropertyPixelHeight, bitmap.height());
    m_properties.insert(keys::kCGImagePropertyDPIWidth, bitmap.dpiX());
    m_properties.insert(keys::kCGImagePropertyDPIHeight, bitmap.dpiY());
    m_properties.insert(keys::kCGImagePropertyHasAlpha, bitmap.hasAlpha());
}

std::shared_ptr<BitmapImageRep> BitmapImageRep::fromData(const QByteArray& data)
{
    auto source = ImageSource::fromData(data);
    if (!source)
        return nullptr;
    return std::make_shared<BitmapImageRep>(std::move(source), 0);
}

int BitmapImageRep::pixelsWide() const { return m_properties.value(keys::kCGImagePropertyPixelWidth).toInt(); }

int BitmapImageRep::pixelsHigh() const { return m_properties.value(keys::kCGImagePropertyPixelHeight).toInt(); }

bool BitmapImageRep::hasAlpha() const { return m_properties.value(keys::kCGImagePropertyHasAlpha).toBool(); }

QVariantMap BitmapImageRep::properties() const { return m_properties; }

Bitmap BitmapImageRep::bitmap() const
{
    // call_once decodes only once, even when several threads ask at the same moment; with a null
    // source, m_bitmap stays null.
    std::call_once(m_decoded, [this] {
        if (m_source)
            m_bitmap = m_source->imageOnDemand(m_index);
    });
    return m_bitmap;
}

Bitmap BitmapImageRep::bitmapFor(const QSizeF& drawn) const
{
    // Shrinking while decoding averages blocks of pixels: the resampler
    // after it is left at least a factor of two to smooth them.
    constexpr double kResampledAtLeast = 2;
    if (m_source && drawn.width() > 0 && drawn.height() > 0) {
        // Tries the largest shrink first. Example: a 4000x3000 frame drawn at 400x300 fails at 8
        // (500 < 800) and passes at 4 (1000 >= 800, 750 >= 600), so it is decoded at shrink 4.
        for (const int shrink : {8, 4, 2})
            if (pixelsWide() / shrink >= kResampledAtLeast * drawn.width()
                && pixelsHigh() / shrink >= kResampledAtLeast * drawn.height())
                return m_source->imageOnDemand(m_index, shrink);
    }
    return bitmap();
}

Bitmap BitmapImageRep::rasterize(double scale) const
{
    const Bitmap pixels = bitmap();
    // A scale of zero or less, the default, answers the pixels unchanged.
    if (pixels.isNull() || scale <= 0)
        return pixels;
    const QSizeF points = size();
    // The target follows the size in points, not the pixel count: 200x100 points at scale 2 gives
    // 400x200 pixels.
    return pixels.resized(int(std::lround(points.width() * scale)), int(std::lround(points.height() * scale)));
}

namespace {

QString typeOfBitmapFile(int fileType)
{
    switch (fileType) {
    case BitmapFileType::TIFF:
        return QStringLiteral("public.tiff");
    case BitmapFileType::BMP:
        return QStringLiteral("com.microsoft.bmp");
    case BitmapFileType::GIF:
        return QStringLiteral("com.compuserve.gif");
    case BitmapFileType::JPEG:
        return QStringLiteral("public.jpeg");
    case BitmapFileType::PNG:
        return QStringLiteral("public.png");
    case BitmapFileType::JPEG2000:
        return QStringLiteral("public.jpeg-2000");
    default:
        // Unknown file types give an empty type, and representation() answers that with empty
        // data.
        return {};
    }
}

} // namespace

QByteArray BitmapImageRep::representation(int fileType, const QVariantMap& options) const
{
    const QString type = typeOfBitmapFile(fileType);
    const Bitmap pixels = bitmap();
    const QSizeF points = size();
    if (type.isEmpty() || pixels.isNull() || points.width() <= 0 || points.height() <= 0)
        return {};
    // The resolution is pixels per point times 72: 600 pixels across 144 points gives 300 dpi.
    QVariantMap properties{{keys::kCGImagePropertyDPIWidth, pixels.width() * 72.0 / points.width()},
                           {keys::kCGImagePropertyDPIHeight, pixels.height() * 72.0 / points.height()}};
    if (options.contains(keys::NSImageCompressionFactor))
        properties.insert(keys::kCGImageDestinationLossyCompressionQuality,
                          options.value(keys::NSImageCompressionFactor));
    if (options.contains(keys::NSImageCompressionMethod))
        properties.insert(
            keys::kCGImagePropertyTIFFDictionary,
            QVariantMap{{keys::kCGImagePropertyTIFFCompression, options.value(keys::NSImageCompressionMethod)}});
    QByteArray data;
    ImageDestination destination(&data, type, 1);
    destination.addImage(pixels, properties);
    // A failed finalize yields empty data rather than a partial file.
    return destination.finalize() ? data : QByteArray();
}

QSizeF BitmapImageRep::naturalSize() const
{
    // A missing resolution counts as 72 dpi, so points equal pixels; a 300-pixel-wide frame at 144
    // dpi is 150 points wide.
    const double dpiX = m_properties.value(keys::kCGImagePropertyDPIWidth, 72.0).toDouble();
    const double dpiY = m_properties.value(keys::kCGImagePropertyDPIHeight, 72.0).toDouble();
    return {pixelsWide() * 72.0 / dpiX, pixelsHigh() * 72.0 / dpiY};
}

} // namespace platform::image
