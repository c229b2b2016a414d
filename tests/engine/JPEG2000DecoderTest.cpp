/*
 * Tests DecodeJPEG2000Data on small pictures built by jpeg2000Bytes, each 5 by 3 pixels. The
 * decode helper passes a Decoded record whose outputs start at sentinel values, so a test can tell
 * which outputs the decoder wrote and which it left alone. Expected samples are rebuilt from the
 * picture's own sample function by expectedSamples, then scaled the way the decoder narrows each
 * precision to bytes. Failing or unfit input must return -1 and leave every sentinel in place.
 */
#include "engine/codecs/JPEG2000Decoder.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using testsupport::jpeg2000Bytes;
using testsupport::Jpeg2000Picture;

namespace {

// Outputs of one decode: result -7, components 99 and the two "untouched" byte arrays are
// sentinels, so an output the decoder did not write still reads back as it started.
struct Decoded {
    int result = -7;
    std::int32_t kind = 0;
    std::size_t components = 99;
    QByteArray samples = "untouched";
    QByteArray profile = "untouched";
};

// kind is both input and output: the requested kind goes in through the same pointer the decoder
// writes to. d.kind therefore reads back either the value given or the one the decoder found. The
// three null arguments are outputs no test here checks.
Decoded decode(const QByteArray& data, std::int32_t kind = 0)
{
    Decoded d;
    d.kind = kind;
    d.result = DecodeJPEG2000Data(data, &d.samples, nullptr, nullptr, &d.kind, &d.components, &d.profile);
    return d;
}

// Component c of pixel i, a different value for each, within precision bits.
int valueAt(int c, int x, int y, int precision) { return (c * 37 + x * 11 + y * 5) % (1 << precision); }

// The sample function is valueAt, so each value already fits the precision. For example, at
// precision 8, component 1 at x 2, y 1 gives (37 + 22 + 5) % 256 = 64.
Jpeg2000Picture picture(int components, int colourSpace, int precision = 8)
{
    Jpeg2000Picture p;
    p.size = QSize(5, 3);
    p.components = components;
    p.colourSpace = colourSpace;
    p.precision = precision;
    // precision is captured by value because the lambda outlives this call inside the returned
    // picture.
    p.sample = [precision](int c, int x, int y) { return valueAt(c, x, y, precision); };
    return p;
}

// Lays out the expected buffer as rows top to bottom, pixels left to right and perPixel
// interleaved components per pixel, each passed through scale and cut to one byte. perPixel may be
// smaller than p.components, which leaves out the trailing components the decoder is expected to
// drop.
QByteArray expectedSamples(const Jpeg2000Picture& p, int perPixel, int (*scale)(int value))
{
    QByteArray bytes;
    for (int y = 0; y < p.size.height(); ++y)
        for (int x = 0; x < p.size.width(); ++x)
            for (int c = 0; c < perPixel; ++c)
                bytes.append(char(scale(p.sample(c, x, y))));
    return bytes;
}

} // namespace

// Each case is decoded twice, as a JP2 file and as a bare codestream, with the requested kind and
// expected kind taken from the table.
TEST(JPEG2000Decoder, ComponentsKindsAndSamples)
{
    struct Case {
        const char* name;
        int components;
        int colourSpace;
        std::int32_t kindIn;
        std::int32_t kind;
        int perPixel;
        std::int32_t codestreamKind = -1; // when it differs: a codestream names no colour space
    };
    // A nonzero kindIn, as in "RGB, kind given", comes back unchanged. Four components with no
    // colour space are reported as CMYK, which is why "RGB and alpha" expects CMYK from the
    // codestream. Six components come back as five per pixel.
    const Case cases[] = {
        {"gray", 1, 2, 0, kJPEG2000Gray, 1},
        {"gray and alpha", 2, 2, 0, kJPEG2000Gray, 2},
        {"RGB", 3, 1, 0, kJPEG2000RGB, 3},
        {"RGB, kind given", 3, 1, 7, 7, 3},
        {"RGB and alpha", 4, 1, 0, kJPEG2000RGB, 4, kJPEG2000CMYK},
        {"CMYK", 4, 5, 0, kJPEG2000CMYK, 4},
        {"four unspecified", 4, 0, 0, kJPEG2000CMYK, 4},
        {"CMYK and two more: the first extra kept", 6, 5, 0, kJPEG2000CMYK, 5},
    };
    for (const Case& c : cases) {
        for (const bool codestream : {false, true}) {
            Jpeg2000Picture p = picture(c.components, c.colourSpace);
            p.codestream = codestream;
            const Decoded d = decode(jpeg2000Bytes(p), c.kindIn);
            ASSERT_EQ(d.result, 0) << c.name;
            // The codestream pass uses codestreamKind only when it is 0 or more; otherwise both
            // passes expect c.kind.
            EXPECT_EQ(d.kind, codestream && c.codestreamKind >= 0 ? c.codestreamKind : c.kind)
                << c.name << (codestream ? " codestream" : " JP2");
            EXPECT_EQ(d.components, std::size_t(c.perPixel)) << c.name;
            // All these pictures are 8-bit, so the samples must match byte for byte with no
            // scaling.
            EXPECT_EQ(d.samples, expectedSamples(p, c.perPixel, [](int v) { return v; })) << c.name;
            EXPECT_EQ(d.profile, "untouched") << c.name;
        }
    }
}

TEST(JPEG2000Decoder, SamplesOfEveryPrecisionBecomeBytes)
{
    Jpeg2000Picture wide = picture(1, 2, 16);
    wide.sample = [](int, int x, int y) { return 0x1234 + x * 0x0101 + y * 0x1000; };
    // 16-bit samples keep their high byte: the first sample, 0x1234, becomes 0x12.
    EXPECT_EQ(decode(jpeg2000Bytes(wide)).samples, expectedSamples(wide, 1, [](int v) { return v >> 8; }));

    Jpeg2000Picture signed12 = picture(1, 2, 12);
    signed12.isSigned = true;
    // The values run from -2048 up to -2048 + 4 × 700 + 2 × 300 = 1352, inside the signed 12-bit
    // range.
    signed12.sample = [](int, int x, int y) { return -2048 + x * 700 + y * 300; };
    // Signed samples are moved up by 2048 and keep their top 8 of 12 bits. -2048 becomes 0, and
    // the pixel at x 1, y 0 (-1348) becomes 700 >> 4 = 43.
    EXPECT_EQ(decode(jpeg2000Bytes(signed12)).samples,
              expectedSamples(signed12, 1, [](int v) { return (v + 2048) >> 4; }));

    // Narrow samples keep their values: indices of a palette, for one.
    const Jpeg2000Picture four = picture(1, 2, 4);
    // At precision 4, valueAt keeps each value below 16, and the decoder must return it unscaled
    // rather than stretch it to 0..255.
    EXPECT_EQ(decode(jpeg2000Bytes(four)).samples, expectedSamples(four, 1, [](int v) { return v; }));
}

TEST(JPEG2000Decoder, TheFilesProfileIsHandedOutWhenNoKindIsGiven)
{
    // Any RGB profile will do: the decoder hands it out as it is.
    QByteArray profile(128, '\0');
    // Fills the header fields of an ICC profile: class, colour space, connection space and
    // signature at offsets 12, 16, 20 and 36. Bytes 0 to 3 hold the size 128, big-endian, which
    // matches the array; everything else stays zero.
    profile.replace(12, 4, "mntr");
    profile.replace(16, 4, "RGB ");
    profile.replace(20, 4, "XYZ ");
    profile.replace(36, 4, "acsp");
    profile[0] = 0;
    profile[3] = char(128);
    Jpeg2000Picture p = picture(3, 1);
    p.iccProfile = profile;
    const QByteArray data = jpeg2000Bytes(p);
    // With kind 0 the decoder hands out the file's profile unchanged. Asking for kJPEG2000RGB
    // leaves the profile output alone.
    const Decoded unknown = decode(data);
    ASSERT_EQ(unknown.result, 0);
    EXPECT_EQ(unknown.profile, profile);
    EXPECT_EQ(decode(data, kJPEG2000RGB).profile, "untouched");
}

TEST(JPEG2000Decoder, DamagedOrUnfitDataFailsAndLeavesTheOutputs)
{
    // Components subsampled by 2 are among the inputs the decoder must refuse.
    Jpeg2000Picture subsampled = picture(3, 3);
    subsampled.subsampling = 2;
    const QByteArray good = jpeg2000Bytes(picture(3, 1));
    // Inverts every third byte from the middle onward, damaging the body while the start of the
    // data stays whole.
    QByteArray flipped = good;
    for (qsizetype i = good.size() / 2; i < good.size(); i += 3)
        flipped[i] = char(~flipped[i]);
    // Empty data, a lone 0xFF, two marker bytes only, a run of 0xFF, the first third of a good
    // file, the subsampled picture and the damaged copy.
    const QByteArray inputs[] = {
        QByteArray(),
        QByteArray("\xFF"),
        QByteArray("\xFF\x4F"),
        QByteArray(4096, '\xFF'),
        good.left(good.size() / 3),
        jpeg2000Bytes(subsampled),
        flipped,
    };
    for (const QByteArray& input : inputs) {
        const Decoded d = decode(input, 0);
        // Damage that still decodes must give a whole buffer: 5 × 3 pixels × 3 components = 45
        // bytes.
        if (d.result == 0) { // damage OpenJPEG reads through: a whole buffer
            EXPECT_EQ(d.samples.size(), 5 * 3 * 3);
            continue;
        }
        // A failure returns -1 and leaves kind at the 0 passed in, with components, samples and
        // profile at their sentinels.
        EXPECT_EQ(d.result, -1);
        EXPECT_EQ(d.kind, 0);
        EXPECT_EQ(d.components, 99u);
        EXPECT_EQ(d.samples, "untouched");
        EXPECT_EQ(d.profile, "untouched");
    }
    // These two are checked again outside the loop, because each must fail outright and may not
    // take the loop's success branch.
    EXPECT_EQ(decode(jpeg2000Bytes(subsampled)).result, -1);
    EXPECT_EQ(decode(good.left(good.size() / 3)).result, -1);
}
