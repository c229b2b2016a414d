/*
 * Answers questions about one page of a PdfDocument by locking the weak document pointer and
 * finding the page's qpdf object again, by number and generation, on each call. A handle whose
 * document is gone or whose page was removed therefore gets empty values. Drawing uses the
 * document's shared Poppler copy when the asked box is exactly the visible area. Otherwise it uses
 * a one-page copy written through qpdf with that box as both media and crop box.
 */
#include "platform/pdf/PdfPage.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfLog_p.h"
#include "platform/pdf/PdfPageBoxes_p.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <poppler/qt6/poppler-qt6.h>

#include <QPainter>

#include <cmath>
#include <exception>

namespace platform::pdf {

namespace {

// Keeps a bitmap within what QImage and memory allow.
constexpr double kMaxSide = 30000;
constexpr double kMaxPixels = 200e6;

bool sameBox(const QRectF& a, const QRectF& b)
{
    // Boxes count as the same when every edge and size differs by less than a thousandth of a
    // point, so values that went through a small round trip still pick the shared document.
    constexpr double eps = 1e-3;
    return std::fabs(a.left() - b.left()) < eps && std::fabs(a.top() - b.top()) < eps
        && std::fabs(a.width() - b.width()) < eps && std::fabs(a.height() - b.height()) < eps;
}

// A one-page document holding a copy of page whose visible area is box.
std::unique_ptr<Poppler::Document> singlePageWithBox(QPDFObjectHandle page, const QRectF& box)
{
    // Warnings stay quiet, and the page comes from another QPDF, so appending it to this empty one
    // copies it together with what it uses.
    QPDF temp;
    temp.setSuppressWarnings(true);
    temp.emptyPDF();
    QPDFPageDocumentHelper helper(temp);
    helper.addPage(QPDFPageObjectHelper(page), false);
    QPDFObjectHandle copy = temp.getAllPages().at(0);
    // The boxes built here keep top() as the smaller y, so the array reads left, bottom, right,
    // top in PDF terms; e.g. a box at (0, 0) sized 300 by 200 becomes [0 0 300 200].
    const auto rect
        = QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box.left(), box.top(), box.right(), box.bottom()));
    copy.replaceKey("/MediaBox", rect);
    copy.replaceKey("/CropBox", rect);
    for (const char* key : {"/BleedBox", "/TrimBox", "/ArtBox"})
        copy.removeKey(key);
    QPDFWriter writer(temp);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    PopplerSource source;
    source.data = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    return source.load();
}

} // namespace

// The document's id is taken now so that documentId() still answers once the document is gone; a
// null document gives id 0.
PdfPage::PdfPage(const std::shared_ptr<PdfDocument>& document, int objectId, int generation)
    : m_document(document), m_documentId(document ? document->impl().id : 0), m_objectId(objectId),
      m_generation(generation)
{
}

bool PdfPage::isNull() const { return m_objectId <= 0 || m_document.expired(); }

std::shared_ptr<PdfDocument> PdfPage::document() const { return m_objectId > 0 ? m_document.lock() : nullptr; }

int PdfPage::index() const
{
    const auto doc = document();
    // Looking the page up by object number and generation keeps its index right after other pages
    // are removed; -1 once it has left the document.
    return doc ? doc->impl().indexOf(QPDFObjGen(m_objectId, m_generation)) : -1;
}

int PdfPage::rotation() const
{
    const auto doc = document();
    if (!doc)
        return 0;
    QPDFObjectHandle page = doc->impl().pageObject(*this);
    return page.isInitialized() ? boxes::rotation(page) : 0;
}

void PdfPage::setRotation(int degrees)
{
    const auto doc = document();
    // Values that are not a multiple of 90 are ignored; others are written normalised, e.g. -90
    // becomes 270 and 450 becomes 90.
    if (!doc || degrees % 90 != 0)
        return;
    QPDFObjectHandle page = doc->impl().pageObject(*this);
    if (!page.isInitialized())
        return;
    try {
        page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(boxes::normaliseRotation(degrees)));
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page not turned:" << e.what();
        return;
    }
    doc->impl().markModified(false, false);
}

QRectF PdfPage::mediaBox() const
{
    const auto doc = document();
    if (!doc)
        return {};
    QPDFObjectHandle page = doc->impl().pageObject(*this);
    return page.isInitialized() ? boxes::mediaBox(page) : QRectF();
}

QRectF PdfPage::cropBox() const
{
    const auto doc = document();
    if (!doc)
        return {};
    QPDFObjectHandle page = doc->impl().pageObject(*this);
    return page.isInitialized() ? boxes::cropBox(page) : QRectF();
}

QString PdfPage::text() const
{
    const auto doc = document();
    if (!doc)
        return {};
    if (index() < 0)
        return {};
    return doc->impl().pageText(QPDFObjGen(m_objectId, m_generation));
}

std::optional<PdfAttributedText> PdfPage::attributedText(const std::function<bool()>& cancelled,
                                                         PageTextOutcome* outcome) const
{
    // Stays Unreadable when there is no document, no index or no text process to ask.
    PageTextOutcome ended = PageTextOutcome::Unreadable;
    std::optional<PageRuns> runs;
    const auto doc = document();
    const int i = index();
    if (PageTextProcess* process = doc && i >= 0 ? doc->impl().pageTextProcess() : nullptr)
        runs = process->read(i, cancelled, ended);
    if (outcome)
        *outcome = ended;
    if (!runs)
        return std::nullopt;
    return PdfAttributedText(std::make_shared<const PageRuns>(std::move(*runs)));
}

QImage PdfPage::render(const QRectF& box, double scale) const
{
    const auto doc = document();
    if (!doc)
        return {};
    const int i = index();
    if (i < 0 || !std::isfinite(scale) || scale <= 0)
        return {};
    const QRectF area = box.normalized();
    // E.g. a 612 by 792 box at scale 2 gives 1224 by 1584 pixels, and for a rotation of 90 or 270
    // the bitmap is 1584 wide and 1224 high; each side must be at least one and within the limits
    // above.
    const double wd = std::floor(area.width() * scale), hd = std::floor(area.height() * scale);
    if (!std::isfinite(wd) || !std::isfinite(hd) || wd < 1 || hd < 1 || wd > kMaxSide || hd > kMaxSide
        || wd * hd > kMaxPixels)
        return {};
    try {
        QPDFObjectHandle pageObj = doc->impl().pageObject(*this);
        const int rot = boxes::rotation(pageObj);
        const bool swap = rot == 90 || rot == 270;
        const int w = int(swap ? hd : wd), h = int(swap ? wd : hd);

        // Poppler shows the crop box clipped to the media box.
        const QRectF visible = boxes::cropBox(pageObj).intersected(boxes::mediaBox(pageObj));
        std::unique_ptr<Poppler::Document> own;
        std::unique_ptr<Poppler::Page> page;
        // The shared document shows the page's crop box within its media box, so it serves only
        // when the asked box is exactly that; any other box needs a copy whose visible area is
        // that box.
        if (sameBox(visible, area)) {
            if (Poppler::Document* poppler = doc->impl().popplerDocument())
                page = poppler->page(i);
        } else {
            own = singlePageWithBox(pageObj, area);
            if (own)
                page = own->page(0);
        }
        if (!page)
            return {};
        // At 72 * scale dots per inch a point becomes scale pixels; the part drawn starts at the
        // top left corner and is w by h pixels.
        const QImage drawn = page->renderToImage(72.0 * scale, 72.0 * scale, 0, 0, w, h);
        if (drawn.isNull())
            return {};
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return {};
        // Drawn over opaque white, so whatever the page leaves transparent comes out white in the
        // returned bitmap.
        image.fill(0xFFFFFFFF);
        QPainter painter(&image);
        painter.drawImage(0, 0, drawn);
        painter.end();
        return image;
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page not drawn:" << e.what();
        return {};
    }
}

} // namespace platform::pdf
