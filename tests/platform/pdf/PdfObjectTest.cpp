/*
 * Tests the typed view of PDF objects that readBackObject parses, where each {n} in the text
 * refers to the n-th indirect object the callback returns. Dictionary and array getters give an
 * empty result for missing, mistyped or out-of-range entries, and they follow references to their
 * values. Objects report whether they are indirect and keep their document alive after the fixture
 * goes. Streams are decoded through their filters up to a final image codec, under a byte limit.
 */
#include "platform/pdf/PdfObject.h"

#include "tests/support/PdfObjectFixture.h"

#include <gtest/gtest.h>

using namespace platform::pdf;
using testsupport::flateEncoded;
using testsupport::makeStream;
using testsupport::readBackObject;

namespace {

// The first bytes of a JPEG and of a JPEG 2000 codestream: the layer only
// passes them on, so they need not be whole images.
const QByteArray kJpegBytes = QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000ffd9");
const QByteArray kJpxBytes = QByteArray::fromHex("ff4fff51002f000000000010");

} // namespace

// integer accepts only integers, so 2.5 and true read as absent, while number also takes an
// integer. name decodes the #20 escape into a space and refuses a string. A reference, as /Ref, is
// followed to its value 42.
TEST(PdfObject, TypedGettersReadMissingOrMistypedEntriesAsAbsent)
{
    const auto fixture = readBackObject(
        "<< /I 3 /R 2.5 /N /A#20B /S (text) /A [1 /x [2] << /K 1 >>] /D << /K /V >> /B true /Ref {0} >>",
        [](QPDF& qpdf) { return std::vector{qpdf.makeIndirectObject(QPDFObjectHandle::newInteger(42))}; });
    const auto dictionary = fixture.object.asDictionary();
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->integer("I"), 3);
    EXPECT_EQ(dictionary->number("I"), 3.0);
    EXPECT_EQ(dictionary->number("R"), 2.5);
    EXPECT_FALSE(dictionary->integer("R"));
    EXPECT_EQ(dictionary->name("N"), QByteArray("A B"));
    EXPECT_FALSE(dictionary->name("S"));
    EXPECT_EQ(dictionary->string("S"), QByteArray("text"));
    EXPECT_EQ(dictionary->boolean("B"), true);
    EXPECT_FALSE(dictionary->integer("B"));
    EXPECT_EQ(dictionary->integer("Ref"), 42);
    EXPECT_FALSE(dictionary->integer("Missing"));
    // A missing key gives a null object, so callers can test isNull instead of checking first.
    EXPECT_TRUE(dictionary->object("Missing").isNull());
    // Container getters check the type too: /D is a dictionary, so array and stream both give
    // nothing.
    EXPECT_FALSE(dictionary->array("D"));
    EXPECT_EQ(dictionary->dictionary("D")->name("K"), QByteArray("V"));
    EXPECT_FALSE(dictionary->stream("D"));

    const auto array = dictionary->array("A");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->count(), 4);
    EXPECT_EQ(array->integerAt(0), 1);
    EXPECT_EQ(array->nameAt(1), QByteArray("x"));
    EXPECT_EQ(array->arrayAt(2)->count(), 1);
    EXPECT_EQ(array->dictionaryAt(3)->integer("K"), 1);
    EXPECT_FALSE(array->integerAt(1));
    // Index 4 is one past the last of the four elements and -1 is below the first; both give null.
    EXPECT_TRUE(array->object(4).isNull());
    EXPECT_TRUE(array->object(-1).isNull());
    // An array read as a dictionary, and the other way round, holds nothing.
    EXPECT_TRUE(PdfDictionary(*array).object("K").isNull());
    EXPECT_EQ(PdfArray(*dictionary).count(), 0);
}

// The top-level array, parsed inline, is direct. Its element {0} is a reference, so arrayAt(0)
// carries an indirect id, while the integer 5 is direct.
TEST(PdfObject, IndirectObjectsHaveAnIdentityAndDirectOnesNone)
{
    const auto fixture = readBackObject(
        "[{0} 5]", [](QPDF& qpdf) { return std::vector{qpdf.makeIndirectObject(QPDFObjectHandle::parse("[1 2]"))}; });
    const auto array = fixture.object.asArray();
    ASSERT_TRUE(array);
    EXPECT_FALSE(array->id().isIndirect());
    EXPECT_TRUE(array->arrayAt(0)->id().isIndirect());
    EXPECT_FALSE(array->object(1).id().isIndirect());
}

TEST(PdfObject, ObjectsKeepTheirDocumentAlive)
{
    auto fixture = readBackObject("<< /K [7] >>");
    const auto dictionary = fixture.object.asDictionary();
    // Dropping the fixture releases its hold on the document; the dictionary taken from it must
    // still read the array under /K.
    fixture = {};
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->array("K")->integerAt(0), 7);
}

// copyData decodes every filter before a final DCTDecode or JPXDecode and reports the codec left
// over in format. It gives no data when an image codec is not last, when decoding fails, or when
// /Filter is not a name. copyRawData returns the stored bytes unchanged in every accepted case.
TEST(PdfObject, StreamDataIsDecodedUpToALastImageCodec)
{
    struct Case {
        const char* name;
        QByteArray data;
        std::string dictionary;
        std::optional<QByteArray> expected;
        PdfDataFormat format;
    };
    const QByteArray text("calculator { 2 mul } text");
    // In the hex case the appended > is the ASCIIHexDecode end-of-data marker. An entry with
    // std::nullopt expects copyData to give nothing.
    const Case cases[] = {
        {"unfiltered", text, "<< >>", text, PdfDataFormat::Raw},
        {"flate", flateEncoded(text), "<< /Filter /FlateDecode >>", text, PdfDataFormat::Raw},
        {"hex and flate", flateEncoded(text).toHex() + ">", "<< /Filter [/ASCIIHexDecode /FlateDecode] >>", text,
         PdfDataFormat::Raw},
        {"jpeg", kJpegBytes, "<< /Filter /DCTDecode >>", kJpegBytes, PdfDataFormat::JPEGEncoded},
        {"flate then jpeg", flateEncoded(kJpegBytes),
         "<< /Filter [/FlateDecode /DCTDecode] /DecodeParms [null null] >>", kJpegBytes, PdfDataFormat::JPEGEncoded},
        {"jpeg 2000", kJpxBytes, "<< /Filter [/JPXDecode] >>", kJpxBytes, PdfDataFormat::JPEG2000},
        {"jpeg before flate", flateEncoded(kJpegBytes), "<< /Filter [/DCTDecode /FlateDecode] >>", std::nullopt,
         PdfDataFormat::Raw},
        {"damaged flate", QByteArray("not compressed at all"), "<< /Filter /FlateDecode >>", std::nullopt,
         PdfDataFormat::Raw},
        {"filter not a name", text, "<< /Filter 5 >>", std::nullopt, PdfDataFormat::Raw},
    };
    for (const Case& c : cases) {
        const auto fixture = readBackObject([&](QPDF& qpdf) { return makeStream(qpdf, c.data, c.dictionary); });
        const auto stream = fixture.object.asStream();
        ASSERT_TRUE(stream) << c.name;
        // 1 << 20 is 1048576 bytes, far above every case here, so the limit plays no part.
        const auto data = stream->copyData(1 << 20);
        // Presence must agree first; a refused case has nothing further to compare.
        ASSERT_EQ(bool(data), bool(c.expected)) << c.name;
        if (!data)
            continue;
        EXPECT_EQ(data->bytes, *c.expected) << c.name;
        EXPECT_EQ(data->format, c.format) << c.name;
        EXPECT_EQ(stream->copyRawData(1 << 20), c.data) << c.name;
    }
}

// The 100000 decoded zeros are tested against the limit from both sides. One byte short is refused
// and an equal limit is accepted, so the limit is inclusive.
TEST(PdfObject, StreamDataAboveTheLimitIsRefused)
{
    const QByteArray zeros(100000, '\0');
    const auto fixture = readBackObject(
        [&](QPDF& qpdf) { return makeStream(qpdf, flateEncoded(zeros), "<< /Filter /FlateDecode /Extra 1 >>"); });
    const auto stream = fixture.object.asStream();
    ASSERT_TRUE(stream);
    // The stream's dictionary keeps keys other than /Filter, here /Extra.
    EXPECT_EQ(stream->dictionary().integer("Extra"), 1);
    EXPECT_FALSE(stream->copyData(zeros.size() - 1));
    const auto data = stream->copyData(zeros.size());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->bytes, zeros);
}
