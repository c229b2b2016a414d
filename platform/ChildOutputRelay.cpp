#include "platform/ChildOutputRelay.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

// A longer line (a library printing binary data) is relayed in pieces of
// this size.
constexpr qsizetype kMaxLineBytes = 4096;
// What one call reads at most: a process that prints without end cannot
// hold its caller.
constexpr qsizetype kMaxReadBytes = 1024 * 1024;

constexpr char kMessagePattern[] = "%{type}|%{category}|%{message}";

struct LevelName {
    QByteArrayView name;
    QtMsgType type;
};
// The levels as %{type} writes them; the process's fatal message is the
// program's critical one (the process ends, the program goes on).
constexpr LevelName kLevels[] = {{"debug", QtDebugMsg},
                                 {"info", QtInfoMsg},
                                 {"warning", QtWarningMsg},
                                 {"critical", QtCriticalMsg},
                                 {"fatal", QtCriticalMsg}};

} // namespace

ChildOutputRelay::ChildOutputRelay(int output, const QString& program, ChildProcess::LogCategory category)
    : m_output(output), m_program(QFileInfo(program).fileName()), m_category(category)
{
    // Read without waiting: the thread waits in poll, a caller never.
    fcntl(m_output, F_SETFL, fcntl(m_output, F_GETFL) | O_NONBLOCK);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start();
}

ChildOutputRelay::~ChildOutputRelay()
{
    // Without the event, the end of the output ends the wait.
    const std::uint64_t one = 1;
    if (m_wake >= 0)
        (void)!write(m_wake, &one, sizeof one);
    m_thread->wait();
    relayWritten();
    if (!m_line.isEmpty())
        relayLine(m_line);
    close(m_output);
    if (m_wake >= 0)
        close(m_wake);
}

std::vector<std::string> ChildOutputRelay::childLoggingEnvironment()
{
    return {"QT_LOGGING_RULES=scribora.*=true", std::string("QT_MESSAGE_PATTERN=") + kMessagePattern};
}

void ChildOutputRelay::run()
{
    for (;;) {
        pollfd entries[2] = {{m_output, POLLIN, 0}, {m_wake, POLLIN, 0}};
        const int ready = poll(entries, m_wake >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || entries[1].revents != 0)
            return;
        const QMutexLocker lock(&m_mutex);
        if (!readWritten())
            return;
    }
}

void ChildOutputRelay::relayWritten()
{
    const QMutexLocker lock(&m_mutex);
    readWritten();
}

bool ChildOutputRelay::readWritten()
{
    char buffer[16384];
    for (qsizetype total = 0; total < kMaxReadBytes;) {
        const ssize_t count = read(m_output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 && errno == EAGAIN;
        total += count;
        m_line.append(buffer, count);
        qsizetype end;
        while ((end = m_line.indexOf('\n')) >= 0 || m_line.size() >= kMaxLineBytes) {
            const qsizetype length = end >= 0 ? std::min(end, kMaxLineBytes) : kMaxLineBytes;
            relayLine(QByteArrayView(m_line).first(length));
            m_line.remove(0, length == end ? length + 1 : length);
        }
    }
    return true;
}

void ChildOutputRelay::relayLine(QByteArrayView line)
{
    QtMsgType type = QtInfoMsg;
    QByteArrayView category, text = line;
    const qsizetype typeEnd = line.indexOf('|');
    const qsizetype categoryEnd = typeEnd > 0 ? line.indexOf('|', typeEnd + 1) : -1;
    for (const LevelName& level : kLevels) {
        if (categoryEnd > 0 && line.first(typeEnd) == level.name) {
            type = level.type;
            category = line.sliced(typeEnd + 1, categoryEnd - typeEnd - 1);
            text = line.sliced(categoryEnd + 1);
        }
    }
    const QLoggingCategory& target = m_category();
    if (!target.isEnabled(type) || text.trimmed().isEmpty())
        return;
    // Another category than the relay's own is named, Qt's unnamed one not.
    QString said = QString::fromUtf8(text);
    if (!category.isEmpty() && category != QByteArrayView(target.categoryName()) && category != "default")
        said = QString::fromUtf8(category) + QStringLiteral(": ") + said;
    switch (type) {
    case QtDebugMsg:
        qCDebug(m_category).noquote() << m_program + QStringLiteral(":") << said;
        break;
    case QtInfoMsg:
        qCInfo(m_category).noquote() << m_program + QStringLiteral(":") << said;
        break;
    case QtWarningMsg:
        qCWarning(m_category).noquote() << m_program + QStringLiteral(":") << said;
        break;
    default:
        qCCritical(m_category).noquote() << m_program + QStringLiteral(":") << said;
        break;
    }
}

} // namespace platform
