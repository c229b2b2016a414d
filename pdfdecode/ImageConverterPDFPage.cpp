// One page of the image converter's PDF pages job: drawn at its scale (or
// the resize target's), in the colour model of the output, and written as a
// file of its own or as a page of the run's multi-page TIFF.
#include "engine/ImageConverter.h"

#include "Common UI Code/KLVUtil.h"
#include "engine/ImageType.h"
#include "engine/ProgressCallbackInfo.h"
#include "engine/codecs/JPEGBuffer.h"
#include "pdfdecode/PDFPageJobs.h"
#include "pdfdecode/PDFPageOperation.h"
#include "pdfdecode/PDFPagePixels.h"
#include "platform/FileCreation.h"
#include "platform/ObjectMessaging.h"
#include "platform/ParallelWork.h"

#include <QElapsedTimer>

#include <cmath>
#include <functional>
#include <utility>

using platform::image::Bitmap;
using platform::image::ColorModel;

namespace {

// The factor a resize target asks of a page of width x height points (a
// percentage scales the page's own size).
double resizeFactor(const ResizeOptions& options, double width, double height)
{
    const double tw = options.width, th = options.height;
    if (options.unit == SizeUnitPercent)
        return (tw > 0 ? tw : th) / 100;
    if (th == 0 && tw > 0)
        return tw / width;
    if (tw == 0 && th > 0)
        return th / height;
    const double t = tw / width;
    return std::nearbyint(t * height) > th ? th / height : t;
}

// The pixel size of a page; empty when it cannot be drawn that large.
QSize pixelSize(double scale, double width, double height)
{
    const double w = std::nearbyint(scale * width), h = std::nearbyint(scale * height);
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w * h > double(kMaxPagePixels))
        return {};
    return QSize(int(w), int(h));
}

// The box drawn: the crop box within the media box, else the media box;
// empty when that has no area either.
QRectF pageBox(const PDFPageOperation& operation)
{
    const QRectF crop = operation.cropBox.intersected(operation.mediaBox);
    if (crop.width() > 0 && crop.height() > 0)
        return crop;
    const QRectF& media = operation.mediaBox;
    return media.width() > 0 && media.height() > 0 ? media : QRectF();
}

// Holds a page's share of the pixels drawn at once while it lives.
class PixelShare {
public:
    PixelShare(QSemaphore& budget, const QSize& size)
        : m_budget(budget),
          m_units(int((std::int64_t(size.width()) * size.height() + kPixelsPerBudgetUnit - 1) / kPixelsPerBudgetUnit))
    {
        m_budget.acquire(m_units);
    }
    ~PixelShare() { m_budget.release(m_units); }
    PixelShare(const PixelShare&) = delete;
    PixelShare& operator=(const PixelShare&) = delete;

private:
    QSemaphore& m_budget;
    int m_units;
};

// The samples a multi-page TIFF takes: RGB as premultiplied R, G, B, A.
QByteArray tiffSamples(const QImage& drawn, ColorModel model)
{
    switch (model) {
    case ColorModel::Gray:
        return PageGraySamples(drawn);
    case ColorModel::CMYK:
        return PageBitmap(drawn, model, 72, 72).pixels();
    default:
        return PageRGBSamples(drawn, true);
    }
}

// Writes the drawn page (given up to free its pixels as soon as possible):
// into the run's multi-page TIFF, as a CMYK JPEG of its own on systems whose
// encoder writes none, or through the converter's writer.
bool writePage(ImageConverter& converter, const PDFPageOperation& operation, QImage& drawn, ColorModel model,
               const std::function<bool()>& stopped)
{
    const std::uint64_t width = std::uint64_t(drawn.width()), height = std::uint64_t(drawn.height());
    const double dpiX = converter.m_horizontalResolution, dpiY = converter.m_verticalResolution;
    if (converter.m_outputType == ImageTypeMultiPageTIFF) {
        QByteArray samples = tiffSamples(std::exchange(drawn, QImage()), model);
        return !samples.isEmpty() && operation.run->tiff
            && operation.run->tiff->appendPage(width, height, reinterpret_cast<std::uint8_t*>(samples.data()), model,
                                               dpiX, dpiY, operation.index, operation.count);
    }
    Bitmap page = PageBitmap(std::exchange(drawn, QImage()), model, dpiX, dpiY);
    if (converter.m_multithreaded)
        page = page.computedOnOneThread();
    if (page.isNull() || stopped())
        return false;
    if (CompareSystemVersion(10, 7, 0) < 0 && model == ColorModel::CMYK && converter.m_outputType == ImageTypeJPEG) {
        const QByteArray pixels = page.pixels();
        QByteArray data;
        return !pixels.isEmpty()
            && converter.EncodeJPEGWithLibJPEG(
                int(width), int(height), reinterpret_cast<const std::uint8_t*>(pixels.constData()), JCS_CMYK, 4, data)
            && platform::createFile(operation.output.toLocalFile(), data);
    }
    return converter.WriteImage(page, operation.output);
}

} // namespace

void ImageConverter::RenderPDFPage(const PDFPageOperation& operation)
{
    const ProgressCallbackInfo progress{m_progressObject, m_progressSelector};
    const auto stopped = [&] { return !m_succeeded || IsConversionCancelled(progress); };
    if (stopped())
        return;
    if (progress.object && progress.selector)
        platform::performSelectorOnMainThread(progress.object, progress.selector,
                                              QVariant::fromValue<qlonglong>(operation.number), false);
    if (!operation.exists || operation.tooMuchContent) {
        m_succeeded = false;
        return;
    }
    const QRectF box = pageBox(operation);
    if (box.isEmpty())
        return;
    const bool quarterTurned = (operation.rotation / 90) % 2 != 0;
    const double width = quarterTurned ? box.height() : box.width();
    const double height = quarterTurned ? box.width() : box.height();
    double scale = operation.scale;
    if (operation.resize) {
        const double t = resizeFactor(operation.options, width, height);
        scale = operation.options.unit == SizeUnitPixels ? t : scale * t;
    }
    const QSize size = pixelSize(scale, width, height);
    if (size.isEmpty()) {
        m_succeeded = false;
        return;
    }
    const ColorModel model = m_outputType == ImageTypeCMYKTIFF || m_colorMode == ColorModeCMYK ? ColorModel::CMYK
        : m_colorMode == ColorModeGray                                                         ? ColorModel::Gray
                                                                                               : ColorModel::RGB;
    const PixelShare share(operation.run->pixelBudget, size);
    QElapsedTimer drawing;
    drawing.start();
    const std::chrono::milliseconds limit = PDFPageTimeLimit();
    QImage drawn = operation.run->renderer.render(int(operation.page - 1), scale, size,
                                                  [&] { return stopped() || drawing.hasExpired(limit.count()); });
    if (drawn.isNull() || stopped() || !writePage(*this, operation, drawn, model, stopped))
        m_succeeded = false;
    // Each worker thread allocates from a pool of its own, which keeps what
    // a page let go: given back, the next pages do not pile up on it.
    drawn = QImage();
    platform::releaseFreedMemory();
}
