#pragma once
// Pictures of untrusted documents, decoded so that a damaged one can fail
// only itself. JPEG, BMP and GIF are read in process by Qt's readers (over
// libjpeg-turbo), PNG by libpng (Qt's reader lets libpng print its errors),
// TIFF by libtiff with a bound on its allocations, WebP by libwebp and JPEG
// 2000 by OpenJPEG once its header is checked. Everything else, and what those refuse, goes to a decoding
// process of our own (ImageMagick's coders, libwmf, libvips, Qt's SVG
// reader), which a crash, a hang or an exhausted memory ends without taking
// the program with it.
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace platform::image {

struct PictureLimits {
    qint64 pixels = 0; // width x height
    int side = 0; // longest side

    bool admits(QSize size) const
    {
        return size.width() > 0 && size.height() > 0 && size.width() <= side && size.height() <= side
            && qint64(size.width()) * size.height() <= pixels;
    }
};

// The picture's first frame, or null (the reason logged) when it does not
// decode within the limits and in bounded time and memory.
QImage decodePicture(const QByteArray& bytes, const PictureLimits& limits);

} // namespace platform::image
