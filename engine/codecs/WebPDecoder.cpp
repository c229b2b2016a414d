/*
 * Decodes WebP data with libwebp into a TIFF file or into an RGBA buffer, or reads only its size,
 * returning 0 on success and otherwise a code naming the stage that failed. Both decoders first
 * read the features into config->input, then set the output colourspace and decode.
 */
#include "engine/codecs/WebPDecoder.h"

#include "engine/codecs/CodecLog.h"
#include "engine/codecs/DecodedImageWriters.h"

namespace {

// Reads the features into config's input; writes the animation notice.
bool readFeatures(const std::uint8_t* data, std::size_t size, WebPDecoderConfig* config)
{
    if (!data || !config || WebPGetFeatures(data, size, &config->input) != VP8_STATUS_OK)
        return false;
    // An animated file is only warned about; decoding still goes ahead.
    if (config->input.has_animation)
        qCWarning(lcCodecs,
                  "Error! Decoding of an animated WebP file is not supported.\n"
                  "       Use webpmux to extract the individual frames or\n"
                  "       vwebp to view this image.");
    return true;
}

} // namespace

int DecodeWebPDataToTIFFFile(const std::uint8_t* data, std::size_t size, WebPDecoderConfig* config,
                             const char* tiffPath)
{
    if (!readFeatures(data, size, config))
        return kWebPFeaturesFailed;
    // With alpha the decoded colour is premultiplied (MODE_rgbA); without it, each pixel is 3
    // bytes of RGB.
    config->output.colorspace = config->input.has_alpha ? MODE_rgbA : MODE_RGB;
    int result = 0;
    if (WebPDecode(data, size, config) != VP8_STATUS_OK)
        result = kWebPDecodeFailed;
    else if (tiffPath && !SaveDecodedImage(&config->output, DecodedImageTIFF, tiffPath))
        result = kWebPWriteFailed;
    // The decoded buffer is freed whatever the result, so config holds no pixels afterwards; a
    // null tiffPath decodes and writes nothing.
    WebPFreeDecBuffer(&config->output);
    return result;
}

int DecodeWebPDataToRGBA(const std::uint8_t* data, std::size_t size, WebPDecoderConfig* config)
{
    if (!readFeatures(data, size, config))
        return kWebPFeaturesFailed;
    config->output.colorspace = MODE_RGBA;
    // Here the decoded straight RGBA buffer is left in config->output and is not freed by this
    // function.
    return WebPDecode(data, size, config) == VP8_STATUS_OK ? 0 : kWebPDecodeFailed;
}

int GetWebPImageSize(const std::uint8_t* data, std::size_t size, int* width, int* height)
{
    // A local config: only the features are read and no pixels are decoded; null width or height
    // pointers are skipped.
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return kWebPConfigFailed;
    if (!data || WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK)
        return kWebPFeaturesFailed;
    if (width)
        *width = config.input.width;
    if (height)
        *height = config.input.height;
    return 0;
}
