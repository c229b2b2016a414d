// The image converter's encoding and writing: destination properties, the
// source's metadata, and the roads by which encoded data leaves.
#include "engine/ImageConverter.h"

#include "engine/ImageType.h"
#include "platform/FileCreation.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/ImageDestination.h"
#include "platform/image/ImagePropertyKeys.h"
#include "platform/image/ImageSource.h"

#include <QFile>

#include <cmath>

using platform::image::Bitmap;
namespace k = platform::image::keys;

namespace {

constexpr int kLZWCompression = 5;
// TIFF resolution unit of dots per inch (1 would say the values have none).
constexpr int kResolutionInInches = 2;
// What WebP output (code 24) is encoded under: the table's own identifier
// for it is JPEG, which would put JPEG bytes into a .webp file.
constexpr QLatin1StringView kWebPIdentifier{"org.webmproject.webp"};

// The source's groups copied unchanged when its metadata is kept.
const QLatin1StringView kCopiedGroups[] = {
    k::kCGImagePropertyGIFDictionary,        k::kCGImagePropertyJFIFDictionary,
    k::kCGImagePropertyExifDictionary,       k::kCGImagePropertyPNGDictionary,
    k::kCGImagePropertyIPTCDictionary,       k::kCGImagePropertyGPSDictionary,
    k::kCGImagePropertyRawDictionary,        k::kCGImagePropertyCIFFDictionary,
    k::kCGImageProperty8BIMDictionary,       k::kCGImagePropertyDNGDictionary,
    k::kCGImagePropertyExifAuxDictionary,    k::kCGImagePropertyMakerCanonDictionary,
    k::kCGImagePropertyMakerNikonDictionary,
};

// A JPEG read whole to be handed on unchanged; a larger file is encoded anew.
constexpr qint64 kMaxUnchangedJPEGBytes = qint64(1) << 30;
constexpr QLatin1StringView kJPEGIdentifier{"public.jpeg"};

// Pixels per point as dots per inch; when the size says nothing, the
// resolution known before.
double resolutionFrom(double pixels, double points, double before)
{
    const double dpi = pixels / (points / 72);
    return points > 0 && std::isfinite(dpi) && dpi > 0 ? dpi : before;
}

} // namespace

// With m_keepRenderedImage set the bitmap is only stored and nothing is encoded or written.
// Otherwise it is encoded and handed to DeliverEncodedData. When encoding fails in in-memory mode,
// the still empty buffer replaces m_outputData, so earlier output is not left behind.
bool ImageConverter::WriteImage(const Bitmap& image, const QUrl& url)
{
    if (m_keepRenderedImage) {
        if (image.isNull())
            return false;
        m_renderedImage = image;
        return true;
    }
    QByteArray data;
    if (EncodeImage(image, data))
        return DeliverEncodedData(data, url);
    if (m_keepOutputInMemory)
        m_outputData = data;
    return false;
}

// A file is created only when there is neither in-memory output nor a data sink; an empty url
// falls back to m_destinationURL. The sink and in-memory output can both receive the same bytes.
// The result is false only when file creation fails.
bool ImageConverter::DeliverEncodedData(const QByteArray& data, const QUrl& url)
{
    bool result = true;
    if (!m_keepOutputInMemory && !m_dataSink)
        result = platform::createFile((url.isEmpty() ? m_destinationURL : url).toLocalFile(), data, m_fileAttributes);
    if (m_dataSink)
        m_dataSink(data, m_dataSinkContext);
    if (m_keepOutputInMemory)
        m_outputData = data;
    return result;
}

bool ImageConverter::EncodeImage(const Bitmap& image, QByteArray& data) const
{
    const QString type = m_outputType == ImageTypeWebP ? QString(kWebPIdentifier) : CreateOutputUTI();
    // An output type with no identifier gives an empty type, and nothing is encoded.
    if (image.isNull() || type.isEmpty())
        return false;
    QByteArray encoded;
    // One image is encoded into a separate buffer. Only after finalize succeeds is it appended, so
    // a failure leaves the caller's data as it was, and anything already in data stays in front.
    platform::image::ImageDestination destination(&encoded, type, 1);
    destination.addImage(image, CreateDestinationProperties());
    if (!destination.finalize())
        return false;
    data.append(encoded);
    return true;
}

// Copied metadata goes in first, so the orientation, alpha, resolution and quality keys inserted
// afterwards replace any copied values. A TIFF dictionary taken from the source is kept whole,
// because CopySourceMetadata has already set LZW in it; otherwise a fresh one with only the
// compression is added for LZW types.
QVariantMap ImageConverter::CreateDestinationProperties() const
{
    const ImageTypeProperties& type = PropertiesOfImageType(m_outputType);
    QVariantMap properties;
    if (m_keepMetadata && type.metadata)
        CopySourceMetadata(properties);
    if (m_exifOrientation != 0)
        properties.insert(k::kCGImagePropertyOrientation, m_exifOrientation);
    if (type.saysAlpha)
        properties.insert(k::kCGImagePropertyHasAlpha, true);
    // Both axes are written as soon as either is non-zero, so a zero on one axis is passed on as
    // it is.
    if (m_horizontalResolution != 0 || m_verticalResolution != 0) {
        properties.insert(k::kCGImagePropertyDPIWidth, m_horizontalResolution);
        properties.insert(k::kCGImagePropertyDPIHeight, m_verticalResolution);
    }
    if (!properties.contains(k::kCGImagePropertyTIFFDictionary) && type.lzw)
        properties.insert(k::kCGImagePropertyTIFFDictionary,
                          QVariantMap{{k::kCGImagePropertyTIFFCompression, kLZWCompression}});
    if (type.quality)
        properties.insert(k::kCGImageDestinationLossyCompressionQuality, m_quality);
    return properties;
}

// Reopens the source file and reads the properties of its first image; an unopenable source or
// empty properties adds nothing. The source's TIFF dictionary is rewritten with the converter's
// orientation (1 when none is set), its resolution in inches and, for LZW types, the compression.
// The listed groups are then copied untouched.
void ImageConverter::CopySourceMetadata(QVariantMap& properties) const
{
    const auto source = platform::image::ImageSource::open(m_sourceURL.toLocalFile());
    const QVariantMap found = source ? source->properties(0) : QVariantMap();
    if (found.isEmpty())
        return;
    if (found.contains(k::kCGImagePropertyTIFFDictionary)) {
        QVariantMap tiff = found.value(k::kCGImagePropertyTIFFDictionary).toMap();
        tiff.insert(k::kCGImagePropertyTIFFOrientation, m_exifOrientation != 0 ? m_exifOrientation : 1);
        tiff.insert(k::kCGImagePropertyTIFFXResolution, m_horizontalResolution);
        tiff.insert(k::kCGImagePropertyTIFFYResolution, m_verticalResolution);
        tiff.insert(k::kCGImagePropertyTIFFResolutionUnit, kResolutionInInches);
        if (PropertiesOfImageType(m_outputType).lzw)
            tiff.insert(k::kCGImagePropertyTIFFCompression, kLZWCompression);
        properties.insert(k::kCGImagePropertyTIFFDictionary, tiff);
    }
    for (const QLatin1StringView group : kCopiedGroups)
        if (found.contains(group))
            properties.insert(group, found.value(group));
}

// Output types outside the table's range get no options. LZW takes precedence over quality, so a
// type with both flags gets only the compression method.
QVariantMap ImageConverter::BitmapRepProperties() const
{
    const ImageTypeProperties& type = PropertiesOfImageType(m_outputType);
    if (m_outputType < 0 || m_outputType > ImageTypeMultiPageTIFF)
        return {};
    if (type.lzw)
        return {{k::NSImageCompressionMethod, kLZWCompression}};
    if (type.quality)
        return {{k::NSImageCompressionFactor, float(m_quality)}};
    return {};
}

// Each axis keeps its previous resolution when the representation's point size on that axis is
// zero or gives no finite, positive value.
void ImageConverter::TakeCurrentRepResolution()
{
    if (!m_currentRep)
        return;
    const QSizeF points = m_currentRep->size();
    m_horizontalResolution = resolutionFrom(m_currentRep->pixelsWide(), points.width(), m_horizontalResolution);
    m_verticalResolution = resolutionFrom(m_currentRep->pixelsHigh(), points.height(), m_verticalResolution);
}

// The bitmap becomes the current representation only if none is set yet. With the source
// resolution kept and bitmap-rep encoding supported, the representation encodes itself in
// BitmapFileType with BitmapRepProperties; otherwise EncodeImage is used. out is always
// overwritten, and an empty result counts as failure.
bool ImageConverter::EncodeBitmapRep(QByteArray& out)
{
    const auto bitmap = BitmapRepOfImage(m_image);
    if (!bitmap)
        return false;
    if (!m_currentRep)
        m_currentRep = bitmap;
    if (m_keepSourceResolution)
        TakeCurrentRepResolution();
    QByteArray data;
    if (m_keepSourceResolution && SupportsBitmapRepEncoding())
        data = bitmap->representation(BitmapFileType(), BitmapRepProperties());
    else if (!EncodeImage(bitmap->bitmap(), data))
        data.clear();
    out = data;
    return !out.isEmpty();
}

// True only when the JPEG source could be passed on byte for byte. The output is JPEG with no
// turn, flip or watermark and a non-temporary source. The requested size equals both the image's
// and the representation's pixel size, and the drawing rectangle covers exactly that size at the
// origin. The representation is frame 0 of a single-frame JPEG source read from a local file.
bool ImageConverter::SourceDrawnUnchanged(const Bitmap& image, std::uint64_t width, std::uint64_t height,
                                          const QRectF& rect) const
{
    if (m_outputType != ImageTypeJPEG || m_rotation != 0 || m_flip != 0 || m_textWatermarkOn || m_imageWatermarkOn
        || m_sourceIsTemporary || !m_currentRep || !m_currentRep->isBitmap())
        return false;
    const auto& rep = static_cast<const platform::image::BitmapImageRep&>(*m_currentRep);
    const bool ownSize = width == std::uint64_t(image.width()) && height == std::uint64_t(image.height())
        && image.width() == rep.pixelsWide() && image.height() == rep.pixelsHigh()
        && rect == QRectF(0, 0, double(width), double(height));
    return ownSize && rep.source() && rep.frameIndex() == 0 && rep.source()->count() == 1
        && rep.source()->typeIdentifier() == kJPEGIdentifier && m_sourceURL.isLocalFile();
}

// The whole source file is read only when it fits under kMaxUnchangedJPEGBytes; a read error or
// missing JPEG prefix gives nullopt.
std::optional<QByteArray> ImageConverter::UnchangedSourceJPEG() const
{
    QFile file(m_sourceURL.toLocalFile());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxUnchangedJPEGBytes)
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError || !data.startsWith("\xFF\xD8\xFF"))
        return std::nullopt;
    return data;
}

// Decodes only the first image of the data. A null image pointer fails even when the data decodes.
bool DecodeImage(const QByteArray& data, Bitmap* image)
{
    const auto source = platform::image::ImageSource::fromData(data);
    const Bitmap decoded = source ? source->image(0) : Bitmap();
    if (decoded.isNull() || !image)
        return false;
    *image = decoded;
    return true;
}
