/*
 * Runs the page loop of image extraction. For each selected page it sets the per-page base path
 * and resets the image counter, then gathers the page's colour spaces and XObjects, then scans the
 * content for inline images. XObject dictionaries are walked entry by entry and go down into
 * forms, limited in depth and by a per-page set of forms already seen. Every image, from either
 * source, goes through SaveImageXObject, which borrows m_destinationURL as the file to write, so
 * the loop restores the folder when it ends.
 */
#include "pdfdecode/PDFImageExtractor.h"

#include "engine/ImageType.h"
#include "engine/ProgressCallbackInfo.h"
#include "pdfdecode/PDFImageXObject.h"
#include "pdfdecode/PDFPageJobs.h"
#include "platform/pdf/PdfContentScanner.h"
#include "platform/pdf/PdfDocument.h"

#include <QDir>

using platform::pdf::PdfDictionary;
using platform::pdf::PdfObject;
using platform::pdf::PdfStream;

namespace {

// The key of the page's name in the strings table, which has no
// translation of it: the key itself names the page.
const QString kPageKey = QStringLiteral("Page");

// Each image of a page: in the XObject resources, then inline in the content.
void extractPage(PDFImageExtractor* extractor, const platform::pdf::PdfPage& page)
{
    // Cleared per page: a form shared by two pages is walked on each of them, but only once within
    // one page.
    extractor->m_walkedForms.clear();
    CollectPageImageResources(extractor, page);
    platform::pdf::PdfContentScanner scanner(page, extractor);
    scanner.setOperatorCallback("EI", InlineImageOperatorCallback);
    scanner.scan();
    // The colour spaces are dropped after the scan, so the inline images of the next page never
    // resolve names against this page's resources.
    extractor->m_pageColorSpaces = PdfDictionary();
}

// Every entry of an XObject dictionary, in its order.
void applyToXObjects(PDFImageExtractor* extractor, const PdfDictionary& resources)
{
    const std::optional<PdfDictionary> xobjects = resources.dictionary("XObject");
    if (!xobjects)
        return;
    for (const QByteArray& key : xobjects->keys())
        PDFImageExtractor::XObjectCallback(key.constData(), xobjects->object(key.constData()), extractor);
}

} // namespace

bool PDFImageExtractor::OpenPDFDocument(const QUrl& url) { return ImageConverter::OpenPDFDocument(url); }

void PDFImageExtractor::SetPageRange(PageRangeMode mode, std::int64_t first, std::int64_t last)
{
    // Passes the arguments on in the base class's order: first, last, then the mode.
    ImageConverter::SetPageRange(first, last, mode);
}

bool ExtractImagesFromPages(PDFImageExtractor* extractor)
{
    const QString baseName = PDFOutputBaseName(*extractor);
    const QUrl folder = extractor->m_destinationURL;
    const std::int64_t pageCount = extractor->m_pdfDocument ? extractor->m_pdfDocument->pageCount() : 0;
    // Nothing is written and the job still succeeds when there is no folder, or when all pages of
    // an empty or unopened document are asked for.
    if (folder.isEmpty() || (pageCount == 0 && extractor->m_pageRangeMode == PageRangeAll))
        return true;
    const PDFPageSelection selection = SelectPDFPages(*extractor, pageCount);
    const ProgressCallbackInfo progress{extractor->m_progressObject, extractor->m_progressSelector};
    for (std::int64_t page = selection.first; page <= selection.last; ++page) {
        if (IsConversionCancelled(progress))
            break;
        ReportProgress(progress, long(page));
        // With base name "scan" and page 3 the prefix is "scan_Page3_", and each image then
        // appends its counter and the output extension.
        const QString prefix = QStringLiteral("%1_%2%3_").arg(baseName, kPageKey).arg(page);
        extractor->m_pageBasePath = QDir(folder.toLocalFile()).filePath(prefix);
        extractor->m_imageCounter = 1;
        // Pages of the selection that lie outside the document still report progress but extract
        // nothing.
        if (page >= 1 && page <= pageCount)
            extractPage(extractor, extractor->m_pdfDocument->page(int(page - 1)));
    }
    // SaveImageXObject left the last image's file URL here, so the folder is put back.
    extractor->m_destinationURL = folder;
    return true;
}

void CollectPageImageResources(PDFImageExtractor* extractor, const platform::pdf::PdfPage& page)
{
    const PdfDictionary resources = platform::pdf::pageResources(page);
    extractor->m_pageColorSpaces = resources.dictionary("ColorSpace").value_or(PdfDictionary());
    applyToXObjects(extractor, resources);
}

void PDFImageExtractor::XObjectCallback(const char*, const PdfObject& value, void* info)
{
    auto* extractor = static_cast<PDFImageExtractor*>(info);
    const std::optional<PdfStream> stream = value.asStream();
    if (!stream)
        return;
    const PdfDictionary dictionary = stream->dictionary();
    const QByteArray subtype = dictionary.name("Subtype").value_or(QByteArray());
    if (subtype == "Image")
        SaveImageXObject(extractor, dictionary, *stream);
    else if (subtype == "Form")
        WalkFormXObject(extractor, *stream);
}

void PDFImageExtractor::WalkFormXObject(PDFImageExtractor* extractor, const PdfStream& form)
{
    // The insert's second member is false for a form already walked on this page, which stops both
    // a form that holds itself and repeated work on shared forms.
    if (extractor->m_formDepth >= kMaxFormDepth || !extractor->m_walkedForms.insert(form.id()).second)
        return;
    ++extractor->m_formDepth;
    applyToXObjects(extractor, form.dictionary().dictionary("Resources").value_or(PdfDictionary()));
    --extractor->m_formDepth;
}

void PDFImageExtractor::SaveImageXObject(PDFImageExtractor* extractor, const PdfDictionary& dictionary,
                                         const PdfStream& stream)
{
    const platform::image::Bitmap image = CreateImageFromXObject(extractor, dictionary, stream);
    if (image.isNull())
        return;
    extractor->m_destinationURL = QUrl::fromLocalFile(
        extractor->m_pageBasePath + QString::number(extractor->m_imageCounter) + u'.' + extractor->OutputExtension());
    // PDF output, or a failed direct write, takes the TIFF round trip below.
    if (extractor->m_outputType == ImageTypePDF || !extractor->WriteImage(image)) {
        // A round trip through TIFF, which every writer takes.
        const std::int32_t type = extractor->m_outputType;
        extractor->m_outputType = ImageTypeTIFF;
        QByteArray data;
        const bool encoded = extractor->EncodeImage(image, data);
        // The output type is restored before writing, so the decoded bitmap is written in the type
        // that was asked for, not as TIFF.
        extractor->m_outputType = type;
        platform::image::Bitmap decoded;
        if (encoded && DecodeImage(data, &decoded))
            extractor->WriteImage(decoded);
    }
    // Reached only for a decoded image: a null bitmap returns earlier and leaves the counter
    // unchanged.
    ++extractor->m_imageCounter;
}

void InlineImageOperatorCallback(platform::pdf::PdfContentScanner& scanner, void* extractor)
{
    const std::optional<PdfStream> stream = scanner.popStream();
    // A missing stream or a null extractor leaves the operator without effect.
    if (stream && extractor)
        PDFImageExtractor::SaveImageXObject(static_cast<PDFImageExtractor*>(extractor), stream->dictionary(), *stream);
}

bool PopScannerDictionary(platform::pdf::PdfContentScanner& scanner) { return scanner.popDictionary().has_value(); }
