/*
 * Decodes a picture with the broader set of libraries. Enhanced metafiles are converted to SVG and
 * read by Qt. Everything else goes first through ImageSource and, when that yields nothing,
 * through Qt's readers with format detection. Each path checks both the declared and the decoded
 * size against the limits.
 */
#include "platform/image/decoder/LibraryDecoding.h"

#include "platform/image/decoder/EnhancedMetafile.h"

#include "platform/image/ImageLibraries_p.h"
#include "platform/image/ImageLog_p.h"
#include "platform/image/ImagePropertyKeys.h"
#include "platform/image/ImageSource.h"

#include <QBuffer>
#include <QImageReader>

namespace platform::image {

namespace {

QImage imageSourcePixels(const QByteArray& bytes, const PictureLimits& limits)
{
    const auto source = ImageSource::fromData(bytes, {limits.pixels});
    if (!source)
        return {};
    const QVariantMap properties = source->properties(0);
    // Frame 0's declared size is checked before its pixels are requested; absent properties read
    // as 0, which admits refuses.
    const QSize declared(properties.value(keys::kCGImagePropertyPixelWidth).toInt(),
                         properties.value(keys::kCGImagePropertyPixelHeight).toInt());
    if (!limits.admits(declared))
        return {};
    const QImage image = source->image(0).toQImage();
    // Checked again because the decoded size may differ from what the properties declared.
    return limits.admits(image.size()) ? image : QImage();
}

QImage decodeWithImageSource(const QByteArray& bytes, const PictureLimits& limits)
{
    // libvips 8.14 may answer pixels whose decoding failed as made when its
    // pool's end and the error race; the message the decoder left says so.
    // Such a picture goes to the next reader.
    if (!ensureImageLibraries())
        return {};
    // Any pending error is taken first, so the one read afterwards belongs to this decode alone.
    takeVipsError();
    const QImage image = imageSourcePixels(bytes, limits);
    const QString failure = takeVipsError();
    // An error with a null image is an ordinary failure; only pixels reported alongside an error
    // are discarded.
    if (!failure.isEmpty() && !image.isNull()) {
        qCInfo(lcImage) << "pixels made despite an error:" << failure;
        return {};
    }
    return image;
}

QImage decodeWithQt(const QByteArray& bytes, const PictureLimits& limits, QString& reason)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // No format is named, so Qt picks a reader by content, unlike the single-format in-process
    // readers.
    QImageReader reader(&buffer);
    const QSize declared = reader.size();
    if (declared.isValid() && !limits.admits(declared)) {
        reason = QStringLiteral("picture of %1 x %2 pixels outside the limits")
                     .arg(declared.width())
                     .arg(declared.height());
        return {};
    }
    QImage image;
    if (!reader.read(&image)) {
        reason = QStringLiteral("no reader takes the picture (%1)").arg(reader.errorString());
        return {};
    }
    if (!limits.admits(image.size())) {
        reason = QStringLiteral("picture of %1 x %2 pixels outside the limits").arg(image.width()).arg(image.height());
        return {};
    }
    return image;
}

} // namespace

QImage decodeWithLibraries(const QByteArray& bytes, const PictureLimits& limits, QString& reason)
{
    governQtImageReaderLogging();
    // An enhanced metafile no library here reads: drawn from the SVG it makes.
    if (isEnhancedMetafile(bytes)) {
        // The SVG is made at most limits.side pixels on a side; decodeWithQt still checks both
        // limits on what it renders.
        const QByteArray svg = enhancedMetafileSvg(bytes, limits.side);
        if (svg.isEmpty()) {
            reason = QStringLiteral("enhanced metafile not converted");
            return {};
        }
        return decodeWithQt(svg, limits, reason);
    }
    const QImage image = decodeWithImageSource(bytes, limits);
    // Qt's readers are the fallback whenever ImageSource gives a null image, including when the
    // image libraries fail to start.
    return image.isNull() ? decodeWithQt(bytes, limits, reason) : image;
}

} // namespace platform::image
