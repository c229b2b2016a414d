#pragma once
// An OpenJPEG input stream over JPEG 2000 data held in memory, for the
// image area's decoder and the engine's JPEG 2000 codec adapter.
#include <QByteArray>

#include <openjpeg.h>

namespace platform::image {

// Reads, skips and seeks within bytes, which must outlive the stream;
// destroyed with opj_stream_destroy. Null when OpenJPEG cannot make one.
opj_stream_t* createJpeg2000MemoryStream(const QByteArray& bytes);

} // namespace platform::image
