/*
 * Turns image files into pages of a PDF document. ConvertImageFileToPages loads each file into an
 * ImageConverter, configures it with ConfigureImageForPage and resizes it with in-memory output.
 * The encoded result arrives through ImagePageCallback at AddImagePage, which inserts an image
 * page into the target document at the insertion index. The target document, insertion index,
 * page-added flag and current converter are set only for the span of ConvertImageFileToPages.
 * ConvertImagesToSinglePDF gathers every source into one document written at the end, while
 * ConvertImagesToSeparatePDFs gives each source its own document.
 */
#include "engine/ImageToPDFConverter.h"

#include "Common UI Code/KLVUtil.h"
#include "engine/ImageType.h"
#include "engine/JobFrame.h"
#include "engine/PDFFinalWrite.h"
#include "engine/SeparatePDFRun.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/ImagePropertyKeys.h"
#include "platform/image/ImageSource.h"
#include "platform/pdf/PdfDocument.h"

#include <QFile>

#include <cmath>

using platform::image::Bitmap;
using platform::image::ColorModel;
using platform::pdf::PdfDocument;
using platform::pdf::PdfPageImage;

namespace {

// Angles beyond this in either direction are replaced by 0 in ConvertImageFileToPages.
constexpr std::int64_t kLargestAngle = 270;
constexpr double kPointsPerInch = 72;

// The EXIF orientations as matrices on pixel offsets from the centre (x to
// the right, y down): what each does to the stored picture to show it.
struct OrientationMatrix {
    int a, b, c, d; // x' = a x + b y, y' = c x + d y
};
constexpr OrientationMatrix kOrientations[8] = {
    {1, 0, 0, 1}, // 1 as stored
    {-1, 0, 0, 1}, // 2 mirrored left to right
    {-1, 0, 0, -1}, // 3 half turn
    {1, 0, 0, -1}, // 4 mirrored top to bottom
    {0, 1, 1, 0}, // 5 mirrored along the main diagonal
    {0, -1, 1, 0}, // 6 quarter turn clockwise
    {0, -1, -1, 0}, // 7 mirrored along the other diagonal
    {0, 1, -1, 0}, // 8 quarter turn anticlockwise
};

// The orientation that shows what orientation shows turned by quarterTurns
// more clockwise.
int turnedOrientation(int orientation, int quarterTurns)
{
    // An orientation outside 1 to 8 is treated as 1.
    OrientationMatrix m = kOrientations[orientation >= 1 && orientation <= 8 ? orientation - 1 : 0];
    // Negative turns are normalised, so -1 becomes 3 clockwise turns.
    for (int i = 0; i < ((quarterTurns % 4) + 4) % 4; ++i)
        m = {-m.c, -m.d, m.a, m.b};
    for (int i = 0; i < 8; ++i) {
        const OrientationMatrix& o = kOrientations[i];
        if (o.a == m.a && o.b == m.b && o.c == m.c && o.d == m.d)
            return i + 1;
    }
    return 1;
}

int sourceOrientation(const ImageConverter& image)
{
    // Only a bitmap representation carries the orientation property; anything else, or a value
    // outside 1 to 8, counts as 1.
    if (!image.m_currentRep || !image.m_currentRep->isBitmap())
        return 1;
    const auto& rep = static_cast<const platform::image::BitmapImageRep&>(*image.m_currentRep);
    const int orientation = rep.properties().value(platform::image::keys::kCGImagePropertyOrientation).toInt();
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// Colour components per pixel: 1 for grey, 4 for CMYK and 3 for any other model.
int coloursOf(ColorModel model)
{
    switch (model) {
    case ColorModel::Gray:
        return 1;
    case ColorModel::CMYK:
        return 4;
    default:
        return 3;
    }
}

// What the page shows of encoded data: a JPEG as it is (with the profile
// its header carries), anything else decoded into samples. The pixel size
// and resolution go to size; nullopt when the data is no picture.
std::optional<PdfPageImage> pageImageOf(const QByteArray& data, QSize* pixels, QSizeF* dpi)
{
    const auto source = platform::image::ImageSource::fromData(data);
    if (!source)
        return std::nullopt;
    PdfPageImage image;
    const bool jpeg = data.startsWith("\xFF\xD8\xFF");
    // A JPEG is decoded on demand only for its size, resolution and profile, because its bytes are
    // embedded as they are. Other data is decoded in full for its samples.
    Bitmap bitmap = jpeg ? source->imageOnDemand(0) : source->image(0);
    if (bitmap.isNull())
        return std::nullopt;
    *pixels = QSize(bitmap.width(), bitmap.height());
    *dpi = QSizeF(bitmap.dpiX(), bitmap.dpiY());
    image.iccProfile = bitmap.iccProfile();
    if (jpeg) {
        image.kind = PdfPageImage::Kind::JPEG;
        image.data = data;
        return image;
    }
    // Float or premultiplied samples are converted to 8-bit samples in the same colour model
    // before being embedded.
    if (bitmap.sampleFormat() == platform::image::SampleFormat::Float || bitmap.isPremultiplied())
        bitmap = bitmap.convertedTo(bitmap.colorModel(), platform::image::SampleFormat::UInt8);
    image.kind = PdfPageImage::Kind::Samples;
    image.data = bitmap.pixels();
    if (image.data.isEmpty())
        return std::nullopt;
    image.width = bitmap.width();
    image.height = bitmap.height();
    image.colours = coloursOf(bitmap.colorModel());
    image.bits = bitmap.bitsPerSample();
    image.alpha = bitmap.hasAlpha();
    return image;
}

bool sensible(double dpi) { return std::isfinite(dpi) && dpi > 0; }

} // namespace

// The converter's output type is fixed to PDF from construction.
ImageToPDFConverter::ImageToPDFConverter() { m_outputType = ImageTypePDF; }

ImageToPDFConverter::~ImageToPDFConverter() { m_destinationURL.clear(); }

void ImageToPDFConverter::SetImageToPDFJobOptions(const ImagesToPDFConversionOptions* options)
{
    if (!options)
        return;
    sources = options->sources;
    m_destinationURL = options->destination;
    imageQuality = options->imageQuality;
    imageType = options->imageType;
    colorMode = options->colorMode;
    pageSizeMode = options->pageSizeMode;
    pageWidth = options->pageWidth;
    pageHeight = options->pageHeight;
    leftMargin = options->leftMargin;
    rightMargin = options->rightMargin;
    topMargin = options->topMargin;
    bottomMargin = options->bottomMargin;
    orientation = options->orientation;
    noHorizontalWidening = options->noHorizontalWidening != 0;
    noVerticalWidening = options->noVerticalWidening != 0;
    resolutionLimit = options->resolutionLimit;
    scalePercent = options->scalePercent;
    documentAttributes = options->documentAttributes;
}

void ImageToPDFConverter::SetImageToPDFSettings(double quality, std::int32_t type, std::int32_t mode,
                                                std::int32_t sizeMode, std::int64_t limit, std::int64_t scale,
                                                double width, double height, double left, double right, double top,
                                                double bottom, std::uint64_t pageOrientation, bool noWidthWidening,
                                                bool noHeightWidening, const QVariantMap& attributes)
{
    // Unlike SetImageToPDFJobOptions, this leaves no sources and no destination, so a run
    // afterwards has nothing to convert.
    imageQuality = quality;
    imageType = type;
    colorMode = mode;
    pageSizeMode = sizeMode;
    resolutionLimit = limit;
    scalePercent = scale;
    // Whole points; a size that is no length counts as none.
    pageWidth = std::isfinite(width) && width > 0 ? std::uint64_t(width) : 0;
    pageHeight = std::isfinite(height) && height > 0 ? std::uint64_t(height) : 0;
    leftMargin = left;
    rightMargin = right;
    topMargin = top;
    bottomMargin = bottom;
    orientation = pageOrientation;
    noHorizontalWidening = noWidthWidening;
    noVerticalWidening = noHeightWidening;
    documentAttributes = attributes;
    sources.clear();
    m_destinationURL.clear();
}

void ImageToPDFConverter::SetImageToPDFProgress(QObject* object, const char* selector)
{
    progress = {object, selector};
}

QRectF ImageToPDFConverter::GetOrientedPageSize() const
{
    if (pageSizeMode == PageSizeOfImage)
        return {};
    const double w = double(pageWidth), h = double(pageHeight);
    // Orientation 1 exchanges width and height; page-of-image mode has no fixed page and gives an
    // empty rectangle.
    return orientation == 1 ? QRectF(0, 0, h, w) : QRectF(0, 0, w, h);
}

bool ImageToPDFConverter::ConvertImageFileToPages(const QUrl& file, PdfDocument* target, std::uint64_t* index,
                                                  std::optional<std::int64_t> angle)
{
    m_targetDocument = target;
    m_insertionIndex = index ? *index : 0;
    m_pageAdded = false;
    // The angle is changed only when one is given; otherwise the previous file's angle carries
    // over.
    if (angle)
        m_angle = *angle < -kLargestAngle || *angle > kLargestAngle ? 0 : *angle;
    if (!file.isEmpty()) {
        ImageConverter image;
        if (image.LoadImage(file)) {
            ResizeOptions options;
            ConfigureImageForPage(&image, &options);
            image.m_dataSink = ImagePageCallback;
            image.m_dataSinkContext = this;
            image.m_prepareCallback = ImageConfigureCallback;
            image.m_prepareContext = this;
            // The converter is published while Resize runs so AddImagePage can read its resolution
            // and orientation. It is cleared straight after because the converter is a local
            // object.
            m_imageConverter = &image;
            image.Resize(options);
            m_imageConverter = nullptr;
        }
    }
    // The index is both input and output, so consecutive files continue where the last one
    // stopped.
    if (index)
        *index = m_insertionIndex;
    m_targetDocument = nullptr;
    return m_pageAdded;
}

void ImageToPDFConverter::ConfigureImageForPage(ImageConverter* image, ResizeOptions* options)
{
    if (!image || !options)
        return;
    const QRectF page = GetOrientedPageSize();
    image->SetOutput(imageQuality, imageType, QUrl());
    options->keepAspectRatio = 1;
    options->resize = 1;
    options->allowEnlarging = 0;
    // Printable area is the page minus the margins; it is only used for fixed page sizes.
    const QSizeF printable(page.width() - leftMargin - rightMargin, page.height() - topMargin - bottomMargin);
    options->width = double(scalePercent);
    options->unit = SizeUnitPercent;
    options->fitMode = 0;
    // The source's own DPI is checked against the limit, or for the fitted mode the DPI the pixels
    // would have across the printable area. For example, 3000 pixels over 540 points gives 400
    // DPI; with a limit of 150 the scale becomes 37.5% and the forced resolution 150. This
    // replaces scalePercent.
    if (resolutionLimit > 0) {
        double dx = image->SourceResolutionX(), dy = image->SourceResolutionY();
        if (pageSizeMode == PageSizeFixedFitted) {
            dx = image->PixelsWide() / printable.width() * kPointsPerInch;
            dy = image->PixelsHigh() / printable.height() * kPointsPerInch;
        }
        if (dx > double(resolutionLimit) || dy > double(resolutionLimit)) {
            options->width = double(100 * float(resolutionLimit)) / std::max(dx, dy);
            image->m_forcedResolution = double(resolutionLimit);
        }
    }
    image->SetColorMode(colorMode);
    image->m_keepOutputInMemory = true;
    // A JPEG whose pixels stay as they are goes onto the page as it is.
    image->m_keepUnchangedJPEG = true;
    // Fixed page sizes give the converter the printable area as its target page.
    if (pageSizeMode != PageSizeOfImage) {
        image->m_targetPageWidth = printable.width();
        image->m_targetPageHeight = printable.height();
    }
    image->SetRotation(m_angle);
    // The picture as its file shows it, then turned by the angle: a photo
    // that says it stands upright when turned prints upright.
    image->m_exifOrientation = turnedOrientation(sourceOrientation(*image), int(m_angle / 90));
}

void ImageToPDFConverter::AddImagePage(const QByteArray& data)
{
    if (!m_targetDocument)
        return;
    QSize pixels;
    QSizeF dpi;
    const std::optional<PdfPageImage> image = pageImageOf(data, &pixels, &dpi);
    if (!image)
        return;
    // The resolution and orientation the picture was encoded with (a JPEG
    // handed on unchanged carries its own).
    int shownAs = 1;
    // When a converter is active, its resolution replaces the one decoded from the data, provided
    // both axes are finite and positive.
    if (m_imageConverter) {
        if (sensible(m_imageConverter->m_horizontalResolution) && sensible(m_imageConverter->m_verticalResolution))
            dpi = QSizeF(m_imageConverter->m_horizontalResolution, m_imageConverter->m_verticalResolution);
        shownAs = m_imageConverter->m_exifOrientation;
    }
    const bool exchanged = shownAs >= 5 && shownAs <= 8;
    // For example, 600 pixels at 300 DPI make 144 points. Orientations 5 to 8 exchange the axes
    // for the shown size.
    const QSizeF stored(pixels.width() * kPointsPerInch / dpi.width(), pixels.height() * kPointsPerInch / dpi.height());
    const QSizeF shown = exchanged ? stored.transposed() : stored;
    QRectF mediaBox(QPointF(), shown), cropBox(QPointF(), shown);
    // A fixed page grows by whatever the printable area exceeds the picture, unless widening is
    // disabled for that axis. The crop box is shifted right by the extra width.
    if (pageSizeMode != PageSizeOfImage) {
        const QRectF page = GetOrientedPageSize();
        double extraWidth = 0, extraHeight = 0;
        const double printableWidth = page.width() - leftMargin - rightMargin;
        const double printableHeight = page.height() - topMargin - bottomMargin;
        if (!noHorizontalWidening && printableWidth > shown.width())
            extraWidth = printableWidth - shown.width();
        if (!noVerticalWidening && printableHeight > shown.height())
            extraHeight = printableHeight - shown.height();
        mediaBox = QRectF(0, 0, page.width() + extraWidth, page.height() + extraHeight);
        cropBox = QRectF(extraWidth, 0, page.width(), page.height());
    }
    // Centred on the media box: with the widening, at the top left of the
    // printable area within the crop box.
    const QRectF rect(mediaBox.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    // The insertion index is clamped to the page count so it never points past the end.
    const int index = int(std::min<std::uint64_t>(m_insertionIndex, std::uint64_t(m_targetDocument->pageCount())));
    if (m_targetDocument->insertImagePage(index, *image, rect, shownAs, mediaBox, cropBox).isNull())
        return;
    // The index and flag advance only when a page was actually inserted.
    ++m_insertionIndex;
    m_pageAdded = true;
}

// A null context is ignored.
void ImagePageCallback(const QByteArray& data, void* context)
{
    if (context)
        static_cast<ImageToPDFConverter*>(context)->AddImagePage(data);
}

// Lets the converter reconfigure itself for the page through the same settings.
void ImageConfigureCallback(ImageConverter* image, ResizeOptions* options, void* context)
{
    if (context)
        static_cast<ImageToPDFConverter*>(context)->ConfigureImageForPage(image, options);
}

bool ImageToPDFConverter::ConvertImagesToSeparatePDFs()
{
    // Without a folder no output name can be made: every image fails.
    const bool hasFolder = m_destinationURL.isLocalFile() && !m_destinationURL.toLocalFile().isEmpty();
    return ConvertEntriesToOwnPDFs(
        sources, m_destinationURL, progress, {.pollCancel = true},
        [this, hasFolder](const QVariantMap& entry, const QUrl& file, const QUrl& output,
                          std::error_code& writeError) -> std::optional<bool> {
            if (!hasFolder || output.isEmpty())
                return false;
            // Each entry gets a new document with the index starting at 0, and an empty file name
            // or failed conversion fails only that entry.
            const std::shared_ptr<PdfDocument> document = PdfDocument::create();
            std::uint64_t index = 0;
            const QVariant angle = entry.value(SourceFileKey::Angle);
            if (!document
                || !ConvertImageFileToPages(file, document.get(), &index,
                                            angle.isValid() ? std::optional(angle.toLongLong()) : std::nullopt))
                return false;
            return WriteFinalPDF(*document, output, documentAttributes, &writeError);
        });
}

bool ImageToPDFConverter::ConvertImagesToSinglePDF()
{
    const std::shared_ptr<PdfDocument> document = PdfDocument::create();
    if (!document)
        return false;
    std::uint64_t index = 0;
    bool result = true;
    for (const SourceFileEntry& entry : sources) {
        const QUrl file = entry ? entry->value(SourceFileKey::FilePath).toUrl() : QUrl();
        const QVariant angle = entry ? entry->value(SourceFileKey::Angle) : QVariant();
        // Progress is reported before each entry, and cancellation is checked after it, returning
        // false without writing anything.
        ReportProgress(progress, ConversionProgressNextInput);
        // result keeps the outcome of the latest entry only.
        result = !IsSpecialFile(file)
            && ConvertImageFileToPages(file, document.get(), &index,
                                       angle.isValid() ? std::optional(angle.toLongLong()) : std::nullopt);
        if (IsConversionCancelled(progress))
            return false;
    }
    // With no pages added nothing is written, and the latest entry's outcome is returned.
    if (document->pageCount() == 0)
        return result;
    ReportProgress(progress, ConversionProgressSavingBegins);
    result = WriteFinalPDF(*document, m_destinationURL, documentAttributes);
    ReportProgress(progress, ConversionProgressSavingEnds);
    return result;
}

bool ConvertImagesToPDF(ImagesToPDFConversionOptions* options)
{
    // Only the destination is checked before the job runs; the sources are handled entry by entry.
    if (!options || !IsJobFileURL(options->destination))
        return false;
    return RunJobFrame([options] {
        ImageToPDFConverter converter;
        converter.SetImageToPDFJobOptions(options);
        converter.SetImageToPDFProgress(options->progress.object, options->progress.selector);
        return options->singlePDF ? converter.ConvertImagesToSinglePDF() : converter.ConvertImagesToSeparatePDFs();
    });
}
