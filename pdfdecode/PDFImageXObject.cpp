#include "pdfdecode/PDFImageXObject.h"

#include "engine/ImageConverter.h"
#include "engine/codecs/JPEG2000Decoder.h"
#include "pdfdecode/PDFColorSpace.h"
#include "pdfdecode/PDFColorSpaceReading_p.h"
#include "pdfdecode/PDFFunction.h"
#include "pdfdecode/PDFImageExtractor.h"
#include "pdfdecode/PDFImageSamples_p.h"

#include <set>

using platform::image::Bitmap;
using platform::image::ColorModel;
using platform::image::ColorSpace;
using platform::image::SampleFormat;
using platform::pdf::PdfArray;
using platform::pdf::PdfDataFormat;
using platform::pdf::PdfDictionary;
using platform::pdf::PdfObjectId;
using platform::pdf::PdfStream;

namespace {

// An image, its mask and the mask's own mask: masks go no deeper in files.
constexpr int kMaxMaskNesting = 3;
// JPEG and JPEG 2000 data larger than its samples by more than this (tiny
// images carry tables bigger than their pixels) is no image's.
constexpr std::int64_t kCodedSlack = 1 << 20;

// The images being decoded, so that a mask leading back to one of them is
// not followed.
struct ImageReading {
    std::set<PdfObjectId> open;
    int depth = 0;
};

// The working values of one decoding.
struct ImageSamples {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t bits = 8; // current
    std::int64_t declaredBits = 8;
    ColorSpaceRef space;
    std::int64_t components = 0; // of the space
    PDFColorSpaceKind kind = kPDFColorSpaceUnknown;
    std::optional<PdfArray> spaceArray;
    QByteArray data;
    PdfDataFormat format = PdfDataFormat::Raw;
    std::vector<double> decode;
    QByteArray alpha; // one byte per pixel, or none
};

std::optional<std::int64_t> positive(const PdfDictionary& dictionary, const char* key, const char* shortKey)
{
    std::optional<std::int64_t> value = dictionary.integer(key);
    if (!value)
        value = dictionary.integer(shortKey);
    if (!value || *value < 1)
        return std::nullopt;
    return value;
}

bool validDepth(std::int64_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

std::int64_t rowBytes(std::int64_t width, std::int64_t components, std::int64_t bits)
{
    return (width * components * bits + 7) / 8;
}

void fromArray(ImageSamples& s, const PdfArray& array)
{
    uint64_t count = 0;
    s.space = CreateColorSpaceFromArray(array, &s.kind, &count);
    s.components = std::int64_t(count);
    s.spaceArray = array;
}

// A name: a device space, else an entry of the page's colour spaces.
void fromName(ImageSamples& s, const QByteArray& name, const PDFImageExtractor* extractor)
{
    uint64_t count = 0;
    s.space = CreateDeviceColorSpaceAndComponents(name, &count);
    if (s.space) {
        s.components = std::int64_t(count);
        return;
    }
    if (!extractor)
        return;
    if (const auto array = extractor->m_pageColorSpaces.array(name.constData()))
        fromArray(s, *array);
    else if (const auto alias = extractor->m_pageColorSpaces.name(name.constData()))
        s.space = CreateDeviceColorSpaceAndComponents(*alias, &count), s.components = std::int64_t(count);
}

void readColorSpace(ImageSamples& s, const PdfDictionary& dictionary, const PDFImageExtractor* extractor)
{
    platform::pdf::PdfObject entry = dictionary.object("ColorSpace");
    if (entry.isNull())
        entry = dictionary.object("CS");
    const bool jpx = s.format == PdfDataFormat::JPEG2000;
    if (const auto array = entry.asArray()) {
        fromArray(s, *array);
    } else if (const auto name = entry.asName()) {
        fromName(s, *name, extractor);
        if (!s.space && s.declaredBits == 1 && !jpx)
            s.space = ColorSpace::deviceGray(), s.components = 1;
    } else if (!jpx) {
        s.space = ColorSpace::deviceGray();
        s.components = 1;
    }
    if (s.space && s.components != s.space->componentCount())
        s.space = nullptr; // a space whose samples cannot be counted
}

// JPEG 2000 data into samples; the space comes from the data when the
// dictionary gave none, and a component beyond the space's is the alpha.
bool decodeJpx(ImageSamples& s)
{
    QByteArray samples, profile;
    std::int32_t kind = s.kind;
    std::size_t decoded = 0;
    if (DecodeJPEG2000Data(s.data, &samples, nullptr, nullptr, &kind, &decoded, &profile) != 0)
        return false;
    if (!s.space) {
        s.space = profile.isEmpty() ? nullptr : CreateColorSpaceFromICCProfile(profile);
        if (!s.space)
            s.space = CreateDeviceColorSpaceForCode(PDFColorSpaceKind(kind));
        s.components = s.space ? s.space->componentCount() : 0;
    }
    s.format = PdfDataFormat::Raw;
    s.bits = s.declaredBits = 8;
    const std::int64_t extra = std::int64_t(decoded) - s.components;
    if (!s.space || extra < 0 || extra > 1) {
        s.data.clear(); // samples that do not fit the space: no image
        return false;
    }
    if (extra == 1) {
        const std::int64_t pixels = samples.size() / std::int64_t(decoded);
        QByteArray colours(qsizetype(pixels * s.components), Qt::Uninitialized);
        s.alpha = QByteArray(qsizetype(pixels), Qt::Uninitialized);
        for (std::int64_t i = 0; i < pixels; ++i) {
            std::copy_n(samples.constData() + i * std::int64_t(decoded), s.components,
                        colours.data() + i * s.components);
            s.alpha[qsizetype(i)] = samples[qsizetype(i * std::int64_t(decoded) + s.components)];
        }
        samples = colours;
    }
    s.data = samples;
    return true;
}

// The components each pixel's samples carry before any conversion: one
// index, one tint, a tint per colourant, else the space's own.
std::int64_t sampleComponents(const ImageSamples& s)
{
    switch (s.kind) {
    case kPDFIndexed:
    case kPDFSeparation:
        return 1;
    case kPDFDeviceN:
        return s.spaceArray ? DeviceNColorantCount(*s.spaceArray) : 0;
    default:
        return s.components;
    }
}

// Samples of every kind as 8-bit samples of a gray, RGB, CMYK or Lab space.
bool convertSamples(ImageSamples& s, std::int64_t perPixel)
{
    if (s.bits != 8) {
        QByteArray expanded;
        if (!ExpandSamplesTo8Bits(s.data, s.width, perPixel, &s.bits, &expanded, s.decode))
            return false;
        s.data = expanded;
        if (s.declaredBits == 1) // the expansion has applied it
            s.decode.clear();
    }
    QByteArray converted;
    switch (s.kind) {
    case kPDFIndexed:
        if (!s.decode.empty() && ApplyDecodeArray(s.data, &converted, s.declaredBits, s.decode))
            s.data = converted;
        if (!ExpandIndexedSamples(s.space, s.declaredBits, s.data, &converted))
            return false;
        s.data = converted;
        s.space = s.space->base();
        s.components = s.space->componentCount();
        return s.space->model() != ColorModel::Indexed;
    case kPDFSeparation:
    case kPDFDeviceN: {
        // Tints are fractions: the Decode pairs map them as they map colours.
        std::vector<double> unit;
        for (std::int64_t c = 0; c < perPixel; ++c)
            unit.insert(unit.end(), {0.0, 1.0});
        ApplyDecodeToFractions(s.data, perPixel, s.decode, unit);
        const std::optional<QByteArray> table = !s.spaceArray ? std::nullopt
            : s.kind == kPDFSeparation                        ? CreateSeparationTintTable(*s.spaceArray, s.data)
                                                              : CreateDeviceNTintTable(*s.spaceArray, s.data);
        if (!table)
            return false;
        s.data = *table;
        return true;
    }
    default:
        ApplyDecodeToFractions(s.data, s.components, s.decode, s.space->ranges());
        return true;
    }
}

// The samples with their alpha as a bitmap in the space's model (Lab
// becomes sRGB), tagged with the space's profile.
Bitmap bitmapOf(const ImageSamples& s)
{
    QByteArray colours = s.data;
    ColorModel model = s.space->model();
    std::int64_t components = s.components;
    if (model == ColorModel::Lab) {
        colours = s.space->labSamplesToRGB(colours);
        model = ColorModel::RGB;
    }
    if (colours.size() != s.width * s.height * components)
        return {};
    QByteArray pixels = colours;
    if (!s.alpha.isEmpty()) {
        pixels = QByteArray(qsizetype(s.width * s.height * (components + 1)), Qt::Uninitialized);
        for (std::int64_t i = 0; i < s.width * s.height; ++i) {
            std::copy_n(colours.constData() + i * components, components, pixels.data() + i * (components + 1));
            pixels[qsizetype(i * (components + 1) + components)] = s.alpha[qsizetype(i)];
        }
    }
    Bitmap bitmap = Bitmap::fromPixels(int(s.width), int(s.height), model,
                                       s.alpha.isEmpty() ? Bitmap::Alpha::None : Bitmap::Alpha::Straight,
                                       SampleFormat::UInt8, pixels);
    if (!bitmap.isNull() && !s.space->iccProfile().isEmpty() && s.space->model() != ColorModel::Lab)
        bitmap = bitmap.withIccProfile(s.space->iccProfile());
    return bitmap;
}

// JPEG or JPEG 2000 data our adapters could not read, through the platform's
// decoders; JPEG data in the image's colour model.
Bitmap decodedByPlatform(const ImageSamples& s)
{
    Bitmap bitmap;
    if (!DecodeImage(s.data, &bitmap))
        return {};
    const bool deviceModel = s.space
        && (s.space->model() == ColorModel::Gray || s.space->model() == ColorModel::RGB
            || s.space->model() == ColorModel::CMYK);
    if (s.format == PdfDataFormat::JPEGEncoded && deviceModel && bitmap.colorModel() != s.space->model())
        bitmap = bitmap.convertedTo(s.space->model());
    return bitmap;
}

Bitmap decodeImage(PDFImageExtractor* extractor, const PdfDictionary& dictionary, const PdfStream& stream,
                   ImageReading& reading);

// A stencil mask (painted where its samples are 0) or a soft mask (its gray
// is the alpha), decoded as an image of its own and fitted to the image.
Bitmap withMask(const Bitmap& image, PDFImageExtractor* extractor, const PdfStream& mask, bool stencil,
                ImageReading& reading)
{
    Bitmap gray = decodeImage(extractor, mask.dictionary(), mask, reading);
    if (gray.isNull())
        return image;
    gray = gray.withoutAlpha(Qt::black).convertedTo(ColorModel::Gray);
    if (gray.width() != image.width() || gray.height() != image.height())
        gray = gray.resized(image.width(), image.height());
    if (stencil) {
        QByteArray samples = gray.pixels();
        for (char& sample : samples)
            sample = char(~sample);
        gray = Bitmap::fromPixels(gray.width(), gray.height(), ColorModel::Gray, Bitmap::Alpha::None,
                                  SampleFormat::UInt8, samples);
    }
    const Bitmap masked = gray.isNull() ? Bitmap() : image.withAlpha(gray);
    return masked.isNull() ? image : masked;
}

// Reads the geometry, the data and the colour space; false for no image.
bool readImage(ImageSamples& s, const PdfDictionary& dictionary, const PdfStream& stream,
               const PDFImageExtractor* extractor)
{
    const auto width = positive(dictionary, "Width", "W");
    const auto height = positive(dictionary, "Height", "H");
    if (!width || !height || *width > kMaxImageXObjectPixels / *height)
        return false;
    s.width = *width;
    s.height = *height;
    std::optional<std::int64_t> bits = dictionary.integer("BitsPerComponent");
    if (!bits)
        bits = dictionary.integer("BPC");
    // A stencil mask may leave out its depth: it has one bit.
    const bool stencil = dictionary.boolean("ImageMask").value_or(dictionary.boolean("IM").value_or(false));
    s.declaredBits = s.bits = bits.value_or(stencil ? 1 : 8);
    // The data may hold the samples the dictionary describes (the widest
    // that JPEG 2000 data may give without a colour space), or coded data
    // a little larger: a stream that decodes to more is refused unread.
    readColorSpace(s, dictionary, extractor);
    const std::int64_t perPixel = s.space && sampleComponents(s) > 0 ? sampleComponents(s) : 4;
    const std::int64_t sampleBytes = rowBytes(s.width, perPixel, validDepth(s.bits) ? s.bits : 16) * s.height;
    const auto data = stream.copyData(sampleBytes + kCodedSlack);
    if (!data)
        return false;
    s.data = data->bytes;
    s.format = data->format;
    if (s.format == PdfDataFormat::Raw && !validDepth(s.declaredBits))
        return false;
    if (s.format == PdfDataFormat::JPEG2000) { // the space may come from the data
        s.space = nullptr;
        s.kind = kPDFColorSpaceUnknown;
        s.components = 0;
        s.spaceArray.reset();
        readColorSpace(s, dictionary, extractor);
    }
    return true;
}

Bitmap decodeImage(PDFImageExtractor* extractor, const PdfDictionary& dictionary, const PdfStream& stream,
                   ImageReading& reading)
{
    const PdfObjectId id = stream.id();
    if (reading.depth >= kMaxMaskNesting || (id.isIndirect() && reading.open.count(id)))
        return {};
    ImageSamples s;
    if (!readImage(s, dictionary, stream, extractor))
        return {};
    // Decoded JPEG and JPEG 2000 samples are bytes whatever the dictionary
    // declares.
    if (s.format == PdfDataFormat::JPEG2000) {
        decodeJpx(s);
    } else if (s.format == PdfDataFormat::JPEGEncoded && DecodeJPEGStreamData(s.data, &s.data)) {
        s.format = PdfDataFormat::Raw;
        s.bits = s.declaredBits = 8;
    }
    if (s.format != PdfDataFormat::Raw)
        return decodedByPlatform(s);
    if (!s.space)
        return {};
    const std::int64_t perPixel = sampleComponents(s);
    const std::int64_t needed = perPixel > 0 ? rowBytes(s.width, perPixel, s.bits) * s.height : 0;
    if (needed == 0 || s.data.size() < needed)
        return {};
    s.data.truncate(qsizetype(needed));
    s.decode = CopyDecodeArray(dictionary);

    const bool keepsAlpha = !extractor || extractor->SupportsAlpha();
    const auto keys = dictionary.array("Mask");
    if (keepsAlpha && keys) {
        const QByteArray alpha = ColourKeyAlpha(s.data, s.width, s.height, perPixel, s.bits, ReadNumberArray(*keys));
        if (!alpha.isEmpty())
            s.alpha = alpha;
    }
    if (!keepsAlpha)
        s.alpha.clear();
    if (!convertSamples(s, perPixel))
        return {};
    Bitmap image = bitmapOf(s);
    if (image.isNull() || !keepsAlpha || keys)
        return image;

    ++reading.depth;
    if (id.isIndirect())
        reading.open.insert(id);
    if (const auto stencil = dictionary.stream("Mask"))
        image = withMask(image, extractor, *stencil, true, reading);
    else if (const auto soft = dictionary.stream("SMask"))
        image = withMask(image, extractor, *soft, false, reading);
    --reading.depth;
    reading.open.erase(id);
    return image;
}

} // namespace

Bitmap CreateImageFromXObject(PDFImageExtractor* extractor, const PdfDictionary& dictionary, const PdfStream& stream)
{
    ImageReading reading;
    return decodeImage(extractor, dictionary, stream, reading);
}
