#pragma once
// Private to the image decoding: the sample work that goes beyond the
// steps PDFImageXObject.h names.
#include <QByteArray>

#include <cstdint>
#include <vector>

// 8-bit samples of components per pixel, each read as a fraction, mapped by
// the Decode pairs into the components' ranges and stored again as the
// fraction of each range. Nothing without a pair for every component.
void ApplyDecodeToFractions(QByteArray& samples, std::int64_t components, const std::vector<double>& decode,
                            const std::vector<double>& ranges);

// The colour-key mask of raw samples of bits depth (rows on whole bytes):
// one byte per pixel, 0 where every component lies within its range of
// ranges (minimum and maximum per component), else 0xFF. Empty when ranges
// has too few pairs.
QByteArray ColourKeyAlpha(const QByteArray& samples, std::int64_t width, std::int64_t height, std::int64_t components,
                          std::int64_t bits, const std::vector<double>& ranges);
