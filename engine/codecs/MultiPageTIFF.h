#pragma once
// Multi-page TIFF files written page by page through libtiff: each page one
// LZW-compressed directory, the file written under a temporary name beside
// its destination and moved into place only once every page is in.
#include "platform/image/ColorModel.h"

#include <QString>

#include <cstdint>

// libtiff's handle, declared as its header declares it.
typedef struct tiff TIFF;

// Appends one page of width x height 8-bit pixels to an open file: gray (1
// sample, black is 0), CMYK (4 samples) or RGB given as premultiplied R, G,
// B, A, which is un-premultiplied and packed into 3 samples in place. The
// page is tagged with the resolution in dots per inch and as page index of
// count (each up to 65535, what the tag holds). False when the arguments do
// not describe a page or libtiff fails (a full disk).
bool WriteTIFFPage(TIFF* tiff, std::uint64_t width, std::uint64_t height, std::uint8_t* pixels,
                   platform::image::ColorModel model, double xDPI, double yDPI, std::int64_t index, std::int64_t count);

class MultiPageTIFFFile {
public:
    // Opens a temporary file in the destination's folder; see isOpen.
    explicit MultiPageTIFFFile(const QString& destinationPath);
    // Closes the file and removes it unless it was finished.
    ~MultiPageTIFFFile();
    MultiPageTIFFFile(const MultiPageTIFFFile&) = delete;
    MultiPageTIFFFile& operator=(const MultiPageTIFFFile&) = delete;

    bool isOpen() const { return m_tiff != nullptr; }
    // WriteTIFFPage on the file; once a page failed, the file takes no more.
    bool appendPage(std::uint64_t width, std::uint64_t height, std::uint8_t* pixels, platform::image::ColorModel model,
                    double xDPI, double yDPI, std::int64_t index, std::int64_t count);
    int pageCount() const { return m_pages; }
    // Closes the file and, when it holds pages all written in full, moves it
    // over the destination; otherwise removes it. True when it was moved.
    bool finish();

private:
    void discard();

    TIFF* m_tiff = nullptr;
    QString m_temporaryPath;
    QString m_destinationPath;
    int m_pages = 0;
    bool m_failed = false;
};
