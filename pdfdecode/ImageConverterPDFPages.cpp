// The image converter's PDF pages job: the selected pages of the open
// document rendered into image files, or into one multi-page TIFF, several
// pages at once on a pool of threads when the job is multithreaded.
#include "engine/ImageConverter.h"

#include "Common UI Code/KLVUtil.h"
#include "engine/ImageType.h"
#include "engine/ProgressCallbackInfo.h"
#include "pdfdecode/PDFPageJobs.h"
#include "pdfdecode/PDFPageOperation.h"
#include "platform/pdf/PdfContentScanner.h"
#include "platform/pdf/PdfDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPointsPerInch = 72;

// A resolution of 0 or less, or none at all, counts as 0.
double usableResolution(double dpi) { return std::isfinite(dpi) && dpi > 0 ? dpi : 0; }

// The number of decimal digits of n.
int digitsOf(std::int64_t n) { return int(QString::number(std::max<std::int64_t>(n, 0)).size()); }

// "base-number", the number padded with zeros to digits.
QString pageFileName(const QString& base, std::int64_t number, int digits)
{
    return base + QString::asprintf("-%0*lld", digits, static_cast<long long>(number));
}

// The file of a page. An existing file the job may overwrite is replaced
// only once its successor is complete: its name is taken as it is, not
// freed beforehand.
QUrl outputFileURL(const QUrl& folder, const QString& name, const QString& extension, bool overwrite)
{
    if (overwrite) {
        const QString path = QDir(folder.toLocalFile()).filePath(extension.isEmpty() ? name : name + u'.' + extension);
        if (!QFileInfo(path).isDir())
            return QUrl::fromLocalFile(path);
    }
    return GetUniqueFileURL(folder, name, extension, overwrite);
}

} // namespace

PDFPageRun::PDFPageRun(const platform::pdf::PdfDocument& document)
    : renderer(document), pixelBudget(int(kMaxPagePixels / kPixelsPerBudgetUnit))
{
}

bool ImageConverter::ConvertPDFPages(bool resize, ResizeOptions options)
{
    if (!m_pdfDocument)
        return m_succeeded = false;
    if (resize && options.unit != SizeUnitPixels && options.unit != SizeUnitPoints && options.unit != SizeUnitPercent) {
        options.width = UnitToPoints(options.unit, options.width);
        options.height = UnitToPoints(options.unit, options.height);
    }
    const std::int64_t pageCount = m_pdfDocument->pageCount();
    const int digits = digitsOf(pageCount);
    const PDFPageSelection selection = SelectPDFPages(*this, pageCount);

    double dpiX = usableResolution(m_horizontalResolution), dpiY = usableResolution(m_verticalResolution);
    if (dpiX == 0 && dpiY == 0)
        dpiX = dpiY = kPointsPerInch;
    m_horizontalResolution = dpiX != 0 ? dpiX : dpiY;
    m_verticalResolution = dpiY != 0 ? dpiY : dpiX;
    const QString baseName = PDFOutputBaseName(*this);
    if (selection.first == selection.last && m_outputType == ImageTypeMultiPageTIFF)
        m_outputType = ImageTypeTIFF;
    const bool multiPage = m_outputType == ImageTypeMultiPageTIFF;

    QThreadPool queue;
    queue.setMaxThreadCount(m_multithreaded ? std::max(1, QThread::idealThreadCount() - 1) : 1);
    PDFPageRun run(*m_pdfDocument);
    const double scale = std::max(m_horizontalResolution, m_verticalResolution) / kPointsPerInch;
    const std::int64_t count = selection.last - selection.first + 1;
    const QString extension = ImageExtensionForType(m_outputType);
    const ProgressCallbackInfo progress{m_progressObject, m_progressSelector};
    QUrl output;
    for (std::int64_t i = 0, page = selection.first; page <= selection.last; ++i, ++page) {
        if (IsConversionCancelled(progress))
            break;
        const std::int64_t number = m_pageNumbering ? page + m_firstPage - 1 : page;
        if (!multiPage || i == 0) {
            const QString name = pageCount >= 2 && !multiPage ? pageFileName(baseName, number, digits) : baseName;
            output = outputFileURL(m_destinationURL, name, extension, m_overwriteOutputs);
        }
        if (multiPage && i == 0) {
            run.tiff = std::make_unique<MultiPageTIFFFile>(output.toLocalFile());
            if (!run.tiff->isOpen()) {
                m_succeeded = false;
                break;
            }
        }
        const platform::pdf::PdfPage pdfPage
            = page <= pageCount ? m_pdfDocument->page(int(page - 1)) : platform::pdf::PdfPage();
        const bool tooMuchContent = platform::pdf::PdfContentScanner::holdsTooMuchContent(pdfPage);
        const PDFPageOperation operation{&run,
                                         page,
                                         number,
                                         scale,
                                         options,
                                         resize,
                                         i,
                                         count,
                                         output,
                                         !pdfPage.isNull(),
                                         tooMuchContent,
                                         pdfPage.cropBox(),
                                         pdfPage.mediaBox(),
                                         pdfPage.rotation()};
        if (multiPage || count < 2 || queue.maxThreadCount() == 1)
            RenderPDFPage(operation);
        else
            queue.start([this, operation] { RenderPDFPage(operation); });
    }
    queue.waitForDone();
    // A file whose pages were all skipped or failed is not left behind.
    if (run.tiff && !run.tiff->finish() && run.tiff->pageCount() > 0)
        m_succeeded = false;
    return m_succeeded;
}
