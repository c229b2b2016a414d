// The image converter's writers of a whole source: every representation of
// an image, with the WebP road and the retry through TIFF, and every page of
// a PDF representation.
#include "engine/ImageConverter.h"

#include "Common UI Code/KLVUtil.h"
#include "engine/ImageType.h"
#include "engine/codecs/WebPEncoder.h"
#include "platform/FileCreation.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/PdfImageRep.h"
#include "platform/pdf/PdfDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using platform::image::Bitmap;
using platform::image::BitmapImageRep;
using platform::pdf::PdfDocument;

namespace {

// The WebP configuration's starting quality; the converter's own replaces it.
constexpr float kWebPPresetQuality = 75;

// These output types may take the representation's own encoded data directly when the source
// resolution is kept and metadata is not.
bool takesFastRoad(std::int32_t type)
{
    return type == ImageTypeGIF || type == ImageTypeJPEG || type == ImageTypePNG || type == ImageTypeTIFF
        || type == ImageTypeCMYKTIFF;
}

// The destination without its extension: the folder of several outputs.
QString withoutExtension(const QString& path)
{
    // For example, "/out/photo.png" has the suffix "png", so 3 + 1 characters are cut to give
    // "/out/photo". A path with no suffix is returned whole.
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
}

// Appends the first page of one-page PDF data to document, made when null.
bool appendPDFPage(std::shared_ptr<PdfDocument>& document, const QByteArray& data)
{
    // Data that is not a PDF, or has no pages, fails and leaves document as it was.
    const std::shared_ptr<PdfDocument> page = PdfDocument::fromData(data);
    if (!page || page->pageCount() < 1)
        return false;
    // The document is made only on the first page that loads, so a run with no pages writes no PDF
    // at 108.
    if (!document)
        document = PdfDocument::create();
    return document && !document->insertPage(page->page(0), document->pageCount()).isNull();
}

} // namespace

// Writes each representation of m_image and returns the last one's outcome, since every pass
// overwrites result. With two or more representations, each goes to its own unique file in a
// folder named after the destination without its extension. The exception is PDF output, where
// every page is gathered into one document and written once, at the end, to the original
// destination.
bool ImageConverter::WriteAllRepresentations()
{
    // The original destination is kept because m_destinationURL is replaced for each
    // representation at 72, and the joined PDF must still go here.
    const QString destination = m_destinationURL.toLocalFile();
    const QString baseName = QString::fromStdString(GetFileNameWithoutExtension(m_destinationURL));
    const QString extension = QFileInfo(destination).suffix();
    const platform::image::ImageRepList reps = m_image ? m_image->representations() : platform::image::ImageRepList();
    if (reps.isEmpty())
        return false;
    const bool several = reps.size() >= 2;
    const bool onePDF = several && m_outputType == ImageTypePDF;
    const QUrl folder = QUrl::fromLocalFile(withoutExtension(destination));
    std::shared_ptr<PdfDocument> document;
    bool result = false;
    for (qsizetype i = 0; i < reps.size(); ++i) {
        if (several && !onePDF) {
            // The folder is made once, before the first unique name is asked for inside it.
            if (i == 0)
                QDir().mkpath(folder.toLocalFile());
            m_destinationURL = GetUniqueFileURL(folder, baseName, extension, false);
        }
        // A representation that is not a bitmap is replaced by a bitmap decoded from the whole
        // image's TIFF data.
        const std::shared_ptr<BitmapImageRep> bitmap = reps[i]->isBitmap()
            ? std::static_pointer_cast<BitmapImageRep>(reps[i])
            : BitmapImageRep::fromData(m_image->tiffRepresentation());
        if (!bitmap) {
            result = false;
            continue;
        }
        // Only the first bitmap is stored; a value already set is left alone.
        if (!m_currentRep)
            m_currentRep = bitmap;
        if (m_keepSourceResolution)
            TakeCurrentRepResolution();
        // If the fast road fails to produce or write data, the loop falls through to the full
        // encode below instead of giving up.
        if (takesFastRoad(m_outputType) && m_keepSourceResolution && !m_keepMetadata) {
            const QByteArray data = bitmap->representation(BitmapFileType(), BitmapRepProperties());
            if (!data.isEmpty() && platform::createFile(m_destinationURL.toLocalFile(), data, m_fileAttributes)) {
                result = true;
                continue;
            }
        }
        const Bitmap image = bitmap->bitmap();
        if (image.isNull()) {
            result = false;
            continue;
        }
        if (onePDF) {
            QByteArray data;
            result = EncodeImage(image, data);
            if (result)
                appendPDFPage(document, data);
        } else if (m_outputType == ImageTypeWebP) {
            result = WriteWebPThroughTIFF(image);
        } else {
            // When the plain write fails, it is tried again with pixels that have been
            // round-tripped through TIFF.
            result = WriteImage(image) || RetryWriteThroughTIFF(image);
        }
    }
    // A joined document exists only if some page was appended, and then its write alone decides
    // the result.
    if (document)
        result = platform::createFile(destination, document->dataRepresentation(), m_fileAttributes);
    return result;
}

bool ImageConverter::WriteWebPThroughTIFF(const Bitmap& image)
{
    // m_outputType is switched only for the TIFF encode and restored before any return, so the
    // caller still sees WebP.
    m_outputType = ImageTypeTIFF;
    QByteArray tiff;
    const bool encoded = EncodeImage(image, tiff);
    m_outputType = ImageTypeWebP;
    if (!encoded)
        return false;
    const QUrl temporary = GetTemporaryFileURL();
    if (temporary.isEmpty())
        return false;
    const QString temporaryPath = temporary.toLocalFile();
    int code = kWebPEncodeFailed;
    WebPConfig config;
    if (platform::createFile(temporaryPath, tiff)
        && WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, kWebPPresetQuality)) {
        // A quality of 1.0 means lossless. Otherwise, for example, 0.8 gives a colour quality of
        // 80 and an alpha quality of 80.
        if (m_quality == 1.0) {
            config.lossless = 1;
            config.alpha_compression = 1;
        } else {
            config.quality = float(m_quality * 100);
            config.alpha_quality = int(m_quality * 100);
        }
        code = EncodeImageFileToWebP(QFile::encodeName(temporaryPath).constData(),
                                     QFile::encodeName(m_destinationURL.toLocalFile()).constData(), &config,
                                     kKeepMetadataEXIF);
    }
    // The temporary TIFF is removed whether or not the WebP encode succeeded.
    QFile::remove(temporaryPath);
    if (code != 0)
        return false;
    platform::setFileAttributes(m_destinationURL.toLocalFile(), m_fileAttributes);
    return true;
}

// Encodes the image as TIFF, decodes it back, and writes the decoded pixels in the original output
// type, which is restored first.
bool ImageConverter::RetryWriteThroughTIFF(const Bitmap& image)
{
    const std::int32_t type = m_outputType;
    m_outputType = ImageTypeTIFF;
    QByteArray tiff;
    const bool encoded = EncodeImage(image, tiff);
    m_outputType = type;
    Bitmap decoded;
    return encoded && DecodeImage(tiff, &decoded) && WriteImage(decoded);
}

// Treats m_destinationURL as a folder and writes each page of the PDF representation as a separate
// image. Every page is rasterised at twice its bounds, so a 612×792 page becomes 1224×1584.
bool ImageConverter::ConvertPDFRepToImages()
{
    const QString baseName = QString::fromStdString(GetFileNameWithoutExtension(m_sourceURL));
    if (!m_pdfImageRep || m_pdfImageRep->pageCount() < 1)
        return false;
    const QString folder = m_destinationURL.toLocalFile();
    const QString extension = ImageExtensionForType(m_outputType);
    bool result = false;
    for (int page = 0; page < m_pdfImageRep->pageCount(); ++page) {
        // Page numbers are one-based and padded to three digits: page 0 becomes "base-001" and
        // page 11 becomes "base-012".
        QString path = QStringLiteral("%1/%2-%3").arg(folder, baseName).arg(page + 1, 3, 10, QLatin1Char('0'));
        if (!extension.isEmpty())
            path += u'.' + extension;
        m_pdfImageRep->setCurrentPage(page);
        // The representation's size decides the pixels it is rasterised to.
        const QSizeF twice = m_pdfImageRep->bounds().size() * 2;
        m_pdfImageRep->setSize(twice);
        auto image = std::make_shared<platform::image::Image>();
        image->addRepresentation(m_pdfImageRep);
        image->setSize(twice);
        m_image = image;
        m_destinationURL = QUrl::fromLocalFile(path);
        result = WriteAllRepresentations();
        m_image.reset();
        m_currentRep.reset();
        image->removeRepresentation(m_pdfImageRep);
    }
    return result;
}
