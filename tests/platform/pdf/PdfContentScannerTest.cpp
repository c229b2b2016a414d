/*
 * Tests PdfContentScanner on one-page PDFs written by hand from given content streams. scan()
 * walks the page's content and calls a callback for each operator registered with
 * setOperatorCallback. That callback pops the operator's operands, or an inline image's stream,
 * from the scanner and records them in a Seen passed as the untyped info pointer. scan returns
 * whether the whole content was read: damaged content is read up to the damage, and oversized
 * content not at all.
 */
#include "platform/pdf/PdfContentScanner.h"

#include "platform/pdf/PdfDocument.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/HostilePdf.h"

#include <gtest/gtest.h>

using platform::pdf::PdfContentScanner;
using platform::pdf::PdfDocument;

namespace {

// One page whose content is the streams given, in order.
std::shared_ptr<PdfDocument> pageWithContents(const QList<QByteArray>& streams)
{
    // Object numbers follow list order from 1: the catalog names the page tree as 2 and the tree
    // names the page as 3, whose text is filled in once the stream numbers are known.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
    QByteArray references;
    for (const QByteArray& content : streams) {
        references += QByteArray::number(objects.size() + 1) + " 0 R ";
        // Each stream takes the next object number, so the first of them becomes object 4.
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [" + references + "] >>";
    return PdfDocument::fromData(testsupport::handWrittenPdf(objects));
}

// What the callbacks saw.
struct Seen {
    QList<QByteArray> fonts; // Tf: the name, then the size
    QList<QByteArray> images; // EI: the decoded data, with its keys
    int rectangles = 0;
};

void onFont(PdfContentScanner& scanner, void* info)
{
    // Operands come off last first: for "/F1 12 Tf" the size 12 pops before the name F1.
    const auto size = scanner.popObject();
    const auto name = scanner.popObject();
    // "?" and -1 appear when an operand has the wrong type, so a mix-up shows in the expected
    // strings.
    static_cast<Seen*>(info)->fonts << name->asName().value_or("?") + " "
            + QByteArray::number(size->asNumber().value_or(-1));
}

void onInlineImage(PdfContentScanner& scanner, void* info)
{
    const auto stream = scanner.popStream();
    if (!stream) {
        static_cast<Seen*>(info)->images << "no stream";
        return;
    }
    // At most 1000 bytes are copied, and a failed decode is recorded as "undecodable".
    const auto data = stream->copyData(1000);
    const auto dictionary = stream->dictionary();
    static_cast<Seen*>(info)->images << (data ? data->bytes.toHex() : "undecodable") + " W"
            + QByteArray::number(dictionary.integer("W").value_or(0)) + " " + dictionary.name("Filter").value_or("-")
            + " " + dictionary.name("CS").value_or("-");
}

void onRectangle(PdfContentScanner& scanner, void* info)
{
    // Only this operator's four operands are on the stack.
    int operands = 0;
    while (scanner.popObject())
        ++operands;
    // Exactly four operands count once; any other number adds 100, so operands left over from
    // earlier operators would show at once.
    static_cast<Seen*>(info)->rectangles += operands == 4 ? 1 : 100;
}

Seen scan(const std::shared_ptr<PdfDocument>& document, bool* whole = nullptr)
{
    Seen seen;
    PdfContentScanner scanner(document->page(0), &seen);
    scanner.setOperatorCallback("Tf", onFont);
    scanner.setOperatorCallback("EI", onInlineImage);
    scanner.setOperatorCallback("re", onRectangle);
    const bool read = scanner.scan();
    if (whole)
        *whole = read;
    return seen;
}

TEST(PdfContentScannerTest, OperatorsGetTheirOperands)
{
    bool whole = false;
    // The second stream opens with f and holds the second Tf, so operators are read across the
    // boundary between streams as one content.
    const Seen seen = scan(pageWithContents({"BT /F1 12 Tf 1 2 Td (x) Tj ET 0 0 1 1 re", "f /F2 7.5 Tf"}), &whole);
    EXPECT_TRUE(whole);
    EXPECT_EQ(seen.fonts, QList<QByteArray>({"F1 12", "F2 7.5"}));
    EXPECT_EQ(seen.rectangles, 1);
}

TEST(PdfContentScannerTest, InlineImagesAreStreamsWithTheirFiltersSpelledOut)
{
    const Seen seen = scan(pageWithContents({
        "q BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID 00FF> EI Q",
        "BI /W 3 /H 1 /CS /RGB ID\nabcdefghi\nEI",
        "BI /W 1 /H 1 /F [/AHx] ID 7f> EI",
    }));
    ASSERT_EQ(seen.images.size(), 3);
    // The abbreviation /AHx is written out as ASCIIHexDecode while the colour space G stays as
    // given; the third image names its filter in an array, so no Filter name is read, yet its data
    // is still decoded.
    EXPECT_EQ(seen.images[0], "00ff W2 ASCIIHexDecode G");
    // Without a filter the raw bytes are the data; only a prefix is checked.
    EXPECT_TRUE(seen.images[1].startsWith("616263646566676869")) << seen.images[1].constData();
    EXPECT_TRUE(seen.images[1].endsWith(" W3 - RGB"));
    EXPECT_EQ(seen.images[2], "7f W1 - -");
}

TEST(PdfContentScannerTest, DamagedContentIsReadAsFarAsItGoes)
{
    const QList<QByteArray> damaged = {
        "/F1 12 Tf }} ( 0 0 1 1 re", "/F1 12 Tf BI /W 2 /H",  "/F1 12 Tf BI /W 2 /H 1 ID \x01\x02",
        "/F1 12 Tf [ << /A [ 1 2 ",  "/F1 12 Tf EI BI ID EI",
    };
    for (const QByteArray& content : damaged) {
        SCOPED_TRACE(content.constData());
        bool whole = true;
        const Seen seen = scan(pageWithContents({content}), &whole);
        // Each damaged stream opens with a sound Tf: scan reports the content as not whole, yet
        // that one font has reached its callback.
        EXPECT_FALSE(whole);
        EXPECT_EQ(seen.fonts, QList<QByteArray>({"F1 12"}));
    }
    // An EI without an image finds no stream.
    EXPECT_EQ(scan(pageWithContents({"0 EI"})).images, QList<QByteArray>({"no stream"}));
}

TEST(PdfContentScannerTest, ContentLargerThanAPageHoldsIsNotRead)
{
    // The second page names a one-megabyte stream over a thousand times.
    const auto document = PdfDocument::fromData(testsupport::pdfWithHugeStringPage());
    ASSERT_TRUE(document);
    Seen seen;
    PdfContentScanner scanner(document->page(1), &seen);
    scanner.setOperatorCallback("Tf", onFont);
    // The page is refused before any operator: scan returns false and no Tf is reported.
    EXPECT_FALSE(scanner.scan());
    EXPECT_TRUE(seen.fonts.isEmpty());
}

} // namespace
