// PDF pages rendered to images and the images of PDF pages extracted, as
// the engine's jobs do them, on a PDF this program makes or any other.
//   bench_PDFPages generate <pdf> [pages]          pages of text in three fonts, gradients,
//                                                 transparency, a picture; every fifth page turned
//   bench_PDFPages generate-images <pdf> [images]  one 800 x 600 picture a page
//   bench_PDFPages render <pdf> <folder> [single|threads] [png|gray|tiff|cmyk|multitiff] [dpi] [first last]
//   bench_PDFPages extract <pdf> <folder> [png|tiff|jpeg]
// Files are named as the jobs name them; the time and the peak memory go to
// standard error.
#include "bench/BenchSupport.h"
#include "engine/ImageType.h"
#include "pdfdecode/PDFImageExtractor.h"
#include "platform/pdf/PdfDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cstdio>

namespace {

const char* const kWords[] = {"render",       "page",   "antialiased", "gradient", "shading", "glyph",   "raster",
                              "transparency", "colour", "Quartz",      "image",    "vector",  "outline", "TIFF"};

QImage picture(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(24));
            row[x] = qRgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF,
                          ((x + y) * 128 / (width + height) + 64 + noise) & 0xFF);
        }
    }
    return image;
}

void drawPage(QPainter& painter, int page, const QImage& photo)
{
    const QRectF area(0, 0, painter.device()->width(), painter.device()->height());
    const double unit = area.width() / 612; // device units per point
    QLinearGradient band(area.topLeft(), area.topRight());
    band.setColorAt(0, QColor(30, 90, 200));
    band.setColorAt(1, QColor(240, 200, 40));
    painter.fillRect(QRectF(0, 0, area.width(), 60 * unit), band);
    const char* families[] = {"DejaVu Serif", "DejaVu Sans", "DejaVu Sans Mono"};
    QRandomGenerator random{quint32(page)};
    double y = 90 * unit;
    for (int line = 0; line < 36; ++line, y += 15 * unit) {
        QFont font(QString::fromLatin1(families[line % 3]));
        font.setPixelSize(int(10 * unit));
        font.setBold(line % 7 == 0);
        font.setItalic(line % 5 == 0);
        painter.setFont(font);
        painter.setPen(line % 9 == 0 ? QColor(180, 0, 0) : Qt::black);
        QString text = QStringLiteral("%1.%2 ").arg(page).arg(line);
        for (int w = 0; w < 12; ++w)
            text += QString::fromLatin1(kWords[random.bounded(int(std::size(kWords)))]) + u' ';
        painter.drawText(QPointF(50 * unit, y), text);
    }
    QRadialGradient disc(QPointF(450 * unit, 640 * unit), 90 * unit);
    disc.setColorAt(0, QColor(255, 255, 255, 200));
    disc.setColorAt(1, QColor(0, 120, 60, 120));
    painter.setBrush(disc);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(450 * unit, 640 * unit), 90 * unit, 90 * unit);
    painter.setBrush(QColor(200, 30, 120, 100));
    painter.drawRect(QRectF(330 * unit, 600 * unit, 160 * unit, 90 * unit));
    painter.drawImage(QRectF(60 * unit, 620 * unit, 200 * unit, 150 * unit), photo);
}

int generate(const QString& path, int pages, bool imagesOnly)
{
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const QImage photo = picture(400, 300, 7);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        if (imagesOnly)
            painter.drawImage(QRectF(100, 100, 2000, 1500), picture(800, 600, quint32(page)));
        else
            drawPage(painter, page, photo);
    }
    painter.end();
    if (imagesOnly)
        return 0;
    // Every fifth page turned by a quarter.
    const auto document = platform::pdf::PdfDocument::open(QUrl::fromLocalFile(path));
    if (!document)
        return 1;
    for (int page = 4; page < pages; page += 5)
        document->page(page).setRotation(90);
    return document->write(QUrl::fromLocalFile(path)) ? 0 : 1;
}

int report(bool ok, const QElapsedTimer& timer)
{
    std::fprintf(stderr, "%s in %.3f s, peak %ld KB\n", ok ? "done" : "FAILED", timer.elapsed() / 1000.0,
                 bench::peakKilobytes());
    return ok ? 0 : 1;
}

int render(const QString& pdf, const QString& folder, bool threads, const QString& kind, int dpi, int first, int last)
{
    QDir().mkpath(folder);
    ImageConverter converter;
    if (!converter.OpenPDFDocument(QUrl::fromLocalFile(pdf)))
        return 1;
    const std::int32_t type = kind == u"tiff" ? ImageTypeTIFF
        : kind == u"cmyk"                     ? ImageTypeCMYKTIFF
        : kind == u"multitiff"                ? ImageTypeMultiPageTIFF
                                              : ImageTypePNG;
    converter.SetOutput(0.9, type, QUrl::fromLocalFile(folder));
    converter.SetColorMode(kind == u"gray" ? ColorModeGray : ColorModeRGB);
    converter.SetResolution(dpi, dpi);
    converter.SetMultithreaded(threads);
    converter.SetOutputNaming(QString(), false, true);
    if (first > 0)
        converter.SetPageRange(first, last, PageRangeFirstToLast);
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    bench::runOnWorker([&] { ok = converter.ConvertPDFPages(false, {}); });
    return report(ok, timer);
}

int extract(const QString& pdf, const QString& folder, const QString& kind)
{
    QDir().mkpath(folder);
    PDFImageExtractor extractor;
    if (!extractor.OpenPDFDocument(QUrl::fromLocalFile(pdf)))
        return 1;
    extractor.SetOutput(0.9,
                        kind == u"tiff"       ? ImageTypeTIFF
                            : kind == u"jpeg" ? ImageTypeJPEG
                                              : ImageTypePNG,
                        QUrl::fromLocalFile(folder));
    QElapsedTimer timer;
    timer.start();
    bench::runOnWorker([&] { ExtractImagesFromPages(&extractor); });
    return report(true, timer);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    if (command == u"generate" && args.size() >= 3)
        return generate(args[2], args.value(3, QStringLiteral("100")).toInt(), false);
    if (command == u"generate-images" && args.size() >= 3)
        return generate(args[2], args.value(3, QStringLiteral("200")).toInt(), true);
    if (command == u"render" && args.size() >= 4)
        return render(args[2], args[3], args.value(4) == u"threads", args.value(5, QStringLiteral("png")),
                      args.value(6, QStringLiteral("150")).toInt(), args.value(7).toInt(), args.value(8).toInt());
    if (command == u"extract" && args.size() >= 4)
        return extract(args[2], args[3], args.value(4, QStringLiteral("png")));
    std::fprintf(stderr, "usage: see the head of bench/PDFPages.cpp\n");
    return 2;
}
