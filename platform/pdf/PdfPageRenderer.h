#pragma once
// A document's pages drawn into bitmaps as a viewer shows them: shapes and
// text antialiased on white paper. Each thread that draws reads the document
// into a drawing engine of its own (the engine is not thread-safe), kept
// until the renderer goes, so that pages can be drawn in parallel.
#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

namespace platform::pdf {

class PdfDocument;

class PdfPageRenderer {
public:
    // Reads nothing yet: each drawing thread reads the document as it was
    // when the renderer was made.
    explicit PdfPageRenderer(const PdfDocument& document);
    ~PdfPageRenderer();
    PdfPageRenderer(const PdfPageRenderer&) = delete;
    PdfPageRenderer& operator=(const PdfPageRenderer&) = delete;

    // Draws the page at index, turned by its rotation, at scale pixels per
    // point into an opaque size pixel bitmap (QImage::Format_RGB32): the
    // page's visible area (its crop box within its media box) from the top
    // left corner, white past it. Given up, as a null image, when cancelled
    // (asked now and then while drawing) says so. Null as well when the page
    // cannot be drawn. Callable from any thread.
    QImage render(int index, double scale, const QSize& size, const std::function<bool()>& cancelled = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform::pdf
