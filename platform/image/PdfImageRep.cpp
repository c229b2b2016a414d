/*
 * Presents one page of a PDF as an image representation. fromData accepts only unlocked documents
 * with at least one page, and setCurrentPage picks a page clamped into range. The size queries and
 * rasterize all work from that page's crop box, turned by its rotation.
 */
#include "platform/image/PdfImageRep.h"

#include "platform/pdf/PdfDocument.h"

#include <cmath>

namespace platform::image {

namespace {

// Pixels made for one page at most, as for any decoded image.
constexpr double kMaxPagePixels = double(qint64(1) << 28);

} // namespace

PdfImageRep::PdfImageRep(std::shared_ptr<platform::pdf::PdfDocument> document) : m_document(std::move(document)) { }

std::shared_ptr<PdfImageRep> PdfImageRep::fromData(const QByteArray& data)
{
    auto document = platform::pdf::PdfDocument::fromData(data);
    if (!document || document->isLocked() || document->pageCount() < 1)
        return nullptr;
    return std::make_shared<PdfImageRep>(std::move(document));
}

int PdfImageRep::pageCount() const { return m_document->pageCount(); }

// Out-of-range pages are clamped rather than refused: -1 selects the first page and a too-large
// index the last.
void PdfImageRep::setCurrentPage(int page) { m_page = std::clamp(page, 0, pageCount() - 1); }

QRectF PdfImageRep::bounds() const
{
    const platform::pdf::PdfPage page = m_document->page(m_page);
    if (page.isNull())
        return {};
    const QSizeF box = page.cropBox().size();
    // A rotation of 90 or 270 swaps the sides, so a 612 × 792 box turned by 90 reports 792 × 612.
    return page.rotation() % 180 ? QRectF(0, 0, box.height(), box.width()) : QRectF(QPointF(), box);
}

int PdfImageRep::pixelsWide() const { return int(std::lround(bounds().width())); }

int PdfImageRep::pixelsHigh() const { return int(std::lround(bounds().height())); }

QSizeF PdfImageRep::naturalSize() const { return bounds().size(); }

Bitmap PdfImageRep::rasterize(double scale) const
{
    const platform::pdf::PdfPage page = m_document->page(m_page);
    if (page.isNull())
        return {};
    if (scale <= 0)
        scale = 1;
    const QSizeF points = size();
    // The page is drawn to fill the representation's size.
    const QSizeF natural = naturalSize();
    if (natural.isEmpty())
        return {};
    // Factor maps page units to output pixels: size() 200 wide, natural width 100 and scale 2 give
    // a factor of 4.
    const double factor = scale * points.width() / natural.width();
    // A render that would exceed 2^28 pixels gives a null bitmap instead of being attempted.
    if (natural.width() * factor * natural.height() * factor > kMaxPagePixels)
        return {};
    const QImage image = page.render(page.cropBox(), factor);
    if (image.isNull())
        return {};
    // The bitmap records 72 × scale dots per inch.
    return Bitmap::fromQImage(image).withResolution(72 * scale, 72 * scale);
}

} // namespace platform::image
