// Decodes a JPEG file held in memory with the engine's memory codec and
// writes its samples as a PNM file, as djpeg -pnm does, reporting the time
// and the peak memory.
//   bench_DecodeJPEG <in.jpg> <out.pnm>
// See compare_jpeg_decode.sh for the side-by-side run against djpeg.
#include "engine/codecs/JPEGBuffer.h"

#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <in.jpg> <out.pnm>\n", argv[0]);
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray data = in.readAll();
    int code = 0;
    std::uint8_t* pixels = nullptr;
    std::size_t size = 0;
    std::uint32_t width = 0, height = 0;
    double xDPI = 72, yDPI = 72;
    if (DecodeJPEGBuffer(reinterpret_cast<const std::uint8_t*>(data.constData()), size_t(data.size()), &code, nullptr,
                         &pixels, &size, &width, &height, &xDPI, &yDPI)
            != 0
        || code == 4) {
        std::fprintf(stderr, "not decoded (or CMYK, which PNM does not hold)\n");
        return 1;
    }
    const double decoded = timer.nsecsElapsed() / 1e9;
    QFile out(QString::fromLocal8Bit(argv[2]));
    const QByteArray header
        = QStringLiteral("P%1\n%2 %3\n255\n").arg(code == 1 ? 5 : 6).arg(width).arg(height).toLatin1();
    const bool ok = out.open(QIODevice::WriteOnly) && out.write(header) == header.size()
        && out.write(reinterpret_cast<const char*>(pixels), qint64(size)) == qint64(size);
    std::free(pixels);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%u x %u, %d components: decoded in %.3f s, written in %.3f s, peak RSS %ld MB\n", width, height,
                code == 2 ? 3 : code, decoded, timer.nsecsElapsed() / 1e9, usage.ru_maxrss / 1024);
    return ok ? 0 : 1;
}
