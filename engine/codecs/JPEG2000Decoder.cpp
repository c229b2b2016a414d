#include "engine/codecs/JPEG2000Decoder.h"

#include "platform/image/ImageSource.h"
#include "platform/image/Jpeg2000Stream.h"

#include <openjpeg.h>

#include <algorithm>

namespace {

// Decoded pictures are bounded like every image frame.
constexpr std::uint64_t kMaxPixels = std::uint64_t(platform::image::kDefaultPixelLimit);
// Colour, alpha and a few more: a PDF image has at most five kept.
constexpr OPJ_UINT32 kMaxComponents = 16;
// Tiles of one picture: real files have a few hundred at most, and OpenJPEG
// keeps a record for each before it decodes anything.
constexpr OPJ_UINT32 kMaxTiles = 65536;
// Samples wider than this are no image's.
constexpr OPJ_UINT32 kMaxPrecision = 31;

struct Decoding {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Decoding()
    {
        opj_image_destroy(image);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
    }
};

// The header's promises, checked before OpenJPEG allocates for them.
bool headerFits(opj_codec_t* codec, const opj_image_t& image)
{
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps < 1 || image.numcomps > kMaxComponents)
        return false;
    const std::uint64_t width = image.x1 - image.x0;
    const std::uint64_t height = image.y1 - image.y0;
    if (width > kMaxPixels / height || width * height > kMaxPixels / image.numcomps)
        return false;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i)
        if (image.comps[i].prec < 1 || image.comps[i].prec > kMaxPrecision)
            return false;
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    const bool tilesFit = info && info->tw > 0 && info->th > 0 && info->tw <= kMaxTiles / info->th;
    opj_destroy_cstr_info(&info);
    return tilesFit;
}

// Every component decoded, of component 0's size and precision.
bool componentsAlike(const opj_image_t& image)
{
    const opj_image_comp_t& first = image.comps[0];
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (!c.data || c.w != first.w || c.h != first.h || c.prec != first.prec || c.w == 0 || c.h == 0)
            return false;
    }
    return true;
}

// Colour components and extra ones (an alpha) of each pixel.
struct ComponentSplit {
    OPJ_UINT32 colour;
    OPJ_UINT32 extra;
};

ComponentSplit splitComponents(const opj_image_t& image)
{
    const OPJ_UINT32 n = image.numcomps;
    if (n == 4 && (image.color_space == OPJ_CLRSPC_SRGB || image.color_space == OPJ_CLRSPC_SYCC))
        return {3, 1};
    if (n == 2)
        return {1, 1};
    return {std::min<OPJ_UINT32>(n, 4), n > 4 ? 1u : 0u};
}

std::int32_t kindOf(OPJ_UINT32 colour)
{
    return colour == 4 ? kJPEG2000CMYK : colour == 3 ? kJPEG2000RGB : kJPEG2000Gray;
}

// Component 0's precision and signedness for all: signed samples shifted
// to unsigned, wide ones cut to their high byte, narrow ones kept.
QByteArray interleavedSamples(const opj_image_t& image, OPJ_UINT32 perPixel)
{
    const opj_image_comp_t& first = image.comps[0];
    const std::size_t pixels = std::size_t(first.w) * first.h;
    const int shift = first.prec > 8 ? int(first.prec) - 8 : 0;
    const std::int64_t offset = first.sgnd ? std::int64_t(1) << (first.prec - 1) : 0;
    QByteArray samples(qsizetype(pixels * perPixel), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(samples.data());
    for (OPJ_UINT32 c = 0; c < perPixel; ++c) {
        const OPJ_INT32* in = image.comps[c].data;
        for (std::size_t i = 0; i < pixels; ++i)
            out[i * perPixel + c] = static_cast<unsigned char>((std::int64_t(in[i]) + offset) >> shift);
    }
    return samples;
}

} // namespace

void JPEG2000ErrorCallback(const char*, void*) { }
void JPEG2000WarningCallback(const char*, void*) { }
void JPEG2000InfoCallback(const char*, void*) { }

int DecodeJPEG2000Data(const QByteArray& data, QByteArray* samples, void*, void*, std::int32_t* kind,
                       std::size_t* components, QByteArray* iccProfile)
{
    if (data.size() < 2)
        return -1;
    const bool codestream = uchar(data[0]) == 0xFF && uchar(data[1]) == 0x4F;
    Decoding decoding;
    decoding.codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    decoding.stream = platform::image::createJpeg2000MemoryStream(data);
    if (!decoding.codec || !decoding.stream)
        return -1;
    opj_set_error_handler(decoding.codec, JPEG2000ErrorCallback, nullptr);
    opj_set_warning_handler(decoding.codec, JPEG2000WarningCallback, nullptr);
    opj_set_info_handler(decoding.codec, JPEG2000InfoCallback, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(decoding.codec, &parameters)
        || !opj_read_header(decoding.stream, decoding.codec, &decoding.image) || !decoding.image
        || !headerFits(decoding.codec, *decoding.image) || !opj_decode(decoding.codec, decoding.stream, decoding.image)
        || !opj_end_decompress(decoding.codec, decoding.stream) || !componentsAlike(*decoding.image))
        return -1;

    const opj_image_t& image = *decoding.image;
    const ComponentSplit split = splitComponents(image);
    const bool kindWasUnknown = *kind == kJPEG2000NoKind;
    if (kindWasUnknown)
        *kind = kindOf(split.colour);
    *components = split.colour + split.extra;
    *samples = interleavedSamples(image, split.colour + split.extra);
    if (kindWasUnknown && image.icc_profile_buf && image.icc_profile_len > 0)
        *iccProfile
            = QByteArray(reinterpret_cast<const char*>(image.icc_profile_buf), qsizetype(image.icc_profile_len));
    return 0;
}
