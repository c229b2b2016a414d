#pragma once
// What the program and its picture decoding process say to each other over
// one stream socket: a request is the encoded picture with its bounds, the
// answer its pixels or the reason it failed.
// Both ends are built from the same sources, so the format carries no
// version beyond its tag.
#include "platform/SocketTransfer.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform::image {

// The decoding process's program, installed beside the application.
inline constexpr char kDecoderProgramName[] = "scribora-picture-decoder";

inline constexpr std::uint32_t kRequestTag = 0x53504431; // "SPD1"

// The largest encoded picture sent: documents hold none larger.
inline constexpr std::uint64_t kMaxEncodedBytes = 256ULL * 1024 * 1024;

// The memory the process may take: the largest picture the limits allow
// (256 MiB of pixels) several times over, for the copies and caches of the
// libraries on the way, and its own libraries.
inline constexpr std::uint64_t kDecoderMemoryBytes = 1536ULL * 1024 * 1024;

// The answer's pixels: the format Qt's readers and painting use, so that
// neither end converts what Qt decoded or draws (both ends are one machine).
inline constexpr QImage::Format kAnswerFormat = QImage::Format_ARGB32_Premultiplied;

struct DecodeRequestHead {
    std::uint32_t tag = kRequestTag;
    std::uint32_t maxSide = 0;
    std::uint64_t pixelLimit = 0;
    std::uint64_t byteCount = 0; // the encoded picture that follows
};

struct DecodeAnswerHead {
    std::uint32_t width = 0; // 0: failed, a reason of reasonBytes follows
    std::uint32_t height = 0;
    std::uint32_t reasonBytes = 0;
    std::uint32_t unused = 0;
};

// The longest reason sent back; a library's message is cut there.
inline constexpr std::uint32_t kMaxReasonBytes = 1024;

} // namespace platform::image
