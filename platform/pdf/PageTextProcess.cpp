#include "platform/pdf/PageTextProcess_p.h"

#include "platform/pdf/PdfLog_p.h"

#include <QFile>
#include <QFileInfo>

namespace platform::pdf {

namespace {

QString programPath() { return ChildProcess::programPath(kPageTextProgramName, PAGE_TEXT_BUILD_PATH); }

} // namespace

pid_t PageTextProcess::pid()
{
    const std::lock_guard lock(m_mutex);
    return m_process.pid();
}

PageTextOutcome PageTextProcess::fail(PageTextOutcome outcome, const QString& what, int index)
{
    const QString end = m_process.stop();
    qCInfo(lcPdf) << "the text of page" << index + 1 << "was not read:" << what << end;
    return outcome;
}

PageTextProcess::Opening PageTextProcess::startAndOpen(const Deadline& deadline, const Interruption& cancelled)
{
    QString reason;
    if (!m_process.start(programPath(), kPageTextMemoryBytes, reason)) {
        qCInfo(lcPdf) << "no page text process:" << reason;
        return Opening::NoProcess;
    }
    const QByteArray path
        = m_source.path.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(m_source.path).absoluteFilePath());
    const QByteArray& data = m_source.path.isEmpty() ? m_source.data : QByteArray();
    PageTextRequestHead request;
    request.kind = PageTextRequest::Open;
    request.passwordBytes = std::uint32_t(m_source.password.size());
    request.pathBytes = std::uint64_t(path.size());
    request.dataBytes = std::uint64_t(data.size());
    const int socket = m_process.socket();
    PageTextAnswerHead head;
    QByteArray body;
    if (quint64(data.size()) > kMaxDocumentBytes || !sendAll(socket, &request, sizeof request, deadline, cancelled)
        || !sendAll(socket, m_source.password.constData(), size_t(m_source.password.size()), deadline, cancelled)
        || !sendAll(socket, path.constData(), size_t(path.size()), deadline, cancelled)
        || !sendAll(socket, data.constData(), size_t(data.size()), deadline, cancelled)
        || !receiveAnswer(head, body, deadline, cancelled))
        return Opening::Failed;
    if (head.status != PageTextStatus::Read) {
        // Poppler cannot read it: no page of it will be read.
        m_unreadable = true;
        m_process.stop();
        return Opening::Unreadable;
    }
    return Opening::Open;
}

bool PageTextProcess::receiveAnswer(PageTextAnswerHead& head, QByteArray& body, const Deadline& deadline,
                                    const Interruption& cancelled)
{
    const int socket = m_process.socket();
    if (!receiveAll(socket, &head, sizeof head, deadline, cancelled) || head.bodyBytes > kMaxAnswerBytes)
        return false;
    body = QByteArray(qsizetype(head.bodyBytes), Qt::Uninitialized);
    return receiveAll(socket, body.data(), size_t(body.size()), deadline, cancelled);
}

std::optional<PageRuns> PageTextProcess::read(int index, const Interruption& cancelled, PageTextOutcome& outcome)
{
    const std::lock_guard lock(m_mutex);
    const Deadline deadline = std::chrono::steady_clock::now() + m_time;
    const auto failed = [&](const char* what) {
        const bool wasCancelled = cancelled && cancelled();
        outcome = fail(wasCancelled ? PageTextOutcome::Cancelled : PageTextOutcome::Refused, QString::fromLatin1(what),
                       index);
        return std::nullopt;
    };
    outcome = PageTextOutcome::Unreadable;
    if (m_unreadable || index < 0)
        return std::nullopt;
    // A process that ended while it waited (killed for memory, say) costs
    // no page: a new one takes it.
    m_process.hasEnded();
    if (!m_process.isRunning()) {
        const Opening opening = startAndOpen(deadline, cancelled);
        if (opening == Opening::Failed)
            return failed("the document was not opened");
        if (opening != Opening::Open)
            return std::nullopt;
    }
    PageTextRequestHead request;
    request.pageIndex = std::uint32_t(index);
    PageTextAnswerHead head;
    QByteArray body;
    if (!sendAll(m_process.socket(), &request, sizeof request, deadline, cancelled)
        || !receiveAnswer(head, body, deadline, cancelled))
        return failed(std::chrono::steady_clock::now() >= deadline ? "no answer within its time" : "no answer");
    if (head.status == PageTextStatus::TooLarge) {
        outcome = PageTextOutcome::Refused;
        qCInfo(lcPdf) << "the text of page" << index + 1 << "is larger than a page may hold";
        return std::nullopt;
    }
    std::optional<PageRuns> page = head.status == PageTextStatus::Read ? decodePageRuns(body) : std::nullopt;
    if (head.status == PageTextStatus::Read && !page)
        return failed("a broken answer");
    outcome = page ? PageTextOutcome::Read : PageTextOutcome::Unreadable;
    return page;
}

} // namespace platform::pdf
