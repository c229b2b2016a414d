// CCITT fax and JBIG2 streams decoded by copyData: fixtures encoded by
// libtiff's fax encoder (and wrapped by hand as JBIG2 MMR regions), checked
// against the bits they were made from and against Poppler's drawing.
#include "platform/pdf/PdfObject.h"

#include "tests/support/PdfInspection.h"
#include "tests/support/PdfObjectFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

using platform::pdf::PdfDataFormat;
using testsupport::makeStream;
using testsupport::readBackObject;

namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 9;
constexpr int kRowBytes = (kWidth + 7) / 8;

// Rows of a pattern with runs of every length and a full black row; 1 is
// black.
QByteArray blackBits()
{
    QByteArray bits(kRowBytes * kHeight, '\0');
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (y == 4 || (x * y) % 7 < 3 || x == y)
                bits[y * kRowBytes + x / 8] = char(bits[y * kRowBytes + x / 8] | (0x80 >> (x % 8)));
    return bits;
}

// The same rows as a PDF filter gives them by default: 0 for black, the
// padding bits of each row left as they come.
bool sameImage(const QByteArray& decoded, const QByteArray& black, bool blackIs1)
{
    if (decoded.size() != black.size())
        return false;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int at = y * kRowBytes + x / 8;
            const bool isBlack = (black[at] >> (7 - x % 8)) & 1;
            const bool bit = (decoded[at] >> (7 - x % 8)) & 1;
            if (bit != (blackIs1 ? isBlack : !isBlack))
                return false;
        }
    return true;
}

// The rows coded by libtiff's fax encoder, as its strip holds them.
QByteArray faxEncoded(const QByteArray& black, uint16_t compression, uint32_t options, int mode)
{
    QTemporaryDir folder;
    const QByteArray path = folder.filePath("fax.tif").toLocal8Bit();
    TIFF* out = TIFFOpen(path.constData(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(out, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(out, TIFFTAG_GROUP3OPTIONS, options);
    TIFFSetField(out, TIFFTAG_FAXMODE, mode);
    for (int y = 0; y < kHeight; ++y) {
        QByteArray row = black.mid(y * kRowBytes, kRowBytes);
        TIFFWriteScanline(out, row.data(), uint32_t(y), 0);
    }
    TIFFClose(out);
    TIFF* in = TIFFOpen(path.constData(), "r");
    QByteArray strip(int(TIFFRawStripSize(in, 0)), '\0');
    TIFFReadRawStrip(in, 0, strip.data(), strip.size());
    TIFFClose(in);
    return strip;
}

std::optional<QByteArray> copied(const QByteArray& data, const std::string& dictionary, int64_t limit = 1 << 20)
{
    const auto fixture = readBackObject([&](QPDF& qpdf) { return makeStream(qpdf, data, dictionary); });
    const auto stream = fixture.object.asStream();
    if (!stream)
        return std::nullopt;
    const auto copy = stream->copyData(limit);
    if (!copy || copy->format != PdfDataFormat::Raw)
        return std::nullopt;
    return copy->bytes;
}

std::string faxDictionary(const std::string& parameters)
{
    return "<< /Filter /CCITTFaxDecode /DecodeParms << /Columns " + std::to_string(kWidth) + " " + parameters
        + " >> >>";
}

// An embedded JBIG2 stream of one page holding one generic region coded
// with MMR (the Group 4 code), made by hand: page information and the
// region (PDF leaves out the end-of-page segment).
QByteArray jbig2Page(const QByteArray& mmr)
{
    const auto be32 = [](uint32_t v) {
        QByteArray bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((v >> shift) & 0xFF));
        return bytes;
    };
    // Number, type, no referred segments, page 1, data length, data.
    const auto segment = [&](uint32_t number, char type, const QByteArray& data) {
        return be32(number) + type + QByteArray("\0\1", 2) + be32(uint32_t(data.size())) + data;
    };
    // Size, resolution, flags, no striping.
    const QByteArray pageInfo = be32(kWidth) + be32(kHeight) + be32(0) + be32(0) + QByteArray(3, '\0');
    // Region size and place, combination OR, MMR coding.
    const QByteArray region = be32(kWidth) + be32(kHeight) + be32(0) + be32(0) + QByteArray("\0\1", 2) + mmr;
    return segment(0, 48, pageInfo) + segment(1, 38, region);
}

// Draws data as a 1-bit DeviceGray image filling a page of one point per
// pixel, through Poppler: true for black.
QList<bool> popplerBlack(const QByteArray& data, const std::string& filter)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("image.pdf");
    const auto fixture = readBackObject([&](QPDF& qpdf) {
        QPDFObjectHandle image = makeStream(qpdf, data,
                                            "<< /Type /XObject /Subtype /Image /Width " + std::to_string(kWidth)
                                                + " /Height " + std::to_string(kHeight)
                                                + " /BitsPerComponent 1 /ColorSpace /DeviceGray " + filter + " >>");
        const std::string content = std::to_string(kWidth) + " 0 0 " + std::to_string(kHeight) + " 0 0 cm /Im0 Do";
        QPDFObjectHandle page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + std::to_string(kWidth) + " "
                                                        + std::to_string(kHeight) + "] >>");
        page.replaceKey("/Contents", qpdf.newStream(content));
        page.replaceKey("/Resources", QPDFObjectHandle::parse("<< /XObject << >> >>"));
        page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
        qpdf.addPage(qpdf.makeIndirectObject(page), false);
        return QPDFObjectHandle::newNull();
    });
    QList<bool> black;
    if (!fixture.document || !fixture.document->write(QUrl::fromLocalFile(path)))
        return black;
    // Four pixels a side per image pixel, read at the middle of each.
    const QImage drawn = testsupport::renderPdfPage(path, 0, 4 * 72);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            black.append(qGray(drawn.pixel(4 * x + 2, 4 * y + 2)) < 128);
    return black;
}

QList<bool> blackOf(const QByteArray& decoded)
{
    QList<bool> black;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            black.append(!((decoded[y * kRowBytes + x / 8] >> (7 - x % 8)) & 1));
    return black;
}

} // namespace

TEST(PdfImageFilters, FaxDataOfEveryCodingDecodes)
{
    const QByteArray black = blackBits();
    struct Case {
        const char* name;
        uint16_t compression;
        uint32_t options;
        int mode;
        std::string parameters;
    };
    const Case cases[] = {
        {"group 4", COMPRESSION_CCITTFAX4, 0, FAXMODE_CLASSIC, "/K -1"},
        {"group 4 without end of block", COMPRESSION_CCITTFAX4, 0, FAXMODE_NORTC, "/K -1 /Rows 9"},
        {"group 3 with end-of-line codes", COMPRESSION_CCITTFAX3, 0, FAXMODE_CLASSIC, "/K 0 /EndOfLine true"},
        {"group 3 with aligned end-of-line codes", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, FAXMODE_CLASSIC,
         "/K 0 /EndOfLine true /EncodedByteAlign true"},
        {"group 3 run lengths only", COMPRESSION_CCITTFAX3, 0, FAXMODE_NOEOL | FAXMODE_NORTC, "/K 0"},
        {"group 3 byte-aligned rows", COMPRESSION_CCITTFAX3, 0, FAXMODE_NOEOL | FAXMODE_NORTC | FAXMODE_BYTEALIGN,
         "/K 0 /EncodedByteAlign true"},
        {"group 3 two-dimensional", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, FAXMODE_CLASSIC,
         "/K 4 /EndOfLine true"},
    };
    for (const Case& c : cases) {
        const QByteArray coded = faxEncoded(black, c.compression, c.options, c.mode);
        for (const bool blackIs1 : {false, true}) {
            const std::string parameters = c.parameters + (blackIs1 ? " /BlackIs1 true" : "");
            const auto decoded = copied(coded, faxDictionary(parameters), kRowBytes * kHeight);
            ASSERT_TRUE(decoded) << c.name;
            EXPECT_TRUE(sameImage(*decoded, black, blackIs1)) << c.name << (blackIs1 ? " BlackIs1" : "");
        }
    }
}

TEST(PdfImageFilters, DecodedFaxAndJbig2DataIsWhatPopplerDraws)
{
    const QByteArray black = blackBits();
    const QByteArray g4 = faxEncoded(black, COMPRESSION_CCITTFAX4, 0, FAXMODE_NORTC);
    const std::string fax = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + std::to_string(kWidth)
        + " /Rows " + std::to_string(kHeight) + " >>";
    const auto faxDecoded = copied(g4, "<< " + fax + " >>");
    ASSERT_TRUE(faxDecoded);
    EXPECT_EQ(blackOf(*faxDecoded), popplerBlack(g4, fax));

    const QByteArray jbig2 = jbig2Page(g4);
    const auto jbig2Decoded = copied(jbig2, "<< /Filter /JBIG2Decode >>");
    ASSERT_TRUE(jbig2Decoded);
    EXPECT_TRUE(sameImage(*jbig2Decoded, black, false));
    EXPECT_EQ(blackOf(*jbig2Decoded), popplerBlack(jbig2, "/Filter /JBIG2Decode"));
}

TEST(PdfImageFilters, FaxAndJbig2DataAreBoundedAndDamagedDataGivesNoCrash)
{
    const QByteArray black = blackBits();
    const QByteArray g4 = faxEncoded(black, COMPRESSION_CCITTFAX4, 0, FAXMODE_CLASSIC);
    // Rows beyond the limit are not decoded; without Rows as many as fit.
    const auto cut = copied(g4, faxDictionary("/K -1 /Rows 9"), kRowBytes * 4);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), kRowBytes * 4);
    EXPECT_EQ(*cut, copied(g4, faxDictionary("/K -1"), kRowBytes * 9)->left(kRowBytes * 4));
    // Without Rows an image's Height says how many rows there are: the
    // decoder does not go on past the data.
    const auto image = copied(g4, "<< /Height 9 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 37 >> >>");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), kRowBytes * 9);
    // Inline images name the filter and its parameters in short.
    EXPECT_EQ(copied(g4, "<< /Filter /CCF /DP << /K -1 /Columns 37 /Rows 9 >> >>"),
              copied(g4, faxDictionary("/K -1 /Rows 9")));
    // Mixed one- and two-dimensional rows need their end-of-line codes.
    const QByteArray mixed = faxEncoded(black, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, FAXMODE_NOEOL);
    EXPECT_FALSE(copied(mixed, faxDictionary("/K 4")));
    // A page larger than the limit is refused.
    EXPECT_FALSE(copied(jbig2Page(g4), "<< /Filter /JBIG2Decode >>", kRowBytes * kHeight - 1));

    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919) >> 3));
    const std::string dictionaries[] = {
        faxDictionary("/K -1"),
        faxDictionary("/K 0"),
        faxDictionary("/K 3 /EndOfLine true"),
        "<< /Filter /CCITTFaxDecode /DecodeParms << /Columns 0 >> >>",
        "<< /Filter /CCITTFaxDecode /DecodeParms << /Columns 100000000 >> >>",
        "<< /Filter /CCITTFaxDecode /DecodeParms << /Columns 8 /Rows -4 >> >>",
        "<< /Filter /JBIG2Decode >>",
        "<< /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 5 >> >>",
    };
    for (const std::string& dictionary : dictionaries) {
        for (const QByteArray& data : {noise, QByteArray(64, '\0'), QByteArray(64, '\xff'), g4.left(5),
                                       jbig2Page(noise), jbig2Page(g4).left(30)}) {
            const auto decoded = copied(data, dictionary);
            if (decoded) {
                EXPECT_LE(decoded->size(), 1 << 20) << dictionary;
            }
        }
    }
}
