#include "pdfdecode/PDFImageJobs.h"

#include "engine/ImageConverter.h"
#include "engine/JobFrame.h"
#include "pdfdecode/PDFImageExtractor.h"

namespace {

bool hasRequiredItems(const ImageJobSettings* settings)
{
    return settings && IsJobFileURL(settings->source) && IsJobFileURL(settings->destination);
}

// The source opened, and unlocked with the record's password when encrypted.
// No password is the empty one, as a viewer tries first: the converter
// takes none as failing, which refused a PDF that opens without a password
// (restricted by an owner password only) unless some password was given.
template <typename Converter> bool openSource(Converter& converter, const ImageJobSettings& settings)
{
    converter.SetPassword(settings.password.isNull() ? QStringLiteral("") : settings.password);
    if (!converter.OpenPDFDocument(settings.source))
        return false;
    return !converter.IsPDFEncrypted() || converter.UnlockPDF();
}

} // namespace

bool ConvertPDFToImages(ImageJobSettings* settings)
{
    if (!hasRequiredItems(settings))
        return false;
    return RunJobFrame([settings] {
        ImageConverter converter;
        if (!openSource(converter, *settings))
            return false;
        converter.SetOutputNaming(settings->baseName, settings->pageNumbering, settings->overwrite);
        converter.SetPageRange(settings->firstPage, settings->lastPage, settings->pageRangeMode);
        converter.SetProgressTarget(settings->progress.object, settings->progress.selector);
        converter.SetOutput(settings->imageQuality, settings->imageType, settings->destination);
        converter.SetResolution(settings->resolution, settings->resolution);
        converter.SetColorMode(settings->colorMode);
        converter.SetMultithreaded(settings->multithreaded);
        return converter.ConvertPDFPages(settings->resizePages, settings->resizeOptions);
    });
}

bool ExtractPDFImages(ImageJobSettings* settings)
{
    if (!hasRequiredItems(settings))
        return false;
    return RunJobFrame([settings] {
        PDFImageExtractor extractor;
        if (!openSource(extractor, *settings))
            return false;
        extractor.SetOutputNaming(settings->baseName, settings->pageNumbering, settings->overwrite);
        extractor.SetProgressTarget(settings->progress.object, settings->progress.selector);
        extractor.SetOutput(settings->imageQuality, settings->imageType, settings->destination);
        extractor.SetPageRange(settings->pageRangeMode, settings->firstPage, settings->lastPage);
        return ExtractImagesFromPages(&extractor);
    });
}
