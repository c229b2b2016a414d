// The TIFF reader of the WebP encoder, over libtiff's RGBA interface: the
// first page in straight RGBA, its ICC profile and XMP packet.
#include "engine/codecs/CodecLog.h"
#include "engine/codecs/ImageFileReaders.h"

#include <tiffio.h>

#include <cstdlib>

namespace {

// Pairs a libtiff tag with the PictureMetadata member its bytes go to.
struct TIFFMetadataRow {
    ttag_t tag;
    MetadataPayload PictureMetadata::*payload;
};

// Only the ICC profile and XMP come from tags; EXIF is not read here.
const TIFFMetadataRow kTIFFMetadataMap[] = {
    {TIFFTAG_ICCPROFILE, &PictureMetadata::iccp},
    {TIFFTAG_XMLPACKET, &PictureMetadata::xmp},
};

// libtiff gives each tag's byte count and a pointer to bytes it owns, which are copied out. A
// payload already filled is kept, so the first value wins. A failed copy, including one of a tag
// with zero bytes, makes the whole extraction fail.
bool extractMetadata(TIFF* tif, PictureMetadata* metadata)
{
    for (const TIFFMetadataRow& row : kTIFFMetadataMap) {
        std::uint32_t size = 0;
        void* bytes = nullptr;
        MetadataPayload* payload = &(metadata->*row.payload);
        if (TIFFGetField(tif, row.tag, &size, &bytes) && !payload->bytes
            && !PictureMetadataCopy(static_cast<const std::uint8_t*>(bytes), size, payload))
            return false;
    }
    return true;
}

// libtiff's RGBA pixels come premultiplied, whether the file stores its
// alpha so or straight; WebP takes straight colour.
void unpremultiply(std::uint32_t* raster, std::uint64_t count)
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(raster);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint8_t* pixel = bytes + 4 * i;
        const unsigned alpha = pixel[3];
        // Fully transparent pixels keep their zeros and opaque ones need no change.
        if (alpha == 0 || alpha == 255)
            continue;
        for (int c = 0; c < 3; ++c) {
            // Rounded division by alpha: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128; a
            // colour above its alpha would exceed 255 and is clamped.
            const unsigned straight = (pixel[c] * 255u + alpha / 2) / alpha;
            pixel[c] = std::uint8_t(straight > 255 ? 255 : straight);
        }
    }
}

int readFirstPage(TIFF* tif, WebPPicture* picture, int keepAlpha, PictureMetadata* metadata)
{
    const int directories = TIFFNumberOfDirectories(tif);
    // Only the directory libtiff opened at, the first, is read; the others are counted only for
    // the warning.
    if (directories > 1)
        qCWarning(lcCodecs,
                  "Warning: multi-directory TIFF files are not supported.\n"
                  "Only the first will be used, %d will be ignored.",
                  directories - 1);
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
        qCWarning(lcCodecs, "Error! Cannot retrieve TIFF image dimensions.");
        return 0;
    }
    // WebP holds no larger picture: refused before the raster is made.
    if (width == 0 || height == 0 || width > std::uint32_t(kMaxPictureSide)
        || height > std::uint32_t(kMaxPictureSide)) {
        qCWarning(lcCodecs, "Error! TIFF image %ux%u cannot be a WebP picture.", width, height);
        return 0;
    }
    const std::uint64_t count = std::uint64_t(width) * height;
    auto* raster = static_cast<std::uint32_t*>(std::malloc(std::size_t(count) * sizeof(std::uint32_t)));
    if (!raster) {
        qCWarning(lcCodecs, "Error allocating TIFF RGBA memory!");
        return 0;
    }
    // The last argument makes libtiff stop at the first read error; ORIENTATION_TOPLEFT puts the
    // top row first whatever the file's own orientation.
    int ok = TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1);
    if (ok) {
        unpremultiply(raster, count);
        picture->width = int(width);
        picture->height = int(height);
        picture->use_argb = 1;
        const auto* rgba = reinterpret_cast<const std::uint8_t*>(raster);
        // The raster is width * 4 bytes a row; without alpha the RGBX import skips the fourth byte
        // of each pixel.
        ok = keepAlpha ? WebPPictureImportRGBA(picture, rgba, int(width * 4))
                       : WebPPictureImportRGBX(picture, rgba, int(width * 4));
    }
    // Freed before the metadata is read, since the import gives the picture its own pixels.
    std::free(raster);
    if (ok && metadata) {
        // On failure both the metadata and the picture are released, so the caller is not left
        // with a half-filled result.
        if (!extractMetadata(tif, metadata)) {
            qCWarning(lcCodecs, "Error extracting TIFF metadata!");
            PictureMetadataFree(metadata);
            WebPPictureFree(picture);
            return 0;
        }
        std::uint64_t exifOffset = 0;
        // The EXIF directory is only detected, to warn that it is dropped.
        if (TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset))
            qCWarning(lcCodecs, "Warning: EXIF extraction from TIFF is unsupported.");
    }
    return ok;
}

} // namespace

int LoadPictureFromTIFFFile(const char* path, WebPPicture* picture, int keepAlpha, PictureMetadata* metadata)
{
    if (!path || !picture)
        return 0;
    TIFF* tif = TIFFOpen(path, "r");
    if (!tif) {
        qCWarning(lcCodecs, "Error! Cannot open TIFF file '%s'", path);
        return 0;
    }
    const int ok = readFirstPage(tif, picture, keepAlpha, metadata);
    TIFFClose(tif);
    // readFirstPage may already have freed the metadata; freeing again is harmless because each
    // payload is reset after release.
    if (!ok && metadata)
        PictureMetadataFree(metadata);
    return ok;
}
