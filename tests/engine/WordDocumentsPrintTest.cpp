/*
 * Checks that word-processor documents (docx, odt, flat odt, WordML, Word binary and RTF) convert
 * to PDF with their text, pictures, fonts, page breaks, lists, headers, footnotes and sections
 * intact, and that damaged input writes no PDF. Every test follows the same path: it writes the
 * source bytes into a QTemporaryDir, converts them with a converter from makeConverter, and then
 * reads the PDF back. The PDF is examined through testsupport::inspectPdf for page texts, font
 * names and page sizes, and through renderPdfPage for pixel colours. A value-parameterised fixture
 * runs one set of checks over each format's sample. The other tests build small documents inline
 * and compare the folded page texts.
 */
#include "engine/TextDocumentPDFConverter.h"
#include "platform/DictionaryKeys.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Word6Builder.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace platform;

namespace {

// One parameter of the fixture. name becomes the test-name suffix, extension names the written
// source file, and sample produces fresh source bytes on each call.
struct Format {
    const char* name;
    const char* extension;
    std::function<QByteArray()> sample;
};

// Each entry's name equals its extension, so the instantiated tests end in /docx, /odt, /fodt,
// /wordml and /doc.
const Format kFormats[] = {
    {"docx", "docx", testsupport::sampleDocx},    {"odt", "odt", testsupport::sampleOdt},
    {"fodt", "fodt", testsupport::sampleFlatOdt}, {"wordml", "wordml", testsupport::sampleWordML},
    {"doc", "doc", testsupport::sampleDoc},
};

// The job's text colour. It is a strong green, so isJobColour can tell it apart from the sample's
// blue picture and from black text.
const QColor kJobColour(0, 160, 0);

// Returns a converter set to an A4 page in points (595.3 × 841.9) with 54-point margins, and with
// a monospaced job font and kJobColour as default attributes. overrideRich 0 keeps the document's
// own formatting, which the first test checks by finding no "Mono" font. Passing 1 imposes the
// job's font and colour, which the override test checks.
TextDocumentPDFConverter makeConverter(unsigned char overrideRich)
{
    // The font is monospaced, so a "Mono" in the PDF's font names shows that the job font reached
    // the output.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSizeF(13);
    TextDocumentPDFConverter converter;
    converter.SetOptionsFromAllToPDFOptions(
        595.3, 841.9, 54, 54, 54, 54, 0, {},
        {{keys::NSFontAttributeName, font}, {keys::NSForegroundColorAttributeName, kJobColour}}, overrideRich);
    return converter;
}

// Visits every pixel through pixelColor. A whole A4 page at 72 dpi is about 595 × 842 ≈ 501,000
// calls, once per rendered page.
int countPixels(const QImage& image, const std::function<bool(QColor)>& match)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += match(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

// The bounds accept only a strong blue with little red or green. Anti-aliased edges blended toward
// white fail the red and green limits and are not counted.
bool isBlue(QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }

// kJobColour passes: green 160 > 120, while red 0 and blue 0 stay under 60.
bool isJobColour(QColor c) { return c.green() > 120 && c.red() < 60 && c.blue() < 60; }

class WordDocumentsPrintTest : public ::testing::TestWithParam<Format> {
protected:
    // Names the file stem plus the parameter's extension so that the converter sees the format's
    // usual suffix. The file lives in the fixture's dir and goes away with the fixture.
    QString write(const QByteArray& bytes, const QString& stem = QStringLiteral("sample"))
    {
        const QString path = dir.filePath(stem + QLatin1Char('.') + GetParam().extension);
        testsupport::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_P(WordDocumentsPrintTest, PrintsTextInOrderWithThePicture)
{
    const QString pdf = dir.filePath("out.pdf");
    TextDocumentPDFConverter converter = makeConverter(0);
    ASSERT_TRUE(
        converter.ConvertTextFileToPDF(QUrl::fromLocalFile(write(GetParam().sample())), QUrl::fromLocalFile(pdf)));
    const auto facts = testsupport::inspectPdf(pdf);
    ASSERT_TRUE(facts.has_value());
    // Pages are joined and white space is folded, so a line or page break between two expected
    // words does not split the match.
    QString text = facts->pageTexts.join(QLatin1Char(' '));
    text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    testsupport::expectInOrder(text, testsupport::sampleWords());
    // The sample carries text marked hidden, and it must not print.
    EXPECT_FALSE(text.contains("hidden words"));

    int blue = 0;
    // All pages are rendered and summed because the picture may land on any page.
    for (int page = 0; page < facts->pageCount; ++page)
        blue += countPixels(testsupport::renderPdfPage(pdf, page, 72), isBlue);
    // The 40-point picture, whole, at 72 dpi.
    EXPECT_GT(blue, 30 * 30);
    // With the override off, no font from the job settings may appear. The document's own fonts
    // must win.
    for (const QString& font : facts->fontNames)
        EXPECT_FALSE(font.contains("Mono")) << qPrintable(font);
}

TEST_P(WordDocumentsPrintTest, OverrideLaysTheJobsFontAndColourOver)
{
    const QString pdf = dir.filePath("override.pdf");
    TextDocumentPDFConverter converter = makeConverter(1);
    ASSERT_TRUE(
        converter.ConvertTextFileToPDF(QUrl::fromLocalFile(write(GetParam().sample())), QUrl::fromLocalFile(pdf)));
    const auto facts = testsupport::inspectPdf(pdf);
    ASSERT_TRUE(facts.has_value());
    // Even with the override on, the document's text still prints.
    EXPECT_TRUE(facts->pageTexts.join(' ').contains("bold words"));
    bool mono = false;
    for (const QString& font : facts->fontNames)
        mono = mono || font.contains("DejaVuSansMono");
    EXPECT_TRUE(mono) << qPrintable(facts->fontNames.join(','));
    // Only page 0 is rendered. More than 50 green pixels there show the job colour was applied to
    // the text.
    EXPECT_GT(countPixels(testsupport::renderPdfPage(pdf, 0, 72), isJobColour), 50);
}

TEST_P(WordDocumentsPrintTest, DamagedFilesWriteNothing)
{
    const QByteArray sample = GetParam().sample();
    // Three kinds of damage to each format: the first half of a valid sample (for example, 1000
    // bytes of a 2000-byte file), zero bytes, and 3000 copies of one byte.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", sample.left(sample.size() / 2)},
        {"empty", QByteArray()},
        {"garbage", QByteArray(3000, '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = dir.filePath(QStringLiteral("damaged-%1.pdf").arg(c.name));
        // A new converter per case keeps one case's failure from carrying into the next.
        TextDocumentPDFConverter converter = makeConverter(0);
        EXPECT_FALSE(
            converter.ConvertTextFileToPDF(QUrl::fromLocalFile(write(c.bytes, c.name)), QUrl::fromLocalFile(pdf)));
        // A failed conversion must leave no partial PDF behind, not merely return false.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// The name generator turns each Format's name into the test suffix, giving names like
// Formats/WordDocumentsPrintTest.DamagedFilesWriteNothing/odt.
INSTANTIATE_TEST_SUITE_P(Formats, WordDocumentsPrintTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// The document entry is padded with 80 × 1024 × 1024 = 83,886,080 spaces. This compresses to a
// small zip entry but inflates to 80 MiB, and conversion must fail with no PDF written.
TEST(WordDocumentsPrintBombTest, AZipEntryInflatingPastTheLimitWritesNothing)
{
    auto entries = testsupport::sampleDocxEntries();
    for (auto& entry : entries)
        if (entry.first == "word/document.xml")
            entry.second.insert(entry.second.indexOf("<w:body>"), QByteArray(80 * 1024 * 1024, ' '));
    QTemporaryDir dir;
    const QString source = dir.filePath("bomb.docx");
    testsupport::writeFile(source, testsupport::zipBytes(entries));
    const QString pdf = dir.filePath("bomb.pdf");
    TextDocumentPDFConverter converter = makeConverter(0);
    EXPECT_FALSE(converter.ConvertTextFileToPDF(QUrl::fromLocalFile(source), QUrl::fromLocalFile(pdf)));
    EXPECT_FALSE(QFile::exists(pdf));
}

namespace {

// The PDF a file of the name prints to in dir; empty when it did not print.
QString printedPdf(const QTemporaryDir& dir, const QString& fileName, const QByteArray& bytes)
{
    const QString source = dir.filePath(fileName);
    testsupport::writeFile(source, bytes);
    // The PDF path is the source name plus ".pdf", so "cut.doc" prints to "cut.doc.pdf", the path
    // the Word 6 test checks for.
    const QString pdf = dir.filePath(fileName + QStringLiteral(".pdf"));
    TextDocumentPDFConverter converter = makeConverter(0);
    if (!converter.ConvertTextFileToPDF(QUrl::fromLocalFile(source), QUrl::fromLocalFile(pdf)))
        return {};
    return pdf;
}

// The text of each page of a file of the name printed to PDF, white space
// folded; empty when it did not print.
QStringList printedPages(const QString& fileName, const QByteArray& bytes)
{
    // The directory lives only for this call. foldedPageTexts reads the PDF before the directory
    // is removed on return.
    QTemporaryDir dir;
    const QString pdf = printedPdf(dir, fileName, bytes);
    if (pdf.isEmpty())
        return {};
    return testsupport::foldedPageTexts(pdf);
}

} // namespace

TEST(WordDocumentsPageBreakTest, BreaksStartNewPages)
{
    // A break inside a paragraph, and a paragraph that starts on a page of its own.
    const QByteArray wordBody
        = R"(<w:p><w:r><w:t>first page</w:t></w:r><w:r><w:br w:type="page"/></w:r><w:r><w:t>second page</w:t></w:r></w:p>
<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>third page</w:t></w:r></w:p>)";
    const QByteArray odtStyle
        = R"(<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>)";
    // The ODT body has no third paragraph, so its cases expect two pages where the Word formats
    // expect three.
    const QByteArray odtBody = R"(<text:p>first page</text:p><text:p text:style-name="Break">second page</text:p>)";
    testsupport::Word6Builder word6;
    // In Word's text stream, \f is a page break inside the paragraph and \r ends the paragraph,
    // matching the first paragraph of wordBody.
    word6.paragraph({{"first page\fsecond page\r", {}}});
    word6.paragraph({{"third page\r", {}}}, testsupport::word6Sprm8(9, 1)); // a page break before
    const struct {
        const char* extension;
        QByteArray bytes;
        QStringList pages;
    } cases[] = {
        {"docx",
         testsupport::zipBytes(testsupport::docxEntriesWithBody(wordBody)),
         {"first page", "second page", "third page"}},
        {"wordml", testsupport::wordMLWithBody(wordBody), {"first page", "second page", "third page"}},
        {"odt",
         testsupport::zipBytes(testsupport::odtEntriesWithBody(odtBody, odtStyle)),
         {"first page", "second page"}},
        {"fodt", testsupport::flatOdtWithBody(odtBody, odtStyle), {"first page", "second page"}},
        {"doc", word6.build(), {"first page", "second page", "third page"}},
    };
    // A failed print gives an empty list, so it shows up as a mismatch naming the extension rather
    // than as a crash.
    for (const auto& c : cases)
        EXPECT_EQ(printedPages(QStringLiteral("document.") + c.extension, c.bytes), c.pages) << c.extension;
}

// Word 6 files print their 8-bit text in the document's code page, in its
// fonts and colours.
TEST(WordDocumentsPrintWord6Test, PrintsTheTextInItsFormats)
{
    QTemporaryDir dir;
    const QString pdf = printedPdf(dir, "word6.doc", testsupport::sampleWord6());
    ASSERT_FALSE(pdf.isEmpty());
    const auto facts = testsupport::inspectPdf(pdf);
    ASSERT_TRUE(facts.has_value());
    // The whole sample must fit on one page, so only page 0 is read.
    ASSERT_EQ(facts->pageCount, 1);
    // The euro sign has no Latin-1 code, so it only comes out right if the 8-bit text is read
    // through the document's code page.
    testsupport::expectInOrder(facts->pageTexts[0].simplified(),
                               {"Report Title", "plain bold words and italic words and red words",
                                QStringLiteral("caf\u00e9 costs 3 \u20ac"), "The end"});
    const bool bold = std::any_of(facts->fontNames.cbegin(), facts->fontNames.cend(),
                                  [](const QString& font) { return font.contains("Bold"); });
    EXPECT_TRUE(bold) << qPrintable(facts->fontNames.join(','));
    const QImage page = testsupport::renderPdfPage(pdf, 0, 72);
    // More than 20 strongly red pixels show the red words kept their colour. The job colour would
    // be green, and the override is off.
    EXPECT_GT(countPixels(page, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }), 20);

    // Cut inside its text, the file prints nothing.
    testsupport::Word6Builder shortOne;
    shortOne.paragraph({{"Words past the cut\r", {}}});
    // The WordDocument stream is cut to its first 0x300 = 768 bytes, which the test's comment
    // places inside the text.
    const QByteArray cut
        = testsupport::compoundFile({{"WordDocument", shortOne.wordDocument().left(0x300)}}, {9, true});
    EXPECT_TRUE(printedPdf(dir, "cut.doc", cut).isEmpty());
    // The failed print must also leave no cut.doc.pdf on disk.
    EXPECT_FALSE(QFile::exists(dir.filePath("cut.doc.pdf")));
}

TEST(WordDocumentsPrintXmlTest, Word2003XmlNamedXmlPrints)
{
    QTemporaryDir dir;
    // The .xml name does not name the format, so the converter must recognise WordML from the
    // file's content. The spaces in the name test that the path survives the URL round trip.
    const QString source = dir.filePath("saved by the word processor.xml");
    testsupport::writeFile(source, testsupport::sampleWordML());
    const QString pdf = dir.filePath("out.pdf");
    TextDocumentPDFConverter converter = makeConverter(0);
    ASSERT_TRUE(converter.ConvertTextFileToPDF(QUrl::fromLocalFile(source), QUrl::fromLocalFile(pdf)));
    const auto facts = testsupport::inspectPdf(pdf);
    ASSERT_TRUE(facts.has_value());
    // "cell B2" comes from a table in the WordML sample, so this also shows table cells print.
    EXPECT_TRUE(facts->pageTexts.join(' ').contains("cell B2"));
}

namespace {

// The text of a file of the name printed to PDF, white space folded; empty
// when it did not print.
QString printedText(const QByteArray& bytes, const QString& fileName = QStringLiteral("document.fodt"))
{
    // Pages are joined and simplified into one line, so the expected strings can be written as
    // single space-separated sentences.
    return printedPages(fileName, bytes).join(' ').simplified();
}

} // namespace

TEST(WordDocumentsPrintListTest, ListNumbersPrintAsTheDocumentCountsThem)
{
    const QByteArray styles
        = R"(<text:list-style style:name="N"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/></text:list-style>)";
    // The second list continues list "a", so "two" counts on from "one". The start-value on
    // "seven" resets the count to 7, and "eight" follows as 8. The paragraph "between" sits
    // outside both lists and gets no number.
    const QByteArray body
        = R"(<text:list xml:id="a" text:style-name="N"><text:list-item><text:p>one</text:p></text:list-item></text:list>
<text:p>between</text:p>
<text:list text:style-name="N" text:continue-list="a"><text:list-item><text:p>two</text:p></text:list-item>
<text:list-item text:start-value="7"><text:p>seven</text:p></text:list-item><text:list-item><text:p>eight</text:p></text:list-item></text:list>)";
    // Traced: one → 1, between → unnumbered, two → 2 (continued), seven → 7 (start-value), eight →
    // 8.
    EXPECT_EQ(printedText(testsupport::flatOdtWithBody(body, styles)), "1. one between 2. two 7. seven 8. eight");
}

TEST(WordDocumentsPrintListTest, LongListsKeepCounting)
{
    // Long lists are built in parts; the numbering must not notice.
    const QByteArray styles
        = R"(<text:list-style style:name="N"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/></text:list-style>)";
    QByteArray body = R"(<text:list text:style-name="N">)";
    QStringList expected;
    // 700 items build one long list, so the numbering must run unbroken from 1 to 700 across
    // however the list is split internally.
    for (int item = 1; item <= 700; ++item) {
        body += "<text:list-item><text:p>item" + QByteArray::number(item) + "</text:p></text:list-item>";
        // Both %1 markers take the same argument, for example "700. item700".
        expected << QStringLiteral("%1. item%1").arg(item);
    }
    body += "</text:list>";
    EXPECT_EQ(printedText(testsupport::flatOdtWithBody(body, styles)), expected.join(' '));
}

// Headers with their page number on every page and a footnote on the page
// of its mark, as the readers give them to the printer.
TEST(WordDocumentsFurniturePrintTest, HeaderOnEveryPageFootnoteOnItsPage)
{
    // The RTF header holds a PAGE field whose cached result is 1. Page 2 must show 2, so the field
    // must be recomputed per page rather than printed from its cached value.
    const QByteArray rtf = R"({\rtf1\ansi{\header\pard Header words {\field{\*\fldinst PAGE}{\fldrslt 1}}\par}
\pard first page{\super\chftn}{\footnote\pard{\super\chftn} Footnote words}\page second page\par})";
    const QByteArray fodt = testsupport::flatOdtWithBody(
        R"(<text:p>first page<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Footnote words</text:p></text:note-body></text:note></text:p><text:p text:style-name="Break">second page</text:p>)",
        R"(<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>)",
        R"(<style:master-page style:name="Standard"><style:header><text:p>Header words <text:page-number>1</text:page-number></text:p></style:header></style:master-page>)");
    // Both formats run the same checks. Each iteration gets its own directory, so the fixed names
    // "furniture.pdf" do not collide.
    for (const auto& [extension, bytes] : {std::pair{"rtf", rtf}, std::pair{"fodt", fodt}}) {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("furniture.") + extension);
        testsupport::writeFile(source, bytes);
        const QString pdf = dir.filePath("furniture.pdf");
        TextDocumentPDFConverter converter = makeConverter(0);
        ASSERT_TRUE(converter.ConvertTextFileToPDF(QUrl::fromLocalFile(source), QUrl::fromLocalFile(pdf))) << extension;
        const auto facts = testsupport::inspectPdf(pdf);
        ASSERT_TRUE(facts.has_value()) << extension;
        // Both sources force exactly one break, the RTF \page and the fodt Break style, so
        // anything other than two pages fails before the per-page checks.
        ASSERT_EQ(facts->pageCount, 2) << extension;
        EXPECT_TRUE(facts->pageTexts[0].contains("Header words 1")) << extension;
        EXPECT_TRUE(facts->pageTexts[1].contains("Header words 2")) << extension;
        // The footnote's mark is on page 1, so its text must print there and nowhere else.
        EXPECT_TRUE(facts->pageTexts[0].contains("Footnote words")) << extension;
        EXPECT_FALSE(facts->pageTexts[1].contains("Footnote words")) << extension;
    }
}

// A tall bar in the header, set in the left margin over the text, takes no room in the header: the body starts at its
// top on the first page, beside the bar, which is drawn in the margin.
TEST(WordDocumentsFurniturePrintTest, HeaderShapeSetOnThePageTakesNoRoom)
{
    const QByteArray fodt = testsupport::flatOdtWithBody(
        R"(<text:p>Body words</text:p>)",
        R"(<style:style style:name="Bar" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#ff0000" draw:stroke="none" style:wrap="run-through" style:run-through="foreground" style:vertical-pos="from-top" style:vertical-rel="paragraph" style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/></style:style>)",
        R"(<style:master-page style:name="Standard"><style:header><text:p>Header words<draw:custom-shape text:anchor-type="paragraph" draw:style-name="Bar" svg:width="1cm" svg:height="20cm" svg:x="-2cm" svg:y="0cm"><draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="rectangle"/></draw:custom-shape></text:p></style:header></style:master-page>)");
    // 1 cm across, 20 cm down, 2 cm left of the column.
    const QByteArray docxBar
        = R"(<w:p><w:r><w:t>Header words</w:t></w:r><w:r><w:drawing xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:anchor behindDoc="0" simplePos="0" locked="0" layoutInCell="0" allowOverlap="1" relativeHeight="2"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>-720000</wp:posOffset></wp:positionH><wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="360000" cy="7200000"/><wp:wrapNone/><wp:docPr id="2" name="Bar"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="360000" cy="7200000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill><a:ln><a:noFill/></a:ln></wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>)";
    const QByteArray docx = testsupport::docxWithStories(
        "<w:p><w:r><w:t>Body words</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" "
        "r:id=\"rIdHeader\"/></w:sectPr>",
        {{"rIdHeader", false, docxBar}});
    for (const auto& [extension, bytes] : {std::pair{"fodt", fodt}, std::pair{"docx", docx}}) {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("bar.") + extension);
        testsupport::writeFile(source, bytes);
        const QString pdf = dir.filePath("bar.pdf");
        TextDocumentPDFConverter converter = makeConverter(0);
        ASSERT_TRUE(converter.ConvertTextFileToPDF(QUrl::fromLocalFile(source), QUrl::fromLocalFile(pdf))) << extension;
        const auto facts = testsupport::inspectPdf(pdf);
        ASSERT_TRUE(facts.has_value()) << extension;
        ASSERT_EQ(facts->pageCount, 1) << extension;
        EXPECT_TRUE(facts->pageTexts[0].contains("Header words")) << extension;
        const QRectF body = testsupport::firstWordBox(pdf, 0, QStringLiteral("Body"));
        ASSERT_FALSE(body.isNull()) << extension;
        // On A4, a quarter of 841.9 points is about 210 points. If the 20 cm (about 567 points)
        // bar took room in the header, the body would start well below that.
        EXPECT_LT(body.top(), facts->pageSizes[0].height() / 4) << extension;
        // The bar is red in the margin beside the body's first line, and the
        // text area to its right is white.
        const QImage page = testsupport::renderPdfPage(pdf, 0);
        const int y = int(body.center().y());
        int red = 0;
        // Scans the body's first-line row from the page's left edge up to the body's left edge and
        // counts exact red pixels, the bar's fill colour.
        for (int x = 0; x < int(body.left()); ++x)
            if (QColor(page.pixel(x, y)) == QColor(Qt::red))
                ++red;
        EXPECT_GT(red, 10) << extension;
        // Two pixels left of the body must be white, so the bar stays in the margin and does not
        // overlap the text column.
        EXPECT_EQ(QColor(page.pixel(int(body.left()) - 2, y)), QColor(Qt::white)) << extension;
    }
}

// A file named .rtf that does not start as RTF prints as the text it is; one
// that does after white space prints as RTF.
TEST(WordDocumentsPrintRtfTest, RtfWithoutItsHeaderPrintsItsText)
{
    // The source has no {\rtf header, so braces and the words inside them print literally, and
    // only the newlines fold into spaces.
    EXPECT_EQ(printedText("Notes kept as text,\nnot as {rich} text.\n", "no header.rtf"),
              "Notes kept as text, not as {rich} text.");
    // A UTF-8 byte-order mark, CRLF and a space come before {\rtf1, and the file still reads as
    // RTF. The \b and \b0 control words vanish from the text.
    EXPECT_EQ(printedText("\xEF\xBB\xBF\r\n {\\rtf1\\ansi Rich \\b words\\b0.\\par}", "white space first.rtf"),
              "Rich words.");
}

namespace {

// The pages of the documents of several sections, as printed.
const QStringList kSectionPages
    = {"Alpha 1 of 6 one", "Title 1 two", "Beta 2 three four", "Gamma 3 five", "Gamma 4", "Gamma 5 six"};
// The ODT sections give four pages. The last page's "Alpha 3 of 4" shows the first section's
// header returning with the document-wide page count.
const QStringList kOdtSectionPages = {"Alpha 1 of 4 one", "Title 1 two", "Beta 2 three", "Alpha 3 of 4 four"};

} // namespace

// Each page prints the header of the section it starts in, numbered as that
// section numbers it; sections start on new pages, on odd ones after a
// blank page, or go on on the page; read back page by page.
TEST(WordDocumentsSectionsPrintTest, EachPagePrintsItsSectionsHeaders)
{
    const struct {
        const char* extension;
        QByteArray bytes;
        QStringList pages;
    } cases[] = {
        {"docx", testsupport::docxWithSections(), kSectionPages},
        {"rtf", testsupport::rtfWithSections(), kSectionPages},
        {"doc", testsupport::docWithSections(), kSectionPages},
        {"odt", testsupport::odtWithSections(), kOdtSectionPages},
        {"fodt", testsupport::flatOdtWithSections(), kOdtSectionPages},
    };
    // Each format is compared page by page against its expected list. The message names the
    // extension, so a mismatch shows which reader differs.
    for (const auto& c : cases)
        EXPECT_EQ(printedPages(QStringLiteral("document.") + c.extension, c.bytes), c.pages) << c.extension;
}
