/*
 * Decodes PDF image dictionaries and data into Bitmaps with CreateImageFromXObject and compares
 * colour model, alpha and pixel bytes. Each case makes its streams inside a QPDF document, copies
 * in dictionary keys whose {n} placeholders become references to stream n, and reads stream 0 back
 * with a colour-space dictionary beside it. An optional PDFImageExtractor supplies the output type
 * and the page's named colour spaces. The cases cover bit depths, palettes, Decode arrays, inline
 * abbreviations, colour-space families, masks, JPEG and JPEG 2000 data, and dictionaries that must
 * give no image.
 */
#include "pdfdecode/PDFImageXObject.h"

#include "engine/ImageType.h"
#include "pdfdecode/PDFImageExtractor.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PdfObjectFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::image::Bitmap;
using platform::image::ColorModel;
using testsupport::flateEncoded;
using testsupport::readBackObject;

namespace {

struct StreamText {
    QByteArray data;
    std::string dictionary; // {0}, {1}, ... stand for the streams made here
};

// Each "{i}" is replaced by the unparsed reference to stream i. The search restarts from the start
// after each replacement, which ends because a reference never contains the token.
std::string resolved(std::string text, std::vector<QPDFObjectHandle>& streams)
{
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const std::string token = "{" + std::to_string(i) + "}";
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token))
            text.replace(at, token.size(), streams[i].unparse());
    }
    return text;
}

// Stream 0 decoded as an image, its dictionary and the others' able to refer
// to each other.
Bitmap decoded(const std::vector<StreamText>& streams, PDFImageExtractor* extractor = nullptr,
               const std::string& colourSpaces = "<< >>")
{
    const auto fixture = readBackObject([&](QPDF& qpdf) {
        // Every stream is made before any dictionary is parsed, so each placeholder can refer to
        // any stream, including a later one or the stream itself.
        std::vector<QPDFObjectHandle> made;
        for (const StreamText& s : streams)
            made.push_back(
                qpdf.makeIndirectObject(qpdf.newStream(std::string(s.data.constData(), std::size_t(s.data.size())))));
        for (std::size_t i = 0; i < streams.size(); ++i)
            for (auto [key, value] : QPDFObjectHandle::parse(&qpdf, resolved(streams[i].dictionary, made)).ditems())
                made[i].getDict().replaceKey(key, value);
        // Stream 0 and the colour-space dictionary go into one array so that both are read back
        // together.
        QPDFObjectHandle test = QPDFObjectHandle::newArray();
        test.appendItem(made[0]);
        test.appendItem(QPDFObjectHandle::parse(&qpdf, resolved(colourSpaces, made)));
        return test;
    });
    const auto array = fixture.object.asArray();
    const auto stream = array ? array->streamAt(0) : std::nullopt;
    if (!stream)
        return {};
    // The page's named colour spaces are set only when an extractor is given; if none read back,
    // an empty dictionary is used.
    if (extractor)
        extractor->m_pageColorSpaces = array->dictionaryAt(1).value_or(platform::pdf::PdfDictionary());
    return CreateImageFromXObject(extractor, stream->dictionary(), *stream);
}

Bitmap decoded(const std::string& dictionary, const QByteArray& data) { return decoded({{data, dictionary}}); }

std::string image(int width, int height, const std::string& rest)
{
    return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height)
        + " " + rest + " >>";
}

// An image's dictionary and data with the bitmap they make.
struct Case {
    const char* name;
    std::string dictionary;
    QByteArray data;
    ColorModel model;
    QByteArray pixels;
};

void expectCases(const std::vector<Case>& cases)
{
    // Every case must decode to a bitmap without alpha.
    for (const Case& c : cases) {
        const Bitmap bitmap = decoded(c.dictionary, c.data);
        ASSERT_FALSE(bitmap.isNull()) << c.name;
        EXPECT_EQ(bitmap.colorModel(), c.model) << c.name;
        EXPECT_FALSE(bitmap.hasAlpha()) << c.name;
        EXPECT_EQ(bitmap.pixels(), c.pixels) << c.name;
    }
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST(PDFImageXObject, SamplesOfEveryDepthAndPalette)
{
    const QByteArray palette16 = [] {
        QByteArray p;
        // Palette entry i is (10i, 255 - 10i, i); index 10, for example, is (100, 155, 10).
        for (int i = 0; i < 16; ++i)
            p += bytes({i * 10, 255 - i * 10, i});
        return p;
    }();
    const std::string indexed16 = "/ColorSpace [/Indexed /DeviceRGB 15 <" + palette16.toHex().toStdString() + ">]";
    // Traced values: 2-bit samples 0 to 3 scale by 85. RGB Decode [1 0 0 1 0 0.5] maps 51 to 1 -
    // 0.2 = 0.8, so 204, and maps 255 to 0.5, so 128. Indices 0xA and 3 read palette entries 10
    // and 3. Decode [15 0] turns indices 0 and 10 into 15 and 5. An index above hival gives the
    // highest entry, and a hival past the lookup string reads 0.
    expectCases({
        {"10-pixel 1-bit rows: the last 6 bits of each dropped",
         image(10, 2, "/BitsPerComponent 1 /ColorSpace /DeviceGray"),
         bytes({0b10110011, 0b01111111, 0b00000000, 0b11000000}), ColorModel::Gray,
         bytes({255, 0, 255, 255, 0, 0, 255, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255})},
        {"1-bit without a colour space", image(4, 1, "/BitsPerComponent 1"), bytes({0b10100000}), ColorModel::Gray,
         bytes({255, 0, 255, 0})},
        {"1-bit Decode [1 0]", image(4, 1, "/BitsPerComponent 1 /Decode [1 0]"), bytes({0b10100000}), ColorModel::Gray,
         bytes({0, 255, 0, 255})},
        {"2-bit", image(4, 1, "/BitsPerComponent 2 /ColorSpace /DeviceGray"), bytes({0b00011011}), ColorModel::Gray,
         bytes({0, 85, 170, 255})},
        {"16-bit: the high byte", image(2, 1, "/BitsPerComponent 16 /ColorSpace /DeviceGray"),
         bytes({0x12, 0x34, 0xAB, 0xCD}), ColorModel::Gray, bytes({0x12, 0xAB})},
        {"8-bit RGB Decode", image(1, 1, "/BitsPerComponent 8 /ColorSpace /DeviceRGB /Decode [1 0 0 1 0 0.5]"),
         bytes({51, 51, 255}), ColorModel::RGB, bytes({204, 51, 128})},
        {"4-bit index 0xA", image(2, 1, "/BitsPerComponent 4 " + indexed16), bytes({0xA3}), ColorModel::RGB,
         bytes({100, 155, 10, 30, 225, 3})},
        {"4-bit index Decode [15 0]: the complement", image(2, 1, "/BitsPerComponent 4 /Decode [15 0] " + indexed16),
         bytes({0x0A}), ColorModel::RGB, bytes({150, 105, 15, 50, 205, 5})},
        {"1-bit index Decode [1 0]",
         image(2, 1, "/BitsPerComponent 1 /Decode [1 0] /ColorSpace [/I /RGB 1 <000000ffffff>]"), bytes({0b01000000}),
         ColorModel::RGB, bytes({255, 255, 255, 0, 0, 0})},
        {"index above hival: the highest entry",
         image(2, 1, "/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceGray 1 <20ff>]"), bytes({0, 9}),
         ColorModel::Gray, bytes({0x20, 0xFF})},
        {"hival past the lookup string reads 0",
         image(2, 1, "/BitsPerComponent 8 /ColorSpace [/Indexed /DeviceGray 3 <20>]"), bytes({0, 3}), ColorModel::Gray,
         bytes({0x20, 0})},
        {"flate, trailing bytes dropped",
         image(2, 1, "/BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode"),
         flateEncoded(bytes({7, 8, 9, 10})), ColorModel::Gray, bytes({7, 8})},
    });
}

TEST(PDFImageXObject, InlineImagesShortKeysDecodeLikeTheirXObjectForm)
{
    // Both forms read the same data; only the dictionary keys are written differently.
    const QByteArray data = bytes({0b00011011, 0b11100100});
    const Bitmap xobject = decoded(image(4, 2,
                                         "/BitsPerComponent 2 /ColorSpace [/Indexed /DeviceRGB 3 "
                                         "<ff000000ff000000ffffffff>] /Decode [3 0]"),
                                   data);
    const Bitmap inlined = decoded("<< /W 4 /H 2 /BPC 2 /CS [/I /RGB 3 <ff000000ff000000ffffffff>] /D [3 0] "
                                   "/I true >>",
                                   data);
    ASSERT_FALSE(xobject.isNull());
    EXPECT_EQ(inlined.pixels(), xobject.pixels());
    // Decode [3 0] reverses the indices, so the first two pixels, indices 0 and 1, read palette
    // entries 3 and 2.
    EXPECT_EQ(xobject.pixels().left(6), bytes({255, 255, 255, 0, 0, 255}));
    // Abbreviated filter names.
    EXPECT_EQ(decoded("<< /W 2 /H 1 /BPC 8 /CS /G /Filter /Fl >>", flateEncoded(bytes({1, 2}))).pixels(),
              bytes({1, 2}));
}

TEST(PDFImageXObject, ColourSpacesOfEveryFamily)
{
    // A linear tint transform: tint t gives inks (t, 0.5t, 0, 0), so tint 1 is stored as 255, 127,
    // 0, 0.
    const std::string toCMYK = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 0 0] /N 1 >>";
    // In the 10-pixel row, the first byte holds pixels 0 to 7, and the 0b01 at the start of the
    // second byte sets pixel 9. Only pixels 0 and 9 carry ink. Under Decode [1 0], sample 0
    // becomes tint 1.
    expectCases({
        {"CMYK", image(1, 1, "/BitsPerComponent 8 /ColorSpace /DeviceCMYK"), bytes({1, 2, 3, 4}), ColorModel::CMYK,
         bytes({1, 2, 3, 4})},
        // Expanded as one tint per pixel, then four inks each.
        {"1-bit Separation over CMYK",
         image(10, 1, "/BitsPerComponent 1 /ColorSpace [/Separation /Spot /DeviceCMYK " + toCMYK + "]"),
         bytes({0b10000000, 0b01000000}), ColorModel::CMYK,
         bytes({255, 127, 0, 0}) + QByteArray(4 * 8, '\0') + bytes({255, 127, 0, 0})},
        {"Separation Decode [1 0]",
         image(2, 1, "/BitsPerComponent 8 /Decode [1 0] /ColorSpace [/Separation /Spot /DeviceCMYK " + toCMYK + "]"),
         bytes({0, 255}), ColorModel::CMYK, bytes({255, 127, 0, 0, 0, 0, 0, 0})},
    });

    // DeviceN: two 4-bit colourants per pixel, the first one's tint taken.
    const Bitmap deviceN = decoded({{bytes({0xF0, 0x0F}),
                                     image(2, 1,
                                           "/BitsPerComponent 4 /ColorSpace [/DeviceN [/A /B] "
                                           "/DeviceGray {1}]")},
                                    {"{ pop }", "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>"}});
    ASSERT_FALSE(deviceN.isNull());
    EXPECT_EQ(deviceN.pixels(), bytes({255, 0}));

    // Lab white and black through lcms2; a named space from the page's.
    PDFImageExtractor extractor;
    // The space /L is named in the page's colour spaces, which only the extractor passes in.
    const Bitmap lab
        = decoded({{bytes({255, 128, 128, 0, 128, 128}), image(2, 1, "/BitsPerComponent 8 /ColorSpace /L")}},
                  &extractor, "<< /L [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>] >>");
    ASSERT_FALSE(lab.isNull());
    EXPECT_EQ(lab.colorModel(), ColorModel::RGB);
    const QByteArray rgb = lab.pixels();
    // The first pixel, L at full scale, must come out near white, and the second, L at 0, near
    // black.
    EXPECT_GE(uchar(rgb[0]), 250);
    EXPECT_GE(uchar(rgb[2]), 250);
    EXPECT_LE(uchar(rgb[3]), 5);
    EXPECT_LE(uchar(rgb[5]), 5);

    // A calibrated space keeps its profile with the samples as they are.
    const Bitmap cal = decoded(image(1, 1,
                                     "/BitsPerComponent 8 /ColorSpace [/CalGray << /WhitePoint [0.9505 1 1.089] "
                                     "/Gamma 2.2 >>]"),
                               bytes({77}));
    ASSERT_FALSE(cal.isNull());
    EXPECT_EQ(cal.pixels(), bytes({77}));
    EXPECT_FALSE(cal.iccProfile().isEmpty());
}

// Masks are decoded into gray and alpha pairs, one pair per pixel.
TEST(PDFImageXObject, MasksBecomeAlphaWhereTheOutputKeepsIt)
{
    const std::string gray2x2 = "/BitsPerComponent 8 /ColorSpace /DeviceGray";
    const QByteArray four = bytes({10, 20, 30, 40});
    // A soft mask of another size is fitted to the image.
    const std::vector<StreamText> soft
        = {{four, image(2, 2, gray2x2 + " /SMask {1}")}, {QByteArray(16, char(200)), image(4, 4, gray2x2)}};
    const Bitmap withSoft = decoded(soft);
    ASSERT_TRUE(withSoft.hasAlpha());
    // The 4 x 4 mask of 200 is fitted to 2 x 2, so each gray value is paired with alpha 200.
    EXPECT_EQ(withSoft.pixels(), bytes({10, 200, 20, 200, 30, 200, 40, 200}));
    // A stencil mask's 1 is masked out.
    const Bitmap withStencil = decoded({{four, image(2, 2, gray2x2 + " /Mask {1}")},
                                        {bytes({0b10000000, 0b01000000}), image(2, 2, "/ImageMask true")}});
    // The stencil's 1 bits, pixel 0 in the first row and pixel 3 in the second, get alpha 0.
    EXPECT_EQ(withStencil.pixels(), bytes({10, 0, 20, 255, 30, 255, 40, 0}));
    // Colour keys compare the samples as stored: 4-bit values 2 to 3.
    const Bitmap keyed
        = decoded(image(4, 1, "/BitsPerComponent 4 /ColorSpace /DeviceGray /Mask [2 3]"), bytes({0x12, 0x34}));
    // The 4-bit samples 1 to 4 scale by 17 to 17, 34, 51 and 68. Samples 2 and 3 fall inside the
    // key range and get alpha 0.
    EXPECT_EQ(keyed.pixels(), bytes({17, 255, 34, 0, 51, 0, 68, 255}));
    // Too few key ranges: no mask.
    EXPECT_FALSE(decoded(image(1, 1, "/BitsPerComponent 8 /ColorSpace /DeviceRGB /Mask [0 9 0 9]"), bytes({1, 1, 1}))
                     .hasAlpha());
    // With JPEG as output no mask is applied.
    PDFImageExtractor jpeg;
    jpeg.SetType(ImageTypeJPEG);
    // The same soft-masked image loses its alpha for JPEG output and keeps it for PNG.
    EXPECT_FALSE(decoded(soft, &jpeg).hasAlpha());
    PDFImageExtractor png;
    png.SetType(ImageTypePNG);
    EXPECT_TRUE(decoded(soft, &png).hasAlpha());
    // A mask leading back to its image is not followed.
    const Bitmap looped
        = decoded({{four, image(2, 2, gray2x2 + " /SMask {1}")}, {four, image(2, 2, gray2x2 + " /SMask {0}")}});
    ASSERT_FALSE(looped.isNull());
    // The mask is image 1 itself, and its own SMask back to image 0 is not followed. The alpha
    // values therefore equal the gray values.
    EXPECT_EQ(looped.pixels(), bytes({10, 10, 20, 20, 30, 30, 40, 40}));
    // A mask that is its own image still leaves a decodable image.
    const Bitmap selfMasked = decoded({{four, image(2, 2, gray2x2 + " /SMask {0}")}});
    EXPECT_FALSE(selfMasked.isNull());
}

TEST(PDFImageXObject, JPEGAndJPEG2000Data)
{
    const Bitmap jpeg = decoded(image(4, 4, "/BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode"),
                                testsupport::jpegBytes(QSize(4, 4), 3));
    ASSERT_FALSE(jpeg.isNull());
    const QByteArray rgb = jpeg.pixels();
    EXPECT_NEAR(uchar(rgb[0]), 120, 3);
    EXPECT_NEAR(uchar(rgb[2]), 200, 3);
    // A JPEG whose components or size differ from the dictionary's: no image.
    EXPECT_TRUE(decoded(image(4, 4, "/BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode"),
                        testsupport::jpegBytes(QSize(4, 4), 3))
                    .isNull());
    // The dictionary says the width is 5, but the JPEG is 4 pixels wide.
    EXPECT_TRUE(decoded(image(5, 4, "/BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode"),
                        testsupport::jpegBytes(QSize(4, 4), 3))
                    .isNull());

    testsupport::Jpeg2000Picture picture;
    picture.size = QSize(3, 2);
    picture.components = 4;
    picture.colourSpace = 1; // sRGB with alpha
    // Component c at (x, y) is 10c + x + y, and the fourth component is 255 - x. Pixel (0, 0) is
    // therefore 0, 10, 20, 255, and pixel (1, 0) is 1, 11, 21, 254.
    picture.sample = [](int c, int x, int y) { return c == 3 ? 255 - x : 10 * c + x + y; };
    const QByteArray jpx = testsupport::jpeg2000Bytes(picture);
    // Without a ColorSpace the codestream's space, its fourth component the alpha.
    const Bitmap fromData = decoded(image(3, 2, "/Filter /JPXDecode"), jpx);
    ASSERT_FALSE(fromData.isNull());
    EXPECT_EQ(fromData.colorModel(), ColorModel::RGB);
    ASSERT_TRUE(fromData.hasAlpha());
    EXPECT_EQ(fromData.pixels().left(8), bytes({0, 10, 20, 255, 1, 11, 21, 254}));
    // A space that does not fit the components: no image.
    EXPECT_TRUE(decoded(image(3, 2, "/ColorSpace /DeviceGray /Filter /JPXDecode"), jpx).isNull());
    // A JP2 file's profile gives the space.
    picture.components = 3;
    picture.iccProfile = platform::image::ColorSpace::calibratedRGB(
                             {0.9505, 1, 1.089}, {0, 0, 0}, {2.2, 2.2, 2.2},
                             {0.4124, 0.2126, 0.0193, 0.3576, 0.7152, 0.1192, 0.1805, 0.0722, 0.9505})
                             ->iccProfile();
    // With three components and an embedded profile, the bitmap must carry exactly that profile.
    const Bitmap tagged = decoded(image(3, 2, "/Filter /JPXDecode"), testsupport::jpeg2000Bytes(picture));
    ASSERT_FALSE(tagged.isNull());
    EXPECT_EQ(tagged.iccProfile(), picture.iccProfile);
}

TEST(PDFImageXObject, BadImagesGiveNoImage)
{
    const char* dictionaries[] = {
        "<< /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>", // 48 bytes short
        "<< /Width 4 /Height 4 /BitsPerComponent 0 /ColorSpace /DeviceGray >>",
        "<< /Width 4 /Height 4 /BitsPerComponent 3 /ColorSpace /DeviceGray >>",
        "<< /Width 4 /Height 4 /BitsPerComponent 64 /ColorSpace /DeviceGray >>",
        "<< /Width 0 /Height 4 /ColorSpace /DeviceGray >>",
        "<< /Width -4 /Height 4 /ColorSpace /DeviceGray >>",
        "<< /Height 4 /ColorSpace /DeviceGray >>",
        "<< /Width 4000000 /Height 4000000 /ColorSpace /DeviceGray >>",
        "<< /Width 4 /Height 4 /ColorSpace /Unknown >>",
        "<< /Width 4 /Height 4 /ColorSpace [/Separation /S /DeviceRGB 5] >>", // no tint transform
        "<< /Width 4 /Height 4 /ColorSpace [/DeviceN [] /DeviceRGB << /FunctionType 2 /C1 [1 1 1] /N 1 >>] >>",
        "<< /Width 4 /Height 4 /Filter /JPXDecode >>",
        "<< /Width 4 /Height 4 /ColorSpace /DeviceRGB /Filter /DCTDecode >>",
        "<< /Width 4 /Height 4 /BitsPerComponent 1 /Filter /JBIG2Decode >>",
    };
    // Each dictionary is given the same 16 bytes, too few for most of them and invalid data for
    // the JPEG, JPEG 2000 and JBIG2 filters.
    for (const char* dictionary : dictionaries)
        EXPECT_TRUE(decoded(dictionary, QByteArray(16, '\x5A')).isNull()) << dictionary;
}
