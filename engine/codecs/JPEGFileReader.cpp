// The JPEG reader of the WebP encoder, over libjpeg: RGB rows, the ICC
// profile of the APP2 markers and the EXIF and XMP of the APP1 markers.
#include "engine/codecs/CodecLog.h"
#include "engine/codecs/ImageFileReaders.h"

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kAPP1 = JPEG_APP0 + 1;
constexpr int kAPP2 = JPEG_APP0 + 2;
// Passed to jpeg_save_markers so that each saved marker is kept whole, up to the largest length a
// marker can state.
constexpr unsigned kMaxMarkerLength = 0xFFFF;
// "ICC_PROFILE", a zero byte, the sequence number and the segment count.
constexpr std::size_t kICCHeaderSize = 14;
// Sequence numbers are single bytes checked to be nonzero, so sequence - 1 is at most 254 and
// always indexes this array.
constexpr int kMaxICCSegments = 255;

// A marker type, the signature its payload must start with, and the PictureMetadata field that
// receives the bytes after that signature.
struct JPEGMetadataRow {
    int marker;
    const char* signature;
    std::size_t signatureLength;
    MetadataPayload PictureMetadata::*payload;
};

// Each signature length counts the string's terminating zero: the 4 letters plus two zeros for
// EXIF give 6, and the XMP signature's 28 characters plus one zero give 29.
const JPEGMetadataRow kJPEGMetadataMap[] = {
    {kAPP1, "Exif\0", 6, &PictureMetadata::exif},
    {kAPP1, "http://ns.adobe.com/xap/1.0/", 29, &PictureMetadata::xmp},
};

// manager must stay the first member, since cinfo->err is cast back to the whole context;
// emitMessage holds libjpeg's own emit_message so that noteEndOfFile can pass messages on.
struct JPEGErrorContext {
    jpeg_error_mgr manager;
    jmp_buf recovery;
    void (*emitMessage)(j_common_ptr, int) = nullptr; // the library's own
    bool endOfFile = false;
};

// Prints the error through output_message, then jumps back to readImage's setjmp, which returns 0.
void JPEGFileErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(reinterpret_cast<JPEGErrorContext*>(cinfo->err)->recovery, 1);
}

// The library's warnings as it gives them; a file cut short is noted, since
// its missing rows would be encoded as grey.
void noteEndOfFile(j_common_ptr cinfo, int level)
{
    auto* context = reinterpret_cast<JPEGErrorContext*>(cinfo->err);
    // A negative level is a warning in libjpeg; only the premature end-of-file warning sets the
    // flag.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        context->endOfFile = true;
    context->emitMessage(cinfo, level);
}

// Returns true with iccp untouched when no ICC segment exists; false on any inconsistency or when
// the buffer cannot be allocated.
bool extractICCProfile(jpeg_decompress_struct* cinfo, MetadataPayload* iccp)
{
    ICCSegment segments[kMaxICCSegments] = {};
    int expectedCount = 0, highest = 0, found = 0;
    std::uint64_t total = 0;
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next) {
        // The 12 compared bytes include the zero after the name; a marker no longer than the
        // header has no payload and is skipped.
        if (marker->marker != kAPP2 || marker->data_length <= kICCHeaderSize
            || std::memcmp(marker->data, "ICC_PROFILE", 12) != 0)
            continue;
        const int sequence = marker->data[12];
        const int count = marker->data[13];
        const std::uint64_t size = marker->data_length - kICCHeaderSize;
        if (count == 0 || sequence == 0) {
            qCWarning(lcCodecs, "[ICCP] size (%d) / count (%d) / sequence number (%d) cannot be 0!", int(size), count,
                      sequence);
            return false;
        }
        if (expectedCount == 0) {
            expectedCount = count;
        } else if (count != expectedCount) {
            qCWarning(lcCodecs, "[ICCP] Inconsistent segment count (%d / %d)!", expectedCount, count);
            return false;
        }
        ICCSegment& segment = segments[sequence - 1];
        // Stored sizes are always above 0, so a nonzero size means this sequence number was
        // already seen.
        if (segment.size != 0) {
            qCWarning(lcCodecs, "[ICCP] Duplicate segment number (%d)!", sequence);
            return false;
        }
        segment = {marker->data + kICCHeaderSize, size, sequence};
        total += size;
        if (sequence > highest)
            highest = sequence;
        ++found;
    }
    if (found == 0)
        return true;
    // With distinct sequence numbers, highest equal to found means they are exactly 1..found:
    // segments 1 and 3 give highest 3 but found 2 and are refused.
    if (highest != found) {
        qCWarning(lcCodecs, "[ICCP] Discontinuous segments, expected: %d actual: %d!", found, highest);
        return false;
    }
    if (expectedCount != found) {
        qCWarning(lcCodecs, "[ICCP] Segment count: %d does not match expected: %d!", found, expectedCount);
        return false;
    }
    std::qsort(segments, std::size_t(found), sizeof(ICCSegment), CompareICCSegments);
    // The buffer becomes iccp's; on a later failure LoadPictureFromJPEGFile releases it through
    // PictureMetadataFree.
    iccp->bytes = static_cast<std::uint8_t*>(std::malloc(std::size_t(total)));
    if (!iccp->bytes)
        return false;
    iccp->size = total;
    std::uint8_t* to = iccp->bytes;
    for (int i = 0; i < found; ++i) {
        std::memcpy(to, segments[i].data, std::size_t(segments[i].size));
        to += segments[i].size;
    }
    return true;
}

bool extractMetadata(jpeg_decompress_struct* cinfo, PictureMetadata* metadata)
{
    if (!extractICCProfile(cinfo, &metadata->iccp))
        return false;
    // Each saved marker is tried against every row; a signature must be followed by at least one
    // byte.
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker; marker = marker->next)
        for (const JPEGMetadataRow& row : kJPEGMetadataMap) {
            if (marker->marker != row.marker || marker->data_length <= row.signatureLength
                || std::memcmp(marker->data, row.signature, row.signatureLength) != 0)
                continue;
            MetadataPayload* payload = &(metadata->*row.payload);
            // The first matching marker of a kind is kept; later ones are skipped with a warning.
            if (payload->bytes) {
                qCWarning(lcCodecs, "Ignoring additional '%s' marker", row.signature);
                continue;
            }
            if (!PictureMetadataCopy(marker->data + row.signatureLength, marker->data_length - row.signatureLength,
                                     payload))
                return false;
        }
    return true;
}

// Kept by the caller rather than as locals of readImage, so that rows set after setjmp remain
// reliable after a longjmp and can still be freed.
struct JPEGRead {
    jpeg_decompress_struct cinfo{};
    JPEGErrorContext error;
    std::uint8_t* rows = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Everything that may end in a library error, under the recovery point.
int readImage(JPEGRead* read, FILE* file, PictureMetadata* metadata)
{
    jpeg_decompress_struct* cinfo = &read->cinfo;
    // Any libjpeg error jumps back here, and readImage then returns 0.
    if (setjmp(read->error.recovery))
        return 0;
    jpeg_create_decompress(cinfo);
    jpeg_stdio_src(cinfo, file);
    if (metadata) {
        // Must come before jpeg_read_header, which reads the markers; without metadata nothing is
        // saved.
        jpeg_save_markers(cinfo, kAPP1, kMaxMarkerLength);
        jpeg_save_markers(cinfo, kAPP2, kMaxMarkerLength);
    }
    jpeg_read_header(cinfo, TRUE);
    // Checked before jpeg_start_decompress allocates anything of the picture's size.
    if (cinfo->image_width > unsigned(kMaxPictureSide) || cinfo->image_height > unsigned(kMaxPictureSide)) {
        qCWarning(lcCodecs, "Error! JPEG image %ux%u exceeds the largest WebP picture.", cinfo->image_width,
                  cinfo->image_height);
        return 0;
    }
    // libjpeg converts to RGB; an output of other than three components is refused.
    cinfo->out_color_space = JCS_RGB;
    cinfo->do_fancy_upsampling = TRUE;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3)
        return 0;
    // Width is at most kMaxPictureSide, so the stride fits an int, and the 64-bit product keeps
    // the full buffer size from overflowing.
    const std::uint64_t stride = std::uint64_t(cinfo->output_width) * 3;
    read->rows = static_cast<std::uint8_t*>(std::malloc(std::size_t(stride * cinfo->output_height)));
    if (!read->rows)
        return 0;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = read->rows + cinfo->output_scanline * stride;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    // A truncated stream reads to the end with filler rows, so it is refused here instead of being
    // encoded.
    if (read->error.endOfFile)
        return 0;
    if (metadata && !extractMetadata(cinfo, metadata)) {
        qCWarning(lcCodecs, "Error extracting JPEG metadata!");
        return 0;
    }
    // Sizes are recorded only once every earlier step has succeeded.
    read->width = int(cinfo->output_width);
    read->height = int(cinfo->output_height);
    read->stride = int(stride);
    jpeg_finish_decompress(cinfo);
    return 1;
}

} // namespace

int LoadPictureFromJPEGFile(FILE* file, WebPPicture* picture, PictureMetadata* metadata)
{
    if (!file || !picture)
        return 0;
    JPEGRead read;
    read.cinfo.err = jpeg_std_error(&read.error.manager);
    read.error.manager.error_exit = JPEGFileErrorExit;
    read.error.manager.output_message = LogJPEGMessage;
    // The library's emit_message is saved before noteEndOfFile replaces it.
    read.error.emitMessage = read.error.manager.emit_message;
    read.error.manager.emit_message = noteEndOfFile;
    int ok = readImage(&read, file, metadata);
    // Always runs, whether or not readImage ended through the recovery point.
    jpeg_destroy_decompress(&read.cinfo);
    if (ok) {
        picture->width = read.width;
        picture->height = read.height;
        ok = WebPPictureImportRGB(picture, read.rows, read.stride);
    }
    // The rows are released on success and on failure alike.
    std::free(read.rows);
    // Metadata collected before a failure is released, so a failed read leaves none behind.
    if (!ok && metadata)
        PictureMetadataFree(metadata);
    return ok;
}
