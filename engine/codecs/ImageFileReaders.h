#pragma once
// The image-file readers of the WebP encoder: a PNG, JPEG or TIFF file
// (recognised by its first bytes), or raw YUV 4:2:0 into a picture whose
// size is set, decoded into a WebPPicture, with its EXIF, ICC profile and XMP
// collected into a PictureMetadata. The readers answer non-zero on success
// and 0 on failure, after a message on the standard error stream; a failed
// read leaves no metadata behind.
#include "engine/codecs/PictureMetadata.h"

#include <webp/encode.h>

#include <cstdint>
#include <cstdio>

// Sides above WebP's own limit are refused before any pixel memory is taken.
inline constexpr int kMaxPictureSide = WEBP_MAX_DIMENSION;

// One ICC profile segment of a JPEG's APP2 markers.
struct ICCSegment {
    const std::uint8_t* data = nullptr; // into the saved marker
    std::uint64_t size = 0;
    int sequence = 0;
};

// qsort order of two ICCSegment: the first's sequence number minus the second's.
int CompareICCSegments(const void* a, const void* b);

int LoadPictureFromImageFile(const char* path, WebPPicture* picture, int keepAlpha, PictureMetadata* metadata);
int LoadPictureFromPNGFile(FILE* file, WebPPicture* picture, int keepAlpha, PictureMetadata* metadata);
int LoadPictureFromJPEGFile(FILE* file, WebPPicture* picture, PictureMetadata* metadata);
// Opens the path itself; only the first page of a multi-page file is read.
int LoadPictureFromTIFFFile(const char* path, WebPPicture* picture, int keepAlpha, PictureMetadata* metadata);
