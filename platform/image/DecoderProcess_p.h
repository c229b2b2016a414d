#pragma once
// The picture decoding process as the program sees it: started on the first
// picture that needs it and kept for the next, one picture at a time. A
// picture that makes it crash, hang past its time or run out of memory ends
// it; the next picture starts a new one.
#include "platform/ChildProcess.h"
#include "platform/image/ImageLog_p.h"
#include "platform/image/PictureDecoding.h"

#include <QString>

#include <chrono>
#include <mutex>
#include <sys/types.h>

namespace platform::image {

// How long one picture may take, from its request to the last byte of its
// pixels, the process's start included. The largest picture the limits
// allow decodes through ImageMagick in a few seconds.
inline constexpr std::chrono::milliseconds kDecodeTime = std::chrono::seconds(20);

class DecoderProcess {
public:
    // The one process of the program, shared by all threads.
    static DecoderProcess& shared();

    // The picture as the process decodes it; null with reason set when it
    // refused it, or failed, or could not be started, or did not answer
    // within time.
    QImage decode(const QByteArray& bytes, const PictureLimits& limits, QString& reason,
                  std::chrono::milliseconds time = kDecodeTime);

    // The running process, or -1 when none runs.
    pid_t pid();

    // The program started, or empty when none is found.
    static QString programPath();

    ~DecoderProcess();

private:
    DecoderProcess() = default;
    bool start(QString& reason);
    QImage exchange(const QByteArray& bytes, const PictureLimits& limits, QString& reason,
                    std::chrono::milliseconds time);

    std::mutex m_mutex;
    ChildProcess m_process{lcImage};
};

} // namespace platform::image
