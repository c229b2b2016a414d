/*
 * Lets OpenJPEG read a QByteArray in place. A heap-held MemoryStream cursor is attached as the
 * stream's user data, and the read, skip and seek callbacks move that cursor within the bytes.
 * OpenJPEG frees the cursor through freeStream when the stream is destroyed.
 */
#include "platform/image/Jpeg2000Stream.h"

#include <algorithm>
#include <cstring>

namespace platform::image {

namespace {

struct MemoryStream {
    const QByteArray* bytes;
    OPJ_OFF_T at = 0;
};

OPJ_SIZE_T readStream(void* buffer, OPJ_SIZE_T size, void* data)
{
    auto* stream = static_cast<MemoryStream*>(data);
    const OPJ_OFF_T left = stream->bytes->size() - stream->at;
    // With no bytes left, read answers (OPJ_SIZE_T)-1, the end-of-stream value OpenJPEG's read
    // callbacks use.
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T count = std::min<OPJ_SIZE_T>(size, OPJ_SIZE_T(left));
    std::memcpy(buffer, stream->bytes->constData() + stream->at, count);
    stream->at += OPJ_OFF_T(count);
    return count;
}

OPJ_OFF_T skipStream(OPJ_OFF_T count, void* data)
{
    auto* stream = static_cast<MemoryStream*>(data);
    // Skips are clamped to the data. A skip of 10 at byte 95 of 100 lands on 100 and reports 5
    // skipped, and a backward skip stops at 0.
    const OPJ_OFF_T to = std::clamp<OPJ_OFF_T>(stream->at + count, 0, stream->bytes->size());
    const OPJ_OFF_T skipped = to - stream->at;
    stream->at = to;
    return skipped;
}

OPJ_BOOL seekStream(OPJ_OFF_T to, void* data)
{
    auto* stream = static_cast<MemoryStream*>(data);
    if (to < 0 || to > stream->bytes->size())
        return OPJ_FALSE;
    stream->at = to;
    return OPJ_TRUE;
}

void freeStream(void* data) { delete static_cast<MemoryStream*>(data); }

} // namespace

opj_stream_t* createJpeg2000MemoryStream(const QByteArray& bytes)
{
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (!stream)
        return nullptr;
    // The stream owns the cursor from here, while bytes stays the caller's and must outlive the
    // stream.
    opj_stream_set_user_data(stream, new MemoryStream{&bytes, 0}, freeStream);
    opj_stream_set_user_data_length(stream, OPJ_UINT64(bytes.size()));
    opj_stream_set_read_function(stream, readStream);
    opj_stream_set_skip_function(stream, skipStream);
    opj_stream_set_seek_function(stream, seekStream);
    return stream;
}

} // namespace platform::image
