#pragma once
// The image converter that saves the images embedded in the pages of a PDF:
// for every selected page, the image XObjects of its resources (and of the
// form XObjects there, with their own), then the inline images of its
// content, each decoded and written in the output type into the output
// folder as "base_PageN_i". The image decoding reads the page's named colour
// spaces and the output type (whether it keeps transparency) here.
#include "engine/ImageConverter.h"
#include "engine/PageRangeMode.h"
#include "platform/pdf/PdfObject.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <set>

namespace platform::pdf {
class PdfContentScanner;
class PdfPage;
} // namespace platform::pdf

class PDFImageExtractor : public ImageConverter {
public:
    // The converter's own: the document from url, which becomes the source.
    bool OpenPDFDocument(const QUrl& url);
    void SetPageRange(PageRangeMode mode, std::int64_t first, std::int64_t last);

    // An entry of an XObject dictionary: an image is saved, a form walked;
    // anything else is ignored.
    static void XObjectCallback(const char* key, const platform::pdf::PdfObject& value, void* extractor);
    // The XObjects of a form's own resources, each form once a page and no
    // deeper than kMaxFormDepth: a form that holds itself ends.
    static void WalkFormXObject(PDFImageExtractor* extractor, const platform::pdf::PdfStream& form);
    // Decodes one image and writes it under the page's base path and the
    // counter, which then goes up (also when the file could not be written).
    static void SaveImageXObject(PDFImageExtractor* extractor, const platform::pdf::PdfDictionary& dictionary,
                                 const platform::pdf::PdfStream& stream);

    // Forms within forms deeper than any real document nests them.
    static constexpr int kMaxFormDepth = 32;

    // The output folder's path joined with the page's name prefix.
    QString m_pageBasePath;
    // 1 at the start of every page, raised after every decoded image.
    std::int64_t m_imageCounter = 0;
    // The "ColorSpace" resources through which named colour spaces resolve.
    platform::pdf::PdfDictionary m_pageColorSpaces;
    // The forms walked on the current page, and how deep the walk is.
    std::set<platform::pdf::PdfObjectId> m_walkedForms;
    int m_formDepth = 0;
};

// The page loop: true whatever was written, also after a cancel.
bool ExtractImagesFromPages(PDFImageExtractor* extractor);
// Keeps the page's colour spaces and saves the images of its XObjects.
void CollectPageImageResources(PDFImageExtractor* extractor, const platform::pdf::PdfPage& page);
// The scanner's callback for "EI": saves the inline image on the stack.
void InlineImageOperatorCallback(platform::pdf::PdfContentScanner& scanner, void* extractor);
// Pops one dictionary operand and discards it; false when there was none.
bool PopScannerDictionary(platform::pdf::PdfContentScanner& scanner);
