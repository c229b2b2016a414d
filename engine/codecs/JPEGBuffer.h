#pragma once
// JPEG data decoded and encoded entirely in memory through libjpeg-turbo:
// the JPEG images of PDF pages are decoded into interleaved 8-bit samples
// with their density, and CMYK pixels are encoded into a JFIF stream.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// libjpeg's header needs size_t and FILE declared before it.
#include <jpeglib.h>

// libjpeg's error manager with the way back to the decoder and the text of
// the last fatal error.
struct JPEGBufferErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
    char message[JMSG_LENGTH_MAX];
};

// Decodes a complete JPEG stream (a cut one ends as if its end marker had
// come). On success (0): colourCode is 1, 2 or 4 for 1, 3 (RGB) or 4 (CMYK
// as stored) samples per pixel; pixels (freed by the caller with free) holds
// pixelSize bytes, rows from the top; width and height; xDPI and yDPI only
// when the stream gives its density in dots per inch or centimetre. On
// failure (1) no output is touched. extra is not read.
int DecodeJPEGBuffer(const std::uint8_t* data, std::size_t size, int* colourCode, void* extra, std::uint8_t** pixels,
                     std::size_t* pixelSize, std::uint32_t* width, std::uint32_t* height, double* xDPI, double* yDPI);

// Encodes width x height pixels of components interleaved samples in
// colourSpace as a JFIF stream with the density in dots per inch (1 to
// 65535; a missing one counts as 72) at quality (1 to 100). On success out
// (freed by the caller with free) holds outSize bytes; on failure out is
// null and outSize 0.
void EncodeJPEGBuffer(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels, J_COLOR_SPACE colourSpace,
                      int components, std::uint8_t** out, double xDPI, double yDPI, std::size_t* outSize, int quality);

// libjpeg's callbacks: the error exit back to the recovery point, and the
// source over the caller's bytes.
void JPEGBufferErrorExit(j_common_ptr info);
void JPEGBufferInitSource(j_decompress_ptr info);
boolean JPEGBufferFillInputBuffer(j_decompress_ptr info);
void JPEGBufferSkipInputData(j_decompress_ptr info, long count);
void JPEGBufferTermSource(j_decompress_ptr info);
