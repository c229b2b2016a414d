// The PNG reader of the WebP encoder, over libpng: 8-bit RGB or RGBA rows,
// and the EXIF, XMP and ICC profile of the text and iCCP chunks.
#include "engine/codecs/CodecLog.h"
#include "engine/codecs/ImageFileReaders.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

// Memory one chunk (text, profile) may take, and how many ancillary chunks
// are kept: a chunk claiming gigabytes is refused, not allocated.
// Profiles and metadata packets of real files are far smaller.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(32) << 20;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;

// PNG text chunks that carry metadata, by keyword.
struct PNGMetadataRow {
    const char* keyword;
    int (*handle)(const char* text, std::size_t length, MetadataPayload* payload);
    MetadataPayload PictureMetadata::*payload;
};

int copyText(const char* text, std::size_t length, MetadataPayload* payload)
{
    return PictureMetadataCopy(reinterpret_cast<const std::uint8_t*>(text), length, payload);
}

const PNGMetadataRow kPNGMetadataMap[] = {
    {"Raw profile type exif", ParseRawProfileText, &PictureMetadata::exif},
    {"Raw profile type xmp", ParseRawProfileText, &PictureMetadata::xmp},
    {"Raw profile type APP1", ParseRawProfileText, &PictureMetadata::exif},
    {"XML:com.adobe.xmp", copyText, &PictureMetadata::xmp},
};

void PNGFileErrorHandler(png_structp png, png_const_charp message)
{
    if (message)
        qCWarning(lcCodecs, "libpng error: %s", message);
    longjmp(png_jmpbuf(png), 1);
}

// libpng only warns about a chunk longer than the limit and then allocates
// it all the same: that warning ends the read.
void PNGFileWarningHandler(png_structp png, png_const_charp message)
{
    qCWarning(lcCodecs, "libpng warning: %s", message ? message : "");
    if (message && std::strstr(message, "chunk data is too large"))
        longjmp(png_jmpbuf(png), 1);
}

bool extractMetadata(png_structp png, png_infop info, PictureMetadata* metadata)
{
    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        const png_text& text = texts[i];
        for (const PNGMetadataRow& row : kPNGMetadataMap) {
            if (!text.key || std::strcmp(text.key, row.keyword) != 0)
                continue;
            MetadataPayload* payload = &(metadata->*row.payload);
            if (payload->bytes) {
                qCWarning(lcCodecs, "Ignoring additional '%s'", row.keyword);
                continue;
            }
            const bool international
                = text.compression == PNG_ITXT_COMPRESSION_NONE || text.compression == PNG_ITXT_COMPRESSION_zTXt;
            const std::size_t length = international ? text.itxt_length : text.text_length;
            if (!row.handle(text.text, length, payload)) {
                qCWarning(lcCodecs, "Failed to process: '%s'", row.keyword);
                return false;
            }
        }
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && !metadata->iccp.bytes
        && !PictureMetadataCopy(profile, profileLength, &metadata->iccp))
        return false;
    return true;
}

struct PNGRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    std::uint8_t* rows = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool alpha = false;
};

// Everything that may end in a libpng error, under the recovery point: a
// library error comes back here as 0.
int readImage(PNGRead* read, FILE* file, int keepAlpha, PictureMetadata* metadata)
{
    png_structp png = read->png;
    if (setjmp(png_jmpbuf(png)))
        return 0;
    png_init_io(png, file);
    png_read_info(png, read->info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    if (!png_get_IHDR(png, read->info, &width, &height, &bitDepth, &colourType, &interlace, nullptr, nullptr))
        return 0;
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        // At every depth: the rows are read three or four bytes a pixel.
        png_set_gray_to_rgb(png);
    }
    bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
    if (png_get_valid(png, read->info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        alpha = true;
    }
    if (!keepAlpha) {
        png_set_strip_alpha(png);
        alpha = false;
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, read->info);

    const std::uint64_t stride = std::uint64_t(alpha ? 4 : 3) * width;
    // The transforms above must give exactly that row; anything else would
    // write past the rows.
    if (png_get_rowbytes(png, read->info) != stride)
        return 0;
    read->rows = static_cast<std::uint8_t*>(std::malloc(std::size_t(stride * height)));
    if (!read->rows)
        return 0;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            png_bytep row = read->rows + y * stride;
            png_read_rows(png, &row, nullptr, 1);
        }
    png_read_end(png, read->endInfo);
    if (metadata && (!extractMetadata(png, read->info, metadata) || !extractMetadata(png, read->endInfo, metadata))) {
        qCWarning(lcCodecs, "Error extracting PNG metadata!");
        return 0;
    }
    read->width = int(width);
    read->height = int(height);
    read->stride = int(stride);
    read->alpha = alpha;
    return 1;
}

} // namespace

int LoadPictureFromPNGFile(FILE* file, WebPPicture* picture, int keepAlpha, PictureMetadata* metadata)
{
    if (!file || !picture)
        return 0;
    PNGRead read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGFileErrorHandler, PNGFileWarningHandler);
    if (!read.png)
        return 0;
    // WebP holds no larger picture: refused from the header, before the rows.
    png_set_user_limits(read.png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(read.png, kMaxChunkBytes);
    png_set_chunk_cache_max(read.png, kMaxAncillaryChunks);
    read.info = png_create_info_struct(read.png);
    read.endInfo = png_create_info_struct(read.png);
    int ok = read.info && read.endInfo && readImage(&read, file, keepAlpha, metadata);
    png_destroy_read_struct(&read.png, &read.info, &read.endInfo);
    if (ok) {
        picture->width = read.width;
        picture->height = read.height;
        picture->use_argb = 1;
        ok = read.alpha ? WebPPictureImportRGBA(picture, read.rows, read.stride)
                        : WebPPictureImportRGB(picture, read.rows, read.stride);
    }
    std::free(read.rows);
    if (!ok && metadata)
        PictureMetadataFree(metadata);
    return ok;
}
