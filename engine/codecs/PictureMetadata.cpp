/*
 * Owns the heap blocks behind PictureMetadata. It copies bytes into a payload, frees one or all
 * three payloads, and decodes the hexadecimal raw-profile text into a fresh block. Each block is
 * taken with std::malloc and given back with std::free.
 */
#include "engine/codecs/PictureMetadata.h"

#include "engine/codecs/CodecLog.h"
#include "platform/HexDigits.h"

#include <cstdlib>
#include <cstring>

void PictureMetadataInit(PictureMetadata* metadata)
{
    // Resets all three payloads to null and zero without freeing them, so it belongs before a
    // record is filled, not after.
    if (metadata)
        *metadata = PictureMetadata();
}

int PictureMetadataCopy(const std::uint8_t* bytes, std::uint64_t size, MetadataPayload* payload)
{
    // Sizes above SIZE_MAX are refused so the cast below cannot truncate. The block payload held
    // before is overwritten, not freed; the readers call this only while the payload is empty.
    if (!bytes || size == 0 || !payload || size > SIZE_MAX)
        return 0;
    auto* copy = static_cast<std::uint8_t*>(std::malloc(std::size_t(size)));
    if (!copy)
        return 0;
    std::memcpy(copy, bytes, std::size_t(size));
    payload->bytes = copy;
    payload->size = size;
    return 1;
}

void PictureMetadataPayloadFree(MetadataPayload* payload)
{
    if (!payload)
        return;
    // Freeing a null block does nothing and the reset leaves an empty payload, so freeing twice is
    // harmless.
    std::free(payload->bytes);
    *payload = MetadataPayload();
}

void PictureMetadataFree(PictureMetadata* metadata)
{
    if (!metadata)
        return;
    PictureMetadataPayloadFree(&metadata->exif);
    PictureMetadataPayloadFree(&metadata->iccp);
    PictureMetadataPayloadFree(&metadata->xmp);
}

namespace {

int malformed(char found)
{
    qCWarning(lcCodecs, "Malformed raw profile, expected '\\n' got '\\x%.2X'", unsigned(std::uint8_t(found)));
    return 0;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

int ParseRawProfileText(const char* text, std::size_t length, MetadataPayload* payload)
{
    if (!text || length == 0 || !payload)
        return 0;
    const char* p = text;
    const char* const end = text + length;
    // The text must start with a newline; the name line after it may be empty.
    if (*p != '\n')
        return malformed(*p);
    ++p;
    while (p < end && *p != '\n') // the profile's name
        ++p;
    // If the name runs to the end, p equals end and the digit check below fails.
    if (p < end)
        ++p;
    // The length, written with leading blanks by the usual writers.
    while (p < end && isSpace(*p) && *p != '\n')
        ++p;
    std::uint64_t stated = 0;
    const char* digits = p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        // Past length the text cannot hold it (two digits a byte): it stays
        // there, refused below.
        stated = stated * 10 + std::uint64_t(*p - '0');
        // Capping at length + 1 keeps the running value from overflowing however many digits
        // follow: with length 100, any value above 100 becomes 101 and stays there.
        if (stated > length)
            stated = std::uint64_t(length) + 1;
    }
    if (p == digits || p >= end || *p != '\n')
        return malformed(p < end ? *p : '\0');
    ++p;
    // Each byte takes two characters: in "\nexif\n  2\nff00\n" (15 characters) the 5 after the
    // length line allow up to 2 bytes, and decoding gives FF 00.
    if (stated == 0 || stated > std::uint64_t(end - p) / 2) {
        qCWarning(lcCodecs, "Malformed raw profile, length %llu exceeds its text",
                  static_cast<unsigned long long>(stated));
        return 0;
    }
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(std::size_t(stated)));
    if (!bytes)
        return 0;
    std::uint64_t produced = 0;
    while (produced < stated && p < end) {
        if (*p == '\n') {
            ++p;
            continue;
        }
        // A lone last character, or a pair that is not two hex digits, ends decoding early.
        if (end - p < 2)
            break;
        const int high = platform::hexValue(p[0]), low = platform::hexValue(p[1]);
        if (high < 0 || low < 0)
            break;
        bytes[produced++] = std::uint8_t(high << 4 | low);
        p += 2;
    }
    // Falling short frees the block and leaves payload untouched.
    if (produced < stated) {
        std::free(bytes);
        return 0;
    }
    payload->bytes = bytes;
    payload->size = stated;
    return 1;
}
