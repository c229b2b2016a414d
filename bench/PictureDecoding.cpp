// What a picture of a document costs to decode on each road: in process
// (Qt's readers over libpng, libtiff) against the same picture read by Qt
// directly, and through the decoding process (SVG, which Qt reads there)
// against Qt reading it here. Medians of interleaved runs, in milliseconds.
//   bench_PictureDecoding [runs=50]
#include "platform/image/PictureDecoding.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const platform::image::PictureLimits kLimits{qint64(1) << 26, 20000};

QByteArray encoded(QSize size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect(i * size.width() / 40, 0, size.width() / 80 + 1, size.height()),
                         QColor::fromHsv(i * 9, 200, 200));
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return buffer.data();
}

QByteArray svg(QSize size)
{
    QByteArray out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(size.width())
        + "\" height=\"" + QByteArray::number(size.height()) + "\">";
    for (int i = 0; i < 40; ++i)
        out += "<rect x=\"" + QByteArray::number(i * size.width() / 40) + "\" width=\""
            + QByteArray::number(size.width() / 80 + 1) + "\" height=\"" + QByteArray::number(size.height())
            + "\" fill=\"#" + QByteArray::number(0x204060 + i * 0x30201, 16) + "\"/>";
    return out + "</svg>";
}

QImage readWithQt(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).read();
}

double milliseconds(const std::function<QImage()>& decode)
{
    QElapsedTimer timer;
    timer.start();
    const QImage image = decode();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    if (image.isNull())
        std::fprintf(stderr, "a picture did not decode\n");
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    const struct {
        const char* name;
        QByteArray bytes;
    } pictures[] = {
        {"PNG 200 x 150", encoded({200, 150}, "png")},
        {"PNG 2000 x 1500", encoded({2000, 1500}, "png")},
        {"TIFF 2000 x 1500", encoded({2000, 1500}, "tiff")},
        {"SVG 200 x 150", svg({200, 150})},
        {"SVG 2000 x 1500", svg({2000, 1500})},
    };
    // The decoding process starts with the first picture that needs it.
    const double start = milliseconds([&] { return platform::image::decodePicture(pictures[3].bytes, kLimits); });
    std::printf("first picture through the decoding process (its start included): %.1f ms\n", start);
    std::printf("%-18s %12s %12s %10s\n", "picture", "Qt here", "our road", "added");
    for (const auto& picture : pictures) {
        std::vector<double> qt, ours;
        for (int i = 0; i < runs; ++i) {
            qt.push_back(milliseconds([&] { return readWithQt(picture.bytes); }));
            ours.push_back(milliseconds([&] { return platform::image::decodePicture(picture.bytes, kLimits); }));
        }
        std::printf("%-18s %9.2f ms %9.2f ms %7.2f ms\n", picture.name, median(qt), median(ours),
                    median(ours) - median(qt));
    }
    return 0;
}
