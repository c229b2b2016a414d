#pragma once
// A program of our own run as a process beside this one, for work on hostile
// input that may crash, hang or exhaust memory: whatever happens there, this
// program goes on. The two talk over one stream socket, the process's
// descriptor kSocket; its standard input is empty, and what it writes to its
// standard output and error (its own log and any library's chatter) is
// relayed line by line into a logging category of this program, never
// straight to our standard error nor into the socket. Not thread-safe: its
// owner serialises the calls.
#include <QString>

#include <cstdint>
#include <memory>
#include <sys/types.h>

class QLoggingCategory;

namespace platform {

class ChildOutputRelay;

class ChildProcess {
public:
    // A logging category as Q_DECLARE_LOGGING_CATEGORY declares it.
    using LogCategory = const QLoggingCategory& (*)();

    // The process's descriptor of its socket (0 to 2 are the standard
    // streams).
    static constexpr int kSocket = 3;

    // log: the category the process's output is relayed into, that of the
    // area it works for.
    explicit ChildProcess(LogCategory log);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program. memoryBytes is the memory the process limits itself
    // to; under the address sanitizer, which reserves more address space
    // than such a limit allows, the sanitizer is given a limit of twice that
    // instead. False with reason set when it could not start.
    bool start(const QString& program, std::uint64_t memoryBytes, QString& reason);
    // Ends the process (killed when it still runs) and reaps it; says how
    // it ended, empty when none ran.
    QString stop();

    bool isRunning() const { return m_pid >= 0; }
    // Whether the process has ended by itself (killed for its memory, say);
    // it is then reaped and no longer running.
    bool hasEnded();

    // Relays what the process has written by now: its owner calls it once
    // an answer came, so that what the process said of it is logged before
    // the answer is used (the rest is relayed as it comes).
    void relayOutput();

    pid_t pid() const { return m_pid; }
    int socket() const { return m_socket; }

    // Where program name is: installed beside the application, or else, for
    // the tests, at buildPath; empty when neither is there.
    static QString programPath(const char* name, const char* buildPath);

    // Called by the process itself as it starts: bounds its memory to
    // memoryBytes (under the address sanitizer the program that starts it
    // sets the sanitizer's own limit instead).
    static void limitOwnMemory(std::uint64_t memoryBytes);

private:
    const LogCategory m_log;
    pid_t m_pid = -1;
    int m_socket = -1;
    std::unique_ptr<ChildOutputRelay> m_relay;
};

} // namespace platform
