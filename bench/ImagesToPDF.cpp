// Images into one PDF through the images job's merged run, with the time
// and the peak memory; and WebP encoding of one image file.
//   bench_ImagesToPDF merge <out.pdf> <image>...      each at its own size
//   bench_ImagesToPDF a4 <out.pdf> <image>...         on A4 with 36-point margins
//   bench_ImagesToPDF webp <in> <out.webp> [quality] [keep]
//                                  the WebP encoder at quality (0 to 100,
//                                  default 80), keeping the metadata of the
//                                  keep bits (1 EXIF, 2 ICC, 4 XMP; default 0)
// See compare_images_pdf.sh for the side-by-side runs against img2pdf,
// ImageMagick's convert and cwebp.
#include "engine/ImageToPDFConverter.h"
#include "engine/codecs/WebPEncoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr std::uint64_t kA4Width = 595;
constexpr std::uint64_t kA4Height = 842;
constexpr double kMargin = 36;

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int merge(const QStringList& arguments, bool a4)
{
    ImagesToPDFConversionOptions options;
    options.singlePDF = 1;
    options.scalePercent = 100;
    options.imageQuality = 0.9;
    options.destination = QUrl::fromLocalFile(arguments.value(0));
    if (a4) {
        options.pageSizeMode = 2;
        options.pageWidth = kA4Width;
        options.pageHeight = kA4Height;
        options.leftMargin = options.rightMargin = options.topMargin = options.bottomMargin = kMargin;
    }
    for (const QString& file : arguments.mid(1))
        options.sources << MakeSourceFileEntry(QUrl::fromLocalFile(file), FileKindImage);
    ImageToPDFConverter converter;
    converter.SetImageToPDFJobOptions(&options);
    QElapsedTimer timer;
    timer.start();
    const bool ok = converter.ConvertImagesToSinglePDF();
    std::printf("%s: %lld images in %lld ms, peak %ld KiB\n", ok ? "written" : "FAILED",
                static_cast<long long>(options.sources.size()), static_cast<long long>(timer.elapsed()),
                peakKilobytes());
    return ok ? 0 : 1;
}

int webp(const QStringList& arguments)
{
    WebPConfig config;
    if (!WebPConfigInit(&config))
        return 1;
    config.quality = arguments.value(2, QStringLiteral("80")).toFloat();
    QElapsedTimer timer;
    timer.start();
    const int code = EncodeImageFileToWebP(QFile::encodeName(arguments.value(0)).constData(),
                                           QFile::encodeName(arguments.value(1)).constData(), &config,
                                           arguments.value(3, QStringLiteral("0")).toInt());
    std::printf("code %d in %lld ms, peak %ld KiB\n", code, static_cast<long long>(timer.elapsed()), peakKilobytes());
    return code == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.value(0);
    if ((command == u"merge" || command == u"a4") && arguments.size() >= 3)
        return merge(arguments.mid(1), command == u"a4");
    if (command == u"webp" && arguments.size() >= 3)
        return webp(arguments.mid(1));
    std::fprintf(stderr,
                 "usage: bench_ImagesToPDF merge|a4 <out.pdf> <image>... | webp <in> <out.webp> [quality] [keep]\n");
    return 2;
}
