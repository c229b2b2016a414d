// The page text process: opens a document and reads the text of its pages,
// one page at a time as the program asks on its socket, through Poppler,
// which a hostile page can keep busy for ever or make take all memory. The
// program that started it bounds its time, and it bounds its own memory:
// whatever a page does, the program goes on.
#include "platform/ChildProcess.h"
#include "platform/SocketTransfer.h"
#include "platform/pdf/PageTextProtocol_p.h"
#include "platform/pdf/pagetext/PageTextReading.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

using namespace platform;
using namespace platform::pdf;

namespace {

constexpr int kSocket = ChildProcess::kSocket;

// A page that keeps the process busy longer than this ends it even when the
// program that waits for it is gone; the program itself gives up sooner.
constexpr unsigned kAlarmSeconds = 120;

bool answer(PageTextStatus status, const QByteArray& body = {})
{
    const PageTextAnswerHead head{status, 0, std::uint64_t(body.size())};
    return sendAll(kSocket, &head, sizeof head) && sendAll(kSocket, body.constData(), size_t(body.size()));
}

bool receiveBytes(std::uint64_t size, std::uint64_t limit, QByteArray& bytes)
{
    if (size > limit)
        return false;
    bytes = QByteArray(qsizetype(size), Qt::Uninitialized);
    return receiveAll(kSocket, bytes.data(), size_t(bytes.size()));
}

bool answerPage(const PageTextReading* reading, int index)
{
    alarm(kAlarmSeconds);
    const std::optional<PageRuns> page = reading ? reading->page(index) : std::nullopt;
    alarm(0);
    if (!page)
        return answer(PageTextStatus::Unreadable);
    if (page->text.size() > qsizetype(kMaxPageTextBytes))
        return answer(PageTextStatus::TooLarge);
    const QByteArray encoded = encodePageRuns(*page);
    if (quint64(encoded.size()) > kMaxAnswerBytes)
        return answer(PageTextStatus::TooLarge);
    return answer(PageTextStatus::Read, encoded);
}

} // namespace

int main()
{
    ChildProcess::limitOwnMemory(kPageTextMemoryBytes);
    std::unique_ptr<PageTextReading> reading;
    QByteArray data; // what reading reads when it came as bytes
    for (;;) {
        PageTextRequestHead request;
        if (!receiveAll(kSocket, &request, sizeof request))
            return 0; // the program closed its end
        if (request.tag != kPageTextTag)
            return 1;
        if (request.kind == PageTextRequest::Page) {
            if (!answerPage(reading.get(), int(std::min<std::uint32_t>(request.pageIndex, INT_MAX))))
                return 0;
            continue;
        }
        QByteArray password, path;
        reading.reset();
        if (!receiveBytes(request.passwordBytes, kMaxPageTextBytes, password)
            || !receiveBytes(request.pathBytes, kMaxPageTextBytes, path)
            || !receiveBytes(request.dataBytes, kMaxDocumentBytes, data))
            return 1;
        alarm(kAlarmSeconds);
        reading = PageTextReading::open(path, data, password);
        alarm(0);
        if (!answer(reading ? PageTextStatus::Read : PageTextStatus::Unreadable))
            return 0;
    }
}
