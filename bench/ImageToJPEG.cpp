// Converts a large TIFF into a JPEG at quality 0.9 through the image layer
// and reports the time and the peak memory.
//   bench_ImageToJPEG generate <file.tif> [width=6000] [height=4000]
//   bench_ImageToJPEG encode <in> <out.jpg>   decoded and encoded as it is
//   bench_ImageToJPEG render <in> <out.jpg>   brought to RGB with premultiplied
//                                             alpha first
//   bench_ImageToJPEG converter <in> <out.jpg>  rendered by the image converter
//                                             in RGB at its own size, and written
// See compare_image_jpeg.sh for the side-by-side run against ImageMagick's
// convert and the vips tool.
#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/Image.h"
#include "platform/image/ImageDestination.h"
#include "platform/image/ImagePropertyKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace platform::image;

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A photograph stands in: smooth gradients with a fine texture, so that the
// encoder has real work on every block.
int generate(const QString& path, int width, int height)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return 1;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> row(size_t(width) * 3);
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            const int grain = int((noise >> 16) & 15) - 8;
            const double u = double(x) / width, v = double(y) / height;
            row[size_t(x) * 3] = uint8_t(std::clamp(int(255 * u) + grain, 0, 255));
            row[size_t(x) * 3 + 1] = uint8_t(std::clamp(int(128 + 100 * std::sin(9 * u + 5 * v)) + grain, 0, 255));
            row[size_t(x) * 3 + 2] = uint8_t(std::clamp(int(255 * v) + grain, 0, 255));
        }
        if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0) {
            TIFFClose(tiff);
            return 1;
        }
    }
    TIFFClose(tiff);
    std::printf("%d x %d RGB TIFF in %s\n", width, height, qPrintable(path));
    return 0;
}

bool renderWithConverter(const QString& input, const QString& output)
{
    ImageConverter converter;
    if (!converter.LoadImage(QUrl::fromLocalFile(input)))
        return false;
    converter.SetOutput(0.9, ImageTypeJPEG, QUrl::fromLocalFile(output));
    converter.SetColorMode(ColorModeRGB);
    const auto bitmap = converter.SourceBitmapRep()->bitmap();
    return converter.RenderImage(bitmap, std::uint64_t(bitmap.width()), std::uint64_t(bitmap.height()), false,
                                 QRectF(0, 0, bitmap.width(), bitmap.height()));
}

int convert(const QString& mode, const QString& input, const QString& output)
{
    QElapsedTimer timer;
    timer.start();
    if (mode == u"converter") {
        const bool ok = renderWithConverter(input, output);
        std::printf("%s %s  %.3f s  peak RSS %ld MB\n", qPrintable(mode), ok ? "ok  " : "FAIL",
                    timer.nsecsElapsed() / 1e9, peakKilobytes() / 1024);
        return ok ? 0 : 1;
    }
    // As the image converter reads a file: its first bitmap representation.
    const auto image = Image::byReferencingFile(input);
    const auto rep = image ? image->firstBitmapRep() : nullptr;
    Bitmap bitmap = rep ? rep->bitmap() : Bitmap();
    if (mode == u"render")
        bitmap = bitmap.convertedTo(ColorModel::RGB).withAlpha().premultiplied();
    ImageDestination destination(output, QStringLiteral("public.jpeg"), 1);
    destination.addImage(bitmap, {{keys::kCGImageDestinationLossyCompressionQuality, 0.9}});
    const bool ok = !bitmap.isNull() && destination.finalize();
    std::printf("%s %s  %.3f s  peak RSS %ld MB\n", qPrintable(mode), ok ? "ok  " : "FAIL", timer.nsecsElapsed() / 1e9,
                peakKilobytes() / 1024);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == u"generate")
        return generate(args[2], args.size() > 3 ? args[3].toInt() : 6000, args.size() > 4 ? args[4].toInt() : 4000);
    if (args.size() == 4 && (args[1] == u"encode" || args[1] == u"render" || args[1] == u"converter"))
        return convert(args[1], args[2], args[3]);
    std::fprintf(stderr, "usage: %s generate <file.tif> [width] [height] | encode|render|converter <in> <out.jpg>\n",
                 argv[0]);
    return 2;
}
