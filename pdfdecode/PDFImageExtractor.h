#pragma once
// The image converter that saves the images embedded in PDF pages: what it
// keeps of the page being read. The image decoding reads the page's named
// colour spaces and the output type (whether it keeps transparency) here.
#include "engine/ImageConverter.h"
#include "platform/pdf/PdfObject.h"

#include <QString>

#include <cstdint>

class PDFImageExtractor : public ImageConverter {
public:
    // The output folder's path joined with the page's name prefix.
    QString m_pageBasePath;
    // 1 at the start of every page, raised after every decoded image.
    std::int64_t m_imageCounter = 0;
    // The "ColorSpace" resources through which named colour spaces resolve.
    platform::pdf::PdfDictionary m_pageColorSpaces;
};
