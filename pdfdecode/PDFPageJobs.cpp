#include "pdfdecode/PDFPageJobs.h"

#include "engine/ImageConverter.h"

#include <QFileInfo>

#include <algorithm>

PDFPageSelection SelectPDFPages(ImageConverter& converter, std::int64_t count)
{
    const std::int64_t first = converter.m_firstPage;
    const bool firstInside = first >= 1 && first <= count;
    switch (converter.m_pageRangeMode) {
    case PageRangeFirstToLast: {
        if (converter.m_lastPage < 1)
            converter.m_lastPage = 1;
        const std::int64_t last = std::min(converter.m_lastPage, count);
        return {std::min(firstInside ? first : 1, last), last};
    }
    case PageRangeSinglePage:
        return firstInside ? PDFPageSelection{first, first} : PDFPageSelection{1, 1};
    default: return {1, count};
    }
}

QString PDFOutputBaseName(const ImageConverter& converter)
{
    if (!converter.m_outputBaseName.isEmpty())
        return converter.m_outputBaseName;
    return QFileInfo(converter.m_sourceURL.toLocalFile()).completeBaseName();
}
