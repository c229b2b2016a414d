#pragma once
// The job record of the four image and PDF-page jobs (ConvertImageFormat,
// ConvertImage, ConvertPDFToImages, ExtractPDFImages): one layout for all,
// each job reading only its own fields. The caller keeps the record and what
// it refers to alive during the call; the jobs write only renderedImage.
#include "engine/ImageSettings.h"
#include "engine/PageRangeMode.h"
#include "engine/ProgressCallbackInfo.h"
#include "engine/WatermarkSettings.h"
#include "platform/image/Bitmap.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>

struct ImageJobSettings {
    unsigned char resizePages = 0; // PDF pages drawn to the resizeOptions target
    unsigned char textWatermark = 0; // draw watermark.text
    unsigned char imageWatermark = 0; // draw watermark.image
    unsigned char pageNumbering = 0; // PDF page jobs: the converter's page-numbering flag
    unsigned char overwrite = 0; // replace existing outputs instead of naming them anew
    unsigned char keepRenderedImage = 0; // ConvertImage: hand the image back in renderedImage, write no file
    unsigned char multithreaded = 0; // render several PDF pages at once
    std::int64_t rotation = 0; // degrees
    std::int32_t flip = 0; // bit 0 mirrors left to right, bit 1 top to bottom
    std::int64_t resolution = 0; // DPI both ways; 0 in ConvertImageFormat: each representation's own
    std::int32_t imageType = 0; // ImageType of the output
    std::int32_t colorMode = 0; // ColorMode of rendered pages
    double imageQuality = 0; // 0 to 1
    QString password; // of an encrypted source PDF
    PageRangeMode pageRangeMode = PageRangeAll;
    std::int64_t firstPage = 0; // counted from 1
    std::int64_t lastPage = 0;
    unsigned char keepMetadata = 0; // copy the source's metadata into the output
    ResizeOptions resizeOptions;
    WatermarkSettings watermark;
    ProgressCallbackInfo progress; // page reports and the cancel query
    QUrl source; // required by every job
    QUrl destination; // output file, or the folder of several outputs
    QString baseName; // of output names; null: the source's name
    QVariantMap fileAttributes; // given to every file written
    // Out: ConvertImage with keepRenderedImage, the rendered image with its
    // pixels made, the caller's own.
    platform::image::Bitmap renderedImage;
};
