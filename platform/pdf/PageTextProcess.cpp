/*
 * Drives the page text processes of one document: read() takes a reader from readerFor, has ask
 * send the page request (starting a process and opening the document through startAndOpen when
 * none runs), may have readAhead ask other readers for the following pages, then waits in
 * receiveAnswer. A reader's asked field names the page whose answer it still owes, so a read-ahead
 * answer is only collected by a later read of that page. The mutex lets one read or pid call run
 * at a time.
 */
#include "platform/pdf/PageTextProcess_p.h"

#include "platform/pdf/PdfLog_p.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform::pdf {

namespace {

QString programPath() { return ChildProcess::programPath(kPageTextProgramName, PAGE_TEXT_BUILD_PATH); }

} // namespace

PageTextProcess::PageTextProcess(PopplerSource source, int pageCount)
    : m_source(std::move(source)), m_pageCount(pageCount)
{
    // The first reader is made here and never removed, so front() in pid and readerFor always
    // finds one.
    m_readers.push_back(std::make_unique<Reader>());
}

PageTextProcess::~PageTextProcess() = default;

pid_t PageTextProcess::pid()
{
    const std::lock_guard lock(m_mutex);
    return m_readers.front()->process.pid();
}

PageTextOutcome PageTextProcess::fail(Reader& reader, PageTextOutcome outcome, const QString& what, int index)
{
    // Clearing asked before stopping makes the reader idle, so readerFor may hand it out again and
    // its next ask starts a new process; pages are logged counting from one.
    reader.asked = -1;
    const QString end = reader.process.stop();
    qCInfo(lcPdf) << "the text of page" << index + 1 << "was not read:" << what << end;
    return outcome;
}

PageTextProcess::Opening PageTextProcess::startAndOpen(Reader& reader, const Deadline& deadline,
                                                       const Interruption& cancelled)
{
    QString reason;
    if (!reader.process.start(programPath(), kPageTextMemoryBytes, reason)) {
        qCInfo(lcPdf) << "no page text process:" << reason;
        return Opening::NoProcess;
    }
    // A document with a file is sent as its absolute path, encoded for the file system, and no
    // bytes; one without a path is sent as its bytes.
    const QByteArray path
        = m_source.path.isEmpty() ? QByteArray() : QFile::encodeName(QFileInfo(m_source.path).absoluteFilePath());
    const QByteArray& data = m_source.path.isEmpty() ? m_source.data : QByteArray();
    PageTextRequestHead request;
    request.kind = PageTextRequest::Open;
    request.passwordBytes = std::uint32_t(m_source.password.size());
    request.pathBytes = std::uint64_t(path.size());
    request.dataBytes = std::uint64_t(data.size());
    const int socket = reader.process.socket();
    PageTextAnswerHead head;
    QByteArray body;
    // The sends follow the order of the head's byte counts: password, path, data.
    if (quint64(data.size()) > kMaxDocumentBytes || !sendAll(socket, &request, sizeof request, deadline, cancelled)
        || !sendAll(socket, m_source.password.constData(), size_t(m_source.password.size()), deadline, cancelled)
        || !sendAll(socket, path.constData(), size_t(path.size()), deadline, cancelled)
        || !sendAll(socket, data.constData(), size_t(data.size()), deadline, cancelled)
        || !receiveAnswer(reader, head, body, deadline, cancelled))
        return Opening::Failed;
    if (head.status != PageTextStatus::Read) {
        // Poppler cannot read it: no page of it will be read.
        m_unreadable = true;
        reader.process.stop();
        return Opening::Unreadable;
    }
    return Opening::Open;
}

bool PageTextProcess::receiveAnswer(Reader& reader, PageTextAnswerHead& head, QByteArray& body,
                                    const Deadline& deadline, const Interruption& cancelled)
{
    const int socket = reader.process.socket();
    // The body's size is checked against kMaxAnswerBytes before it is allocated.
    if (!receiveAll(socket, &head, sizeof head, deadline, cancelled) || head.bodyBytes > kMaxAnswerBytes)
        return false;
    body = QByteArray(qsizetype(head.bodyBytes), Qt::Uninitialized);
    return receiveAll(socket, body.data(), size_t(body.size()), deadline, cancelled);
}

PageTextProcess::Opening PageTextProcess::ask(Reader& reader, int index, const Deadline& deadline,
                                              const Interruption& cancelled)
{
    // A process that ended while it waited (killed for memory, say) costs
    // no page: a new one takes it.
    reader.process.hasEnded();
    if (!reader.process.isRunning()) {
        const Opening opening = startAndOpen(reader, deadline, cancelled);
        if (opening != Opening::Open)
            return opening;
    }
    PageTextRequestHead request;
    request.pageIndex = std::uint32_t(index);
    if (!sendAll(reader.process.socket(), &request, sizeof request, deadline, cancelled))
        return Opening::Failed;
    // asked is set only after the request is written, so a failed send leaves the reader idle.
    reader.asked = index;
    return Opening::Open;
}

PageTextProcess::Reader& PageTextProcess::readerFor(int index)
{
    // Example: readers owe pages 5, 6, 7 and 8 when page 2 is asked; none matches and none is
    // idle, so the first drops page 5 and its process is stopped.
    for (const auto& reader : m_readers)
        if (reader->asked == index)
            return *reader;
    for (const auto& reader : m_readers)
        if (reader->asked < 0)
            return *reader;
    // Every reader reads ahead pages not asked for now: the first leaves its
    // page.
    Reader& first = *m_readers.front();
    first.asked = -1;
    first.process.stop();
    return first;
}

void PageTextProcess::readAhead(int from, const Deadline& deadline, const Interruption& cancelled)
{
    // The window is kPagesReadAhead pages, cut at the document's end: from page 5 of a seven-page
    // document it holds pages 5 and 6.
    const int end = std::min(m_pageCount, from + kPagesReadAhead);
    for (int page = from; page < end && !m_unreadable; ++page) {
        if (std::any_of(m_readers.begin(), m_readers.end(), [&](const auto& r) { return r->asked == page; }))
            continue;
        auto idle = std::find_if(m_readers.begin(), m_readers.end(), [](const auto& r) { return r->asked < 0; });
        if (idle == m_readers.end()) {
            // Readers grow to kPagesReadAhead + 1 at most; with that many, a page without an idle
            // reader ends the reading ahead.
            if (int(m_readers.size()) > kPagesReadAhead)
                return;
            m_readers.push_back(std::make_unique<Reader>());
            idle = m_readers.end() - 1;
        }
        // A page that cannot be asked for now is asked for again when it is
        // read.
        if (ask(**idle, page, deadline, cancelled) != Opening::Open) {
            (*idle)->process.stop();
            return;
        }
    }
}

std::optional<PageRuns> PageTextProcess::read(int index, const Interruption& cancelled, PageTextOutcome& outcome)
{
    const std::lock_guard lock(m_mutex);
    // One deadline covers all below: starting and opening, the read-ahead requests and this page's
    // answer.
    const Deadline deadline = std::chrono::steady_clock::now() + m_time;
    // Unreadable is the outcome of each early return that sets no other.
    outcome = PageTextOutcome::Unreadable;
    if (m_unreadable || index < 0)
        return std::nullopt;
    Reader& reader = readerFor(index);
    const auto failed = [&](const char* what) {
        // A failure counts as Cancelled when cancelled says so at that moment, else Refused;
        // either way the reader's process is stopped.
        const bool wasCancelled = cancelled && cancelled();
        outcome = fail(reader, wasCancelled ? PageTextOutcome::Cancelled : PageTextOutcome::Refused,
                       QString::fromLatin1(what), index);
        return std::nullopt;
    };
    if (reader.asked != index) {
        switch (ask(reader, index, deadline, cancelled)) {
        case Opening::Open:
            break;
        case Opening::Failed:
            return failed("the document was not opened");
        case Opening::NoProcess:
        case Opening::Unreadable:
            return std::nullopt;
        }
    }
    // Pages asked for one after the other: the next ones are read meanwhile.
    if (index == m_lastRead + 1)
        readAhead(index + 1, deadline, cancelled);
    // m_lastRead starts at -2, so the first page read never reads ahead: reading 0 and then 1 asks
    // pages 2 to 4 of other readers before page 1's answer is awaited.
    m_lastRead = index;
    PageTextAnswerHead head;
    QByteArray body;
    if (!receiveAnswer(reader, head, body, deadline, cancelled))
        return failed(std::chrono::steady_clock::now() >= deadline ? "no answer within its time" : "no answer");
    // The answer is taken, so the reader is idle and its process kept for the next page; a
    // TooLarge answer keeps it too.
    reader.asked = -1;
    reader.process.relayOutput();
    if (head.status == PageTextStatus::TooLarge) {
        outcome = PageTextOutcome::Refused;
        qCInfo(lcPdf) << "the text of page" << index + 1 << "is larger than a page may hold";
        return std::nullopt;
    }
    std::optional<PageRuns> page = head.status == PageTextStatus::Read ? decodePageRuns(body) : std::nullopt;
    // A Read status whose body does not decode stops the process; an Unreadable page keeps it and
    // is reported Unreadable.
    if (head.status == PageTextStatus::Read && !page)
        return failed("a broken answer");
    outcome = page ? PageTextOutcome::Read : PageTextOutcome::Unreadable;
    return page;
}

} // namespace platform::pdf
