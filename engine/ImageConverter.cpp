/*
 * Loads one source into the converter and answers questions about it. The source can be an image
 * file with its representations, a WebP decoded to a temporary TIFF when the image loader cannot
 * read it, a PDF document, or a PDF representation read whole. LoadImage sets the image, its
 * representation list and the current representation (the first) together, and the size and
 * resolution queries read only that current representation, falling back to 0 or 72 dpi without
 * one. A TIFF decoded from a WebP is recorded in m_temporaryFile so that Release, or loading
 * another path, deletes it and nothing else. The setters only store values for the rendering and
 * writing code, and the type queries read the property table of the output type.
 */
#include "engine/ImageConverter.h"

#include "Common UI Code/KLVUtil.h"
#include "engine/ImageType.h"
#include "engine/codecs/WebPDecoder.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/ImageSource.h"
#include "platform/image/PdfImageRep.h"
#include "platform/pdf/PdfDocument.h"

#include <QFile>
#include <QFileInfo>

using platform::image::BitmapImageRep;
using platform::image::Image;

namespace {

// A WebP is at most 16383 x 16383 pixels; even stored losslessly that stays
// under 1 GiB, so a larger file is no WebP we can decode.
constexpr qint64 kMaxWebPFileBytes = qint64(1) << 30;
// PDF data read whole for a PDF representation.
constexpr qint64 kMaxPDFFileBytes = qint64(1) << 30;

// The whole file, when it opens and is no larger than limit.
std::optional<QByteArray> readBounded(const QString& path, qint64 limit)
{
    QFile file(path);
    // A file that cannot be opened, or is over the limit, gives no data; the size is checked
    // before reading, so an oversized file is never read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    QByteArray data = file.readAll();
    // A read that fails partway gives nothing, not the bytes read so far.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

} // namespace

ImageConverter::ImageConverter() = default;

ImageConverter::~ImageConverter() { Release(); }

void ImageConverter::Release()
{
    m_image.reset();
    m_pdfDocument.reset();
    m_outputData.reset();
    // The image, which may reference the temporary TIFF, has already been reset when the file is
    // deleted.
    RemoveTemporaryFile();
    m_renderedImage = {};
}

void ImageConverter::RemoveTemporaryFile()
{
    // Only the file this converter made: never a user's file loaded since.
    if (!m_temporaryFile.isEmpty())
        QFile::remove(m_temporaryFile);
    // The path is cleared even when the removal fails, so a later Release or load never deletes
    // that path again.
    m_temporaryFile.clear();
    m_sourceIsTemporary = false;
}

bool ImageConverter::LoadImage(const QUrl& url)
{
    const QString path = url.toLocalFile();
    m_image = Image::byReferencingFile(path);
    m_representations = m_image ? m_image->representations() : platform::image::ImageRepList();
    m_currentRep = m_representations.isEmpty() ? nullptr : m_representations.first();
    m_sourceURL = url;
    // Reloading the converter's own temporary TIFF keeps it; loading any other path deletes it,
    // because the converter no longer refers to it.
    if (m_temporaryFile != path)
        RemoveTemporaryFile();
    // Only a path whose last suffix is exactly "webp" (compared case-sensitively) and that the
    // loader could not read takes the TIFF road; that road replaces m_image and m_currentRep, and
    // the line below reports its outcome.
    if ((!m_image || !m_currentRep) && QFileInfo(path).suffix() == u"webp")
        LoadWebPThroughTIFF(path);
    return m_image && m_currentRep;
}

bool ImageConverter::LoadWebPThroughTIFF(const QString& path)
{
    // Unreadable or empty data, or a file over 1 GiB, fails before a temporary file is asked for.
    const std::optional<QByteArray> data = readBounded(path, kMaxWebPFileBytes);
    if (!data || data->isEmpty())
        return false;
    const QUrl temporary = GetTemporaryFileURL();
    if (temporary.isEmpty())
        return false;
    const QString tiffPath = temporary.toLocalFile() + QStringLiteral(".tif");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data->constData());
    int width = 0, height = 0;
    // The header's size is checked before decoding: a zero or negative dimension fails, and so
    // does an area over the default pixel limit, whose product is taken in 64 bits so that two
    // large ints cannot overflow.
    if (GetWebPImageSize(bytes, size_t(data->size()), &width, &height) != 0 || width <= 0 || height <= 0
        || qint64(width) * height > platform::image::kDefaultPixelLimit)
        return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    if (DecodeWebPDataToTIFFFile(bytes, size_t(data->size()), &config, QFile::encodeName(tiffPath).constData()) != 0)
        return false;
    // The temporary path is recorded only after a successful decode.
    m_temporaryFile = tiffPath;
    m_sourceIsTemporary = true;
    m_image = Image::byReferencingFile(tiffPath);
    const platform::image::ImageRepList reps = Image::representationsOfFile(tiffPath);
    m_currentRep = reps.isEmpty() ? nullptr : reps.first();
    // From here on the type queries look at the TIFF, not at the .webp file.
    m_sourceURL = QUrl::fromLocalFile(tiffPath);
    return m_image && m_currentRep;
}

bool ImageConverter::OpenPDFDocument(const QUrl& url)
{
    m_pdfDocument = platform::pdf::PdfDocument::open(url);
    // The source URL is set even when the document fails to open.
    m_sourceURL = url;
    return m_pdfDocument != nullptr;
}

bool ImageConverter::LoadPDFImageRep(const QUrl& url)
{
    const std::optional<QByteArray> data = readBounded(url.toLocalFile(), kMaxPDFFileBytes);
    // When the read fails, the source URL is left as it was.
    if (!data)
        return false;
    m_pdfImageRep = platform::image::PdfImageRep::fromData(*data);
    m_sourceURL = url;
    return m_pdfImageRep != nullptr;
}

bool ImageConverter::IsPDFEncrypted() const { return m_pdfDocument && m_pdfDocument->isEncrypted(); }

bool ImageConverter::UnlockPDF()
{
    // Without a password set (a null string), no unlock is tried.
    if (!m_pdfDocument || m_password.isNull())
        return false;
    return m_pdfDocument->unlock(m_password);
}

bool ImageConverter::NeedsPassword()
{
    if (!m_pdfDocument || !m_pdfDocument->isEncrypted())
        return false;
    // An encrypted document with a password that works is unlocked here as a side effect, so a
    // later UnlockPDF is not needed.
    return m_password.isNull() || !m_pdfDocument->unlock(m_password);
}

void ImageConverter::SetOutput(double quality, std::int32_t type, const QUrl& destination)
{
    m_quality = quality;
    m_outputType = type;
    m_destinationURL = destination;
}

void ImageConverter::SetQuality(double quality) { m_quality = quality; }

void ImageConverter::SetType(std::int32_t type) { m_outputType = type; }

void ImageConverter::SetOutputURL(const QUrl& url) { m_destinationURL = url; }

void ImageConverter::SetOrientation(std::int32_t orientation) { m_exifOrientation = orientation; }

void ImageConverter::SetColorMode(std::int32_t mode) { m_colorMode = mode; }

void ImageConverter::SetResolution(std::int64_t vertical, std::int64_t horizontal)
{
    // RenderImage later swaps these two for quarter turns and may overwrite both with a forced or
    // page-fitted resolution.
    m_horizontalResolution = double(horizontal);
    m_verticalResolution = double(vertical);
}

void ImageConverter::SetRotation(std::int64_t angle)
{
    // Only m_exifOrientation changes here; m_rotation, by which RenderImage turns the image, is
    // left alone.
    switch (angle) {
    case 0:
    case 360:
        m_exifOrientation = 1;
        break;
    case 90:
    case -270:
        m_exifOrientation = 6;
        break;
    case 180:
    case -180:
        m_exifOrientation = 3;
        break;
    case 270:
    case -90:
        m_exifOrientation = 8;
        break;
    // Any other angle, such as 45 or 450, leaves the previous orientation in place rather than
    // resetting it to 1.
    default:
        break;
    }
}

void ImageConverter::SetPassword(const QString& password) { m_password = password; }

void ImageConverter::SetPageRange(std::int64_t first, std::int64_t last, PageRangeMode mode)
{
    m_firstPage = first;
    m_lastPage = last;
    m_pageRangeMode = mode;
}

void ImageConverter::SetOutputNaming(const QString& baseName, bool pageNumbering, bool overwrite)
{
    m_outputBaseName = baseName;
    m_pageNumbering = pageNumbering;
    m_overwriteOutputs = overwrite;
}

void ImageConverter::SetProgressTarget(QObject* object, const char* selector)
{
    m_progressObject = object;
    m_progressSelector = selector;
}

void ImageConverter::SetMultithreaded(bool multithreaded) { m_multithreaded = multithreaded; }

void ImageConverter::SetKeepSourceResolution(bool keep) { m_keepSourceResolution = keep; }

void ImageConverter::SetWatermark(const WatermarkSettings& settings, bool text)
{
    if (text) {
        // The whole text watermark is replaced, including its preview size.
        m_textWatermark = settings.text;
        m_textWatermarkOn = true;
        return;
    }
    const ImageWatermarkSettings& image = settings.image;
    m_imageWatermarkBox[0] = image.x1;
    m_imageWatermarkBox[1] = image.y1;
    m_imageWatermarkBox[2] = image.x2;
    m_imageWatermarkBox[3] = image.y2;
    m_watermarkImage = image.image;
    m_watermarkAlpha = image.alpha;
    m_watermarkScale = image.scale;
    // Only the preview size is taken from the text settings, because the image watermark's box is
    // mapped from that preview; any other text settings stored earlier stay as they were.
    m_textWatermark.previewWidth = settings.text.previewWidth;
    m_textWatermark.previewHeight = settings.text.previewHeight;
    m_imageWatermarkOn = true;
}

double ImageConverter::PixelsWide() const { return m_currentRep ? m_currentRep->pixelsWide() : 0; }

double ImageConverter::PixelsHigh() const { return m_currentRep ? m_currentRep->pixelsHigh() : 0; }

double ImageConverter::SourceWidth() const { return m_currentRep ? m_currentRep->size().width() : 0; }

double ImageConverter::SourceHeight() const { return m_currentRep ? m_currentRep->size().height() : 0; }

QSizeF ImageConverter::SourceSize() const { return m_currentRep ? m_currentRep->size() : QSizeF(0, 0); }

bool ImageConverter::SourceHasAlpha() const { return m_currentRep && m_currentRep->hasAlpha(); }

namespace {

// Pixels per point, as dots per inch; 72 where the size says nothing.
double resolutionOf(double pixels, double points)
{
    // For example, 600 pixels across 144 points gives 600 / 144 * 72 = 300 dpi. Zero or negative
    // points, or a non-finite result, fall back to 72.
    const double dpi = pixels / points * 72;
    return points > 0 && std::isfinite(dpi) && dpi > 0 ? dpi : 72;
}

} // namespace

double ImageConverter::SourceResolutionX() const
{
    return m_currentRep ? resolutionOf(PixelsWide(), SourceWidth()) : 72;
}

double ImageConverter::SourceResolutionY() const
{
    return m_currentRep ? resolutionOf(PixelsHigh(), SourceHeight()) : 72;
}

std::shared_ptr<BitmapImageRep> ImageConverter::SourceBitmapRep() const { return BitmapRepOfImage(m_image); }

std::shared_ptr<BitmapImageRep> BitmapRepOfImage(const std::shared_ptr<Image>& image)
{
    if (!image)
        return nullptr;
    if (auto first = image->firstBitmapRep())
        return first;
    return BitmapImageRep::fromData(image->tiffRepresentation());
}

std::int32_t ImageConverter::SourceImageType() const { return ImageTypeOfURL(m_sourceURL); }

std::int32_t ImageConverter::DetectImageType() const
{
    const auto source = platform::image::ImageSource::open(m_sourceURL.toLocalFile());
    // A file that cannot be opened as an image source gives type 0.
    return source ? ImageTypeFromUTI(source->typeIdentifier(), false) : 0;
}

QString ImageConverter::OutputExtension() const { return ImageExtensionForType(m_outputType); }

QString ImageConverter::CreateOutputUTI() const
{
    return QString::fromLatin1(PropertiesOfImageType(m_outputType).outputUTI);
}

// These read the properties of m_outputType, not of the source; before SetType or SetOutput is
// called, that type is 0.
bool ImageConverter::SupportsMetadata() const { return PropertiesOfImageType(m_outputType).metadata; }

bool ImageConverter::SupportsBitmapRepEncoding() const { return PropertiesOfImageType(m_outputType).bitmapRep; }

bool ImageConverter::SupportsAlpha() const { return PropertiesOfImageType(m_outputType).alpha; }

int ImageConverter::BitmapFileType() const { return PropertiesOfImageType(m_outputType).bitmapFileType; }
