/*
 * Exports the text of a PDF's pages. The exporter opens and, if needed, unlocks the document.
 * ExportPDFText selects the pages and, for each one, first checks for a cancel and reports
 * progress. It then reads the page's attributed text with a cancel predicate and gathers it,
 * either into a CollectedPageText per page or into one for the whole selection. writeCollectedText
 * writes plain text directly and sends rich text to WriteAttributedText, which dispatches on the
 * format. Four flags (kept, writeFailed, cancelled, refused) set during the loop decide what is
 * written afterwards and whether the result is true.
 */
#include "pdfdecode/PDFTextExporter.h"

#include "Common UI Code/KLVUtil.h"
#include "pdfdecode/CollectedPageText.h"
#include "platform/ObjectMessaging.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/text/PlainTextWriter.h"
#include "platform/text/odf/OdtWriter.h"
#include "platform/text/rtf/RtfWriter.h"
#include "platform/text/rtf/RtfdWriter.h"
#include "platform/text/word/DocWriter.h"
#include "platform/text/word/DocxWriter.h"

#include <QFileInfo>
#include <QTextDocument>

namespace {

// Pages whose text is at most this long are kept only when they hold more
// than white space.
constexpr qsizetype kShortPageText = 19;

// valid is false when the requested pages lie outside the document, and the export then fails; an
// end below start is still valid and simply reads no pages.
struct PageSelection {
    qint64 start = 0; // page indices [start, end)
    qint64 end = 0;
    bool valid = true;
};

// Unlike the image converter's selection, a first page outside the document is refused rather than
// replaced by page 1. Example with count 10, range mode, first 3, last 0: last is outside, so the
// end is the page count, giving indices [2, 10).
PageSelection selectPages(const PDFTextExportOptions& options, qint64 count)
{
    const bool firstInside = options.firstPage >= 1 && options.firstPage <= count;
    switch (options.pageRangeMode) {
    case PageRangeSinglePage:
        return firstInside ? PageSelection{options.firstPage - 1, options.firstPage} : PageSelection{0, 0, false};
    case PageRangeFirstToLast:
        if (!firstInside)
            return {0, 0, false};
        return {options.firstPage - 1, options.lastPage >= 1 && options.lastPage <= count ? options.lastPage : count};
    default:
        return {0, count};
    }
}

QString baseNameOf(const PDFTextExportOptions& options)
{
    if (!options.baseName.isEmpty())
        return options.baseName;
    return QFileInfo(options.source.toLocalFile()).completeBaseName();
}

bool isCancelled(const PDFTextExportOptions& options)
{
    return options.progressObject && platform::askBool(options.progressObject, "isConversionCancelled");
}

// Before each page: false when the export is cancelled, else the page's
// number is reported.
bool reportPage(const PDFTextExportOptions& options, qint64 pageNumber)
{
    if (!options.progressObject)
        return true;
    if (isCancelled(options))
        return false;
    if (options.progressSelector)
        platform::performSelectorOnMainThread(options.progressObject, options.progressSelector,
                                              QVariant::fromValue<qlonglong>(pageNumber), true);
    return true;
}

// The file of a page of its own: named by the base name alone when the
// selection is the first page alone.
QUrl pageFile(const PDFTextExportOptions& options, const PageSelection& selection, const QString& baseName,
              qint64 pageNumber, int digits)
{
    // end == 1 only when the selection is page 1 alone (or a one-page document). Otherwise the
    // number is zero-padded to the width of the page count, so page 7 of 120 becomes base-007.
    const QString name = selection.end == 1
        ? baseName
        : QStringLiteral("%1-%2").arg(baseName).arg(pageNumber, digits, 10, QLatin1Char('0'));
    return GetUniqueFileURL(options.destination, name, options.extension, false);
}

// A page may take long: a cancel that comes while it is read ends its
// reading (one that came with its progress report does not keep it from
// being read).
std::optional<platform::pdf::PdfAttributedText> readPageText(const platform::pdf::PdfPage& page,
                                                             const PDFTextExportOptions& options,
                                                             platform::pdf::PageTextOutcome& outcome)
{
    // The cancel is sampled once before reading. If it is already set, the predicate stays false,
    // the page is read in full, and the next reportPage call stops the loop.
    const bool cancelledBefore = isCancelled(options);
    return page.attributedText([&] { return !cancelledBefore && isCancelled(options); }, &outcome);
}

// Plain text goes out as gathered, anything else through its document.
bool writeCollectedText(PDFTextExporter* exporter, const QUrl& file, const CollectedPageText& text)
{
    // Rich formats need the gathered document; a null one counts as a failed write.
    if (!text.isPlain())
        return text.document() && WriteAttributedText(exporter, file, *text.document());
    const QString path = file.toLocalFile();
    const auto encoding = exporter->options()->format == TextExportPlainUTF16 ? platform::text::PlainTextEncoding::Utf16
                                                                              : platform::text::PlainTextEncoding::Utf8;
    return !path.isEmpty() && platform::text::writePlainText(text.rawText(), path, encoding);
}

} // namespace

PDFTextExporter::PDFTextExporter(PDFTextExportOptions* options) : m_options(options)
{
    m_document = platform::pdf::PdfDocument::open(options->source);
    // Thrown as a plain int, which ConvertPDFToText rethrows to its caller.
    if (!m_document)
        throw kPDFTextExportOpenError;
    // A wrong password leaves the document locked: it then shows no pages.
    if (m_document->isEncrypted() && m_document->isLocked())
        m_document->unlock(options->password);
}

PDFTextExporter::~PDFTextExporter() = default;

bool IsPageTextKept(const QString& text)
{
    // Example: five spaces and an object replacement character are not kept; twenty spaces are,
    // since above 19 characters length alone decides.
    if (text.size() > kShortPageText)
        return true;
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar::ObjectReplacementCharacter)
            return true;
    }
    return false;
}

bool ExportPDFText(PDFTextExporter* exporter)
{
    const PDFTextExportOptions& options = *exporter->options();
    // Formats outside 1..7 fail before the document is touched.
    if (options.format < TextExportPlainUTF8 || options.format > TextExportODT)
        return false;
    platform::pdf::PdfDocument& document = *exporter->document();
    const qint64 count = document.pageCount();
    const PageSelection selection = selectPages(options, count);
    if (!selection.valid)
        return false;
    const QString baseName = baseNameOf(options);
    // Width of the page count, used to pad per-page file numbers.
    const int digits = int(QString::number(count).size());
    const bool perPage = options.oneFilePerPage != 0;
    const bool plain = options.format == TextExportPlainUTF8 || options.format == TextExportPlainUTF16;

    bool kept = false;
    bool writeFailed = false;
    bool cancelled = false;
    // A page whose text takes more time or memory than a page may: the
    // document is not exported.
    bool refused = false;

    CollectedPageText collected(plain);
    for (qint64 index = selection.start; index < selection.end; ++index) {
        const qint64 pageNumber = index + 1;
        if (!reportPage(options, pageNumber)) {
            cancelled = true;
            break;
        }
        const platform::pdf::PdfPage page = document.page(int(index));
        if (page.isNull())
            continue;
        // Files are numbered by the document page, so skipped pages leave gaps in the numbering.
        const QUrl file = perPage ? pageFile(options, selection, baseName, pageNumber, digits) : QUrl();
        platform::pdf::PageTextOutcome outcome = platform::pdf::PageTextOutcome::Read;
        const std::optional<platform::pdf::PdfAttributedText> text = readPageText(page, options, outcome);
        // Reassigned for each page, so only the page that ended the loop decides these flags.
        cancelled = outcome == platform::pdf::PageTextOutcome::Cancelled;
        refused = outcome == platform::pdf::PageTextOutcome::Refused;
        if (cancelled || refused)
            break;
        if (!text)
            continue;
        if (perPage) {
            CollectedPageText pageText(plain);
            // Text that append does not take gives no file and leaves kept unchanged.
            if (!pageText.append(*text))
                continue;
            // A failed write is remembered, but the remaining pages are still exported.
            if (!writeCollectedText(exporter, file, pageText))
                writeFailed = true;
        } else if (!collected.append(*text)) {
            continue;
        }
        kept = true;
    }
    // Part of the document is no export of it.
    if (refused)
        return false;
    // The single file is written whenever some page was kept, even after a cancel, so the gathered
    // text is saved before false is returned.
    if (!perPage && kept) {
        if (!writeCollectedText(exporter, GetUniqueFileURL(options.destination, baseName, options.extension, false),
                                collected))
            writeFailed = true;
        // The file holds only part of the selection.
        if (cancelled)
            return false;
    }
    // In per-page mode a cancel does not change the result: pages already written with no failure
    // still give true.
    return kept && !writeFailed;
}

bool WriteAttributedText(PDFTextExporter* exporter, const QUrl& file, const QTextDocument& text)
{
    using namespace platform::text;
    const QString path = file.toLocalFile();
    // A URL with no local path writes nothing.
    if (path.isEmpty())
        return false;
    switch (exporter->options()->format) {
    case TextExportPlainUTF8:
        return writePlainText(text, path, PlainTextEncoding::Utf8);
    case TextExportPlainUTF16:
        return writePlainText(text, path, PlainTextEncoding::Utf16);
    case TextExportRTF:
        return writeRtf(text, path);
    case TextExportRTFD:
        return writeRtfd(text, path);
    case TextExportDOC:
        return writeDoc(text, path);
    case TextExportDOCX:
        return writeDocx(text, path);
    case TextExportODT:
        return writeOdt(text, path);
    default:
        return false;
    }
}

bool ConvertPDFToText(PDFTextExportOptions* options)
{
    Q_ASSERT_X(options, "ConvertPDFToText", "the job record must not be null");
    if (!options)
        return false;
    try {
        PDFTextExporter exporter(options);
        return ExportPDFText(&exporter);
    } catch (int error) {
        // Only the open error passes through; any other int thrown ends as false.
        if (error == kPDFTextExportOpenError)
            throw;
        return false;
    } catch (...) {
        return false;
    }
}
