#include "platform/image/DecoderProcess_p.h"

#include "platform/image/DecoderProtocol_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace platform::image {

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

// The process's environment: ours, but under the address sanitizer its
// memory is bounded by the sanitizer (which reserves more address space
// than a limit would allow) and its leaks at exit are not ours to report.
std::vector<std::string> decoderEnvironment()
{
    std::vector<std::string> entries;
    std::string sanitizer = "ASAN_OPTIONS=";
    for (char** entry = environ; *entry; ++entry) {
        if (kAddressSanitizer && std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0)
            sanitizer = std::string(*entry) + ":";
        else
            entries.emplace_back(*entry);
    }
    if (kAddressSanitizer)
        entries.push_back(sanitizer + "detect_leaks=0:hard_rss_limit_mb="
                          + std::to_string(kDecoderMemoryBytes / (1024 * 1024) * 2));
    return entries;
}

QString describeEnd(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("the decoding process ended on signal %1 (%2)")
            .arg(WTERMSIG(status))
            .arg(QString::fromUtf8(strsignal(WTERMSIG(status))));
    if (WIFEXITED(status))
        return QStringLiteral("the decoding process exited with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("the decoding process ended");
}

} // namespace

DecoderProcess& DecoderProcess::shared()
{
    static DecoderProcess process;
    return process;
}

DecoderProcess::~DecoderProcess()
{
    stop();
}

QString DecoderProcess::programPath()
{
    // Installed beside the program; the tests use the one of the build.
    QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                  : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QFileInfo beside(QDir(folder).filePath(QString::fromLatin1(kDecoderProgramName)));
    if (beside.isExecutable())
        return beside.filePath();
    const QFileInfo built(QStringLiteral(PICTURE_DECODER_BUILD_PATH));
    return built.isExecutable() ? built.filePath() : QString();
}

bool DecoderProcess::start(QString& reason)
{
    const QByteArray program = QFile::encodeName(programPath());
    if (program.isEmpty()) {
        reason = QStringLiteral("no decoding process installed (%1)").arg(QString::fromLatin1(kDecoderProgramName));
        return false;
    }
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        reason = QStringLiteral("no socket for the decoding process");
        return false;
    }
    // The socket is the process's descriptor 3; its standard output goes to
    // our standard error, so that no library's chatter reaches the socket.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], kDecoderSocket);
    posix_spawn_file_actions_addclosefrom_np(&actions, kDecoderSocket + 1);
    const std::vector<std::string> environment = decoderEnvironment();
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    QByteArray name = program;
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (failed != 0) {
        close(sockets[0]);
        reason = QStringLiteral("the decoding process did not start: %1").arg(QString::fromUtf8(strerror(failed)));
        return false;
    }
    m_pid = pid;
    m_socket = sockets[0];
    return true;
}

QString DecoderProcess::stop()
{
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
    if (m_pid < 0)
        return {};
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    return describeEnd(status);
}

pid_t DecoderProcess::pid()
{
    const std::lock_guard lock(m_mutex);
    return m_pid;
}

QImage DecoderProcess::decode(const QByteArray& bytes, const PictureLimits& limits, QString& reason,
                              std::chrono::milliseconds time)
{
    if (quint64(bytes.size()) > kMaxEncodedBytes) {
        reason = QStringLiteral("picture of %1 bytes too large to decode").arg(bytes.size());
        return {};
    }
    const std::lock_guard lock(m_mutex);
    // A process that ended while it waited (killed for memory, say) costs
    // no picture: a new one takes it.
    int status = 0;
    if (m_pid >= 0 && waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        stop();
    }
    if (m_pid < 0 && !start(reason))
        return {};
    return exchange(bytes, limits, reason, time);
}

QImage DecoderProcess::exchange(const QByteArray& bytes, const PictureLimits& limits, QString& reason,
                                std::chrono::milliseconds time)
{
    const Deadline deadline = std::chrono::steady_clock::now() + time;
    const auto fail = [&](const char* what) {
        const bool late = std::chrono::steady_clock::now() >= deadline;
        const QString end = stop();
        reason = late ? QStringLiteral("no answer from the decoding process within %1 ms").arg(time.count())
                      : QString::fromLatin1(what) + QStringLiteral(": ") + end;
        return QImage();
    };
    const DecodeRequestHead request{kRequestTag, quint32(std::max(limits.side, 0)), quint64(std::max<qint64>(limits.pixels, 0)),
                                    quint64(bytes.size())};
    if (!sendAll(m_socket, &request, sizeof request, deadline)
        || !sendAll(m_socket, bytes.constData(), size_t(bytes.size()), deadline))
        return fail("the picture was not taken");
    DecodeAnswerHead answer;
    if (!receiveAll(m_socket, &answer, sizeof answer, deadline))
        return fail("no answer");
    if (answer.width == 0) {
        QByteArray text(std::min(answer.reasonBytes, kMaxReasonBytes), Qt::Uninitialized);
        if (answer.reasonBytes > kMaxReasonBytes || !receiveAll(m_socket, text.data(), size_t(text.size()), deadline))
            return fail("a broken answer");
        reason = QString::fromUtf8(text);
        return {};
    }
    // The answer is checked as any input: pixels within the limits only.
    const QSize size(int(std::min<quint32>(answer.width, INT_MAX)), int(std::min<quint32>(answer.height, INT_MAX)));
    if (!limits.admits(size))
        return fail("an answer outside the limits");
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull() || !receiveAll(m_socket, image.bits(), size_t(image.sizeInBytes()), deadline))
        return fail("the pixels did not arrive");
    return image;
}

} // namespace platform::image
