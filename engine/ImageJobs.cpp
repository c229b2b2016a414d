#include "engine/ImageJobs.h"

#include "engine/ImageConverter.h"
#include "engine/JobFrame.h"

namespace {

// The source loaded and the output set; false when the source does not load.
bool loadSource(ImageConverter& converter, const ImageJobSettings& settings)
{
    if (!converter.LoadImage(settings.source))
        return false;
    converter.SetOutput(settings.imageQuality, settings.imageType, settings.destination);
    return true;
}

} // namespace

bool ConvertImageFormat(ImageJobSettings* settings)
{
    if (!settings || !IsJobFileURL(settings->source) || !IsJobFileURL(settings->destination))
        return false;
    return RunJobFrame([settings] {
        ImageConverter converter;
        if (!loadSource(converter, *settings))
            return false;
        converter.SetResolution(settings->resolution, settings->resolution);
        if (settings->resolution == 0)
            converter.SetKeepSourceResolution(true);
        converter.m_keepMetadata = settings->keepMetadata;
        converter.m_fileAttributes = settings->fileAttributes;
        return converter.WriteAllRepresentations();
    });
}

bool ConvertImage(ImageJobSettings* settings)
{
    if (!settings || !IsJobFileURL(settings->source)
        || (!settings->keepRenderedImage && !IsJobFileURL(settings->destination)))
        return false;
    return RunJobFrame([settings] {
        ImageConverter converter;
        if (!loadSource(converter, *settings))
            return false;
        if (settings->textWatermark)
            converter.SetWatermark(settings->watermark, true);
        if (settings->imageWatermark)
            converter.SetWatermark(settings->watermark, false);
        converter.m_rotation = settings->rotation;
        converter.m_flip = settings->flip;
        converter.m_keepMetadata = settings->keepMetadata;
        converter.m_keepRenderedImage = settings->keepRenderedImage;
        converter.m_fileAttributes = settings->fileAttributes;
        if (!converter.Resize(settings->resizeOptions))
            return false;
        if (!settings->keepRenderedImage || converter.m_renderedImage.isNull())
            return true;
        // The kept image is only a description of pixels still to be read
        // from the source; made now, it outlives the converter and its
        // temporary files, and a source that fails to decode fails here.
        const platform::image::Bitmap image = converter.m_renderedImage.inMemory();
        if (image.isNull())
            return false;
        settings->renderedImage = image;
        return true;
    });
}
