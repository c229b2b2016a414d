// The picture decoding process: takes pictures on its socket one at a time
// and answers their pixels, through the libraries that may abort, hang or
// run out of memory on damaged data. The program that started it survives
// whatever happens here.
#include "platform/ChildProcess.h"
#include "platform/image/DecoderProtocol_p.h"
#include "platform/image/decoder/LibraryDecoding.h"

#include <QGuiApplication>

#include <unistd.h>

using namespace platform;
using namespace platform::image;

namespace {

// A picture that keeps the process busy longer than this ends it even when
// the program that waits for it is gone; the program itself gives up sooner.
constexpr unsigned kAlarmSeconds = 60;

bool answer(const QImage& image, const QString& reason)
{
    DecodeAnswerHead head;
    if (image.isNull()) {
        const QByteArray text = reason.toUtf8().left(kMaxReasonBytes);
        head.reasonBytes = quint32(text.size());
        return sendAll(ChildProcess::kSocket, &head, sizeof head)
            && sendAll(ChildProcess::kSocket, text.constData(), size_t(text.size()));
    }
    const QImage pixels = image.convertToFormat(kAnswerFormat);
    head.width = quint32(pixels.width());
    head.height = quint32(pixels.height());
    // Rows of four bytes a pixel follow each other without padding.
    return sendAll(ChildProcess::kSocket, &head, sizeof head)
        && sendAll(ChildProcess::kSocket, pixels.constBits(), size_t(pixels.sizeInBytes()));
}

} // namespace

int main(int argc, char** argv)
{
    ChildProcess::limitOwnMemory(kDecoderMemoryBytes);
    // SVG text needs fonts, which need a GUI application; no screen is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    for (;;) {
        DecodeRequestHead request;
        if (!receiveAll(ChildProcess::kSocket, &request, sizeof request))
            return 0; // the program closed its end
        if (request.tag != kRequestTag || request.byteCount > kMaxEncodedBytes)
            return 1;
        QByteArray bytes(qsizetype(request.byteCount), Qt::Uninitialized);
        if (!receiveAll(ChildProcess::kSocket, bytes.data(), size_t(bytes.size())))
            return 0;
        const PictureLimits limits{qint64(std::min<quint64>(request.pixelLimit, INT64_MAX)),
                                   int(std::min<quint32>(request.maxSide, INT_MAX))};
        QString reason;
        alarm(kAlarmSeconds);
        const QImage image = decodeWithLibraries(bytes, limits, reason);
        alarm(0);
        if (!answer(image, reason))
            return 0;
    }
}
