// Reading an image file by its first bytes, and raw YUV 4:2:0 into a picture
// whose size is already set.
#include "engine/codecs/ImageFileReaders.h"

#include "engine/codecs/CodecLog.h"

#include <cstdlib>

// qsort comparator over ICC segments; sequence numbers come from a single nonzero byte, so the
// subtraction stays small and cannot overflow.
int CompareICCSegments(const void* a, const void* b)
{
    return static_cast<const ICCSegment*>(a)->sequence - static_cast<const ICCSegment*>(b)->sequence;
}

namespace {

// Reads height rows of width bytes each from a file of tightly packed rows into a plane whose rows
// start stride bytes apart; one short read fails the whole plane.
bool readPlane(FILE* file, std::uint8_t* plane, int stride, int width, int height)
{
    for (int y = 0; y < height; ++y)
        if (std::fread(plane + std::ptrdiff_t(y) * stride, std::size_t(width), 1, file) != 1)
            return false;
    return true;
}

int readRawYUV(FILE* file, WebPPicture* picture)
{
    // use_argb is cleared so that WebPPictureAlloc makes Y, U and V planes, and the caller's
    // choice is honoured at the end by converting to ARGB.
    const int useArgb = picture->use_argb;
    picture->use_argb = 0;
    if (!WebPPictureAlloc(picture))
        return 0;
    // Chroma planes are half size, rounded up: a 5x3 picture reads 15 Y bytes, then 3x2 = 6 bytes
    // for U and 6 for V.
    const int uvWidth = (picture->width + 1) / 2, uvHeight = (picture->height + 1) / 2;
    if (!readPlane(file, picture->y, picture->y_stride, picture->width, picture->height)
        || !readPlane(file, picture->u, picture->uv_stride, uvWidth, uvHeight)
        || !readPlane(file, picture->v, picture->uv_stride, uvWidth, uvHeight))
        return 0;
    return useArgb ? WebPPictureYUVAToARGB(picture) : 1;
}

enum class FileKind { Unknown, PNG, JPEG, TIFF };

FileKind kindOf(const std::uint8_t (&head)[4])
{
    // The bytes are packed most significant first, so the constants compare in file order; JPEG is
    // matched on three bytes only, and TIFF in both its byte orders.
    const std::uint32_t value = std::uint32_t(head[0]) << 24 | head[1] << 16 | head[2] << 8 | head[3];
    if (value == 0x89504E47)
        return FileKind::PNG;
    if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return FileKind::JPEG;
    if (value == 0x49492A00 || value == 0x4D4D002A)
        return FileKind::TIFF;
    return FileKind::Unknown;
}

} // namespace

int LoadPictureFromImageFile(const char* path, WebPPicture* picture, int keepAlpha, PictureMetadata* metadata)
{
    if (!path || !picture)
        return 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        qCWarning(lcCodecs, "Error! Cannot open input file '%s'", path);
        return 0;
    }
    int ok = 0;
    // A picture whose size is already set is taken as raw YUV, with no signature check.
    if (picture->width != 0 && picture->height != 0) {
        ok = readRawYUV(file, picture);
    } else {
        std::uint8_t head[4] = {};
        // The rewind lets each reader start at the file's first byte; a file shorter than four
        // bytes ends as a failure.
        if (std::fread(head, 4, 1, file) == 1 && std::fseek(file, 0, SEEK_SET) == 0) {
            switch (kindOf(head)) {
            case FileKind::PNG:
                ok = LoadPictureFromPNGFile(file, picture, keepAlpha, metadata);
                break;
            case FileKind::JPEG:
                ok = LoadPictureFromJPEGFile(file, picture, metadata);
                break;
            case FileKind::TIFF:
                // The TIFF reader gets the path rather than the open file.
                ok = LoadPictureFromTIFFFile(path, picture, keepAlpha, metadata);
                break;
            case FileKind::Unknown:
                break;
            }
        }
    }
    // An unknown signature also ends here, with ok still 0.
    if (!ok)
        qCWarning(lcCodecs, "Error! Could not process file %s", path);
    std::fclose(file);
    return ok;
}
