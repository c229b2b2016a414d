/*
 * Moves whole buffers over a socket: sendAll and receiveAll loop, waiting with poll until the
 * socket is ready, then moving as many bytes as the kernel takes. They stop when the buffer is
 * done, when the deadline passes, or when an error or a closed peer ends the transfer. Without a
 * deadline they wait as long as it takes.
 */
#include "platform/image/DecoderProtocol_p.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace platform::image {

namespace {

// Waits until the socket is ready for events; false at the deadline or on
// an error.
bool waitFor(int socket, short events, std::optional<Deadline> deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            // Rounding up means 0.4 ms left waits 1 ms instead of spinning at 0. Each poll waits
            // at most 60000 ms, and the loop recomputes what is left.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            timeout = int(std::min<long long>(left.count(), 60'000));
        }
        pollfd entry{socket, events, 0};
        const int ready = poll(&entry, 1, timeout);
        if (ready > 0)
            return true; // an error or hang-up shows in the next send or receive
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

bool sendAll(int socket, const void* data, std::size_t size, std::optional<Deadline> deadline)
{
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        if (!waitFor(socket, POLLOUT, deadline))
            return false;
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; MSG_DONTWAIT keeps a
        // send from blocking past the deadline.
        const ssize_t sent = send(socket, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (sent <= 0)
            return false;
        at += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool receiveAll(int socket, void* data, std::size_t size, std::optional<Deadline> deadline)
{
    char* at = static_cast<char*>(data);
    while (size > 0) {
        if (!waitFor(socket, POLLIN, deadline))
            return false;
        const ssize_t received = recv(socket, at, size, MSG_DONTWAIT);
        if (received < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // 0 means the peer closed before the whole buffer arrived.
        if (received <= 0)
            return false;
        at += received;
        size -= std::size_t(received);
    }
    return true;
}

} // namespace platform::image
