#include "platform/web/WebLog_p.h"

#include "platform/ChildOutputRelay.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform::web {

// Information only: nothing shows unless the category is switched on.
Q_LOGGING_CATEGORY(lcWeb, "scribora.platform.web", QtWarningMsg)

namespace {

// What the pipe holds while the engine starts, before the relay reads it:
// the engine's start says a few lines; Linux's largest pipe by default.
constexpr int kStartOutputBytes = 1024 * 1024;

// The relay lives as long as the program; made after the category, so that
// it goes first as the program exits.
std::unique_ptr<ChildOutputRelay>& engineRelay()
{
    lcWeb();
    static std::unique_ptr<ChildOutputRelay> relay;
    return relay;
}

} // namespace

void startWithEngineOutputRelayed(const std::function<void()>& start)
{
    std::unique_ptr<ChildOutputRelay>& relay = engineRelay();
    const int ours = relay ? -1 : fcntl(2, F_DUPFD_CLOEXEC, 3);
    int output[2];
    if (ours < 0 || pipe2(output, O_CLOEXEC) != 0) {
        if (ours >= 0)
            close(ours);
        start();
        return;
    }
    // For this moment only, what this program writes goes into the pipe too.
    // The relay starts once standard error is ours again, so that what it
    // logs never comes back to it; the pipe holds what is written meanwhile.
    fcntl(output[1], F_SETPIPE_SZ, kStartOutputBytes);
    std::fflush(stderr);
    dup2(output[1], 2);
    close(output[1]);
    start();
    std::fflush(stderr);
    dup2(ours, 2);
    close(ours);
    relay = std::make_unique<ChildOutputRelay>(output[0], QStringLiteral("QtWebEngine"), lcWeb);
}

} // namespace platform::web
