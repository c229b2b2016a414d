#pragma once
// The decoding the picture process does: the image source (libvips, the
// ImageMagick coders behind it, libwmf) and then Qt's image readers with
// all their plugins (SVG among them), each taking what the other refuses;
// enhanced metafiles through the SVG libemf2svg makes of them.
#include "platform/image/PictureDecoding.h"

#include <QString>

namespace platform::image {

// The picture's first frame within the limits; null with reason set when
// no library reads it.
QImage decodeWithLibraries(const QByteArray& bytes, const PictureLimits& limits, QString& reason);

} // namespace platform::image
