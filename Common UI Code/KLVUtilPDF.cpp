// Kept apart so that programs that never flatten do not link the PDF layer.
#include "Common UI Code/KLVUtil.h"

#include "platform/pdf/PdfContext.h"
#include "platform/pdf/PdfDocument.h"

QByteArray CreateFlattenedPDFData(const platform::pdf::PdfDocument* document)
{
    if (!document)
        return {};
    platform::pdf::PdfContext context;
    const int count = document->pageCount();
    for (int index = 0; index < count; ++index) {
        const platform::pdf::PdfPage page = document->page(index);
        if (page.isNull())
            continue;
        QRectF box = page.cropBox();
        if (box.width() == 0 || box.height() == 0)
            box = page.mediaBox();
        if ((page.rotation() / 90) % 2 == 1)
            box.setSize(box.size().transposed());
        const int begun = context.pageCount();
        context.beginPage(box);
        if (context.pageCount() == begun)
            continue; // a box without area starts no page
        // A page that cannot be drawn would come out blank: no flattened
        // PDF rather than one that silently lost a page's content.
        if (!context.drawPage(page, box))
            return {};
        context.endPage();
    }
    return context.finish();
}
