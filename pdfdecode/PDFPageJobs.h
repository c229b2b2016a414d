#pragma once
// What the PDF page jobs of the image converter share: the pages they take
// from a document, and the base name of the files they write.
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

class ImageConverter;

// How long drawing one page may take: a page that takes longer is taken for
// one that never ends (forms drawing forms a billion times), and fails.
std::chrono::milliseconds PDFPageTimeLimit();
// Replaces the limit (tests); nullopt goes back to the default.
void SetPDFPageTimeLimitForTesting(std::optional<std::chrono::milliseconds> limit);

// Pages first to last, counted from 1; none when last is below first.
struct PDFPageSelection {
    std::int64_t first = 1;
    std::int64_t last = 0;
};

// The converter's selection in a document of count pages: all pages, the
// single page of the first-page field (page 1 when it is outside the
// document), or first to last (a last-page field below 1 is stored back as
// 1, a last page past the document is its last page, a first page outside it
// page 1, and a first page past the last one the last one).
PDFPageSelection SelectPDFPages(ImageConverter& converter, std::int64_t count);

// The converter's output base name, or the source file's name without its
// last extension.
QString PDFOutputBaseName(const ImageConverter& converter);
