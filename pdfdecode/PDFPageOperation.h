#pragma once
// One page of a run that renders PDF pages to images, as the run hands it to
// the page's operation, and what the run's pages share.
#include "engine/ImageSettings.h"
#include "engine/codecs/MultiPageTIFF.h"
#include "platform/image/ImageSource.h"
#include "platform/pdf/PdfPageRenderer.h"

#include <QRectF>
#include <QSemaphore>
#include <QUrl>

#include <cstdint>
#include <memory>

// A page of more pixels than an image may have is refused (a full page
// bitmap then takes up to 1 GiB); pages drawn at once share that many
// pixels, counted in units of kPixelsPerBudgetUnit.
inline constexpr std::int64_t kMaxPagePixels = platform::image::kDefaultPixelLimit;
inline constexpr std::int64_t kPixelsPerBudgetUnit = 1024;

// What the pages of one run share besides the converter.
struct PDFPageRun {
    explicit PDFPageRun(const platform::pdf::PdfDocument& document);

    // Draws with a document of its own on each thread.
    platform::pdf::PdfPageRenderer renderer;
    // The multi-page TIFF being written, for type 23.
    std::unique_ptr<MultiPageTIFFFile> tiff;
    // Pixels of the pages being rendered at once, in units of
    // kPixelsPerBudgetUnit: a page waits until its pixels fit, so that large
    // pages are drawn one after another.
    QSemaphore pixelBudget;
};

struct PDFPageOperation {
    PDFPageRun* run = nullptr;
    std::int64_t page = 0; // in the document, from 1
    std::int64_t number = 0; // in its file name and its progress report
    double scale = 1; // pixels per point
    ResizeOptions options; // width, height and unit only
    bool resize = false;
    std::int64_t index = 0; // within the selection, from 0
    std::int64_t count = 0; // of the selection
    QUrl output; // the page's file; for type 23 the run's
    // The page as the run read it (the document's objects are read on the
    // run's thread only): no page at all, or its boxes and its rotation;
    // a page of more content than a page may hold is not drawn.
    bool exists = false;
    bool tooMuchContent = false;
    QRectF cropBox;
    QRectF mediaBox;
    int rotation = 0;
};
