/*
 * Decodes a picture by recognising its type from its leading bytes and trying the matching
 * in-process reader. When that yields nothing, the bytes go to the shared DecoderProcess, and its
 * reason for a failure is logged. Every reader checks its result against the PictureLimits.
 */
#include "platform/image/PictureDecoding.h"

#include "platform/image/DecoderProcess_p.h"
#include "platform/image/ImageLog_p.h"
#include "platform/image/InProcessReaders_p.h"

#include <QBuffer>
#include <QImageReader>

namespace platform::image {

namespace {

enum class PictureType { Png, Jpeg, Bmp, Gif, Tiff, WebP, Jpeg2000, Other };

// Only the signature at the start decides the type. Anything unrecognised is Other, which
// readInProcess declines, sending it straight to the decoder process.
PictureType typeOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureType::Png;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return PictureType::Jpeg;
    if (bytes.startsWith("BM"))
        return PictureType::Bmp;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PictureType::Gif;
    if (bytes.startsWith("II*\0") || bytes.startsWith("MM\0*"))
        return PictureType::Tiff;
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return PictureType::WebP;
    // The second signature is built with an explicit length of 12 because it contains NUL bytes.
    if (bytes.startsWith("\xFF\x4F\xFF\x51") || bytes.startsWith(QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12)))
        return PictureType::Jpeg2000;
    return PictureType::Other;
}

// Qt's reader of one format (no other is tried), checked by the size its
// header gives before it decodes.
QImage readWithQt(const QByteArray& bytes, const char* format, const PictureLimits& limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // With auto-detection off, bytes mislabelled by their signature cannot reach another format's
    // reader.
    reader.setAutoDetectImageFormat(false);
    // The header's size is checked before reading, so an oversized picture is refused without
    // decoding. An invalid declared size leaves the check to the decoded image.
    const QSize declared = reader.size();
    if (declared.isValid() && !limits.admits(declared))
        return {};
    QImage image;
    if (!reader.read(&image) || !limits.admits(image.size()))
        return {};
    return image;
}

QImage readInProcess(const QByteArray& bytes, PictureType type, const PictureLimits& limits)
{
    switch (type) {
    case PictureType::Png:
        return readPngPicture(bytes, limits);
    case PictureType::Jpeg:
        return readWithQt(bytes, "jpeg", limits);
    case PictureType::Bmp:
        return readWithQt(bytes, "bmp", limits);
    case PictureType::Gif:
        return readWithQt(bytes, "gif", limits);
    case PictureType::Tiff:
        return readTiffPicture(bytes, limits);
    case PictureType::WebP:
        return readWebPPicture(bytes, limits);
    case PictureType::Jpeg2000:
        return readJpeg2000Picture(bytes, limits);
    case PictureType::Other:
        break;
    }
    return {};
}

} // namespace

QImage decodePicture(const QByteArray& bytes, const PictureLimits& limits)
{
    if (bytes.isEmpty())
        return {};
    governQtImageReaderLogging();
    const QImage image = readInProcess(bytes, typeOf(bytes), limits);
    if (!image.isNull())
        return image;
    QString reason;
    // A picture the in-process readers refuse for any reason, its size included, is tried again in
    // the decoder process under the same limits.
    const QImage decoded = DecoderProcess::shared().decode(bytes, limits, reason);
    if (decoded.isNull())
        qCInfo(lcImage) << "picture left out:" << reason;
    return decoded;
}

} // namespace platform::image
