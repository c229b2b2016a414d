#pragma once
// JPEG 2000 data held in memory (a raw codestream or a JP2 file) decoded
// through OpenJPEG into interleaved 8-bit samples, for the JPX images of PDF
// pages.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Colour kinds the decoder reports; the same codes as the PDF device spaces.
enum JPEG2000ColorKind : std::int32_t {
    kJPEG2000NoKind = 0,
    kJPEG2000Gray = 1,
    kJPEG2000RGB = 2,
    kJPEG2000CMYK = 3,
};

// Decodes data: 0 on success, -1 on failure (outputs then untouched).
// kind is read and written: a kind other than 0 on entry is kept; 0 becomes
// the kind of the image's colour components. samples holds width x height
// pixels of components bytes each, rows from the top: the colour
// components, then one extra component (an alpha, say) when the image has
// one beyond its colours; components counts them all. iccProfile receives
// the JP2 file's profile when the kind was 0 on entry and the file has one.
// Samples of more than 8 bits keep their high byte; signed ones are
// shifted to unsigned first. extra1 and extra2 are not read.
int DecodeJPEG2000Data(const QByteArray& data, QByteArray* samples, void* extra1, void* extra2, std::int32_t* kind,
                       std::size_t* components, QByteArray* iccProfile);

// OpenJPEG's message handlers: they keep every message to themselves.
void JPEG2000ErrorCallback(const char* message, void* context);
void JPEG2000WarningCallback(const char* message, void* context);
void JPEG2000InfoCallback(const char* message, void* context);
