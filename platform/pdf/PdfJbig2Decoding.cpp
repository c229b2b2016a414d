// JBIG2 data through jbig2dec: the globals' segments first, then the page's.
#include "platform/pdf/PdfImageFilters_p.h"
#include "platform/pdf/PdfLog_p.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <jbig2.h>
}

namespace platform::pdf {

namespace {

// jbig2dec holds the page, the symbol bitmaps and its tables: a hostile
// stream claiming a huge page or many symbols stops at this.
constexpr std::size_t kMaxJbig2Memory = std::size_t(1) << 30;

// An allocator that counts what jbig2dec holds; each block keeps its size
// in front of it.
struct CountingAllocator {
    // Has to stay the first field: jbig2dec gets its address, and counterOf casts that back to the
    // whole struct.
    Jbig2Allocator allocator;
    // Bytes currently handed out to jbig2dec, headers not included.
    std::size_t held = 0;
    std::size_t limit = kMaxJbig2Memory;
};

// One max_align_t alignment, so block + kHeader stays as aligned as malloc's own result; the size
// sits in its first bytes.
constexpr std::size_t kHeader = alignof(std::max_align_t);

CountingAllocator& counterOf(Jbig2Allocator* allocator) { return *reinterpret_cast<CountingAllocator*>(allocator); }

void* allocate(Jbig2Allocator* allocator, std::size_t size)
{
    CountingAllocator& counter = counterOf(allocator);
    // Compared as limit - held so held + size cannot overflow: with held 1000 and a limit of 1024,
    // 25 bytes are refused and 24 given.
    if (size > counter.limit - counter.held)
        return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    counter.held += size;
    return block + kHeader;
}

void release(Jbig2Allocator* allocator, void* pointer)
{
    if (!pointer)
        return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    counterOf(allocator).held -= size;
    std::free(block);
}

void* reallocate(Jbig2Allocator* allocator, void* pointer, std::size_t size)
{
    if (!pointer)
        return allocate(allocator, size);
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t old = 0;
    std::memcpy(&old, block, sizeof old);
    CountingAllocator& counter = counterOf(allocator);
    // Only growth is checked against the limit; shrinking goes ahead. When realloc fails the old
    // block and its count stay as they were.
    if (size > old && size - old > counter.limit - counter.held)
        return nullptr;
    auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
    if (!grown)
        return nullptr;
    std::memcpy(grown, &size, sizeof size);
    // The count moves from the old size to the new one.
    counter.held = counter.held - old + size;
    return grown + kHeader;
}

// jbig2dec's messages are dropped; failure shows only as no page.
void quiet(void*, const char*, Jbig2Severity, uint32_t) { }

Jbig2Ctx* newContext(CountingAllocator& allocator, Jbig2GlobalCtx* globals)
{
    return jbig2_ctx_new(&allocator.allocator, JBIG2_OPTIONS_EMBEDDED, globals, quiet, nullptr);
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// The page's rows, each cut to its whole bytes, with 0 for black.
std::optional<QByteArray> pageSamples(const Jbig2Image& page, int64_t maxBytes)
{
    // Rows padded to whole bytes: width 10 gives 2 bytes a row, the last 6 bits padding.
    const int64_t rowBytes = (int64_t(page.width) + 7) / 8;
    // Height is compared with maxBytes / rowBytes so a product too large is never formed.
    if (page.width == 0 || page.height == 0 || rowBytes > int64_t(page.stride)
        || int64_t(page.height) > maxBytes / rowBytes)
        return std::nullopt;
    QByteArray samples(qsizetype(rowBytes * page.height), Qt::Uninitialized);
    for (uint32_t row = 0; row < page.height; ++row) {
        const uint8_t* in = page.data + std::size_t(row) * page.stride;
        char* out = samples.data() + qsizetype(row) * rowBytes;
        for (int64_t i = 0; i < rowBytes; ++i)
            out[i] = char(~in[i]);
    }
    return samples;
}

} // namespace

std::optional<QByteArray> decodeJbig2Data(const QByteArray& data, const QByteArray& globals, int64_t maxBytes)
{
    // One allocator serves the globals and the page, so the limit covers both together.
    CountingAllocator allocator{{allocate, release, reallocate}};
    Jbig2GlobalCtx* globalContext = nullptr;
    if (!globals.isEmpty()) {
        Jbig2Ctx* context = newContext(allocator, nullptr);
        if (!context)
            return std::nullopt;
        jbig2_data_in(context, bytesOf(globals), std::size_t(globals.size()));
        // The globals' segments are read by a context of their own, which is then kept for the
        // page's context.
        globalContext = jbig2_make_global_ctx(context);
    }
    std::optional<QByteArray> samples;
    if (Jbig2Ctx* context = newContext(allocator, globalContext)) {
        // A stream that breaks off gives the part of the page it holds.
        jbig2_data_in(context, bytesOf(data), std::size_t(data.size()));
        // Completing the page lets a stream that breaks off still give what it holds.
        jbig2_complete_page(context);
        if (Jbig2Image* page = jbig2_page_out(context)) {
            samples = pageSamples(*page, maxBytes);
            jbig2_release_page(context, page);
        }
        jbig2_ctx_free(context);
    }
    // Freed only after the page context that used it.
    if (globalContext)
        jbig2_global_ctx_free(globalContext);
    if (!samples)
        qCInfo(lcPdf) << "JBIG2 data does not decode";
    return samples;
}

} // namespace platform::pdf
