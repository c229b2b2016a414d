/*
 * Starts a program of ours as a separate process through posix_spawn. Its standard input is
 * /dev/null, its standard output and error share one pipe whose read end goes to a
 * ChildOutputRelay, and one end of a socket pair sits at descriptor kSocket. start first calls
 * stop, and stop closes our socket end, kills and reaps the process, then destroys the relay so
 * the rest of the pipe is relayed. hasEnded checks without waiting and, once the process is
 * reaped, leaves the remaining cleanup to stop. m_pid, m_socket and m_relay hold -1 or null when
 * no process runs.
 */
#include "platform/ChildProcess.h"

#include "platform/ChildOutputRelay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The process's environment: ours, with its logging written for the relay
// (our logging rules decide what of it shows), and under the address
// sanitizer its memory bounded by the sanitizer and its leaks at exit not
// ours to report.
std::vector<std::string> childEnvironment(std::uint64_t memoryBytes)
{
    std::vector<std::string> entries = ChildOutputRelay::childLoggingEnvironment();
    std::string sanitizer = "ASAN_OPTIONS=";
    // Inherited logging variables are dropped so the relay's own entries hold; an inherited
    // ASAN_OPTIONS is kept with ":" appended so the options added below extend it.
    for (char** entry = environ; *entry; ++entry) {
        if (kAddressSanitizer && std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0)
            sanitizer = std::string(*entry) + ":";
        else if (std::strncmp(*entry, "QT_LOGGING_RULES=", 17) != 0
                 && std::strncmp(*entry, "QT_MESSAGE_PATTERN=", 19) != 0)
            entries.emplace_back(*entry);
    }
    // The limit is whole MiB times two, truncated before doubling: 536870912 bytes gives 512, so
    // hard_rss_limit_mb=1024; 1.5 MiB gives 2.
    if (kAddressSanitizer)
        entries.push_back(sanitizer
                          + "detect_leaks=0:hard_rss_limit_mb=" + std::to_string(memoryBytes / (1024 * 1024) * 2));
    return entries;
}

QString describeEnd(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("the process ended on signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromUtf8(strsignal(WTERMSIG(status))));
    if (WIFEXITED(status))
        return QStringLiteral("the process exited with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("the process ended");
}

} // namespace

ChildProcess::ChildProcess(LogCategory log) : m_log(log)
{
    // The category is made first, so that it is still there when the
    // process is ended as the program exits.
    m_log();
}

ChildProcess::~ChildProcess() { stop(); }

QString ChildProcess::programPath(const char* name, const char* buildPath)
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QFileInfo beside(QDir(folder).filePath(QString::fromLatin1(name)));
    if (beside.isExecutable())
        return beside.filePath();
    const QFileInfo built(QString::fromUtf8(buildPath));
    return built.isExecutable() ? built.filePath() : QString();
}

bool ChildProcess::start(const QString& program, std::uint64_t memoryBytes, QString& reason)
{
    // An earlier process and its relay are ended before new descriptors are made.
    stop();
    const QByteArray path = QFile::encodeName(program);
    if (path.isEmpty()) {
        reason = QStringLiteral("no program to start");
        return false;
    }
    int sockets[2];
    // The close-on-exec flags keep these descriptors out of other spawned programs; the dup2
    // copies made at 1, 2 and kSocket have no close-on-exec flag, so only they survive into this
    // process.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        reason = QStringLiteral("no socket for the process");
        return false;
    }
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(sockets[0]);
        close(sockets[1]);
        reason = QStringLiteral("no pipe for the process's output");
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_adddup2(&actions, output[1], 2);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], kSocket);
    // Every other descriptor from kSocket + 1 up is closed in the process.
    posix_spawn_file_actions_addclosefrom_np(&actions, kSocket + 1);
    const std::vector<std::string> environment = childEnvironment(memoryBytes);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    QByteArray name = path;
    // argv needs a writable char*, hence the separate copy of the path.
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, so that number is what
    // strerror gets.
    const int failed = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must close, or the relay would never see the end of the output
    // once the process exits.
    close(sockets[1]);
    close(output[1]);
    if (failed != 0) {
        close(sockets[0]);
        close(output[0]);
        reason = QStringLiteral("%1 did not start: %2").arg(program, QString::fromUtf8(strerror(failed)));
        return false;
    }
    m_pid = pid;
    m_socket = sockets[0];
    // The relay owns output[0] from here and closes it when destroyed.
    m_relay = std::make_unique<ChildOutputRelay>(output[0], program, m_log);
    return true;
}

QString ChildProcess::stop()
{
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
    QString end;
    if (m_pid >= 0) {
        // The process is killed whether or not it still runs; waitpid is retried when a signal
        // interrupts it.
        kill(m_pid, SIGKILL);
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        m_pid = -1;
        end = describeEnd(status);
    }
    // What it wrote before it ended is relayed now.
    m_relay.reset();
    return end;
}

void ChildProcess::relayOutput()
{
    if (m_relay)
        m_relay->relayWritten();
}

void ChildProcess::limitOwnMemory(std::uint64_t memoryBytes)
{
    if (kAddressSanitizer)
        return;
    // Soft and hard limits are equal, so the process cannot raise the limit later.
    const rlimit limit{memoryBytes, memoryBytes};
    setrlimit(RLIMIT_DATA, &limit);
}

bool ChildProcess::hasEnded()
{
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the process runs and -1 on error, and both of these
    // give false.
    if (m_pid < 0 || waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    // Clearing m_pid first keeps stop from killing and waiting on a pid already reaped, which the
    // system may have reused.
    m_pid = -1;
    stop();
    return true;
}

} // namespace platform
