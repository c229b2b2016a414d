#pragma once
// A bitmap representation: a frame of an image source, decoded when its
// pixels are first asked for, or pixels given directly.
#include "platform/image/ImageRep.h"
#include "platform/image/ImageSource.h"

#include <QByteArray>
#include <QVariantMap>

#include <memory>
#include <mutex>

namespace platform::image {

class BitmapImageRep : public ImageRep {
public:
    // Frame index of source, not decoded yet.
    BitmapImageRep(std::shared_ptr<ImageSource> source, int index);
    explicit BitmapImageRep(const Bitmap& bitmap);
    // The first frame of TIFF data (or any data an image source reads).
    static std::shared_ptr<BitmapImageRep> fromData(const QByteArray& data);

    bool isBitmap() const override { return true; }
    int pixelsWide() const override;
    int pixelsHigh() const override;
    bool hasAlpha() const override;
    Bitmap rasterize(double scale = 0) const override;

    // The frame's pixels, decoded as they are read (see
    // ImageSource::imageOnDemand); null when the frame cannot be decoded.
    Bitmap bitmap() const;
    // The frame's pixels to be drawn at drawn pixels: decoded smaller where
    // the decoder shrinks as it decodes, yet at least twice that size so
    // that resampling still smooths it; else bitmap().
    Bitmap bitmapFor(const QSizeF& drawn) const;
    // The frame's properties (ImagePropertyKeys.h); for given pixels, their size.
    QVariantMap properties() const;
    // The frame encoded by itself in a BitmapFileType, at the resolution its
    // size in points gives, with the options NSImageCompressionMethod (TIFF)
    // and NSImageCompressionFactor (JPEG, JPEG 2000); no metadata. Empty
    // when it cannot be encoded.
    QByteArray representation(int fileType, const QVariantMap& options) const;
    // The source this frame belongs to; null for given pixels.
    std::shared_ptr<ImageSource> source() const { return m_source; }
    int frameIndex() const { return m_index; }

protected:
    QSizeF naturalSize() const override;

private:
    std::shared_ptr<ImageSource> m_source;
    int m_index = 0;
    QVariantMap m_properties;
    mutable std::once_flag m_decoded;
    mutable Bitmap m_bitmap;
};

} // namespace platform::image
