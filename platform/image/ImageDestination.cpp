/*
 * Collects frames with per-frame properties and, in finalize, encodes them once into the declared
 * type. It then writes metadata, decodes the result back as a check, and only after that hands the
 * bytes to the caller's array or commits them to a file. The encoder is chosen by type: PDF, ICNS,
 * multi-page TIFF, ImageMagick, else libvips. finalize runs once; a second call fails even when
 * the first failed. Each failure leaves a message in m_error and writes nothing.
 */
#include "platform/image/ImageDestination.h"

#include "platform/image/Bitmap_p.h"
#include "platform/image/ImageEncoders_p.h"
#include "platform/image/ImageLibraries_p.h"
#include "platform/image/ImageLog_p.h"
#include "platform/image/ImageMetadata_p.h"
#include "platform/image/ImagePropertyKeys.h"
#include "platform/image/ImageSource.h"
#include "platform/pdf/PdfDocument.h"

#include <QBuffer>
#include <QImageReader>
#include <QSaveFile>

#include <webp/decode.h>

#include <cmath>

using vips::VImage;

namespace platform::image {

namespace {

// Used when no quality is given or the given one is not finite.
constexpr int kDefaultQuality = 85;
// The JPEG check decodes at this fraction of the size (libjpeg's smallest).
constexpr int kJPEGCheckShrink = 8;

// Types the metadata library writes into.
bool takesMetadata(const QString& type)
{
    return type == u"public.jpeg" || type == u"public.png" || type == u"public.tiff" || type == u"org.webmproject.webp"
        || type == u"com.adobe.photoshop-image" || type == u"public.jpeg-2000";
}

bool isPdfType(const QString& type) { return type == u"com.adobe.pdf" || type == u"com.adobe.illustrator.ai-image"; }

// The frame's pixels as the properties ask: resolution and alpha.
Bitmap prepared(const Bitmap& frame, const QVariantMap& properties)
{
    Bitmap ready = frame;
    // Either key alone is enough; the missing axis keeps the frame's own resolution, so a width of
    // 300 on a 72 by 72 frame gives 300 by 72.
    if (properties.contains(keys::kCGImagePropertyDPIWidth) || properties.contains(keys::kCGImagePropertyDPIHeight))
        ready = ready.withResolution(properties.value(keys::kCGImagePropertyDPIWidth, frame.dpiX()).toDouble(),
                                     properties.value(keys::kCGImagePropertyDPIHeight, frame.dpiY()).toDouble());
    // Alpha is dropped only when the key is present and false; a missing key keeps it.
    if (properties.contains(keys::kCGImagePropertyHasAlpha)
        && !properties.value(keys::kCGImagePropertyHasAlpha).toBool())
        ready = ready.withoutAlpha();
    return ready;
}

// The orientation travels in the TIFF group, where the metadata library
// writes it.
QVariantMap withOrientation(QVariantMap properties)
{
    // A missing orientation reads as 0 and leaves the properties untouched; 1 to 8 is copied into
    // the TIFF group beside its other keys, replacing any orientation already there.
    const int orientation = properties.value(keys::kCGImagePropertyOrientation).toInt();
    if (orientation < 1 || orientation > 8)
        return properties;
    QVariantMap tiff = properties.value(keys::kCGImagePropertyTIFFDictionary).toMap();
    tiff.insert(keys::kCGImagePropertyTIFFOrientation, orientation);
    properties.insert(keys::kCGImagePropertyTIFFDictionary, tiff);
    return properties;
}

bool readsBack(const QString& type, const QByteArray& data, int frames)
{
    if (isPdfType(type)) {
        // As an image of it reads it: opened, not locked, with a page.
        const auto document = platform::pdf::PdfDocument::fromData(data);
        return document && !document->isLocked() && document->pageCount() > 0;
    }
    if (type == u"org.webmproject.webp")
        return WebPGetInfo(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), nullptr, nullptr);
    if (magickWrites(type))
        return magickReadsBack(type, data);
    const auto source = ImageSource::fromData(data);
    // A source with fewer frames than were written fails the check.
    if (!source || source->count() < frames)
        return false;
    // Read through as a viewer reads, keeping nothing.
    try {
        if (type == u"public.jpeg") {
            // Every coefficient is decoded, the picture made at an eighth of
            // its size: the check costs a fraction of a full decoding. (A
            // side shrunk to nothing would end the program in libvips.)
            const QVariantMap facts = source->properties(0);
            const int side = std::min(facts.value(keys::kCGImagePropertyPixelWidth).toInt(),
                                      facts.value(keys::kCGImagePropertyPixelHeight).toInt());
            int shrink = kJPEGCheckShrink;
            // The shrink is halved until the shorter side keeps at least one pixel: side 5 gives
            // 8, then 4, since 5 / 4 is 1. A side of 0, from missing properties, ends at 1.
            while (shrink > 1 && side / shrink < 1)
                shrink /= 2;
            VImage image = VImage::new_from_buffer(data.constData(), size_t(data.size()), "",
                                                   VImage::option()
                                                       ->set("shrink", shrink)
                                                       ->set("fail_on", VIPS_FAIL_ON_TRUNCATED)
                                                       ->set("access", VIPS_ACCESS_SEQUENTIAL));
            image.set(VIPS_META_CONCURRENCY, 1);
            // Taking the average makes libvips compute every pixel, so truncated or corrupt data
            // raises a VError here.
            image.avg();
            return true;
        }
        for (int i = 0; i < frames; ++i) {
            const Bitmap frame = source->imageOnDemand(i);
            if (frame.isNull())
                return false;
            // The same full read, frame by frame; a frame that cannot be made fails the check.
            frame.impl().readable().avg();
        }
        return true;
    } catch (const vips::VError& error) {
        qCInfo(lcImage) << "written data does not decode:" << error.what() << takeVipsError();
        return false;
    }
}

} // namespace

int qualityOf(const QVariantMap& properties)
{
    if (!properties.contains(keys::kCGImageDestinationLossyCompressionQuality))
        return kDefaultQuality;
    const double quality = properties.value(keys::kCGImageDestinationLossyCompressionQuality).toDouble();
    if (!std::isfinite(quality))
        return kDefaultQuality;
    // The quality is a fraction scaled to 1 to 100: 0.856 gives 86, 0 gives 1 and 1.5 gives 100.
    return std::clamp(int(std::lround(quality * 100)), 1, 100);
}

int tiffCompressionOf(const QVariantMap& properties)
{
    const QVariantMap tiff = properties.value(keys::kCGImagePropertyTIFFDictionary).toMap();
    // 1 when the TIFF group or its compression key is absent.
    return tiff.value(keys::kCGImagePropertyTIFFCompression, 1).toInt();
}

bool ImageDestination::canWrite(const QString& type)
{
    return vipsWrites(type) || magickWrites(type) || type == u"com.apple.icns" || isPdfType(type);
}

QStringList ImageDestination::writableTypes()
{
    return {"public.jpeg",
            "public.png",
            "com.compuserve.gif",
            "public.tiff",
            "public.jpeg-2000",
            "org.webmproject.webp",
            "public.fax",
            "com.adobe.photoshop-image",
            "com.truevision.tga-image",
            "com.microsoft.bmp",
            "com.apple.pict",
            "com.microsoft.ico",
            "public.xbitmap-image",
            "com.ilm.openexr-image",
            "com.sgi.sgi-image",
            "com.apple.icns",
            "com.adobe.pdf",
            "com.adobe.illustrator.ai-image"};
}

void ImageDestination::addImage(const Bitmap& image, const QVariantMap& properties)
{
    // Images and properties are kept as parallel lists, matched by index.
    m_images << image;
    m_properties << withOrientation(properties);
}

bool ImageDestination::finalize()
{
    if (m_finalized) {
        m_error = QStringLiteral("the destination was finalized before");
        return false;
    }
    // Set before the other checks, so a failed finalize also ends the destination.
    m_finalized = true;
    if (!ensureImageLibraries() || !canWrite(m_type)) {
        m_error = QStringLiteral("no writer for the type %1").arg(m_type);
        return false;
    }
    // The number of images must match the count the destination was declared with.
    if (m_images.isEmpty() || m_images.size() != m_count) {
        m_error = QStringLiteral("%1 images given, %2 declared").arg(m_images.size()).arg(m_count);
        return false;
    }
    EncodeJob job{m_type, {}, m_properties, &m_error};
    for (int i = 0; i < m_images.size(); ++i) {
        if (m_images[i].isNull()) {
            m_error = QStringLiteral("image %1 has no pixels").arg(i);
            return false;
        }
        job.frames << prepared(m_images[i], m_properties[i]);
    }
    QByteArray encoded;
    if (isPdfType(m_type))
        encoded = encodePdf(job);
    else if (m_type == u"com.apple.icns")
        encoded = encodeIcns(job);
    else if (m_type == u"public.tiff" && job.frames.size() > 1)
        encoded = encodeTiffPages(job);
    else if (magickWrites(m_type))
        encoded = encodeWithMagick(job);
    else
        encoded = encodeWithVips(job);
    if (encoded.isEmpty()) {
        // An encoder may already have set an error through the job's pointer; the generic message
        // is used only when none was set.
        if (m_error.isEmpty())
            m_error = QStringLiteral("the image could not be encoded");
        return false;
    }
    const Bitmap& first = job.frames.first();
    // Metadata comes from the first frame's properties and size only.
    if (takesMetadata(m_type)
        && !writeMetadataGroups(
            encoded,
            groupsForNewFile(m_properties.first(), first.width(), first.height(), first.dpiX(), first.dpiY()))) {
        m_error = QStringLiteral("the metadata could not be written");
        return false;
    }
    // The check runs after the metadata is written, so the bytes checked are the bytes delivered.
    if (!readsBack(m_type, encoded, int(job.frames.size()))) {
        m_error = QStringLiteral("the encoded image does not read back");
        return false;
    }
    if (m_data) {
        *m_data = encoded;
        return true;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size() || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}

} // namespace platform::image
