/*
 * Decodes a still WebP picture in process with libwebp. It returns a null image when the header
 * does not parse, the picture is animated, its size falls outside the limits, or decoding fails.
 */
#include "platform/image/ImageLog_p.h"
#include "platform/image/InProcessReaders_p.h"

#include <webp/decode.h>

namespace platform::image {

QImage readWebPPicture(const QByteArray& bytes, const PictureLimits& limits)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        return {};
    // Animated and oversized pictures are refused from the header alone, before any pixel memory
    // is allocated.
    if (features.has_animation || !limits.admits(QSize(features.width, features.height))) {
        qCInfo(lcImage) << "WebP of" << features.width << "x" << features.height
                        << "pixels, animated:" << bool(features.has_animation) << "not read in process";
        return {};
    }
    QImage image(features.width, features.height, QImage::Format_RGBA8888);
    // libwebp decodes straight into the QImage's own buffer, using the image's row stride, so no
    // copy follows. A null image here means the allocation failed.
    if (image.isNull()
        || !WebPDecodeRGBAInto(data, size, image.bits(), size_t(image.sizeInBytes()), int(image.bytesPerLine()))) {
        qCInfo(lcImage) << "WebP does not decode";
        return {};
    }
    return image;
}

} // namespace platform::image
