#pragma once
// A picture for a PDF page, as the caller hands it: a JPEG stream embedded as
// it is (its header says its size and colours), or samples in a colour model
// that the page keeps losslessly. Nothing here decodes a picture.
#include <QByteArray>

namespace platform::pdf {

struct PdfPageImage {
    enum class Kind { JPEG, Samples };
    Kind kind = Kind::Samples;
    // JPEG: the stream. Samples: interleaved, rows from the top without
    // padding, native byte order; an alpha sample, when there is one, follows
    // each pixel's colours and is straight.
    QByteArray data;
    // Samples only.
    int width = 0;
    int height = 0;
    int colours = 3; // 1 gray, 3 RGB, 4 CMYK
    int bits = 8; // 8 or 16
    bool alpha = false;
    // The colours' ICC profile; empty: device colours.
    QByteArray iccProfile;
};

} // namespace platform::pdf
