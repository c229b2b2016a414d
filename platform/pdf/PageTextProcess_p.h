#pragma once
// Private to platform/pdf: the page text process as a document sees it:
// started on the first page whose text is asked for and kept for the next,
// with the document open there, one page at a time. A page that makes it
// crash, run out of memory or take longer than its time ends it, and so does
// a cancel; the next page starts a new one.
#include "platform/ChildProcess.h"
#include "platform/SocketTransfer.h"
#include "platform/pdf/PageTextProtocol_p.h"
#include "platform/pdf/PdfPage.h"
#include "platform/pdf/PopplerSource_p.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace platform::pdf {

// How long one page may take, from its request to the last byte of its
// text, the process's start and the document's opening included. A page
// that prints is read in well under a second.
inline constexpr std::chrono::milliseconds kPageTextTime = std::chrono::seconds(30);

class PageTextProcess {
public:
    explicit PageTextProcess(PopplerSource source) : m_source(std::move(source)) { }

    // The text of the page at index and how reading it ended (nothing unless
    // it was read). cancelled is asked every few milliseconds while the
    // page is read.
    std::optional<PageRuns> read(int index, const Interruption& cancelled, PageTextOutcome& outcome);

    void setTimeLimit(std::chrono::milliseconds time) { m_time = time; }
    // The running process, or -1 when none runs.
    pid_t pid();

private:
    // Ends the process after a failure; answers outcome.
    PageTextOutcome fail(PageTextOutcome outcome, const QString& what, int index);
    enum class Opening { Open, NoProcess, Unreadable, Failed };
    Opening startAndOpen(const Deadline& deadline, const Interruption& cancelled);
    bool receiveAnswer(PageTextAnswerHead& head, QByteArray& body, const Deadline& deadline,
                       const Interruption& cancelled);

    const PopplerSource m_source;
    std::mutex m_mutex;
    ChildProcess m_process;
    bool m_unreadable = false; // the process said so of the document
    std::chrono::milliseconds m_time = kPageTextTime;
};

} // namespace platform::pdf
