#pragma once
// Whole messages over a stream socket between this program and a process of
// its own: every byte of a buffer sent or received, waiting no longer than a
// deadline and giving up as soon as the caller asks.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace platform {

using Deadline = std::chrono::steady_clock::time_point;

// Asked every few milliseconds while a transfer waits; true ends the wait.
using Interruption = std::function<bool()>;

// Writes or reads exactly size bytes on a socket, waiting for it no later
// than deadline (none: as long as it takes). False on an error, the end of
// the stream, the deadline or an interruption; never raises SIGPIPE.
bool sendAll(int socket, const void* data, std::size_t size, std::optional<Deadline> deadline = std::nullopt,
             const Interruption& interrupted = {});
bool receiveAll(int socket, void* data, std::size_t size, std::optional<Deadline> deadline = std::nullopt,
                const Interruption& interrupted = {});

} // namespace platform
