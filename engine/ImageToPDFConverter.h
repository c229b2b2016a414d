#pragma once
// Images made into PDF pages: each image file loaded by an image converter of
// its own, scaled and encoded in memory with a resolution limit and a scale,
// every representation becoming one page of a target document, on a fixed
// paper size with margins or at the picture's own size. Used per image entry
// by the documents batch and by the images-to-PDF job's two runs.
#include "engine/ConversionOptions.h"
#include "engine/ImageConverter.h"

#include <QRectF>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform::pdf {
class PdfDocument;
}

class ImageToPDFConverter : public ImageConverter {
public:
    ImageToPDFConverter();
    ~ImageToPDFConverter();

    void SetImageToPDFJobOptions(const ImagesToPDFConversionOptions* options);
    // The documents batch's settings; page sizes are cut to whole points.
    // Clears the sources and the destination.
    void SetImageToPDFSettings(double imageQuality, std::int32_t imageType, std::int32_t colorMode,
                               std::int32_t pageSizeMode, std::int64_t resolutionLimit, std::int64_t scalePercent,
                               double pageWidth, double pageHeight, double leftMargin, double rightMargin,
                               double topMargin, double bottomMargin, std::uint64_t orientation,
                               bool noHorizontalWidening, bool noVerticalWidening,
                               const QVariantMap& documentAttributes);
    void SetImageToPDFProgress(QObject* object, const char* selector);

    // Inserts a page into target at *index for every representation of the
    // image file (advancing *index), turned by angle (degrees, quarter turns;
    // outside -270 to 270 it counts as 0; none keeps the last). YES when a
    // page was added; target is unchanged otherwise.
    bool ConvertImageFileToPages(const QUrl& file, platform::pdf::PdfDocument* target, std::uint64_t* index,
                                 std::optional<std::int64_t> angle);

    // The paper in points, landscape turned; empty for the picture's own size.
    QRectF GetOrientedPageSize() const;
    // The settings of one representation on its converter: output, scale
    // under the resolution limit, colour mode, page and rotation.
    void ConfigureImageForPage(ImageConverter* image, ResizeOptions* options);
    // One encoded representation made into a page at the insertion index.
    void AddImagePage(const QByteArray& data);

    // The images job's runs: one PDF per image into the destination folder,
    // or all images into the destination file.
    bool ConvertImagesToSeparatePDFs();
    bool ConvertImagesToSinglePDF();

    SourceFileEntries sources;
    ProgressCallbackInfo progress;
    double imageQuality = 0;
    std::int32_t imageType = 0;
    std::int32_t colorMode = 0;
    std::int32_t pageSizeMode = 0;
    std::uint64_t pageWidth = 0;
    std::uint64_t pageHeight = 0;
    double leftMargin = 0;
    double rightMargin = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    std::uint64_t orientation = 0;
    std::int64_t scalePercent = 0;
    std::int64_t resolutionLimit = 0;
    QVariantMap documentAttributes;
    bool noHorizontalWidening = false;
    bool noVerticalWidening = false;

private:
    bool m_pageAdded = false; // during the current image file
    platform::pdf::PdfDocument* m_targetDocument = nullptr; // borrowed for one image file
    std::uint64_t m_insertionIndex = 0;
    std::int64_t m_angle = 0;
    // The converter of the image file being converted: the resolution and
    // orientation its pictures are encoded with.
    ImageConverter* m_imageConverter = nullptr;
};

// The image converter's callbacks: each encoded representation to the
// ImageToPDFConverter given as context, and its settings before each
// further representation.
void ImagePageCallback(const QByteArray& data, void* context);
void ImageConfigureCallback(ImageConverter* image, ResizeOptions* options, void* context);

// The images job: the record's images into one PDF when singlePDF is set,
// else one PDF each. NO at once without a record or a destination.
bool ConvertImagesToPDF(ImagesToPDFConversionOptions* options);
