#pragma once
// The engine's central image object: one source (an image file with its
// representations, or a PDF document) and every setting of one conversion.
// Job functions build one on their stack, fill it, run it and destroy it.
// The fields are public: the job functions and workers that own a converter
// set those that have no operation of their own.
#include "engine/ImageSettings.h"
#include "engine/WatermarkSettings.h"
#include "platform/image/Image.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform::image {
class BitmapImageRep;
class PdfImageRep;
} // namespace platform::image
namespace platform::pdf {
class PdfDocument;
}

class ImageConverter;
class QObject;
struct PDFPageOperation;
class WatermarkCanvas;

// Receives each encoded image instead of a file; the data is valid during
// the call only.
using ImageDataSink = void (*)(const QByteArray& data, void* context);
// Called before each further representation; may change options and settings.
using PrepareRepresentationCallback = void (*)(ImageConverter* converter, ResizeOptions* options, void* context);

class ImageConverter {
public:
    ImageConverter();
    ~ImageConverter();
    ImageConverter(const ImageConverter&) = delete;
    ImageConverter& operator=(const ImageConverter&) = delete;
    // The destructor's body: releases what the converter owns and deletes
    // the temporary file it made.
    void Release();

    // Loading.
    bool LoadImage(const QUrl& url);
    bool OpenPDFDocument(const QUrl& url);
    bool LoadPDFImageRep(const QUrl& url);
    bool IsPDFEncrypted() const;
    bool UnlockPDF();
    bool NeedsPassword();

    // Settings: each stores its arguments.
    void SetOutput(double quality, std::int32_t type, const QUrl& destination);
    void SetQuality(double quality);
    void SetType(std::int32_t type);
    void SetOutputURL(const QUrl& url);
    void SetOrientation(std::int32_t orientation);
    void SetColorMode(std::int32_t mode);
    // Vertical first.
    void SetResolution(std::int64_t vertical, std::int64_t horizontal);
    // 0/360 -> 1, 90/-270 -> 6, 180/-180 -> 3, 270/-90 -> 8; others leave it.
    void SetRotation(std::int64_t angle);
    void SetPassword(const QString& password);
    void SetPageRange(std::int64_t first, std::int64_t last, PageRangeMode mode);
    void SetOutputNaming(const QString& baseName, bool pageNumbering, bool overwrite);
    void SetProgressTarget(QObject* object, const char* selector);
    void SetMultithreaded(bool multithreaded);
    void SetKeepSourceResolution(bool keep);
    // text: the text part, else the image part (with the preview size).
    void SetWatermark(const WatermarkSettings& settings, bool text);

    // The current representation (0, false or 72 dpi without one).
    double PixelsWide() const;
    double PixelsHigh() const;
    double SourceWidth() const;
    double SourceHeight() const;
    QSizeF SourceSize() const;
    bool SourceHasAlpha() const;
    double SourceResolutionX() const;
    double SourceResolutionY() const;
    std::shared_ptr<platform::image::BitmapImageRep> SourceBitmapRep() const;

    // Resizing: the options turned into a resolution and a target in pixels,
    // then each representation to convert (the first, or every one when a
    // data sink is set) drawn to that target (RenderImage), or, when the
    // options' resize field is not 1, written with only its resolution
    // changed. The result is the last converted representation's.
    bool Resize(ResizeOptions options);
    bool ResizeRepresentations(ResizeOptions& options, double targetWidth, double targetHeight);
    // Before each further representation: the prepare callback, then the
    // resolution and the target computed again for the new representation.
    void PrepareRepresentation(double& targetWidth, double& targetHeight, ResizeOptions& options);

    // Rendering: the image redrawn into a bitmap of width x height pixels
    // (exchanged, with the resolutions, for quarter turns) in the colour
    // model the output type and colour mode ask for, turned and mirrored
    // by the rotation and flip, drawn into rect (points of a canvas whose
    // y axis points up), sharpened when asked, with its resolution fitted
    // to the target page; then written (WriteImage).
    bool RenderImage(const platform::image::Bitmap& image, std::uint64_t width, std::uint64_t height, bool sharpen,
                     const QRectF& rect);
    // Watermarks, drawn on a canvas of width x height pixels: each box of
    // the preview mapped onto it (AnchorWatermarkPosition) and drawn at the
    // size factor of the canvas; nothing when the preview has no size.
    void DrawText(WatermarkCanvas& context, const TextWatermarkSettings& settings, double width, double height) const;
    void DrawTextWatermark(WatermarkCanvas& context, double width, double height) const;
    void DrawImageWatermark(WatermarkCanvas& context, double width, double height) const;
    // A box of the preview mapped onto an output of width x height; the
    // size factor used is given back.
    QPointF AnchorTextWatermark(double width, double height, double& sizeFactor, double x1, double y1, double x2,
                                double y2) const;

    // width x height pixels of components samples in libjpeg's colour
    // space encoded at the converter's quality and resolution into the
    // output data.
    bool EncodeJPEGWithLibJPEG(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                               std::int32_t colourSpace, std::int32_t components);
    // The same into data of the caller's own (pages rendered at once never
    // share the output data).
    bool EncodeJPEGWithLibJPEG(std::int32_t width, std::int32_t height, const std::uint8_t* pixels,
                               std::int32_t colourSpace, std::int32_t components, QByteArray& data) const;

    // PDF pages to images (built in pdfdecode/): the selected pages of the
    // open document rendered, several at once when the job is multithreaded,
    // into one image file each in the output type, or all into one
    // multi-page TIFF (type 23). True when every page succeeded.
    bool ConvertPDFPages(bool resize, ResizeOptions options);
    // One page of that run; a failure clears the succeeded flag.
    void RenderPDFPage(const PDFPageOperation& operation);

    // Encoding and writing. The image is written to url (else the
    // destination URL), handed to the data sink, kept in memory or kept
    // itself, as the flags say; a file is replaced only by a complete one.
    bool WriteImage(const platform::image::Bitmap& image, const QUrl& url = QUrl());
    // Appends the image encoded in the output type to data.
    bool EncodeImage(const platform::image::Bitmap& image, QByteArray& data) const;
    QVariantMap CreateDestinationProperties() const;
    void CopySourceMetadata(QVariantMap& properties) const;
    // The options of the bitmap representation's own encoder; empty for
    // types that take none.
    QVariantMap BitmapRepProperties() const;
    // The image's bitmap encoded: by the bitmap representation itself when
    // the source resolution is kept and the type allows, else as EncodeImage.
    bool EncodeBitmapRep(QByteArray& out);

    // Every representation of the image in the output type: one at the
    // destination; several into a folder named after it (unique names in
    // it), or, for PDF, as the pages of one PDF at the destination. The
    // result is the last representation's (or the PDF write's).
    bool WriteAllRepresentations();
    // Each page of the PDF representation, rendered at twice its size, as
    // "name-001" and on in the destination folder. The last page's result.
    bool ConvertPDFRepToImages();

    // Type tables of the output type.
    std::int32_t SourceImageType() const;
    std::int32_t DetectImageType() const;
    QString OutputExtension() const;
    QString CreateOutputUTI() const;
    bool SupportsMetadata() const;
    bool SupportsBitmapRepEncoding() const;
    bool SupportsAlpha() const;
    int BitmapFileType() const;

    double m_quality = 0;
    std::int32_t m_outputType = 0;
    std::int32_t m_exifOrientation = 0;
    std::int32_t m_colorMode = 0;
    double m_horizontalResolution = 0;
    double m_verticalResolution = 0;
    double m_forcedResolution = 0;
    double m_targetPageWidth = 0;
    double m_targetPageHeight = 0;
    std::int64_t m_firstPage = 0;
    std::int64_t m_lastPage = 0;
    PageRangeMode m_pageRangeMode = PageRangeAll;
    std::shared_ptr<platform::image::Image> m_image;
    QUrl m_sourceURL;
    QUrl m_destinationURL;
    std::shared_ptr<platform::image::ImageRep> m_currentRep;
    platform::image::ImageRepList m_representations;
    std::shared_ptr<platform::image::PdfImageRep> m_pdfImageRep;
    QString m_password;
    QString m_outputBaseName;
    bool m_pageNumbering = false;
    bool m_overwriteOutputs = false;
    bool m_keepSourceResolution = false;
    QObject* m_progressObject = nullptr;
    const char* m_progressSelector = nullptr;
    bool m_textWatermarkOn = false;
    bool m_keepMetadata = false;
    bool m_keepOutputInMemory = false;
    bool m_imageWatermarkOn = false;
    bool m_sourceIsTemporary = false;
    bool m_keepRenderedImage = false;
    // A JPEG source drawn with its pixels as they are goes on as its own
    // bytes instead of being encoded again.
    bool m_keepUnchangedJPEG = false;
    bool m_multithreaded = false;
    std::atomic<bool> m_succeeded{true}; // shared by concurrent page renderings
    std::int64_t m_rotation = 0;
    std::int32_t m_flip = 0; // bit 0 mirrors left to right, bit 1 top to bottom
    TextWatermarkSettings m_textWatermark;
    double m_imageWatermarkBox[4] = {0, 0, 0, 0}; // left, bottom, right, top
    std::shared_ptr<platform::image::Image> m_watermarkImage;
    double m_watermarkAlpha = 0;
    double m_watermarkScale = 0;
    std::optional<QByteArray> m_outputData;
    QVariantMap m_fileAttributes;
    platform::image::Bitmap m_renderedImage;
    ImageDataSink m_dataSink = nullptr;
    PrepareRepresentationCallback m_prepareCallback = nullptr;
    void* m_dataSinkContext = nullptr;
    void* m_prepareContext = nullptr;
    std::shared_ptr<platform::pdf::PdfDocument> m_pdfDocument;

private:
    bool LoadWebPThroughTIFF(const QString& path);
    // Encoded data to the file, the data sink and memory, as the flags say.
    bool DeliverEncodedData(const QByteArray& data, const QUrl& url);
    bool SourceIsIndexed() const;
    // Whether image, the current representation's, is drawn at its own size,
    // unturned, unmirrored and without watermarks, into a JPEG.
    bool SourceDrawnUnchanged(const platform::image::Bitmap& image, std::uint64_t width, std::uint64_t height,
                              const QRectF& rect) const;
    // The source file's bytes, when it is a JPEG that can be read whole.
    std::optional<QByteArray> UnchangedSourceJPEG() const;
    // The current representation's resolution, from its pixels and points.
    void TakeCurrentRepResolution();
    // The roads of WriteAllRepresentations for one image.
    bool WriteWebPThroughTIFF(const platform::image::Bitmap& image);
    bool RetryWriteThroughTIFF(const platform::image::Bitmap& image);
    // Resize's resolution (unless only the target is asked for) and target
    // in pixels.
    void ResizeTarget(const ResizeOptions& options, bool setResolution, double& width, double& height);
    bool ResizeRepresentation(const ResizeOptions& options, const platform::image::BitmapImageRep& source,
                              double targetWidth, double targetHeight);
    bool ChangeResolutionOnly(const platform::image::Bitmap& source, double targetWidth, double targetHeight);
    void RemoveTemporaryFile();

    QString m_temporaryFile; // the decoded WebP this converter made
};

// A length in a SizeUnit as points (millimetres and centimetres; any other
// unit is taken as inches) and as inches (any other unit is taken as points).
double UnitToPoints(std::int32_t unit, double length);
double UnitToInches(std::int32_t unit, double length);

// Where a box (x1, y1)-(x2, y2) of a preview lands on an output, on axes
// pointing right and up: anchored to the near edge, the centre or the far
// edge, whichever it was closest to on each axis (0 on a tie); its gap to
// the anchor scales with the output, its own size with the size factor.
QPointF AnchorWatermarkPosition(double x1, double y1, double x2, double y2, double outputWidth, double outputHeight,
                                double previewWidth, double previewHeight, double horizontalFactor,
                                double verticalFactor);

// The drawing matrix (a, b, c, d, tx, ty: x' = a x + c y + tx, y' = b x +
// d y + ty, y pointing up) that turns a width x height picture by angle
// degrees (quarter turns only) and mirrors it by flip (bit 0 left to right,
// bit 1 top to bottom; other values are taken modulo 4).
QTransform OrientationTransform(std::uint64_t width, std::uint64_t height, std::int32_t flip, std::int64_t angle);
// The image's alpha (opaque without one) drawn as RenderImage draws the
// image: into rect, through transform, on a width x height gray bitmap.
platform::image::Bitmap CreateAlphaMask(const platform::image::Bitmap& image, std::uint64_t width, std::uint64_t height,
                                        const QTransform& transform, const QRectF& rect);
// A colour of a record as the painter takes it, in its own colour model;
// none for an invalid colour.
std::optional<QColor> CreateCGColorFromNSColor(const QColor& colour);

// The first image of encoded data, decoded; false when there is none.
bool DecodeImage(const QByteArray& data, platform::image::Bitmap* image);

// The first bitmap representation of image, in order; without one, a bitmap
// made from the image's TIFF representation. Null without an image.
std::shared_ptr<platform::image::BitmapImageRep> BitmapRepOfImage(const std::shared_ptr<platform::image::Image>& image);
