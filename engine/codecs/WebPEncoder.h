#pragma once
// Encoding an image file (PNG, JPEG or TIFF) into a WebP file through the
// WebP library, carrying the source's EXIF, ICC profile and XMP into the
// RIFF container as chunks when asked. The adapter answers 0 or a negative
// code; the container writers answer 1 on success and 0 on failure.
#include "engine/codecs/PictureMetadata.h"

#include <webp/encode.h>

#include <cstdint>
#include <cstdio>

inline constexpr int kWebPPictureInitFailed = -301; // the encoder's interface is not supported
inline constexpr int kWebPConfigInvalid = -302; // the configuration failed validation
inline constexpr int kWebPInputFailed = -303; // the input could not be opened or decoded
inline constexpr int kWebPOutputOpenFailed = -304; // the output file could not be opened
inline constexpr int kWebPEncodeFailed = -305; // the encoder failed
inline constexpr int kWebPOutputWriteFailed = -306; // the output file could not be written

// VP8X flag bits.
inline constexpr std::uint8_t kVP8XFlagICCP = 0x20;
inline constexpr std::uint8_t kVP8XFlagAlpha = 0x10;
inline constexpr std::uint8_t kVP8XFlagEXIF = 0x08;
inline constexpr std::uint8_t kVP8XFlagXMP = 0x04;

// Encodes the file at inputPath with config into outputPath, with the
// metadata keepMetadata asks for (kKeepMetadata* bits). The file is written
// beside outputPath and takes its place only when complete: on failure
// nothing is left there and a file that stood there stays.
int EncodeImageFileToWebP(const char* inputPath, const char* outputPath, const WebPConfig* config, int keepMetadata);

// The encoded data of writer, with the due metadata chunks of metadata added
// (a VP8X chunk made when the data has none); written says which were.
int WriteWebPFileWithMetadata(FILE* out, const WebPPicture* picture, const WebPMemoryWriter* writer,
                              const PictureMetadata* metadata, int keepMetadata, int* written);
// One chunk: the four-character code, the size, the payload and a pad byte
// when the size is odd.
int WriteRiffMetadataChunk(FILE* out, const char fourcc[4], const MetadataPayload* payload);
// The lowest bytes (1 to 4) of value, least significant first.
int WriteLittleEndianValue(FILE* out, std::uint32_t value, int bytes);
