/*
 * Decodes the first page of a TIFF held in memory into premultiplied RGBA through libtiff's
 * client-callback interface, or answers a null image with the reason logged. A MemoryFile serves
 * as the handle for every I/O callback and as the error handler's data, so read position and first
 * error share one object. openTiff caps each libtiff allocation. readTiffPicture then checks the
 * page size against the limits and asks libtiff whether its RGBA reader supports the page before
 * decoding.
 */
#include "platform/image/ImageLog_p.h"
#include "platform/image/InProcessReaders_p.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>

namespace platform::image {

namespace {

// libtiff's largest single allocation (a strip or tile buffer, a table): a
// picture's own pixels are bounded by the limits, and a header claiming
// strips larger than this is hostile.
constexpr tmsize_t kMaxTiffAllocation = 256 * 1024 * 1024;

struct MemoryFile {
    const QByteArray* bytes;
    // The read position may pass the end after a seek; readFile then returns 0.
    toff_t at = 0;
    QString error; // libtiff's first error
};

tmsize_t readFile(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<MemoryFile*>(handle);
    const toff_t total = toff_t(file->bytes->size());
    // A read is cut short at the end: asking for 100 bytes with 40 left copies and returns 40.
    const tmsize_t count = file->at >= total ? 0 : tmsize_t(std::min<toff_t>(toff_t(size), total - file->at));
    if (count > 0)
        std::memcpy(buffer, file->bytes->constData() + file->at, size_t(count));
    file->at += toff_t(count);
    return count;
}

// The file is opened read-only, so every write fails.
tmsize_t writeFile(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekFile(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<MemoryFile*>(handle);
    // Any whence other than SEEK_CUR or SEEK_END is taken as SEEK_SET. No bound is applied; an
    // offset past the end only makes later reads return 0.
    const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? toff_t(file->bytes->size()) : 0;
    file->at = base + offset;
    return file->at;
}

int closeFile(thandle_t) { return 0; }

toff_t sizeOfFile(thandle_t handle) { return toff_t(static_cast<MemoryFile*>(handle)->bytes->size()); }

int mapFile(thandle_t handle, void** base, toff_t* size)
{
    // The whole QByteArray is mapped in place, so unmapFile has nothing to release.
    auto* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<char*>(file->bytes->constData());
    *size = toff_t(file->bytes->size());
    return 1;
}

void unmapFile(thandle_t, void*, toff_t) { }

int keepError(TIFF*, void* data, const char* module, const char* format, va_list arguments)
{
    auto* file = static_cast<MemoryFile*>(data);
    if (file->error.isEmpty()) {
        char text[512];
        // The message is cut at 511 characters and prefixed with the module name when libtiff
        // gives one.
        std::vsnprintf(text, sizeof text, format, arguments);
        file->error = QString::fromUtf8(module ? module : "") + QStringLiteral(": ") + QString::fromUtf8(text);
    }
    return 1; // not to standard error as well
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* openTiff(MemoryFile& file)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
    // The tiff handle keeps a pointer to file, so file must outlive it until TIFFClose.
    TIFF* tiff = TIFFClientOpenExt("picture", "r", &file, readFile, writeFile, seekFile, closeFile, sizeOfFile, mapFile,
                                   unmapFile, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

} // namespace

QImage readTiffPicture(const QByteArray& bytes, const PictureLimits& limits)
{
    MemoryFile file{&bytes, 0, {}};
    TIFF* tiff = openTiff(file);
    if (!tiff) {
        qCInfo(lcImage) << "TIFF not opened:" << file.error;
        return {};
    }
    QImage image;
    uint32_t width = 0, height = 0;
    char message[1024] = {};
    // Width and height are compared with side as unsigned values before the int casts, so a value
    // above INT_MAX is rejected and never wraps.
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) != 1
        || width > uint32_t(limits.side) || height > uint32_t(limits.side)
        || !limits.admits(QSize(int(width), int(height)))) {
        qCInfo(lcImage) << "TIFF of" << width << "x" << height << "pixels outside the limits";
    } else if (!TIFFRGBAImageOK(tiff, message)) {
        qCInfo(lcImage) << "TIFF not read by libtiff:" << message;
    } else {
        // libtiff's raster rows are 32-bit ABGR words: R, G, B, A in memory
        // on a little-endian machine, with the colour premultiplied.
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        image = QImage(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull()
            || !TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(image.bits()),
                                          ORIENTATION_TOPLEFT, 1)) {
            qCInfo(lcImage) << "TIFF does not decode:" << file.error;
            image = {};
        }
    }
    // Reached from all three branches, so the handle is closed whether or not the page decoded.
    TIFFClose(tiff);
    return image;
}

} // namespace platform::image
