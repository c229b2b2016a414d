#pragma once
// Readers of the libraries that are safe to run in the program itself on
// damaged data, given bounds: libpng, libtiff with a limit on each
// allocation, libwebp, and OpenJPEG once the header is checked. Each answers
// null (the reason logged, as are the library's own messages) for what it
// does not read completely within the limits; the caller then hands the
// picture to the decoding process.
#include "platform/image/PictureDecoding.h"

namespace platform::image {

// A PNG as 8-bit gray, RGB or RGBA.
QImage readPngPicture(const QByteArray& bytes, const PictureLimits& limits);
// The first page of a TIFF, as premultiplied RGBA.
QImage readTiffPicture(const QByteArray& bytes, const PictureLimits& limits);
// A still WebP (the first frame of none other), as RGBA.
QImage readWebPPicture(const QByteArray& bytes, const PictureLimits& limits);
// A JPEG 2000 file or codestream of gray, RGB or sYCC samples without
// subsampling, with or without alpha.
QImage readJpeg2000Picture(const QByteArray& bytes, const PictureLimits& limits);

} // namespace platform::image
