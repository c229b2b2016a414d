#include "platform/SocketTransfer.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// How often an interruption is asked while a transfer waits.
constexpr int kInterruptionPollMilliseconds = 20;

// Waits until the socket is ready for events; false at the deadline, on an
// interruption or on an error.
bool waitFor(int socket, short events, std::optional<Deadline> deadline, const Interruption& interrupted)
{
    for (;;) {
        if (interrupted && interrupted())
            return false;
        int timeout = interrupted ? kInterruptionPollMilliseconds : -1;
        if (deadline) {
            const auto left
                = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = int(std::min<long long>(left.count(), timeout < 0 ? 60'000 : timeout));
        }
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, timeout);
        if (ready > 0)
            return true; // an error or hang-up shows in the next send or receive
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// Moves size bytes in steps of move (a send or a receive), waiting for the
// socket to be ready for events before each.
template <typename Move>
bool transfer(int socket, std::size_t size, short events, std::optional<Deadline> deadline,
              const Interruption& interrupted, Move move)
{
    std::size_t done = 0;
    while (done < size) {
        if (!waitFor(socket, events, deadline, interrupted))
            return false;
        const ssize_t moved = move(done, size - done);
        if (moved < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (moved <= 0)
            return false;
        done += std::size_t(moved);
    }
    return true;
}

} // namespace

bool sendAll(int socket, const void* data, std::size_t size, std::optional<Deadline> deadline,
             const Interruption& interrupted)
{
    const char* bytes = static_cast<const char*>(data);
    return transfer(socket, size, POLLOUT, deadline, interrupted, [&](std::size_t at, std::size_t count) {
        return send(socket, bytes + at, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
}

bool receiveAll(int socket, void* data, std::size_t size, std::optional<Deadline> deadline,
                const Interruption& interrupted)
{
    char* bytes = static_cast<char*>(data);
    return transfer(socket, size, POLLIN, deadline, interrupted,
                    [&](std::size_t at, std::size_t count) { return recv(socket, bytes + at, count, MSG_DONTWAIT); });
}

} // namespace platform
