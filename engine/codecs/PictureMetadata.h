#pragma once
// The metadata the image-file readers of the WebP encoder collect: EXIF, ICC
// profile and XMP payloads, each a heap block owned by the record, and the
// raw-profile text in which PNG files carry EXIF and XMP.
#include <cstddef>
#include <cstdint>

struct MetadataPayload {
    std::uint8_t* bytes = nullptr; // malloc'ed; null when empty
    std::uint64_t size = 0;
};

struct PictureMetadata {
    MetadataPayload exif;
    MetadataPayload iccp;
    MetadataPayload xmp;
};

// Which payloads to keep; the same bits report which chunks were written.
enum : int {
    kKeepMetadataEXIF = 1,
    kKeepMetadataICCP = 2,
    kKeepMetadataXMP = 4,
};

void PictureMetadataInit(PictureMetadata* metadata);
// A copy of size bytes into payload; 1, or 0 for null bytes, a zero size, a
// null payload or a failed allocation.
int PictureMetadataCopy(const std::uint8_t* bytes, std::uint64_t size, MetadataPayload* payload);
void PictureMetadataPayloadFree(MetadataPayload* payload);
void PictureMetadataFree(PictureMetadata* metadata);

// A raw profile ("\n" name "\n" decimal length "\n" hexadecimal digits with
// newlines between them) decoded into payload; 1, or 0 with a message when
// it is malformed, or states more bytes than its length characters hold.
// Nothing past length is read.
int ParseRawProfileText(const char* text, std::size_t length, MetadataPayload* payload);
