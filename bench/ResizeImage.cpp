// Resizes and watermarks images through the image converter and reports the
// time and the peak memory.
//   bench_ResizeImage generate <file.jpg> [width=6000] [height=4000]
//   bench_ResizeImage resize <in> <out> <mode> <width> <height>
//       mode: fit (inside), fill, fillcrop (filled and cropped around the
//       centre), crop (at the source's scale), stretch, shrink (fit, never
//       enlarged), width (by the width alone; the height is ignored)
//   bench_ResizeImage watermark <in> <out> [none|text|image|both]
//       at the source's size, with a shadowed text watermark and a
//       half-transparent image watermark as asked
//   bench_ResizeImage watermark-cost <in> <out> <runs>
//       none and both by turns in one process: the medians
// Outputs are JPEG at quality 0.9 or PNG, by their extension. See
// compare_resize.sh for the runs beside ImageMagick and libvips.
#include "bench/BenchSupport.h"
#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/Image.h"
#include "platform/image/ImageDestination.h"
#include "platform/image/ImagePropertyKeys.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

using namespace platform::image;

namespace {

// A photograph stands in: smooth gradients with a fine texture and a few
// hard edges, so that resampling has real work everywhere.
int generate(const QString& path, int width, int height)
{
    QByteArray samples(qsizetype(width) * height * 3, Qt::Uninitialized);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        char* row = samples.data() + qsizetype(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            const int grain = int((noise >> 16) & 15) - 8;
            const double u = double(x) / width, v = double(y) / height;
            const bool stripe = (x / 97 + y / 61) % 7 == 0;
            row[x * 3] = char(std::clamp(int(255 * u) + grain, 0, 255));
            row[x * 3 + 1] = char(std::clamp(int(128 + 100 * std::sin(9 * u + 5 * v)) + grain, 0, 255));
            row[x * 3 + 2] = char(stripe ? 20 : std::clamp(int(255 * v) + grain, 0, 255));
        }
    }
    const Bitmap bitmap
        = Bitmap::fromPixels(width, height, ColorModel::RGB, Bitmap::Alpha::None, SampleFormat::UInt8, samples)
              .withResolution(300, 300);
    ImageDestination destination(path, QStringLiteral("public.jpeg"), 1);
    destination.addImage(bitmap, {{keys::kCGImageDestinationLossyCompressionQuality, 0.92}});
    if (!destination.finalize())
        return 1;
    std::printf("%d x %d JPEG in %s\n", width, height, qPrintable(path));
    return 0;
}

std::int32_t typeOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower() == u"png" ? ImageTypePNG : ImageTypeJPEG;
}

bool optionsFor(const QString& mode, double width, double height, ResizeOptions* o)
{
    o->resize = 1;
    o->unit = SizeUnitPixels;
    o->width = width;
    o->height = height;
    o->allowEnlarging = mode != u"shrink";
    o->keepAspectRatio = mode != u"crop" && mode != u"stretch";
    if (mode == u"fit" || mode == u"shrink")
        o->fitMode = FitModeFit;
    else if (mode == u"fill")
        o->fitMode = FitModeFill;
    else if (mode == u"fillcrop")
        o->fitMode = FitModeFillAndCrop;
    else if (mode == u"crop")
        o->fitMode = FitModeCropAtSourceScale;
    else if (mode == u"width")
        o->height = 0;
    else if (mode != u"stretch")
        return false;
    return true;
}

bool resize(const QString& input, const QString& output, const QString& mode, double width, double height)
{
    ResizeOptions options;
    if (!optionsFor(mode, width, height, &options))
        return false;
    ImageConverter converter;
    if (!converter.LoadImage(QUrl::fromLocalFile(input)))
        return false;
    converter.SetOutput(0.9, typeOf(output), QUrl::fromLocalFile(output));
    return converter.Resize(options);
}

// What a user would put on a photograph: a line of text near the bottom
// with a soft shadow, and a logo at the top right, half transparent.
WatermarkSettings marks()
{
    WatermarkSettings w;
    TextWatermarkSettings& t = w.text;
    t.text = QStringLiteral("© Bench Photography 2024");
    t.x1 = 150;
    t.y1 = 30;
    t.x2 = 400;
    t.y2 = 60;
    t.previewWidth = 550;
    t.previewHeight = 367;
    t.font = QFont(QStringLiteral("DejaVu Sans"));
    t.fontSize = 24;
    t.colour = QColor(255, 255, 255);
    t.alpha = 0.8;
    t.rotation = 0;
    t.shadow = true;
    t.shadowColour = QColor(0, 0, 0, 200);
    t.shadowBlur = 4;
    t.shadowOffsetX = 2;
    t.shadowOffsetY = -2;
    QImage logo(400, 200, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(200, 30, 30));
        painter.setPen(QPen(Qt::white, 8));
        painter.drawEllipse(QRect(10, 10, 380, 180));
    }
    auto image = std::make_shared<Image>();
    image->addRepresentation(std::make_shared<BitmapImageRep>(Bitmap::fromQImage(logo)));
    w.image = {440, 300, 530, 350, image, 0.5, 0.25};
    return w;
}

bool watermark(const QString& input, const QString& output, const QString& which)
{
    ImageConverter converter;
    if (!converter.LoadImage(QUrl::fromLocalFile(input)))
        return false;
    converter.SetOutput(0.9, typeOf(output), QUrl::fromLocalFile(output));
    const WatermarkSettings settings = marks();
    if (which == u"text" || which == u"both")
        converter.SetWatermark(settings, true);
    if (which == u"image" || which == u"both")
        converter.SetWatermark(settings, false);
    ResizeOptions options;
    options.resize = 1;
    options.unit = SizeUnitPercent;
    options.width = options.height = 100;
    return converter.Resize(options);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// CPU time of the whole process so far (every thread), in seconds: less
// swayed than the wall time by other work on the machine.
double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Plain and watermarked conversions taken by turns in one process, so that
// neither the start nor a passing load on the machine falls on one alone.
int watermarkCost(const QString& input, const QString& output, int runs)
{
    std::vector<double> wall[2], cpu[2];
    for (int run = 0; run < runs; ++run)
        for (const int marked : {0, 1}) {
            QElapsedTimer timer;
            timer.start();
            const double before = processSeconds();
            if (!watermark(input, output, marked ? QStringLiteral("both") : QStringLiteral("none")))
                return 1;
            cpu[marked].push_back(processSeconds() - before);
            wall[marked].push_back(timer.nsecsElapsed() / 1e9);
        }
    for (const auto* kind : {"wall", "CPU"}) {
        const auto& times = kind == std::string_view("wall") ? wall : cpu;
        const double p = median(times[0]), m = median(times[1]);
        std::printf("%s time, median of %d: %.3f s plain, %.3f s with both watermarks (+%.1f %%)\n", kind, runs, p, m,
                    100 * (m - p) / p);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Text watermarks need fonts: a GUI application, offscreen unless told,
    // its fonts known before a watermark is drawn, as in the application.
    // Resizing alone takes no more than the reference tools start with.
    const bool fonts = argc > 1 && std::string_view(argv[1]).starts_with("watermark");
    if (fonts && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app(fonts ? new QGuiApplication(argc, argv)
                                                      : new QCoreApplication(argc, argv));
    const QStringList args = app->arguments();
    if (fonts)
        QRawFont::fromFont(QFont(QStringLiteral("DejaVu Sans")));
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    if (args.size() >= 3 && args[1] == u"generate")
        return generate(args[2], args.size() > 3 ? args[3].toInt() : 6000, args.size() > 4 ? args[4].toInt() : 4000);
    if (args.size() == 5 && args[1] == u"watermark-cost")
        return watermarkCost(args[2], args[3], args[4].toInt());
    if (args.size() == 7 && args[1] == u"resize")
        ok = resize(args[2], args[3], args[4], args[5].toDouble(), args[6].toDouble());
    else if ((args.size() == 4 || args.size() == 5) && args[1] == u"watermark")
        ok = watermark(args[2], args[3], args.size() == 5 ? args[4] : QStringLiteral("both"));
    else {
        std::fprintf(stderr,
                     "usage: %s generate <file.jpg> [width] [height] | resize <in> <out> <mode> <width> <height> | "
                     "watermark <in> <out> [none|text|image|both]\n",
                     argv[0]);
        return 2;
    }
    std::printf("%s %s  %.3f s  peak RSS %ld MB\n", qPrintable(args[1]), ok ? "ok  " : "FAIL",
                timer.nsecsElapsed() / 1e9, bench::peakKilobytes() / 1024);
    return ok ? 0 : 1;
}
