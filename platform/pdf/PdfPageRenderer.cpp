/*
 * Draws pages from any thread by giving each thread its own antialiased Poppler document, loaded
 * from a source copied from the document when the renderer is made. These documents are kept in a
 * mutex-guarded map by thread id. Cancellation reaches Poppler through a payload pointing at the
 * caller's function.
 */
#include "platform/pdf/PdfPageRenderer.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfLog_p.h"

#include <poppler/qt6/poppler-qt6.h>

#include <QMutex>

#include <climits>
#include <cmath>
#include <map>
#include <thread>

namespace platform::pdf {

namespace {

// The drawing engine keeps a bitmap's bytes (four a pixel) in one int-sized
// block.
constexpr qint64 kMaxPixels = INT_MAX / 4;

bool askCancelled(const QVariant& payload)
{
    // The payload points at the caller's function, which lives for the length of the render call;
    // an empty function means never cancelled.
    const auto* cancelled = static_cast<const std::function<bool()>*>(payload.value<void*>());
    return cancelled && *cancelled && (*cancelled)();
}

} // namespace

struct PdfPageRenderer::Impl {
    PopplerSource source;
    QMutex mutex;
    // One engine per thread that has drawn; null where the document could not be read.
    std::map<std::thread::id, std::unique_ptr<Poppler::Document>> documents;

    Poppler::Document* documentOfThisThread()
    {
        QMutexLocker lock(&mutex);
        // The slot is taken under the lock. A map's entries do not move when other threads add
        // theirs, so this thread can fill its own slot after relocking. A failed load stays null
        // and is not tried again.
        auto [entry, added] = documents.try_emplace(std::this_thread::get_id());
        if (added) {
            // Reading is done outside the lock: threads read in parallel.
            lock.unlock();
            std::unique_ptr<Poppler::Document> document = source.load(true);
            lock.relock();
            entry->second = std::move(document);
        }
        return entry->second.get();
    }
};

PdfPageRenderer::PdfPageRenderer(const PdfDocument& document) : d(std::make_unique<Impl>())
{
    // Without a qpdf document the source stays empty.
    if (document.impl().qpdf)
        d->source = document.impl().popplerSource();
}

PdfPageRenderer::~PdfPageRenderer() = default;

QImage PdfPageRenderer::render(int index, double scale, const QSize& size, const std::function<bool()>& cancelled) const
{
    if (index < 0 || !std::isfinite(scale) || scale <= 0 || size.width() < 1 || size.height() < 1
        || qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    Poppler::Document* document = d->documentOfThisThread();
    if (!document)
        return {};
    const std::unique_ptr<Poppler::Page> page = document->page(index);
    if (!page)
        return {};
    const double dpi = 72 * scale;
    QImage image = page->renderToImage(
        dpi, dpi, 0, 0, size.width(), size.height(), Poppler::Page::Rotate0, nullptr, nullptr, askCancelled,
        QVariant::fromValue(static_cast<void*>(const_cast<std::function<bool()>*>(&cancelled))));
    // A cancelled drawing yields a null image even when Poppler returned one.
    if (image.isNull() || (cancelled && cancelled())) {
        qCInfo(lcPdf) << "page" << index << "not drawn";
        return {};
    }
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

} // namespace platform::pdf
