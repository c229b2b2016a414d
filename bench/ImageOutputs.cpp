// Writes a source image through the image converter's rendering, in each
// output type or in one with a colour mode, rotation and flip, so that
// reference tools can read the results beside the source (see
// compare_image_outputs.sh).
//   bench_ImageOutputs types <source> <folder> [keep|drop]
//       every writable output type, with orientation 6, 150 dpi and the
//       source's metadata kept (or not): <folder>/<code>.<extension>
//   bench_ImageOutputs render <source> <out> <type> <colour mode> [angle] [flip]
//       one output at the source's size
#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "platform/image/BitmapImageRep.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// The types with a writer here, and the extension each is written under.
const struct {
    std::int32_t type;
    const char* extension;
} kTypes[] = {
    {ImageTypePhotoshop, "psd"},
    {ImageTypeGIF, "gif"},
    {ImageTypeJPEG2000, "jp2"},
    {ImageTypeJPEG, "jpg"},
    {ImageTypeOpenEXR, "exr"},
    {ImageTypeICNS, "icns"},
    {ImageTypePNG, "png"},
    {ImageTypeTGA, "tga"},
    {ImageTypeTIFF, "tif"},
    {ImageTypeBMP, "bmp"},
    {ImageTypeSGI, "sgi"},
    {ImageTypeCMYKTIFF, "cmyk.tif"},
    {ImageTypePICT, "pict"},
    {ImageTypeICO, "ico"},
    {ImageTypeXBM, "xbm"},
    {ImageTypeFax, "fax.tif"},
    {ImageTypeMultiPageTIFF, "multi.tif"},
    {ImageTypeWebP, "webp"},
};

struct Output {
    std::int32_t type = ImageTypePNG;
    std::int32_t colourMode = ColorModeKeep;
    std::int64_t angle = 0;
    std::int32_t flip = 0;
    std::int32_t orientation = 0;
    double dpi = 0;
    bool keepMetadata = false;
};

bool render(const QString& source, const QString& output, const Output& o)
{
    ImageConverter converter;
    if (!converter.LoadImage(QUrl::fromLocalFile(source)))
        return false;
    converter.SetOutput(0.9, o.type, QUrl::fromLocalFile(output));
    converter.SetColorMode(o.colourMode);
    converter.SetOrientation(o.orientation);
    converter.SetResolution(std::int64_t(o.dpi), std::int64_t(o.dpi));
    converter.m_rotation = o.angle;
    converter.m_flip = o.flip;
    converter.m_keepMetadata = o.keepMetadata;
    const auto bitmap = converter.SourceBitmapRep()->bitmap();
    return converter.RenderImage(bitmap, std::uint64_t(bitmap.width()), std::uint64_t(bitmap.height()), false,
                                 QRectF(0, 0, bitmap.width(), bitmap.height()));
}

int writeTypes(const QString& source, const QString& folder, bool keepMetadata)
{
    QDir().mkpath(folder);
    int failures = 0;
    for (const auto& t : kTypes) {
        const QString output = QStringLiteral("%1/%2.%3").arg(folder).arg(t.type).arg(QLatin1String(t.extension));
        Output o;
        o.type = t.type;
        o.orientation = 6;
        o.dpi = 150;
        o.keepMetadata = keepMetadata;
        const bool ok = render(source, output, o);
        std::printf("%-3d %-10s %s\n", t.type, t.extension, ok ? "written" : "FAILED");
        failures += ok ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if ((args.size() == 4 || args.size() == 5) && args[1] == u"types")
        return writeTypes(args[2], args[3], args.size() == 4 || args[4] == u"keep");
    if (args.size() >= 6 && args.size() <= 8 && args[1] == u"render") {
        Output o;
        o.type = args[4].toInt();
        o.colourMode = args[5].toInt();
        o.angle = args.size() > 6 ? args[6].toLongLong() : 0;
        o.flip = args.size() > 7 ? args[7].toInt() : 0;
        return render(args[2], args[3], o) ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: %s types <source> <folder> [keep|drop]\n"
                 "       %s render <source> <out> <type> <colour mode> [angle] [flip]\n",
                 argv[0], argv[0]);
    return 2;
}
