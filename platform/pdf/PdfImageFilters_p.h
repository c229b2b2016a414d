#pragma once
// The two image filters qpdf does not apply, decoded here so that a stream's
// data comes out as samples: CCITT fax data through libtiff's Group 3 and 4
// codecs, JBIG2 data through jbig2dec. Both give one bit per pixel, rows
// padded to whole bytes, 0 for black as the PDF filters define it.
#include <QByteArray>

#include <cstdint>
#include <optional>

namespace platform::pdf {

// The entries of a CCITTFaxDecode filter's DecodeParms.
struct FaxParameters {
    int64_t k = 0; // below 0: Group 4; 0: Group 3 one-dimensional; above 0: Group 3 mixed
    int64_t columns = 1728;
    int64_t rows = 0; // 0: as many as fit in the limit (libtiff goes on past the data)
    bool blackIs1 = false;
    bool encodedByteAlign = false;
};

// Rows beyond maxBytes are not decoded: the data is cut there. None when the
// parameters are out of range or not one row decodes.
std::optional<QByteArray> decodeFaxData(const QByteArray& data, const FaxParameters& parameters, int64_t maxBytes);

// The page of an embedded JBIG2 stream, with the segments of its globals
// stream (may be empty). None when no page decodes or it would take more
// than maxBytes.
std::optional<QByteArray> decodeJbig2Data(const QByteArray& data, const QByteArray& globals, int64_t maxBytes);

} // namespace platform::pdf
