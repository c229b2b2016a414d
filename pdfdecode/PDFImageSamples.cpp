// The sample work of image decoding: Decode arrays, depths brought to 8
// bits, palette lookups and colour keys.
#include "pdfdecode/PDFImageSamples_p.h"
#include "pdfdecode/PDFImageXObject.h"

#include "engine/codecs/JPEGBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

using platform::image::ColorModel;
using platform::image::ColorSpaceRef;
using platform::pdf::PdfDictionary;

namespace {

// The expanded byte of each value of a depth: 2 bits x 85, 4 bits x 17.
int scaleOf(std::int64_t bits) { return bits == 1 ? 255 : bits == 2 ? 85 : bits == 4 ? 17 : 1; }

// The value a sample of bits depth had before its expansion to a byte.
int valueOf(unsigned char byte, std::int64_t bits) { return bits == 1 ? byte == 0xFF : byte / scaleOf(bits); }

// Sample index i of a row of bits-wide samples, most significant bit first.
unsigned rawSample(const unsigned char* row, std::int64_t i, std::int64_t bits)
{
    switch (bits) {
    case 8:
        return row[i];
    case 16:
        // Sixteen-bit samples are big-endian, with the high byte first.
        return unsigned(row[2 * i]) << 8 | row[2 * i + 1];
    default: {
        const std::int64_t bit = i * bits;
        // Example: bits 2, i 5 gives bit 10, so byte 1, a shift of 8-2-2=4 and the mask 3, which
        // reads the third two-bit field of that byte from the top.
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    }
}

} // namespace

std::vector<double> CopyDecodeArray(const PdfDictionary& dictionary)
{
    // Falls back to "D", the abbreviated key of inline images; entries that are not numbers become
    // 0.0.
    std::optional<platform::pdf::PdfArray> array = dictionary.array("Decode");
    if (!array)
        array = dictionary.array("D");
    std::vector<double> numbers;
    if (array)
        for (std::int64_t i = 0; i < array->count(); ++i)
            numbers.push_back(array->numberAt(i).value_or(0.0));
    return numbers;
}

bool DecodeJPEGStreamData(const QByteArray& jpeg, QByteArray* samples)
{
    int colourCode = 0;
    std::uint8_t* pixels = nullptr;
    std::size_t size = 0;
    std::uint32_t width = 0, height = 0;
    double xDPI = 0, yDPI = 0;
    // A nonzero return is failure, and nothing is assigned then.
    if (DecodeJPEGBuffer(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), std::size_t(jpeg.size()), &colourCode,
                         nullptr, &pixels, &size, &width, &height, &xDPI, &yDPI)
        != 0)
        return false;
    *samples = QByteArray(reinterpret_cast<const char*>(pixels), qsizetype(size));
    std::free(pixels);
    return true;
}

bool ExpandSamplesTo8Bits(const QByteArray& samples, std::int64_t width, std::int64_t components, std::int64_t* bits,
                          QByteArray* result, const std::vector<double>& decode)
{
    const std::int64_t depth = *bits;
    // Depth 8 is refused as well: it needs no expansion.
    if ((depth != 1 && depth != 2 && depth != 4 && depth != 16) || width < 1 || components < 1)
        return false;
    const std::int64_t perRow = width * components;
    const std::int64_t rowBytes = (perRow * depth + 7) / 8;
    // Rows are counted from whole rows of data, so a short trailing row is dropped. Example: width
    // 10, 3 components, depth 4 gives perRow 30 and rowBytes (120+7)/8 = 15.
    const std::int64_t rows = samples.size() / rowBytes;
    // Only a first Decode pair of exactly [1 0] counts as inverted, and only the 1-bit table
    // applies it.
    const bool inverted = decode.size() >= 2 && decode[0] == 1 && decode[1] == 0;
    QByteArray out(qsizetype(rows * perRow), Qt::Uninitialized);
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    const auto* from = reinterpret_cast<const unsigned char*>(samples.constData());
    // One byte of 1-bit samples gives eight bytes at once.
    std::array<std::array<unsigned char, 8>, 256> ones{};
    for (int byte = 0; depth == 1 && byte < 256; ++byte)
        for (int bit = 0; bit < 8; ++bit)
            ones[std::size_t(byte)][std::size_t(bit)] = ((byte >> (7 - bit)) & 1) != inverted ? 0xFF : 0x00;
    for (std::int64_t row = 0; row < rows; ++row, from += rowBytes, to += perRow) {
        if (depth == 1) {
            // The last byte of a row copies only the samples still owed: for perRow 10 the passes
            // copy 8, then 2, so the row's padding bits are never written.
            for (std::int64_t i = 0; i < perRow; i += 8)
                std::memcpy(to + i, ones[from[i / 8]].data(), std::size_t(std::min<std::int64_t>(8, perRow - i)));
        } else if (depth == 16) {
            for (std::int64_t i = 0; i < perRow; ++i)
                to[i] = from[2 * i];
        } else {
            for (std::int64_t i = 0; i < perRow; ++i)
                to[i] = static_cast<unsigned char>(rawSample(from, i, depth) * unsigned(scaleOf(depth)));
        }
    }
    *result = out;
    *bits = 8;
    return true;
}

// The Decode pairs act on each sample's value at its declared depth (the
// index of a palette), rounded and kept within the depth, then expanded
// again: so an inverted pair gives the complement index at every depth.
bool ApplyDecodeArray(const QByteArray& samples, QByteArray* result, std::int64_t bits,
                      const std::vector<double>& decode)
{
    // Sixteen-bit samples are refused. The input is expected already expanded to bytes, which
    // valueOf undoes.
    if (decode.size() < 2 || (bits != 1 && bits != 2 && bits != 4 && bits != 8))
        return false;
    const std::size_t pairs = decode.size() / 2;
    const int top = (1 << bits) - 1;
    QByteArray out(samples.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(samples.constData());
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // Sample i uses pair i modulo the pair count, so the pairs cycle over the components.
        const std::size_t pair = std::size_t(i) % pairs;
        const double low = decode[2 * pair];
        const double high = decode[2 * pair + 1];
        // Example: bits 4, pair [15 0], byte 51: valueOf gives 3, then 15 + 3*(0-15)/15 = 12,
        // which is stored as 12*17 = 204.
        const double value = low + valueOf(in[i], bits) * (high - low) / top;
        // A non-finite value, as from NaN pairs, becomes 0; the rest is rounded and clamped to
        // 0..top.
        const int decoded = std::isfinite(value) ? int(std::clamp(std::round(value), 0.0, double(top))) : 0;
        to[i] = static_cast<unsigned char>(decoded * scaleOf(bits));
    }
    *result = out;
    return true;
}

bool ExpandIndexedSamples(const ColorSpaceRef& indexed, std::int64_t bits, const QByteArray& indices,
                          QByteArray* result)
{
    // Needs an Indexed space with a base, whose component count sets the bytes copied per sample.
    if (!indexed || indexed->model() != ColorModel::Indexed || !indexed->base())
        return false;
    const int n = indexed->base()->componentCount();
    const int highest = indexed->highestIndex();
    const QByteArray& table = indexed->colorTable();
    QByteArray out(indices.size() * n, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(indices.constData());
    char* to = out.data();
    for (qsizetype i = 0; i < indices.size(); ++i, to += n) {
        // Bytes at depths 8 and 16 are the index itself (16-bit samples were reduced to their high
        // byte); lower depths are recovered with valueOf. An index past highestIndex reads the
        // highest entry.
        const int index = std::min(bits == 8 || bits == 16 ? int(in[i]) : valueOf(in[i], bits), highest);
        std::memcpy(to, table.constData() + qsizetype(index) * n, std::size_t(n));
    }
    *result = out;
    return true;
}

void ApplyDecodeToFractions(QByteArray& samples, std::int64_t components, const std::vector<double>& decode,
                            const std::vector<double>& ranges)
{
    // Without a Decode pair and a range pair for every component the samples are left as they are.
    if (decode.size() < std::size_t(2 * components) || ranges.size() < std::size_t(2 * components))
        return;
    // One table per component: 256 entries.
    std::vector<std::array<unsigned char, 256>> tables;
    tables.resize(std::size_t(components));
    for (std::size_t c = 0; c < tables.size(); ++c) {
        const double low = ranges[2 * c], span = ranges[2 * c + 1] - low;
        for (int b = 0; b < 256; ++b) {
            // Example: decode [1 0] and range [0 1]: byte 0 gives value 1 and fraction 1, so 255,
            // which inverts the component.
            const double value = decode[2 * c] + b / 255.0 * (decode[2 * c + 1] - decode[2 * c]);
            // A range of zero span maps every byte to 0.
            const double fraction = span != 0 ? (value - low) / span : 0;
            tables[c][std::size_t(b)] = static_cast<unsigned char>(
                std::isfinite(fraction) ? std::lround(std::clamp(fraction, 0.0, 1.0) * 255) : 0);
        }
    }
    auto* bytes = reinterpret_cast<unsigned char*>(samples.data());
    for (qsizetype i = 0; i < samples.size(); ++i)
        bytes[i] = tables[std::size_t(i % components)][bytes[i]];
}

QByteArray ColourKeyAlpha(const QByteArray& samples, std::int64_t width, std::int64_t height, std::int64_t components,
                          std::int64_t bits, const std::vector<double>& ranges)
{
    if (ranges.size() < std::size_t(2 * components))
        return {};
    // Rows start on whole bytes, as in the samples.
    const std::int64_t rowBytes = (width * components * bits + 7) / 8;
    QByteArray alpha(qsizetype(width * height), char(0xFF));
    const auto* rows = reinterpret_cast<const unsigned char*>(samples.constData());
    for (std::int64_t y = 0; y < height; ++y) {
        const unsigned char* row = rows + y * rowBytes;
        for (std::int64_t x = 0; x < width; ++x) {
            bool keyed = true;
            for (std::int64_t c = 0; c < components && keyed; ++c) {
                // Compares the raw sample at its own depth, before any expansion or Decode.
                // Example: ranges [0 10 0 10 0 10] make transparent a pixel whose three components
                // are all at most 10.
                const double value = rawSample(row, x * components + c, bits);
                keyed = value >= ranges[std::size_t(2 * c)] && value <= ranges[std::size_t(2 * c + 1)];
            }
            if (keyed)
                alpha[qsizetype(y * width + x)] = 0;
        }
    }
    return alpha;
}
