#pragma once
// One image of a PDF page, its dictionary and stream (an image XObject, or
// an inline image with its short keys), decoded into a bitmap ready to be
// encoded: JPEG and JPEG 2000 data through the codec adapters, samples of
// every depth brought to 8 bits, Decode arrays, Indexed palettes, the tint
// transforms of Separation and DeviceN spaces, Lab and ICC-based spaces, and
// the colour-key, stencil and soft masks as alpha when the output keeps it.
#include "platform/image/Bitmap.h"
#include "platform/image/ColorSpace.h"
#include "platform/pdf/PdfObject.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class PDFImageExtractor;

// Images above this many pixels are refused before their data is read.
constexpr std::int64_t kMaxImageXObjectPixels = std::int64_t(1) << 28;

// A null bitmap when the image cannot be decoded. extractor supplies the
// page's named colour spaces and the output type; without one, names
// resolve to device spaces only and masks are applied.
platform::image::Bitmap CreateImageFromXObject(PDFImageExtractor* extractor,
                                               const platform::pdf::PdfDictionary& dictionary,
                                               const platform::pdf::PdfStream& stream);

// The numbers of "Decode" (inline images: "D"); empty without.
std::vector<double> CopyDecodeArray(const platform::pdf::PdfDictionary& dictionary);

// JPEG data into interleaved 8-bit samples; false (samples untouched) when
// it does not decode.
bool DecodeJPEGStreamData(const QByteArray& jpeg, QByteArray* samples);

// Rows of width x components samples of *bits bits (1, 2, 4 or 16), each
// row starting on a byte, as one byte per sample: 1-bit samples become 0x00
// and 0xFF (the other way round when decode starts with 1 and 0), 2 and 4
// bits are scaled to 255, 16 bits keep their high byte. On success *bits
// becomes 8; false for any other depth.
bool ExpandSamplesTo8Bits(const QByteArray& samples, std::int64_t width, std::int64_t components, std::int64_t* bits,
                          QByteArray* result, const std::vector<double>& decode);

// 8-bit samples remapped by the Decode pairs, taken in turn, into the
// range of the pairs (bits: the declared depth): for palette indices.
bool ApplyDecodeArray(const QByteArray& samples, QByteArray* result, std::int64_t bits,
                      const std::vector<double>& decode);

// 8-bit samples of an indexed space (expanded from bits bits) looked up in
// its palette: the base space's bytes for each. An index above the highest
// takes the highest entry.
bool ExpandIndexedSamples(const platform::image::ColorSpaceRef& indexed, std::int64_t bits, const QByteArray& indices,
                          QByteArray* result);
