#pragma once
// A program of our own run as a process beside this one, for work on hostile
// input that may crash, hang or exhaust memory: whatever happens there, this
// program goes on. The two talk over one stream socket, the process's
// descriptor kSocket; its standard input is empty and its standard output
// goes to our standard error, so that no library's chatter reaches the
// socket. Not thread-safe: its owner serialises the calls.
#include <QString>

#include <cstdint>
#include <sys/types.h>

namespace platform {

class ChildProcess {
public:
    // The process's descriptor of its socket (0 to 2 are the standard
    // streams).
    static constexpr int kSocket = 3;

    ChildProcess() = default;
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
    pid_t m_pid = -1;
    int m_socket = -1;
};

} // namespace platform
