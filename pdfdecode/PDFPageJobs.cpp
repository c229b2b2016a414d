/*
 * Works out which pages of a PDF the converter's page jobs take and what base name their files
 * get. It also holds the time limit for drawing one page, which tests can override.
 */
#include "pdfdecode/PDFPageJobs.h"

#include "engine/ImageConverter.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Two minutes: the most complex real pages draw in seconds.
constexpr std::chrono::milliseconds kPageTimeLimit = std::chrono::minutes(2);

// The override lives in a function-local static, so every caller sees it until it is reset;
// nullopt means the two-minute default applies.
std::optional<std::chrono::milliseconds>& limitForTesting()
{
    static std::optional<std::chrono::milliseconds> limit;
    return limit;
}

} // namespace

std::chrono::milliseconds PDFPageTimeLimit() { return limitForTesting().value_or(kPageTimeLimit); }

void SetPDFPageTimeLimitForTesting(std::optional<std::chrono::milliseconds> limit) { limitForTesting() = limit; }

PDFPageSelection SelectPDFPages(ImageConverter& converter, std::int64_t count)
{
    const std::int64_t first = converter.m_firstPage;
    const bool firstInside = first >= 1 && first <= count;
    switch (converter.m_pageRangeMode) {
    case PageRangeFirstToLast: {
        if (converter.m_lastPage < 1)
            converter.m_lastPage = 1;
        const std::int64_t last = std::min(converter.m_lastPage, count);
        // Example with count 10: first 12 and last 5 give {1, 5}, since 12 is outside the
        // document; first 8 and last 5 give {5, 5}.
        return {std::min(firstInside ? first : 1, last), last};
    }
    case PageRangeSinglePage:
        return firstInside ? PDFPageSelection{first, first} : PDFPageSelection{1, 1};
    default:
        return {1, count};
    }
}

QString PDFOutputBaseName(const ImageConverter& converter)
{
    if (!converter.m_outputBaseName.isEmpty())
        return converter.m_outputBaseName;
    return QFileInfo(converter.m_sourceURL.toLocalFile()).completeBaseName();
}
