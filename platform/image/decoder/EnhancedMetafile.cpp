#include "platform/image/decoder/EnhancedMetafile.h"

#include <QtEndian>

#include <emf2svg.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

namespace platform::image {

namespace {

// The header record: its type (1), size, bounds in device units, frame in
// hundredths of a millimetre, then the signature " EMF".
constexpr quint32 kHeaderRecord = 1;
constexpr qsizetype kFrameAt = 24;
constexpr qsizetype kSignatureAt = 40;
constexpr quint32 kSignature = 0x464D4520;
constexpr qsizetype kHeaderBytes = 88;
// Metafiles are drawn at this resolution, as Windows metafiles are.
constexpr double kDotsPerInch = 150;
constexpr double kHundredthsOfMillimetrePerInch = 2540;
// A frame that gives no size: drawn this many pixels on a side.
constexpr double kFallbackSide = 600;

qint32 s32(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<qint32>(bytes.constData() + at); }

using Convert = decltype(&emf2svg);

// The library is opened on the first metafile and its symbols kept to
// itself: linked in, its own Windows metafile functions would stand in for
// those of the library ImageMagick reads WMF with, which then crashes.
Convert converter()
{
    static const Convert convert = [] {
        void* library = dlopen("libemf2svg.so.1", RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<Convert>(dlsym(library, "emf2svg")) : nullptr;
    }();
    return convert;
}

} // namespace

bool isEnhancedMetafile(const QByteArray& bytes)
{
    return bytes.size() >= kHeaderBytes && qFromLittleEndian<quint32>(bytes.constData()) == kHeaderRecord
        && qFromLittleEndian<quint32>(bytes.constData() + kSignatureAt) == kSignature;
}

QByteArray enhancedMetafileSvg(const QByteArray& bytes, int maxSide)
{
    if (!isEnhancedMetafile(bytes) || maxSide <= 0)
        return {};
    // The frame's size in pixels, scaled down as a whole to the limit.
    const double frameWidth = double(s32(bytes, kFrameAt + 8)) - s32(bytes, kFrameAt);
    const double frameHeight = double(s32(bytes, kFrameAt + 12)) - s32(bytes, kFrameAt + 4);
    const double scale = kDotsPerInch / kHundredthsOfMillimetrePerInch;
    double width = frameWidth > 0 ? frameWidth * scale : kFallbackSide;
    double height = frameHeight > 0 ? frameHeight * scale : kFallbackSide;
    const double largest = std::max(width, height);
    if (largest > maxSide) {
        width *= maxSide / largest;
        height *= maxSide / largest;
    }
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.svgDelimiter = true;
    options.emfplus = true;
    options.imgWidth = std::max(1.0, width);
    options.imgHeight = std::max(1.0, height);
    const Convert convert = converter();
    if (!convert)
        return {};
    QByteArray copy = bytes; // the library takes its input as writable
    char* svg = nullptr;
    size_t length = 0;
    const int ok = convert(copy.data(), size_t(copy.size()), &svg, &length, &options);
    QByteArray out = ok && svg ? QByteArray(svg, qsizetype(length)) : QByteArray();
    std::free(svg);
    return out;
}

} // namespace platform::image
