/*
 * Builds a new PDF in memory whose pages show pages of other documents as form XObjects. beginPage
 * adds an empty page with an /XObject resource dictionary. Each drawPage turns a source page into
 * a form, copies it in under a fresh /FmN name and appends the operators that draw it to a content
 * string. endPage stores that string as the page's content stream. finish writes the document;
 * until then Impl keeps the source qpdf documents whose streams the copied forms still read.
 */
#include "platform/pdf/PdfContext.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfLog_p.h"
#include "platform/pdf/PdfPageBoxes_p.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace platform::pdf {

namespace {

// NaN or infinite coordinates and zero or negative sizes are refused; QRectF(0, 0, 612, 0), for
// one, has no area.
bool usableRect(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height())
        && r.width() > 0 && r.height() > 0;
}

// QRectF's top is its smaller y, so it goes in as the lower y: QRectF(0, 0, 612, 792) gives [0 0
// 612 792].
QPDFObjectHandle rectangleArray(const QRectF& r)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(r.left(), r.top(), r.right(), r.bottom()));
}

// /Rotate turns the page clockwise for display.
QPDFObjectHandle::Matrix rotationMatrix(int degrees)
{
    // With x' = a·x + c·y + e and y' = b·x + d·y + f, the case 90 maps (1, 0) to (0, -1), a
    // clockwise quarter turn. Any value other than 90, 180 or 270, 0 included, gives the identity.
    switch (degrees) {
    case 90:
        return QPDFObjectHandle::Matrix(0, -1, 1, 0, 0, 0);
    case 180:
        return QPDFObjectHandle::Matrix(-1, 0, 0, -1, 0, 0);
    case 270:
        return QPDFObjectHandle::Matrix(0, 1, -1, 0, 0, 0);
    default:
        return QPDFObjectHandle::Matrix(1, 0, 0, 1, 0, 0);
    }
}

} // namespace

struct PdfContext::Impl {
    QPDF qpdf;
    // Documents whose streams the drawn forms read when the PDF is written.
    std::vector<std::shared_ptr<QPDF>> sources;
    QPDFObjectHandle page; // the open page, uninitialised when none
    // The open page's drawing operators, gathered here and stored as one stream by endPage.
    std::string content;
    // Numbers the forms of the open page. Each page has its own /XObject dictionary, so names
    // restart at /Fm1.
    int formCount = 0;
    // Counts every page begun, including one whose content was later lost.
    int pageCount = 0;
    // A page ended without its content: the PDF would show it blank.
    bool contentLost = false;
};

PdfContext::PdfContext() : d(std::make_unique<Impl>())
{
    // Warnings are kept rather than printed; emptyPDF gives a document with no pages.
    d->qpdf.setSuppressWarnings(true);
    d->qpdf.emptyPDF();
}

PdfContext::~PdfContext() = default;

void PdfContext::beginPage(const QRectF& mediaBox)
{
    // The open page is ended before the box is tested, so even a refused box closes it.
    endPage();
    if (!usableRect(mediaBox))
        return;
    try {
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        dict.replaceKey("/MediaBox", rectangleArray(mediaBox));
        dict.replaceKey("/Resources", resources);
        QPDFObjectHandle page = d->qpdf.makeIndirectObject(dict);
        // false appends the page at the end.
        QPDFPageDocumentHelper(d->qpdf).addPage(QPDFPageObjectHelper(page), false);
        // The page as it stands in the tree (addPage may hand back a copy).
        d->page = d->qpdf.getAllPages().back();
        d->content.clear();
        d->formCount = 0;
        ++d->pageCount;
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page not begun:" << e.what();
        // With no page open, drawPage answers false until the next beginPage succeeds.
        d->page = QPDFObjectHandle();
    }
}

bool PdfContext::drawPage(const PdfPage& page, const QRectF& rect)
{
    if (!d->page.isInitialized() || !usableRect(rect))
        return false;
    const auto document = page.document();
    if (!document)
        return false;
    PdfDocument::Impl& source = document->impl();
    QPDFObjectHandle sourcePage = source.pageObject(page);
    if (!sourcePage.isInitialized() || !source.qpdf)
        return false;
    try {
        QRectF box = boxes::cropBox(sourcePage);
        if (!usableRect(box))
            box = boxes::mediaBox(sourcePage);
        if (!usableRect(box))
            return false;
        // The contents are read now, so that a damaged stream fails this
        // call instead of the final write.
        Pl_Buffer buffer("page contents");
        // A /Contents that is neither stream nor array, for example a missing one, gives an empty
        // form. The buffer is then finished empty so that it is read below the same way.
        QPDFObjectHandle contents = sourcePage.getKey("/Contents");
        if (contents.isStream() || contents.isArray()) {
            std::string description, allDescription;
            contents.pipeContentStreams(&buffer, description, allDescription);
        } else {
            buffer.finish();
        }
        const auto bytes = buffer.getBufferSharedPointer();
        const std::string data
            = bytes ? std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize()) : std::string();

        // false keeps qpdf from setting its own /Matrix from the page's rotation; the rotation
        // matrix set below takes its place.
        QPDFObjectHandle form = QPDFPageObjectHelper(sourcePage).getFormXObjectForPage(false);
        // The bytes read above are already decoded, so the null filter and decode parameters
        // describe them.
        form.replaceStreamData(data, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        QPDFObjectHandle formDict = form.getDict();
        formDict.replaceKey("/BBox", rectangleArray(box));
        // Our own normalised rotation: any multiple of 90, negative ones too.
        formDict.replaceKey("/Matrix", QPDFObjectHandle::newFromMatrix(rotationMatrix(boxes::rotation(sourcePage))));

        // Copies the form and every object it refers to into this document. Its stream data is
        // still read from the source document at write time, so that document is kept in sources.
        QPDFObjectHandle local = d->qpdf.copyForeignObject(form);
        const std::string name = "/Fm" + std::to_string(++d->formCount);
        d->page.getKey("/Resources").getKey("/XObject").replaceKey(name, local);
        const QPDFObjectHandle::Rectangle target(rect.left(), rect.top(), rect.right(), rect.bottom());
        // Gives "q … cm /FmN Do Q" operators that fit the form's box into target. The last two
        // arguments let it scale down and up.
        d->content += QPDFPageObjectHelper(d->page).placeFormXObject(local, name, target, false, true, true);
        // Each source qpdf is kept once, however many of its pages are drawn.
        if (std::find(d->sources.begin(), d->sources.end(), source.qpdf) == d->sources.end())
            d->sources.push_back(source.qpdf);
        return true;
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page not drawn into another:" << e.what();
        return false;
    }
}

bool PdfContext::endPage()
{
    if (!d->page.isInitialized())
        return true;
    bool written = true;
    try {
        d->page.replaceKey("/Contents", QPDFObjectHandle::newStream(&d->qpdf, d->content));
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page content not written:" << e.what();
        d->contentLost = true;
        written = false;
    }
    // The page is closed whether or not its content was stored, so the next beginPage starts
    // fresh.
    d->page = QPDFObjectHandle();
    d->content.clear();
    return written;
}

int PdfContext::pageCount() const { return d->pageCount; }

QByteArray PdfContext::finish()
{
    endPage();
    // With no page, or with a page whose content was lost, there is nothing worth writing.
    if (d->pageCount == 0 || d->contentLost)
        return {};
    try {
        QPDFWriter writer(d->qpdf);
        writer.setOutputMemory();
        writer.write();
        const auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "drawn PDF not written:" << e.what();
        return {};
    }
}

} // namespace platform::pdf
