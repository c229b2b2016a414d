#include "engine/codecs/JPEGBuffer.h"

#include "engine/codecs/CodecLog.h"
#include "platform/image/ImageSource.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// What the source gives once the caller's bytes are used up: a cut stream
// ends there as if complete.
const JOCTET kEndOfImage[] = {0xFF, 0xD9};
// A progressive stream may hold any number of scans, each read in full:
// one with more than a real encoder ever writes is a stream made to stall.
constexpr int kMaxScans = 1000;
// Decoded pictures are bounded like every image frame.
constexpr std::uint64_t kMaxPixels = std::uint64_t(platform::image::kDefaultPixelLimit);
// JFIF densities are 16-bit numbers; a missing one counts as 72 dpi.
constexpr double kMaxDensity = 65535;
constexpr double kDefaultDensity = 72;
// Dots per centimetre to dots per inch, in single precision as the stream's
// readers compute it.
constexpr float kCentimetresPerInch = 2.54f;

// Ends the decoding or encoding at its recovery point with a message.
[[noreturn]] void failWith(j_common_ptr info, const char* text)
{
    auto* manager = reinterpret_cast<JPEGBufferErrorManager*>(info->err);
    std::snprintf(manager->message, sizeof manager->message, "%s", text);
    std::longjmp(manager->recovery, 1);
}

void stopEndlessScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        failWith(info, "too many scans");
}

bool withinLimit(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxPixels / height;
}

// Everything a decoding holds, at one address so that the recovery point
// finds what to free.
struct DecodeWork {
    JPEGBufferErrorManager error;
    jpeg_decompress_struct info;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    std::uint8_t* volatile samples;
};

struct EncodeWork {
    JPEGBufferErrorManager error;
    jpeg_compress_struct info;
    unsigned char* buffer; // written by libjpeg through jpeg_mem_dest
    unsigned long bufferSize;
};

int colourCodeOf(int components)
{
    switch (components) {
    case 1:
        return 1;
    case 3:
        return 2;
    case 4:
        return 4;
    default:
        return 0;
    }
}

UINT16 densityOf(double dpi)
{
    if (!std::isfinite(dpi) || dpi <= 0)
        return UINT16(kDefaultDensity);
    return UINT16(std::clamp(std::trunc(dpi), 1.0, kMaxDensity));
}

void installSource(DecodeWork& work, const std::uint8_t* data, std::size_t size)
{
    work.source.next_input_byte = data;
    work.source.bytes_in_buffer = size;
    work.source.init_source = JPEGBufferInitSource;
    work.source.fill_input_buffer = JPEGBufferFillInputBuffer;
    work.source.skip_input_data = JPEGBufferSkipInputData;
    work.source.resync_to_restart = jpeg_resync_to_restart;
    work.source.term_source = JPEGBufferTermSource;
    work.info.src = &work.source;
    work.progress.progress_monitor = stopEndlessScans;
    work.info.progress = &work.progress;
}

} // namespace

void JPEGBufferErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JPEGBufferErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->recovery, 1);
}

void JPEGBufferInitSource(j_decompress_ptr) { }

boolean JPEGBufferFillInputBuffer(j_decompress_ptr info)
{
    info->src->next_input_byte = kEndOfImage;
    info->src->bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void JPEGBufferSkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    const auto skipped = std::min<std::size_t>(std::size_t(count), info->src->bytes_in_buffer);
    info->src->next_input_byte += skipped;
    info->src->bytes_in_buffer -= skipped;
}

void JPEGBufferTermSource(j_decompress_ptr) { }

int DecodeJPEGBuffer(const std::uint8_t* data, std::size_t size, int* colourCode, void* /*extra*/,
                     std::uint8_t** pixels, std::size_t* pixelSize, std::uint32_t* width, std::uint32_t* height,
                     double* xDPI, double* yDPI)
{
    if (!data || size == 0 || !colourCode || !pixels || !pixelSize || !width || !height || !xDPI || !yDPI)
        return 1;
    DecodeWork work{};
    work.info.err = jpeg_std_error(&work.error.manager);
    work.error.manager.error_exit = JPEGBufferErrorExit;
    work.error.manager.output_message = LogJPEGMessage;
    if (setjmp(work.error.recovery)) {
        jpeg_destroy_decompress(&work.info);
        std::free(work.samples);
        return 1;
    }
    jpeg_create_decompress(&work.info);
    installSource(work, data, size);
    jpeg_read_header(&work.info, TRUE);
    // Checked before libjpeg allocates anything of the picture's size.
    if (!withinLimit(work.info.image_width, work.info.image_height))
        failWith(reinterpret_cast<j_common_ptr>(&work.info), "the picture is larger than the limit");
    jpeg_start_decompress(&work.info);
    const int code = colourCodeOf(work.info.output_components);
    if (code == 0 || !withinLimit(work.info.output_width, work.info.output_height))
        failWith(reinterpret_cast<j_common_ptr>(&work.info), "unsupported output");
    const std::size_t rowBytes = std::size_t(work.info.output_width) * std::size_t(work.info.output_components);
    const std::size_t total = rowBytes * work.info.output_height;
    work.samples = static_cast<std::uint8_t*>(std::malloc(total));
    if (!work.samples)
        failWith(reinterpret_cast<j_common_ptr>(&work.info), "out of memory");
    while (work.info.output_scanline < work.info.output_height) {
        JSAMPROW row = work.samples + rowBytes * work.info.output_scanline;
        if (jpeg_read_scanlines(&work.info, &row, 1) != 1)
            failWith(reinterpret_cast<j_common_ptr>(&work.info), "no row read");
    }
    jpeg_finish_decompress(&work.info);
    // The outputs are set only now, when nothing can fail any more.
    if (work.info.density_unit == 1) {
        *xDPI = work.info.X_density;
        *yDPI = work.info.Y_density;
    } else if (work.info.density_unit == 2) {
        *xDPI = float(work.info.X_density) * kCentimetresPerInch;
        *yDPI = float(work.info.Y_density) * kCentimetresPerInch;
    }
    *colourCode = code;
    *width = work.info.output_width;
    *height = work.info.output_height;
    *pixelSize = total;
    *pixels = work.samples;
    jpeg_destroy_decompress(&work.info);
    return 0;
}

void EncodeJPEGBuffer(std::uint32_t width, std::uint32_t height, const std::uint8_t* pixels, J_COLOR_SPACE colourSpace,
                      int components, std::uint8_t** out, double xDPI, double yDPI, std::size_t* outSize, int quality)
{
    if (out)
        *out = nullptr;
    if (outSize)
        *outSize = 0;
    if (!out || !outSize || !pixels || components <= 0)
        return;
    EncodeWork work{};
    work.info.err = jpeg_std_error(&work.error.manager);
    work.error.manager.error_exit = JPEGBufferErrorExit;
    work.error.manager.output_message = LogJPEGMessage;
    if (setjmp(work.error.recovery)) {
        jpeg_destroy_compress(&work.info);
        std::free(work.buffer);
        return;
    }
    jpeg_create_compress(&work.info);
    jpeg_mem_dest(&work.info, &work.buffer, &work.bufferSize);
    // libjpeg refuses a side of 0 or over 65500 when the compression starts.
    work.info.image_width = width;
    work.info.image_height = height;
    work.info.input_components = components;
    work.info.in_color_space = colourSpace;
    jpeg_set_defaults(&work.info);
    work.info.write_JFIF_header = TRUE;
    work.info.density_unit = 1;
    work.info.X_density = densityOf(xDPI);
    work.info.Y_density = densityOf(yDPI);
    jpeg_set_quality(&work.info, quality, TRUE);
    jpeg_start_compress(&work.info, TRUE);
    const std::size_t rowBytes = std::size_t(components) * width;
    while (work.info.next_scanline < work.info.image_height) {
        JSAMPROW row = const_cast<std::uint8_t*>(pixels) + rowBytes * work.info.next_scanline;
        jpeg_write_scanlines(&work.info, &row, 1);
    }
    jpeg_finish_compress(&work.info);
    jpeg_destroy_compress(&work.info);
    *out = work.buffer;
    *outSize = work.bufferSize;
}
