// The encoders fed what decoders make of arbitrary bytes: the first frame
// of the image source, decoded on demand (so that a damaged file fails in
// the middle of an encoding), brought to a colour model, turned or mirrored
// and stripped of its alpha as the input's last byte says, then encoded in
// each type in turn with the properties the image converter gives.
// Run with LSAN_OPTIONS=suppressions=tests/lsan.supp: the libraries' own
// leaks are listed there.
#include "platform/image/ImageDestination.h"
#include "platform/image/ImagePropertyKeys.h"
#include "platform/image/ImageSource.h"

#include "tests/fuzz/FuzzApplication.h"

#include <cstdint>

namespace {

// Small frames only: a fuzzer's memory is short.
constexpr qint64 kFuzzPixelLimit = qint64(1) << 20;

const char* const kTypes[] = {"public.jpeg",        "public.png",
                              "com.compuserve.gif", "public.tiff",
                              "public.jpeg-2000",   "org.webmproject.webp",
                              "public.fax",         "com.adobe.photoshop-image",
                              "com.microsoft.bmp",  "com.truevision.tga-image",
                              "com.microsoft.ico",  "com.sgi.sgi-image",
                              "com.apple.icns",     "com.adobe.pdf"};

using platform::image::Bitmap;
using platform::image::ColorModel;

Bitmap shaped(const Bitmap& frame, std::uint8_t choice)
{
    Bitmap out = frame;
    const ColorModel models[] = {ColorModel::Gray, ColorModel::RGB, ColorModel::CMYK};
    if (choice & 0x03)
        out = out.convertedTo(models[(choice & 0x03) - 1],
                              choice & 0x04 ? platform::image::SampleFormat::UInt16
                                            : platform::image::SampleFormat::UInt8);
    if (choice & 0x08)
        out = out.withoutAlpha();
    if (choice & 0x10)
        out = out.premultiplied();
    if (choice & 0x20) {
        // A quarter turn, as the renderer asks for it.
        const QTransform turn(0, 1, -1, 0, out.height(), 0);
        out = out.transformed(turn, QSize(out.height(), out.width()));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startFuzzApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size - 1));
    const auto source = platform::image::ImageSource::fromData(bytes, {kFuzzPixelLimit});
    if (!source)
        return 0;
    const std::uint8_t choice = data[size - 1];
    const Bitmap frame = shaped(source->imageOnDemand(0), choice);
    if (frame.isNull())
        return 0;
    namespace k = platform::image::keys;
    const QVariantMap properties{
        {k::kCGImagePropertyOrientation, 1 + choice % 8},
        {k::kCGImagePropertyDPIWidth, 300},
        {k::kCGImagePropertyDPIHeight, 150},
        {k::kCGImageDestinationLossyCompressionQuality, 0.5},
        {k::kCGImagePropertyTIFFDictionary, QVariantMap{{k::kCGImagePropertyTIFFCompression, 5}}}};
    // Two types per input, picked by the choice: every type meets every shape.
    for (int i = 0; i < 2; ++i) {
        QByteArray encoded;
        platform::image::ImageDestination destination(
            &encoded, QLatin1String(kTypes[(choice / 64 * 2 + i + size) % std::size(kTypes)]), 1);
        destination.addImage(frame, properties);
        destination.finalize();
    }
    return 0;
}
