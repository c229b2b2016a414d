#pragma once
// Private to platform/pdf: the page text process as a document sees it:
// started on the first page whose text is asked for and kept for the next,
// with the document open there, one page at a time. Pages asked for one
// after the other are read ahead by a few more such processes at once, each
// with the document open, so that the next pages are ready when they are
// asked for. A page that makes its process crash, run out of memory or take
// longer than its time ends it, and so does a cancel; the next page asked of
// it starts a new one.
#include "platform/ChildProcess.h"
#include "platform/SocketTransfer.h"
#include "platform/pdf/PageTextProtocol_p.h"
#include "platform/pdf/PdfLog_p.h"
#include "platform/pdf/PdfPage.h"
#include "platform/pdf/PopplerSource_p.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::pdf {

// How long one page may take, from its request to the last byte of its
// text, the process's start and the document's opening included. A page
// that prints is read in well under a second.
inline constexpr std::chrono::milliseconds kPageTextTime = std::chrono::seconds(30);

// Processes that read pages ahead, beyond the one that reads the page asked
// for: parsing the pages' content is most of the work, and it goes on in
// them while the program takes in the page before. Each may take as much
// memory as one page may.
inline constexpr int kPagesReadAhead = 3;

class PageTextProcess {
public:
    PageTextProcess(PopplerSource source, int pageCount);
    ~PageTextProcess();

    // The text of the page at index and how reading it ended (nothing unless
    // it was read). cancelled is asked every few milliseconds while the
    // page is read.
    std::optional<PageRuns> read(int index, const Interruption& cancelled, PageTextOutcome& outcome);

    void setTimeLimit(std::chrono::milliseconds time) { m_time = time; }
    // The process that reads the pages asked for when none was read ahead,
    // or -1 when it does not run.
    pid_t pid();

private:
    struct Reader {
        ChildProcess process{lcPdf};
        int asked = -1; // the page asked of it and not answered yet
    };
    // Ends the reader's process after a failure; answers outcome.
    PageTextOutcome fail(Reader& reader, PageTextOutcome outcome, const QString& what, int index);
    enum class Opening { Open, NoProcess, Unreadable, Failed };
    Opening startAndOpen(Reader& reader, const Deadline& deadline, const Interruption& cancelled);
    // Sends the request for page index, starting the reader's process first
    // when it does not run; Open once the page is asked for.
    Opening ask(Reader& reader, int index, const Deadline& deadline, const Interruption& cancelled);
    bool receiveAnswer(Reader& reader, PageTextAnswerHead& head, QByteArray& body, const Deadline& deadline,
                       const Interruption& cancelled);
    // The reader that page index was asked of, else one that waits for no
    // answer (a reader asked for another page is stopped when all are).
    Reader& readerFor(int index);
    void readAhead(int from, const Deadline& deadline, const Interruption& cancelled);

    const PopplerSource m_source;
    const int m_pageCount;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Reader>> m_readers; // the first always there
    int m_lastRead = -2;
    bool m_unreadable = false; // a process said so of the document
    std::chrono::milliseconds m_time = kPageTextTime;
};

} // namespace platform::pdf
