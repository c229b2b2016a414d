/*
 * Encodes an image file to WebP in memory, then writes the result to a temporary file beside the
 * output and renames it into place. When no metadata chunk is due, WriteWebPFileWithMetadata
 * copies the encoder's RIFF data unchanged. Otherwise it rewrites the RIFF size, either adds flags
 * to an existing VP8X chunk or builds a new one, and places ICCP before the image data and EXIF
 * and XMP after it. kChunks links each keepMetadata bit to its VP8X flag, its PictureMetadata
 * member and its chunk code, and its indexes fix that order.
 */
#include "engine/codecs/WebPEncoder.h"

#include "engine/codecs/CodecLog.h"
#include "engine/codecs/ImageFileReaders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The RIFF size field is 32 bits wide and counts itself and the form type.
constexpr std::uint64_t kMaxRiffSize = 0xFFFFFFFFull - 9;
// Holds "RIFF", the 32-bit size and "WEBP"; the first chunk's code starts right after it.
constexpr std::size_t kRiffHeaderSize = 12;
constexpr std::size_t kChunkHeaderSize = 8;
// An 8-byte chunk header plus a 10-byte payload of flags, reserved bytes and two 24-bit
// dimensions.
constexpr std::size_t kVP8XChunkSize = 18;
// Where the lossless header's alpha-is-used bit sits: the signature byte,
// then 14 bits each of width and height.
constexpr std::size_t kVP8LAlphaByte = 24;
constexpr std::uint8_t kVP8LAlphaBit = 0x10;

struct MetadataChunk {
    int bit;
    std::uint8_t flag;
    MetadataPayload PictureMetadata::*payload;
    const char* fourcc;
};

// The indexes matter: the writer calls chunk(1) for ICCP before the image, then chunk(0) and
// chunk(2).
const MetadataChunk kChunks[] = {
    {kKeepMetadataEXIF, kVP8XFlagEXIF, &PictureMetadata::exif, "EXIF"},
    {kKeepMetadataICCP, kVP8XFlagICCP, &PictureMetadata::iccp, "ICCP"},
    {kKeepMetadataXMP, kVP8XFlagXMP, &PictureMetadata::xmp, "XMP "},
};

// A chunk is due only when it was asked for and its payload has bytes, so an empty payload adds
// neither a chunk nor a flag.
bool due(const PictureMetadata* metadata, int keep, const MetadataChunk& chunk)
{
    return metadata && (keep & chunk.bit) && (metadata->*chunk.payload).bytes && (metadata->*chunk.payload).size > 0;
}

// A new file beside path, with the permissions a new file gets.
FILE* openBeside(const char* path, std::string* temporary)
{
    *temporary = std::string(path) + ".XXXXXX";
    // mkstemp replaces the XXXXXX in place, so temporary ends up holding the real name that is
    // later renamed or unlinked.
    const int fd = mkstemp(temporary->data());
    if (fd < 0) {
        temporary->clear();
        return nullptr;
    }
    // umask can only be read by setting it, so it is set to 0 and restored at once; the file then
    // gets 0666 less the mask instead of mkstemp's owner-only mode.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temporary->c_str());
        temporary->clear();
    }
    return file;
}

} // namespace

int WriteLittleEndianValue(FILE* out, std::uint32_t value, int bytes)
{
    if (!out || bytes < 1 || bytes > 4)
        return 0;
    std::uint8_t buffer[4];
    // For example, 0x0A in 4 bytes gives 0A 00 00 00; with 3 bytes only the low 24 bits are
    // written.
    for (int i = 0; i < bytes; ++i)
        buffer[i] = std::uint8_t(value >> (8 * i));
    return std::fwrite(buffer, std::size_t(bytes), 1, out) == 1;
}

int WriteRiffMetadataChunk(FILE* out, const char fourcc[4], const MetadataPayload* payload)
{
    if (!out || !payload || payload->size > 0xFFFFFFFFull)
        return 0;
    static const std::uint8_t zero = 0;
    // The size field holds the payload size without the pad; a 5-byte payload takes 8 + 5 + 1 = 14
    // bytes.
    return std::fwrite(fourcc, 4, 1, out) == 1 && WriteLittleEndianValue(out, std::uint32_t(payload->size), 4)
        && (payload->size == 0 || std::fwrite(payload->bytes, std::size_t(payload->size), 1, out) == 1)
        && ((payload->size & 1) == 0 || std::fwrite(&zero, 1, 1, out) == 1);
}

int WriteWebPFileWithMetadata(FILE* out, const WebPPicture* picture, const WebPMemoryWriter* writer,
                              const PictureMetadata* metadata, int keepMetadata, int* written)
{
    std::uint8_t flags = 0;
    std::uint64_t metadataSize = 0;
    for (const MetadataChunk& chunk : kChunks)
        if (due(metadata, keepMetadata, chunk)) {
            const std::uint64_t size = (metadata->*chunk.payload).size;
            flags |= chunk.flag;
            metadataSize += size + (size & 1) + kChunkHeaderSize;
        }
    if (written)
        *written = 0;
    // The first chunk's code is read at offset 12, so both the RIFF header and the first chunk
    // header must be present.
    if (!out || !picture || !writer || !writer->mem || writer->size < kRiffHeaderSize + kChunkHeaderSize)
        return 0;
    const std::uint8_t* webp = writer->mem;
    const std::size_t size = writer->size;
    const bool hasVP8X = std::memcmp(webp + kRiffHeaderSize, "VP8X", 4) == 0;
    const std::uint64_t addedVP8X = flags != 0 && !hasVP8X ? kVP8XChunkSize : 0;
    // size - 8 is the encoder's own RIFF size value. For example, 1000 bytes plus a 101-byte EXIF
    // chunk (110 bytes with header and pad) and a new VP8X chunk give 992 + 110 + 18 = 1120.
    if (size - 8 + metadataSize + addedVP8X > kMaxRiffSize) {
        qCWarning(lcCodecs, "Error! Addition of metadata would exceed container size limit.");
        return 0;
    }
    if (flags == 0)
        return std::fwrite(webp, size, 1, out) == 1;
    // The bytes read below must be there.
    const bool isVP8L = std::memcmp(webp + kRiffHeaderSize, "VP8L", 4) == 0;
    if ((hasVP8X && size < kRiffHeaderSize + kVP8XChunkSize) || (isVP8L && size <= kVP8LAlphaByte))
        return 0;

    bool ok = std::fwrite(webp, 4, 1, out) == 1
        && WriteLittleEndianValue(out, std::uint32_t(size - 8 + metadataSize + addedVP8X), 4)
        && std::fwrite(webp + 8, 4, 1, out) == 1;
    std::size_t imageStart = kRiffHeaderSize;
    if (hasVP8X) {
        std::uint8_t vp8x[kVP8XChunkSize];
        std::memcpy(vp8x, webp + kRiffHeaderSize, kVP8XChunkSize);
        // Byte 8 is the flags byte, the first byte of the payload; the metadata flags are added to
        // those the encoder set.
        vp8x[kChunkHeaderSize] |= flags;
        ok = ok && std::fwrite(vp8x, kVP8XChunkSize, 1, out) == 1;
        imageStart += kVP8XChunkSize;
    } else {
        if (isVP8L && (webp[kVP8LAlphaByte] & kVP8LAlphaBit))
            flags |= kVP8XFlagAlpha;
        // The flags go out as 4 bytes, so the three reserved bytes are zero; each dimension is
        // stored less one, in 24 bits.
        ok = ok && std::fwrite("VP8X", 4, 1, out) == 1 && WriteLittleEndianValue(out, 10, 4)
            && WriteLittleEndianValue(out, flags, 4)
            && WriteLittleEndianValue(out, std::uint32_t(picture->width - 1), 3)
            && WriteLittleEndianValue(out, std::uint32_t(picture->height - 1), 3);
    }
    // ICCP before the image, EXIF and XMP after it.
    const auto chunk = [&](int index) {
        const MetadataChunk& c = kChunks[index];
        if (!due(metadata, keepMetadata, c))
            return;
        ok = ok && WriteRiffMetadataChunk(out, c.fourcc, &(metadata->*c.payload));
        if (written)
            *written |= c.bit;
    };
    chunk(1);
    // The image data runs from past the RIFF header and any VP8X chunk to the end of the encoder's
    // output.
    ok = ok && std::fwrite(webp + imageStart, size - imageStart, 1, out) == 1;
    chunk(0);
    chunk(2);
    return ok;
}

int EncodeImageFileToWebP(const char* inputPath, const char* outputPath, const WebPConfig* config, int keepMetadata)
{
    PictureMetadata metadata;
    PictureMetadataInit(&metadata);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    WebPPicture picture;
    if (!WebPPictureInit(&picture))
        return kWebPPictureInitFailed;
    std::string temporary;
    FILE* out = nullptr;
    int result = 0;
    // These checks stop at the first failure, so the temporary file is opened only once the config
    // and the input are good.
    if (!config || !WebPValidateConfig(config))
        result = kWebPConfigInvalid;
    else if (!outputPath || !LoadPictureFromImageFile(inputPath, &picture, 1, &metadata))
        result = kWebPInputFailed;
    else if (!(out = openBeside(outputPath, &temporary)))
        result = kWebPOutputOpenFailed;
    if (result == 0) {
        // WebPMemoryWrite appends to writer, so the whole encoded file is in memory before the
        // output is written.
        picture.writer = WebPMemoryWrite;
        picture.custom_ptr = &writer;
        if (!WebPEncode(config, &picture))
            result = kWebPEncodeFailed;
        else if (int written = 0; !WriteWebPFileWithMetadata(out, &picture, &writer, &metadata, keepMetadata, &written))
            result = kWebPOutputWriteFailed;
    }
    if (out) {
        // fclose flushes buffered data, so a failure here leaves the file incomplete.
        if (std::fclose(out) != 0 && result == 0)
            result = kWebPOutputWriteFailed;
        if (result == 0 && std::rename(temporary.c_str(), outputPath) != 0)
            result = kWebPOutputWriteFailed;
        // Any failure, a failed rename included, removes the temporary file.
        if (result != 0)
            unlink(temporary.c_str());
    }
    WebPMemoryWriterClear(&writer);
    PictureMetadataFree(&metadata);
    WebPPictureFree(&picture);
    return result;
}
