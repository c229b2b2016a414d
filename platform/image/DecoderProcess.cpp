/*
 * Runs one decoding child process shared by every thread, one picture at a time behind a mutex.
 * decode rejects oversized input, takes the lock, restarts the process if it has ended, then
 * exchange sends a request head and the encoded bytes and reads an answer head followed by either
 * a reason text or the raw pixels. Every failure inside exchange stops the process, so the next
 * decode starts a fresh one; a refusal the process reports itself leaves it running. All socket
 * steps of one exchange share a single deadline, set when exchange begins.
 */
#include "platform/image/DecoderProcess_p.h"

#include "platform/image/DecoderProtocol_p.h"

#include <algorithm>
#include <climits>

namespace platform::image {

DecoderProcess& DecoderProcess::shared()
{
    // A function-local static: built on the first call, with initialisation the language makes
    // thread-safe, and destroyed at program exit.
    static DecoderProcess process;
    return process;
}

DecoderProcess::~DecoderProcess() = default;

QString DecoderProcess::programPath()
{
    return ChildProcess::programPath(kDecoderProgramName, PICTURE_DECODER_BUILD_PATH);
}

bool DecoderProcess::start(QString& reason)
{
    const QString program = programPath();
    if (program.isEmpty()) {
        reason = QStringLiteral("no decoding process installed (%1)").arg(QString::fromLatin1(kDecoderProgramName));
        return false;
    }
    return m_process.start(program, kDecoderMemoryBytes, reason);
}

pid_t DecoderProcess::pid()
{
    // The lock keeps pid from being read while decode is starting or stopping the process.
    const std::lock_guard lock(m_mutex);
    return m_process.pid();
}

QImage DecoderProcess::decode(const QByteArray& bytes, const PictureLimits& limits, QString& reason,
                              std::chrono::milliseconds time)
{
    // Checked before the lock, so an oversized picture neither waits for another thread's picture
    // nor starts a process.
    if (quint64(bytes.size()) > kMaxEncodedBytes) {
        reason = QStringLiteral("picture of %1 bytes too large to decode").arg(bytes.size());
        return {};
    }
    const std::lock_guard lock(m_mutex);
    // A process that ended while it waited (killed for memory, say) costs
    // no picture: a new one takes it.
    m_process.hasEnded();
    if (!m_process.isRunning() && !start(reason))
        return {};
    QImage image = exchange(bytes, limits, reason, time);
    // Called after every exchange, whether it succeeded or not.
    m_process.relayOutput();
    return image;
}

QImage DecoderProcess::exchange(const QByteArray& bytes, const PictureLimits& limits, QString& reason,
                                std::chrono::milliseconds time)
{
    // One deadline covers the whole exchange rather than each step: with 20000 ms, a slow send
    // leaves less time for the answer.
    const Deadline deadline = std::chrono::steady_clock::now() + time;
    // Whatever went wrong, the process is stopped, because the stream may be left mid-message and
    // the next request needs a fresh one. The reason names the timeout when the deadline has
    // passed, else what failed together with the text stop returns.
    const auto fail = [&](const char* what) {
        const bool late = std::chrono::steady_clock::now() >= deadline;
        const QString end = m_process.stop();
        reason = late ? QStringLiteral("no answer from the decoding process within %1 ms").arg(time.count())
                      : QString::fromLatin1(what) + QStringLiteral(": ") + end;
        return QImage();
    };
    // Negative limits become 0 before the unsigned conversion; a side of -1 is sent as 0, not as a
    // huge number.
    const DecodeRequestHead request{kRequestTag, quint32(std::max(limits.side, 0)),
                                    quint64(std::max<qint64>(limits.pixels, 0)), quint64(bytes.size())};
    if (!sendAll(m_process.socket(), &request, sizeof request, deadline)
        || !sendAll(m_process.socket(), bytes.constData(), size_t(bytes.size()), deadline))
        return fail("the picture was not taken");
    DecodeAnswerHead answer;
    if (!receiveAll(m_process.socket(), &answer, sizeof answer, deadline))
        return fail("no answer");
    // A width of 0 is a refusal. Its text is read only when reasonBytes is at most
    // kMaxReasonBytes; 2000 counts as a broken answer and stops the process, while a well-formed
    // refusal leaves it running.
    if (answer.width == 0) {
        QByteArray text(std::min(answer.reasonBytes, kMaxReasonBytes), Qt::Uninitialized);
        if (answer.reasonBytes > kMaxReasonBytes
            || !receiveAll(m_process.socket(), text.data(), size_t(text.size()), deadline))
            return fail("a broken answer");
        reason = QString::fromUtf8(text);
        return {};
    }
    // The answer is checked as any input: pixels within the limits only.
    const QSize size(int(std::min<quint32>(answer.width, INT_MAX)), int(std::min<quint32>(answer.height, INT_MAX)));
    if (!limits.admits(size))
        return fail("an answer outside the limits");
    // The pixels are read straight into the image's buffer, so its byte count must match what the
    // process sends in kAnswerFormat; isNull covers a failed allocation.
    QImage image(size, kAnswerFormat);
    if (image.isNull() || !receiveAll(m_process.socket(), image.bits(), size_t(image.sizeInBytes()), deadline))
        return fail("the pixels did not arrive");
    return image;
}

} // namespace platform::image
