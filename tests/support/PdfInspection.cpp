/*
 * Opens written PDFs with Poppler and reads back document facts, page texts, word boxes and page
 * renderings. The local load helper gives null for a file Poppler cannot open or a password leaves
 * locked. Each public function builds on it or on inspectPdf, so a file that cannot be opened
 * yields an empty result rather than an error.
 */
#include "tests/support/PdfInspection.h"

#include <poppler-qt6.h>

#include <memory>

namespace testsupport {

namespace {

std::unique_ptr<Poppler::Document> load(const QString& path, const QString& password)
{
    // The same password is offered as both owner and user password, so either one unlocks the
    // file.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path, password.toUtf8(), password.toUtf8());
    // A document Poppler opened but could not unlock counts as not opened.
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

} // namespace

std::optional<PdfFacts> inspectPdf(const QString& path, const QString& password)
{
    const std::unique_ptr<Poppler::Document> document = load(path, password);
    if (!document)
        return std::nullopt;
    PdfFacts facts;
    facts.pageCount = document->numPages();
    for (int i = 0; i < facts.pageCount; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        // A page Poppler cannot produce is skipped, so pageSizes and pageTexts can be shorter than
        // pageCount.
        if (!page)
            continue;
        facts.pageSizes << page->pageSizeF();
        // A null rectangle asks for the whole page's text.
        facts.pageTexts << page->text(QRectF());
    }
    for (const Poppler::FontInfo& font : document->fonts())
        facts.fontNames << font.name();
    facts.encrypted = document->isEncrypted();
    facts.title = document->info(QStringLiteral("Title"));
    facts.author = document->info(QStringLiteral("Author"));
    facts.subject = document->info(QStringLiteral("Subject"));
    facts.keywords = document->info(QStringLiteral("Keywords"));
    facts.okToPrint = document->okToPrint();
    facts.okToCopy = document->okToCopy();
    return facts;
}

QStringList foldedPageTexts(const QString& path)
{
    const std::optional<PdfFacts> facts = inspectPdf(path);
    QStringList pages;
    // An unopenable file iterates an empty list, giving no pages.
    for (const QString& text : facts ? facts->pageTexts : QStringList())
        pages.append(text.simplified());
    return pages;
}

bool needsPassword(const QString& path)
{
    // Loaded with no password, so isLocked tells whether one is required; an unopenable file
    // answers false.
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    return document && document->isLocked();
}

QList<PdfWord> pageWords(const QString& path, int pageIndex)
{
    QList<PdfWord> words;
    const std::unique_ptr<Poppler::Document> document = load(path, {});
    const std::unique_ptr<Poppler::Page> page = document ? document->page(pageIndex) : nullptr;
    if (!page)
        return words;
    for (const auto& box : page->textList())
        words.append({box->text(), box->boundingBox()});
    return words;
}

QImage renderPdfPage(const QString& path, int pageIndex, double dpi)
{
    const std::unique_ptr<Poppler::Document> document = load(path, {});
    if (!document)
        return {};
    const std::unique_ptr<Poppler::Page> page = document->page(pageIndex);
    return page ? page->renderToImage(dpi, dpi) : QImage();
}

QRectF firstWordBox(const QString& path, int pageIndex, const QString& word)
{
    // Matches a prefix, so "Rep" finds "Report"; a page that cannot be read gives no words and a
    // null box.
    for (const PdfWord& w : pageWords(path, pageIndex))
        if (w.text.startsWith(word))
            return w.box;
    return {};
}

} // namespace testsupport
