// The JPEG memory codec fed arbitrary bytes: the decoder, then the encoder
// given what it decoded with a colour space, quality and density taken from
// the input's last bytes (a space that does not fit the samples included).
#include "engine/codecs/JPEGBuffer.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The fuzzer's memory is short: frames of more than 4 megapixels are left
// to the tests. The first frame header found says the size.
bool smallFrame(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i + 8 < size; ++i) {
        const std::uint8_t marker = data[i + 1];
        if (data[i] == 0xFF && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            const std::uint64_t height = std::uint64_t(data[i + 5]) << 8 | data[i + 6];
            const std::uint64_t width = std::uint64_t(data[i + 7]) << 8 | data[i + 8];
            return width * height <= (std::uint64_t(1) << 22);
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!smallFrame(data, size))
        return 0;
    int code = 0;
    std::uint8_t* pixels = nullptr;
    std::size_t pixelSize = 0;
    std::uint32_t width = 0, height = 0;
    double xDPI = 72, yDPI = 72;
    if (DecodeJPEGBuffer(data, size, &code, nullptr, &pixels, &pixelSize, &width, &height, &xDPI, &yDPI) != 0)
        return 0;
    const int components = code == 2 ? 3 : code;
    if (pixelSize != std::size_t(width) * height * std::size_t(components))
        std::abort(); // the decoder said more samples than it made
    const std::uint8_t tail = size > 0 ? data[size - 1] : 0;
    const std::uint8_t before = size > 1 ? data[size - 2] : 0;
    const J_COLOR_SPACE spaces[] = {JCS_GRAYSCALE, JCS_RGB, JCS_YCbCr, JCS_CMYK, JCS_YCCK, JCS_EXT_RGBX, JCS_UNKNOWN};
    J_COLOR_SPACE space = code == 1 ? JCS_GRAYSCALE : code == 2 ? JCS_RGB : JCS_CMYK;
    if (tail & 0x80)
        space = spaces[tail % (sizeof spaces / sizeof spaces[0])];
    const double dpi[] = {xDPI, 0, -1, 1e9, 70000, 0.3};
    std::uint8_t* out = nullptr;
    std::size_t outSize = 0;
    EncodeJPEGBuffer(width, height, pixels, space, components, &out, dpi[before % 6], yDPI, &outSize,
                     int(before) % 120 - 10);
    if ((out == nullptr) != (outSize == 0))
        std::abort(); // a buffer without a size, or a size without a buffer
    std::free(out);
    std::free(pixels);
    return 0;
}
