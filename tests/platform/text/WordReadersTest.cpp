/*
 * Checks that each word-processing reader turns a document's bytes into a QTextDocument with its
 * text, formats, lists, tables and pictures kept, and that damaged or oversized input makes the
 * read return false instead of crashing or being cut short. A parameterized suite runs every
 * format's sample through its read function. The other tests build packages from fixture entries
 * and XML fragments, then swap, drop or corrupt entries with replaced, without and byte patches.
 * The helpers below inspect the result by walking frames, tables, cells, image resources and list
 * markers. The lower layers, ZipPackage, CompoundFile, ImageBudget, DocumentPictures and
 * RichTextBuilder, are driven straight against their limits.
 */
#include "platform/text/BoundedImage.h"
#include "platform/text/PageFurniture.h"
#include "platform/text/RichTextBuilder.h"
#include "platform/text/TextDefaults.h"
#include "platform/text/TextReader.h"
#include "platform/text/ZipPackage.h"
#include "platform/text/odf/OdtReader.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/word/CompoundFile.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "platform/text/word/WordMLReader.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QAbstractTextDocumentLayout>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform::text;
using testsupport::formatOf;
using testsupport::zipBytes;

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

// One row of the parameterized suite: name becomes the test-name suffix, extension names the file
// the registry test writes, sample produces the bytes and read is the reader under test.
struct Format {
    const char* name;
    const char* extension;
    std::function<QByteArray()> sample;
    bool (*read)(const QByteArray&, QTextDocument&);
};

const Format kFormats[] = {
    {"docx", "docx", testsupport::sampleDocx, readDocxData},
    {"odt", "odt", testsupport::sampleOdt, readOdtData},
    {"fodt", "fodt", testsupport::sampleFlatOdt, readFlatOdtData},
    {"wordml", "wordml", testsupport::sampleWordML, readWordMLData},
    {"doc", "doc", testsupport::sampleDoc, readDocData},
};

// toRawText keeps paragraph separators (U+2029) and object replacement characters; only the
// separators become newlines, so tests can match across paragraphs while a picture still shows as
// U+FFFC.
QString textOf(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Depth first, each table before the tables nested in its cells; plain frames are searched too, so
// every table in the document is found.
QList<QTextTable*> tablesOf(QTextFrame* frame)
{
    QList<QTextTable*> tables;
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables.append(table);
        tables += tablesOf(child);
    }
    return tables;
}

// Selects from the cell's first position to its last; for a cell of several paragraphs
// selectedText would hold U+2029 between them.
QString cellText(QTextTable* table, int row, int column)
{
    QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
    cursor.setPosition(table->cellAt(row, column).lastPosition(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// One image per image format, in the order imageFormatsOf gives them; a format whose resource is
// absent yields a null QImage.
QList<QImage> imagesOf(QTextDocument& document)
{
    QList<QImage> images;
    for (const QTextImageFormat& format : testsupport::imageFormatsOf(document))
        images.append(document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>());
    return images;
}

// Only frames that are tables add a level, so a table in a cell of a table gives 2, and a plain
// frame between them adds nothing.
int tableDepth(QTextFrame* frame, int depth = 0)
{
    int deepest = depth;
    for (QTextFrame* child : frame->childFrames())
        deepest = std::max(deepest, tableDepth(child, depth + (qobject_cast<QTextTable*>(child) ? 1 : 0)));
    return deepest;
}

// Takes the entries by value, so the caller's fixture list is untouched; every entry of that name
// is replaced and nothing is added when the name is absent.
Entries replaced(Entries entries, const QString& name, const QByteArray& bytes)
{
    for (auto& entry : entries)
        if (entry.first == name)
            entry.second = bytes;
    return entries;
}

QByteArray docx(const QByteArray& body, const QByteArray& numbering = {})
{
    return zipBytes(testsupport::docxEntriesWithBody(body, numbering));
}

// A list item's number or bullet as printed: drawn by its list, else
// written before its text.
QString markerOf(QTextDocument& document, const QString& words)
{
    const QTextCursor found = document.find(words);
    if (found.isNull())
        return QStringLiteral("(missing)");
    const QTextBlock block = found.block();
    QString marker = block.textList() && block.textList()->format().style() != QTextListFormat::ListStyleUndefined
        ? block.textList()->itemText(block)
        : QString();
    return (marker + block.text().left(found.selectionStart() - block.position())).trimmed();
}

// Drops every entry with that name, not just the first.
Entries without(Entries entries, const QString& name)
{
    entries.removeIf([&](const auto& entry) { return entry.first == name; });
    return entries;
}

// First match wins; an empty array comes back when no entry has the name.
QByteArray entryOf(const Entries& entries, const QString& name)
{
    for (const auto& entry : entries)
        if (entry.first == name)
            return entry.second;
    return {};
}

} // namespace

class WordReaderSampleTest : public ::testing::TestWithParam<Format> { };

TEST_P(WordReaderSampleTest, KeepsTextInOrderWithoutHiddenParts)
{
    QTextDocument document;
    ASSERT_TRUE(GetParam().read(GetParam().sample(), document));
    const QString text = textOf(document);
    // expectInOrder checks the sample's words appear in sequence; the absent phrases below come
    // from parts meant to stay out of the body text.
    testsupport::expectInOrder(text, testsupport::sampleWords());
    for (const char* absent :
         {"hidden words", "deleted words", "not shown", "header words", "PAGE", "note words", "comment words"})
        EXPECT_FALSE(text.contains(QLatin1String(absent))) << absent;
}

TEST_P(WordReaderSampleTest, KeepsCharacterAndHeadingFormats)
{
    QTextDocument document;
    ASSERT_TRUE(GetParam().read(GetParam().sample(), document));
    EXPECT_EQ(formatOf(document, "bold words").fontWeight(), QFont::Bold);
    EXPECT_NE(formatOf(document, "plain").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(document, "italic words").fontItalic());
    EXPECT_FALSE(formatOf(document, "bold words").fontItalic());
    EXPECT_EQ(formatOf(document, "red words").foreground().color(), QColor(255, 0, 0));
    const QTextCharFormat heading = formatOf(document, "Report Title");
    EXPECT_EQ(heading.fontWeight(), QFont::Bold);
    EXPECT_EQ(heading.fontPointSize(), 16);
    const QTextBlock block = document.find("Report Title").block();
    EXPECT_EQ(block.blockFormat().headingLevel(), 1);
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_P(WordReaderSampleTest, KeepsTheBulletedList)
{
    QTextDocument document;
    ASSERT_TRUE(GetParam().read(GetParam().sample(), document));
    // Both bullet items must share one QTextList, while the plain paragraph after them belongs to
    // none.
    QTextList* first = document.find("first item").block().textList();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(document.find("second item").block().textList(), first);
    EXPECT_EQ(first->count(), 2);
    // The bullet is written before the text, as the document gives it.
    EXPECT_EQ(markerOf(document, "first item"), QString::fromUtf16(u"\u2022"));
    EXPECT_EQ(markerOf(document, "second item"), QString::fromUtf16(u"\u2022"));
    EXPECT_EQ(document.find("plain").block().textList(), nullptr);
}

TEST_P(WordReaderSampleTest, KeepsTheTableAndThePicture)
{
    QTextDocument document;
    ASSERT_TRUE(GetParam().read(GetParam().sample(), document));
    const QList<QTextTable*> tables = tablesOf(document.rootFrame());
    ASSERT_EQ(tables.size(), 1);
    ASSERT_EQ(tables[0]->rows(), 2);
    ASSERT_EQ(tables[0]->columns(), 2);
    EXPECT_EQ(cellText(tables[0], 0, 0), "cell A1");
    EXPECT_EQ(cellText(tables[0], 0, 1), "cell B1");
    EXPECT_EQ(cellText(tables[0], 1, 0), "cell A2");
    EXPECT_EQ(cellText(tables[0], 1, 1), "cell B2");

    const QList<QImage> images = imagesOf(document);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].size(), QSize(40, 40));
    EXPECT_EQ(images[0].pixelColor(20, 20), QColor(Qt::blue));
}

TEST_P(WordReaderSampleTest, ReadsThroughTheRegistryByExtension)
{
    QTemporaryDir dir;
    // The path carries the format's extension, since readDocumentFromPath chooses the reader by
    // it.
    const QString path = dir.filePath(QStringLiteral("sample.") + GetParam().extension);
    testsupport::writeFile(path, GetParam().sample());
    const std::unique_ptr<QTextDocument> document = readDocumentFromPath(path);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->toPlainText().contains("cell B2"));
}

TEST_P(WordReaderSampleTest, EveryTruncationFailsOrReadsWithoutCrashing)
{
    const QByteArray sample = GetParam().sample();
    // Empty, seven bytes, a third, a half and all but the last 30 bytes: each cut must make the
    // read return false, never a partial document.
    for (const qsizetype cut : {qsizetype(0), qsizetype(7), sample.size() / 3, sample.size() / 2, sample.size() - 30}) {
        SCOPED_TRACE(cut);
        QTextDocument document;
        EXPECT_FALSE(GetParam().read(sample.left(cut), document));
    }
}

// The generator turns Format::name into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Formats, WordReaderSampleTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WordReadersTest, RegistryTakesEveryWordProcessingExtension)
{
    // Other extensions of each family are fed the existing samples; a .xml file must be taken as
    // WordML.
    const struct {
        const char* file;
        std::function<QByteArray()> bytes;
    } cases[] = {
        {"a.docm", testsupport::sampleDocx}, {"a.dotx", testsupport::sampleDocx},  {"a.ott", testsupport::sampleOdt},
        {"a.dot", testsupport::sampleDoc},   {"a.xml", testsupport::sampleWordML},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        testsupport::writeFile(path, c.bytes());
        const std::unique_ptr<QTextDocument> document = readDocumentFromPath(path);
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->toPlainText().contains("Report Title"));
    }
}

TEST(WordReadersTest, OpenOfficeOrgOneTextReadsWithTheOlderNames)
{
    QTemporaryDir dir;
    for (const char* name : {"old.sxw", "old.stw"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        testsupport::writeFile(path, testsupport::sampleSxw());
        const std::unique_ptr<QTextDocument> document = readDocumentFromPath(path);
        ASSERT_NE(document, nullptr);
        const QString text = textOf(*document);
        // The sample's opening lines, with the tab and the space before "underlined" kept as
        // written.
        EXPECT_TRUE(text.startsWith("Old heading\nBold words\tafter a tab underlined\n")) << text.toStdString();
        testsupport::expectInOrder(text, {"First item", "Second item", "Closing line"});
        // textOf keeps U+FFFC, so the picture just before the closing line shows as that
        // character.
        EXPECT_TRUE(text.endsWith("\uFFFCClosing line")) << text.toStdString();
        EXPECT_EQ(document->find("Old heading").blockFormat().headingLevel(), 2);
        const QTextCharFormat bold = formatOf(*document, "Bold words");
        EXPECT_EQ(bold.fontWeight(), QFont::Bold);
        EXPECT_EQ(bold.fontFamilies().toStringList(), QStringList("DejaVu Serif"));
        EXPECT_EQ(document->find("Bold words").blockFormat().alignment(), Qt::AlignHCenter);
        EXPECT_TRUE(formatOf(*document, "underlined").fontUnderline());
        // Numbered as the list style says: no suffix after the number.
        EXPECT_EQ(markerOf(*document, "Second item").toStdString(), "2");
        const QList<QTextTable*> tables = tablesOf(document->rootFrame());
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(cellText(tables[0], 1, 1), "B2");
        ASSERT_EQ(imagesOf(*document).size(), 1);
        EXPECT_EQ(imagesOf(*document)[0].pixelColor(5, 5), QColor(Qt::blue));
    }
}

TEST(WordReadersTest, DamagedPackagesAreRefused)
{
    // Fixture entries; replaced and without work on copies, so each case starts from the whole
    // package.
    const Entries docx = testsupport::sampleDocxEntries();
    const Entries odt = testsupport::sampleOdtEntries();
    const QByteArray documentXml = entryOf(docx, "word/document.xml");
    const QByteArray contentXml = entryOf(odt, "content.xml");
    const struct {
        const char* name;
        bool (*read)(const QByteArray&, QTextDocument&);
        QByteArray bytes;
    } cases[] = {
        {"docx: no zip", readDocxData, "PK\x03\x04 not really"},
        {"docx: main document cut", readDocxData,
         zipBytes(replaced(docx, "word/document.xml", documentXml.left(documentXml.size() / 2)))},
        {"docx: no main document", readDocxData, zipBytes(without(docx, "word/document.xml"))},
        {"docx: main document of another kind", readDocxData,
         zipBytes(replaced(docx, "word/document.xml", "<x:other xmlns:x=\"urn:x\"/>"))},
        {"docx: damaged styles", readDocxData, zipBytes(replaced(docx, "word/styles.xml", "<w:styles><w:style"))},
        {"docx: damaged relationships", readDocxData,
         zipBytes(replaced(docx, "word/_rels/document.xml.rels", "<Relationships><"))},
        {"odt: content cut", readOdtData,
         zipBytes(replaced(odt, "content.xml", contentXml.left(contentXml.size() - 40)))},
        {"odt: no content", readOdtData, zipBytes(without(odt, "content.xml"))},
        {"odt: content without text", readOdtData,
         zipBytes(replaced(odt, "content.xml",
                           "<office:document-content "
                           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:body/></"
                           "office:document-content>"))},
        {"fodt: not XML", readFlatOdtData, "\x00\x01\x02"},
        {"wordml: another root", readWordMLData, "<w:document xmlns:w=\"urn:w\"><w:body/></w:document>"},
        {"doc: compound file without text stream", readDocData, testsupport::compoundFile({{"Other", "x"}})},
        {"doc: no compound file", readDocData, QByteArray(4096, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        // Each case must be refused outright; nothing is asserted about what the document holds.
        EXPECT_FALSE(c.read(c.bytes, document));
    }
}

TEST(WordReadersTest, DamagedWordBinaryStructuresAreRefused)
{
    const QByteArray sample = testsupport::sampleDoc();
    // Sector 2 onwards holds the streams; the allocation table is sector 0.
    QByteArray cycle = sample;
    // The allocation table in sector 0 follows the 512-byte header, so sector n's next-sector
    // entry sits at 512 + 4n; setting sector 3's to 2 makes the chain run 2, 3, 2 forever.
    qToLittleEndian<quint32>(2, cycle.data() + 512 + 4 * 3); // sector 3 points back to 2
    QByteArray encrypted = sample;
    // Sector n starts at 512 * (n + 1), after the header, so the text stream's sector 2 begins at
    // 512 * 3.
    encrypted[512 * 3 + 11] = char(encrypted[512 * 3 + 11] | 0x01); // the encryption flag in the text stream
    QByteArray oldWord = sample;
    oldWord[512 * 3 + 2] = 0x65;
    QByteArray badSectorSize = sample;
    // Byte 30 of the compound-file header holds the sector size as a power of two.
    badSectorSize[30] = 20;
    QByteArray pieceTablePastEnd = sample;
    // The first piece's start, moved past the text stream (1Table is sector 12, after the header).
    qToLittleEndian<quint32>(0x7FFFFFF0, pieceTablePastEnd.data() + 512 * 13 + 5 + 12 + 2);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"chain cycle", cycle},
        {"encrypted", encrypted},
        {"older format", oldWord},
        {"sector size", badSectorSize},
        {"piece past the stream", pieceTablePastEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        EXPECT_FALSE(readDocData(c.bytes, document));
    }
}

TEST(WordReadersTest, AnEntryInflatingPastTheLimitIsRefused)
{
    // 70 MB of spaces inside the main document: it deflates to little.
    QByteArray huge = entryOf(testsupport::sampleDocxEntries(), "word/document.xml");
    // 70 MiB of spaces inserted before the body keep the XML well formed.
    huge.insert(huge.indexOf("<w:body>"), QByteArray(70 * 1024 * 1024, ' '));
    const QByteArray bomb = zipBytes(replaced(testsupport::sampleDocxEntries(), "word/document.xml", huge));
    // The package itself stays under 2 MiB, so only the inflated size can trip the limit.
    ASSERT_LT(bomb.size(), 2 * 1024 * 1024);
    QTextDocument document;
    EXPECT_FALSE(readDocxData(bomb, document));
}

TEST(WordReadersTest, DeeplyNestedTablesAreFlattenedPastTheBound)
{
    // Sixty levels of tables, far past kMaxTableDepth, each with one row and one cell.
    QByteArray nested = "<w:p><w:r><w:t>core</w:t></w:r></w:p>";
    for (int i = 0; i < 60; ++i)
        nested = "<w:tbl><w:tr><w:tc>" + nested + "</w:tc></w:tr></w:tbl>";
    const QByteArray xml = "<w:document xmlns:w=\"urn:w\"><w:body>" + nested
        + "<w:p><w:r><w:t>after</w:t></w:r></w:p></w:body></w:document>";
    QTextDocument document;
    ASSERT_TRUE(readDocxData(zipBytes(replaced(testsupport::sampleDocxEntries(), "word/document.xml", xml)), document));
    // Depth stops exactly at the bound; the deeper tables are flattened, not dropped, so "core" is
    // kept and still precedes "after".
    EXPECT_EQ(tableDepth(document.rootFrame()), kMaxTableDepth);
    const QString text = document.toPlainText();
    EXPECT_LT(text.indexOf("core"), text.indexOf("after"));
    EXPECT_GE(text.indexOf("core"), 0);
}

TEST(WordReadersTest, StylesBasedOnEachOtherDoNotLoop)
{
    // A is based on B and B on A; reading must still end, and A's own bold must apply.
    const QByteArray styles = R"(<w:styles xmlns:w="urn:w">
<w:style w:type="paragraph" w:styleId="A"><w:basedOn w:val="B"/><w:rPr><w:b/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="B"><w:basedOn w:val="A"/><w:rPr><w:i/></w:rPr></w:style></w:styles>)";
    const QByteArray xml
        = R"(<w:document xmlns:w="urn:w"><w:body><w:p><w:pPr><w:pStyle w:val="A"/></w:pPr><w:r><w:t>looped</w:t></w:r></w:p></w:body></w:document>)";
    Entries entries = replaced(testsupport::sampleDocxEntries(), "word/styles.xml", styles);
    QTextDocument document;
    ASSERT_TRUE(readDocxData(zipBytes(replaced(entries, "word/document.xml", xml)), document));
    EXPECT_EQ(formatOf(document, "looped").fontWeight(), QFont::Bold);
}

TEST(WordReadersTest, MergedCellsSpanRowsAndColumns)
{
    // A three-column grid: row 0 holds a cell spanning two columns and a cell that starts a
    // vertical merge; row 1 holds three cells, the last continuing the merge.
    const QByteArray docx
        = R"(<w:document xmlns:w="urn:w"><w:body><w:tbl><w:tblGrid><w:gridCol w:w="1"/><w:gridCol w:w="1"/><w:gridCol w:w="1"/></w:tblGrid>
<w:tr><w:tc><w:tcPr><w:gridSpan w:val="2"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:vMerge w:val="restart"/></w:tcPr><w:p><w:r><w:t>tall</w:t></w:r></w:p></w:tc></w:tr>
<w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr></w:tbl></w:body></w:document>)";
    // The same table in OpenDocument: covered cells fill the places taken by the spans.
    const QByteArray odt
        = R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:t" xmlns:text="urn:x"><office:body><office:text>
<table:table><table:table-column table:number-columns-repeated="3"/>
<table:table-row><table:table-cell table:number-columns-spanned="2"><text:p>wide</text:p></table:table-cell><table:covered-table-cell/><table:table-cell table:number-rows-spanned="2"><text:p>tall</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell/><table:table-cell/><table:covered-table-cell/></table:table-row></table:table></office:text></office:body></office:document>)";
    const struct {
        const char* name;
        std::function<bool(QTextDocument&)> read;
    } cases[] = {
        {"docx",
         [&](QTextDocument& d) {
             return readDocxData(zipBytes(replaced(testsupport::sampleDocxEntries(), "word/document.xml", docx)), d);
         }},
        {"fodt", [&](QTextDocument& d) { return readFlatOdtData(odt, d); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(c.read(document));
        const QList<QTextTable*> tables = tablesOf(document.rootFrame());
        ASSERT_EQ(tables.size(), 1);
        QTextTable* table = tables[0];
        ASSERT_EQ(table->rows(), 2);
        ASSERT_EQ(table->columns(), 3);
        // Spans are read off the anchor cells, and the tall cell keeps its text.
        EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 2);
        EXPECT_EQ(table->cellAt(0, 2).rowSpan(), 2);
        EXPECT_EQ(cellText(table, 0, 2), "tall");
    }
}

TEST(ZipPackageTest, BoundsEverySizeBeforeInflating)
{
    // Two 1000-byte entries, 3 MiB of zeros that deflate to almost nothing, and a mixed-case name
    // for lookup in another case.
    const QByteArray small(1000, 'a');
    const QByteArray zeros(3 * 1024 * 1024, '\0');
    const QByteArray zip = zipBytes({{"a.xml", small}, {"b.xml", small}, {"zeros.bin", zeros}, {"Mixed.Case", "x"}});
    // As the cases use them, ZipLimits holds a per-entry size, a total inflated across reads, an
    // inflation ratio and an entry count.
    const struct {
        const char* name;
        ZipLimits limits;
        const char* entry;
        bool readable;
    } cases[] = {
        {"within the limits", {}, "a.xml", true},
        {"any case", {}, "mixed.case", true},
        {"missing", {}, "c.xml", false},
        {"entry past its limit", {999, 1 << 30, 500, 100}, "a.xml", false},
        {"total past its limit", {1 << 20, 1500, 500, 100}, "b.xml", false},
        {"inflation ratio", {64 << 20, 256 << 20, 100, 100}, "zeros.bin", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZipPackage> package = ZipPackage::fromData(zip, c.limits);
        ASSERT_NE(package, nullptr);
        // The total is counted across reads: a.xml takes 1000 bytes, so b.xml would bring it to
        // 2000, past the 1500 allowed.
        if (QByteArray(c.name) == "total past its limit") {
            ASSERT_TRUE(package->read("a.xml").has_value());
        }
        EXPECT_EQ(package->read(c.entry).has_value(), c.readable);
    }
    // Four entries against a limit of three: refused when the package is opened, not when an entry
    // is read.
    EXPECT_EQ(ZipPackage::fromData(zip, {64 << 20, 256 << 20, 500, 3}), nullptr) << "entry count";
}

TEST(ZipPackageTest, DamagedDataIsRefused)
{
    const QByteArray payload(4000, 'q');
    QByteArray zip = zipBytes({{"a.txt", payload}}, true);
    // The payload is found verbatim in the zip, so changing one of its bytes changes the entry's
    // data.
    const qsizetype at = zip.indexOf(payload);
    ASSERT_GT(at, 0);
    zip[at + 100] = 'z'; // the checksum no longer matches
    std::unique_ptr<ZipPackage> package = ZipPackage::fromData(zip);
    // Damage may be caught on opening or on reading; either is accepted, but a read must never
    // succeed.
    if (package) {
        EXPECT_FALSE(package->read("a.txt").has_value());
    }
    // Losing the last ten bytes must stop the package from opening at all.
    EXPECT_EQ(ZipPackage::fromData(zip.left(zip.size() - 10)), nullptr);
}

TEST(CompoundFileTest, FindsStreamsAndRefusesBrokenChains)
{
    // 5000 bytes fill several 512-byte sectors, so "First" needs a chain; "Second" fits in one.
    const QByteArray a(5000, 'a'), b(100, 'b');
    const QByteArray file = testsupport::compoundFile({{"First", a}, {"Second", b}});
    const std::optional<CompoundFile> parsed = CompoundFile::parse(file);
    ASSERT_TRUE(parsed.has_value());
    // Streams are compared only over their stated length.
    EXPECT_EQ(parsed->stream("First")->left(5000), a);
    EXPECT_EQ(parsed->stream("Second")->left(100), b);
    EXPECT_FALSE(parsed->stream("Third").has_value());

    QByteArray selfLoop = file;
    // Sector 2's next-sector entry points at itself; the file still parses, but a stream whose
    // chain runs through sector 2 can't be read.
    qToLittleEndian<quint32>(2, selfLoop.data() + 512 + 4 * 2);
    const auto looped = CompoundFile::parse(selfLoop);
    ASSERT_TRUE(looped.has_value());
    EXPECT_FALSE(looped->stream("First").has_value());
    // Only the header and a few bytes: refused at parse.
    EXPECT_FALSE(CompoundFile::parse(file.left(600)).has_value());
}

TEST(WordReadersTest, NumberedListsCountAcrossLevelsAndLists)
{
    // A list of two levels (the second restarting under each item of the
    // first), a paragraph between, the list going on, and a list of its own
    // that starts at four.
    const QByteArray docxNumbering
        = R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/></w:lvl><w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="lowerLetter"/></w:lvl></w:abstractNum>
<w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:start w:val="4"/><w:numFmt w:val="upperRoman"/></w:lvl></w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="2"/></w:num>)";
    // One numbered paragraph at the given level of the given list id.
    const auto docxItem = [](const char* words, int list, int level) {
        return QByteArray("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"") + QByteArray::number(level) + "\"/><w:numId w:val=\""
            + QByteArray::number(list) + "\"/></w:numPr></w:pPr><w:r><w:t>" + words + "</w:t></w:r></w:p>";
    };
    const QByteArray docxBody = docxItem("one", 1, 0) + docxItem("one-a", 1, 1) + docxItem("one-b", 1, 1)
        + docxItem("two", 1, 0) + docxItem("two-a", 1, 1) + "<w:p><w:r><w:t>between</w:t></w:r></w:p>"
        + docxItem("three", 1, 0) + docxItem("four", 2, 0);
    // The same two lists in WordML, with listDef and list in place of abstractNum and num.
    const QByteArray wordMLLists
        = R"(<w:listDef w:listDefId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:nfc w:val="0"/></w:lvl><w:lvl w:ilvl="1"><w:start w:val="1"/><w:nfc w:val="4"/></w:lvl></w:listDef>
<w:listDef w:listDefId="1"><w:lvl w:ilvl="0"><w:start w:val="4"/><w:nfc w:val="1"/></w:lvl></w:listDef>
<w:list w:ilfo="1"><w:ilst w:val="0"/></w:list><w:list w:ilfo="2"><w:ilst w:val="1"/></w:list>)";
    const auto wordMLItem = [](const char* words, int list, int level) {
        return QByteArray("<w:p><w:pPr><w:listPr><w:ilvl w:val=\"") + QByteArray::number(level) + "\"/><w:ilfo w:val=\""
            + QByteArray::number(list) + "\"/></w:listPr></w:pPr><w:r><w:t>" + words + "</w:t></w:r></w:p>";
    };
    const QByteArray wordMLBody = wordMLItem("one", 1, 0) + wordMLItem("one-a", 1, 1) + wordMLItem("one-b", 1, 1)
        + wordMLItem("two", 1, 0) + wordMLItem("two-a", 1, 1) + "<w:p><w:r><w:t>between</w:t></w:r></w:p>"
        + wordMLItem("three", 1, 0) + wordMLItem("four", 2, 0);
    // Style N numbers two levels, each with a "." suffix; style R is Roman from 4.
    const QByteArray odtStyles
        = R"(<text:list-style style:name="N"><text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix="."/><text:list-level-style-number text:level="2" style:num-format="a" style:num-suffix="."/></text:list-style>
<text:list-style style:name="R"><text:list-level-style-number text:level="1" style:num-format="I" text:start-value="4" style:num-suffix="."/></text:list-style>)";
    const QByteArray odtBody = R"(<text:list text:style-name="N">
<text:list-item><text:p>one</text:p><text:list><text:list-item><text:p>one-a</text:p></text:list-item><text:list-item><text:p>one-b</text:p></text:list-item></text:list></text:list-item>
<text:list-item><text:p>two</text:p><text:list><text:list-item><text:p>two-a</text:p></text:list-item></text:list></text:list-item></text:list>
<text:p>between</text:p>
<text:list text:style-name="N" text:continue-numbering="true"><text:list-item><text:p>three</text:p></text:list-item></text:list>
<text:list text:style-name="R"><text:list-item><text:p>four</text:p></text:list-item></text:list>)";
    // The plain paragraph in between carries no marker at all.
    const QList<QPair<const char*, const char*>> expected
        = {{"one", "1."},   {"one-a", "a."}, {"one-b", "b."}, {"two", "2."},
           {"two-a", "a."}, {"three", "3."}, {"four", "IV."}, {"between", ""}};
    // Lists that go on by name past another, and items that restart them.
    const QByteArray odtRestarts
        = R"(<text:list xml:id="first" text:style-name="N"><text:list-item><text:p>one</text:p></text:list-item></text:list>
<text:list text:style-name="N"><text:list-item><text:p>fresh</text:p></text:list-item></text:list>
<text:list text:style-name="N" text:continue-list="first"><text:list-item><text:p>two</text:p></text:list-item>
<text:list-item text:start-value="7"><text:p>seven</text:p></text:list-item><text:list-item><text:p>eight</text:p></text:list-item></text:list>)";
    const struct {
        const char* name;
        std::function<bool(QTextDocument&)> read;
        QList<QPair<const char*, const char*>> markers;
    } cases[] = {
        {"docx", [&](QTextDocument& d) { return readDocxData(docx(docxBody, docxNumbering), d); }, expected},
        {"wordml",
         [&](QTextDocument& d) { return readWordMLData(testsupport::wordMLWithBody(wordMLBody, wordMLLists), d); },
         expected},
        {"fodt", [&](QTextDocument& d) { return readFlatOdtData(testsupport::flatOdtWithBody(odtBody, odtStyles), d); },
         expected},
        {"odt restarts",
         [&](QTextDocument& d) {
             return readOdtData(zipBytes(testsupport::odtEntriesWithBody(odtRestarts, odtStyles)), d);
         },
         {{"one", "1."}, {"fresh", "1."}, {"two", "2."}, {"seven", "7."}, {"eight", "8."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(c.read(document));
        for (const auto& [words, marker] : c.markers)
            EXPECT_EQ(markerOf(document, words), QString(marker)) << words;
        // Each level is a list of its own.
        const QTextList* inner = document.find("one-a").block().textList();
        // Checked only where the reader put the sub-item in a list; there it must be a different
        // list from its parent's.
        if (inner) {
            EXPECT_NE(inner, document.find("one").block().textList());
        }
    }
}

TEST(WordReadersTest, KeepsRunFormatsAndTheDocumentDefaults)
{
    // One run each of plain, underlined, struck, yellow-highlighted, superscript and subscript
    // text.
    const QByteArray docxBody
        = R"(<w:p><w:r><w:t xml:space="preserve">plain </w:t></w:r><w:r><w:rPr><w:u w:val="single"/></w:rPr><w:t>under</w:t></w:r>
<w:r><w:rPr><w:strike/></w:rPr><w:t>struck</w:t></w:r><w:r><w:rPr><w:highlight w:val="yellow"/></w:rPr><w:t>marked</w:t></w:r>
<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:t>high</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="subscript"/></w:rPr><w:t>low</w:t></w:r></w:p>)";
    // The same six looks as OpenDocument text styles; "-33%" lowers the run as a subscript.
    const QByteArray odtStyles
        = R"(<style:style style:name="U" style:family="text"><style:text-properties style:text-underline-style="solid"/></style:style>
<style:style style:name="S" style:family="text"><style:text-properties style:text-line-through-style="solid"/></style:style>
<style:style style:name="M" style:family="text"><style:text-properties fo:background-color="#ffff00"/></style:style>
<style:style style:name="H" style:family="text"><style:text-properties style:text-position="super 58%"/></style:style>
<style:style style:name="L" style:family="text"><style:text-properties style:text-position="-33% 58%"/></style:style>)";
    const QByteArray odtBody
        = R"(<text:p>plain <text:span text:style-name="U">under</text:span><text:span text:style-name="S">struck</text:span><text:span text:style-name="M">marked</text:span><text:span text:style-name="H">high</text:span><text:span text:style-name="L">low</text:span></text:p>)";
    const struct {
        const char* name;
        std::function<bool(QTextDocument&)> read;
    } cases[] = {
        {"docx", [&](QTextDocument& d) { return readDocxData(docx(docxBody), d); }},
        {"wordml", [&](QTextDocument& d) { return readWordMLData(testsupport::wordMLWithBody(docxBody), d); }},
        {"fodt",
         [&](QTextDocument& d) { return readFlatOdtData(testsupport::flatOdtWithBody(odtBody, odtStyles), d); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(c.read(document));
        const QTextCharFormat plain = formatOf(document, "plain");
        // All three formats must give the same default family and size to unstyled text.
        EXPECT_EQ(plain.font().family(), "DejaVu Serif");
        EXPECT_EQ(plain.fontPointSize(), 11);
        EXPECT_FALSE(plain.fontUnderline());
        EXPECT_TRUE(formatOf(document, "under").fontUnderline());
        EXPECT_TRUE(formatOf(document, "struck").fontStrikeOut());
        EXPECT_FALSE(formatOf(document, "under").fontStrikeOut());
        EXPECT_EQ(formatOf(document, "marked").background().color(), QColor(255, 255, 0));
        EXPECT_EQ(formatOf(document, "plain").background().style(), Qt::NoBrush);
        EXPECT_EQ(formatOf(document, "high").verticalAlignment(), QTextCharFormat::AlignSuperScript);
        EXPECT_EQ(formatOf(document, "low").verticalAlignment(), QTextCharFormat::AlignSubScript);
    }
}

TEST(WordReadersTest, OdtStylesWhoseParentsLoopEnd)
{
    // A and B name each other as parent, and Self names itself; both chains must end.
    const QByteArray styles
        = R"(<style:style style:name="A" style:family="paragraph" style:parent-style-name="B"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="B" style:family="paragraph" style:parent-style-name="A"><style:text-properties fo:font-style="italic"/></style:style>
<style:style style:name="Self" style:family="paragraph" style:parent-style-name="Self"><style:text-properties fo:color="#0000ff"/></style:style>)";
    const QByteArray body
        = R"(<text:p text:style-name="A">looped</text:p><text:p text:style-name="Self">itself</text:p>)";
    QTextDocument document;
    ASSERT_TRUE(readFlatOdtData(testsupport::flatOdtWithBody(body, styles), document));
    // Both styles of the loop still apply: bold from A and italic from B.
    EXPECT_EQ(formatOf(document, "looped").fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatOf(document, "looped").fontItalic());
    EXPECT_EQ(formatOf(document, "itself").foreground().color(), QColor(0, 0, 255));
    // The family's default style still lies under both.
    EXPECT_EQ(formatOf(document, "itself").fontPointSize(), 11);
}

TEST(WordReadersTest, APictureMetManyTimesIsDecodedOnce)
{
    // 16 MB decoded: a hundred copies would hold more than the document's
    // whole budget allows.
    constexpr int kCopies = 100;
    // 2000 × 2000 pixels at 4 bytes each is 16,000,000 bytes a decode.
    const QByteArray png = testsupport::pngBytes(QSize(2000, 2000), Qt::blue);
    QByteArray rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    QByteArray docxBody, odtBody, wordMLBody;
    for (int i = 0; i < kCopies; ++i) {
        // Each reference by a relationship of its own, all to the same part.
        rels += "<Relationship Id=\"p" + QByteArray::number(i)
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
              "Target=\"media/image1.png\"/>";
        docxBody += "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"127000\" "
                    "cy=\"127000\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"p"
            + QByteArray::number(i)
            + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
        odtBody
            += R"(<text:p><draw:frame svg:width="10pt" svg:height="10pt"><draw:image xlink:href="Pictures/image1.png"/></draw:frame></text:p>)";
        // Only the first WordML paragraph carries the picture's data; the rest refer to it by
        // name.
        wordMLBody += i == 0
            ? "<w:p><w:r><w:pict><w:binData w:name=\"wordml://big.png\">" + png.toBase64()
                + "</w:binData><v:shape style=\"width:10pt;height:10pt\"><v:imagedata "
                  "src=\"wordml://big.png\"/></v:shape></w:pict></w:r></w:p>"
            : QByteArray(
                R"(<w:p><w:r><w:pict><v:shape style="width:10pt;height:10pt"><v:imagedata src="wordml://big.png"/></v:shape></w:pict></w:r></w:p>)");
    }
    rels += "</Relationships>";
    Entries docxEntries = replaced(testsupport::docxEntriesWithBody(docxBody), "word/_rels/document.xml.rels", rels);
    docxEntries = replaced(docxEntries, "word/media/image1.png", png);
    const Entries odtEntries = replaced(testsupport::odtEntriesWithBody(odtBody), "Pictures/image1.png", png);
    const struct {
        const char* name;
        std::function<bool(QTextDocument&)> read;
    } cases[] = {
        {"docx", [&](QTextDocument& d) { return readDocxData(zipBytes(docxEntries), d); }},
        {"odt", [&](QTextDocument& d) { return readOdtData(zipBytes(odtEntries), d); }},
        {"wordml", [&](QTextDocument& d) { return readWordMLData(testsupport::wordMLWithBody(wordMLBody), d); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(c.read(document));
        const QList<QTextImageFormat> pictures = testsupport::imageFormatsOf(document);
        // One image format for each reference, but all must name the same resource.
        EXPECT_EQ(pictures.size(), kCopies);
        QSet<QString> names;
        for (const QTextImageFormat& picture : pictures)
            names.insert(picture.name());
        EXPECT_EQ(names.size(), 1);
    }
}

TEST(WordReadersTest, ImageBudgetRefusesPicturesPastItsLimit)
{
    const QByteArray png = testsupport::pngBytes(QSize(100, 100), Qt::red);
    // 100,000 bytes: two 40,000-byte decodes fit (80,000), a third would need 120,000 and is
    // refused, and a 4-byte picture still fits in the 20,000 left.
    ImageBudget budget(100 * 100 * 4 * 5 / 2);
    EXPECT_FALSE(budget.decode(png).isNull());
    EXPECT_FALSE(budget.decode(png).isNull());
    EXPECT_TRUE(budget.decode(png).isNull());
    EXPECT_FALSE(budget.decode(testsupport::pngBytes(QSize(1, 1), Qt::red)).isNull()) << "what is left still serves";
    // A default budget still refuses bytes that are no picture.
    EXPECT_TRUE(ImageBudget().decode(QByteArray("not a picture")).isNull());
}

// The builders of a document's stories share its pictures: a picture named
// in two stories is decoded once, and one budget holds for all of them.
TEST(WordReadersTest, StoriesOfADocumentShareItsPicturesAndTheirBudget)
{
    const QByteArray png = testsupport::pngBytes(QSize(100, 100), Qt::red);
    int loads = 0;
    const auto load = [&] {
        ++loads;
        return std::optional<QByteArray>(png);
    };
    // 60,000 bytes: one 100 × 100 picture (40,000) fits, but a second different one would bring
    // the total to 80,000.
    DocumentPictures pictures(100 * 100 * 4 * 3 / 2);
    QTextDocument body, header;
    {
        RichTextBuilder bodyBuilder(body, &pictures);
        EXPECT_TRUE(bodyBuilder.addImage(QStringLiteral("part:a.png"), load, {}));
        // The header builder takes the body builder's pictures, so both draw on one cache and one
        // budget.
        RichTextBuilder headerBuilder(header, &bodyBuilder.pictures());
        EXPECT_TRUE(headerBuilder.addImage(QStringLiteral("part:a.png"), load, {}));
        EXPECT_FALSE(headerBuilder.addImage(QStringLiteral("part:b.png"), load, {})) << "past the document's budget";
    }
    // Two loads: a.png once for the body, none for its reuse in the header, and b.png once before
    // the budget refuses it.
    EXPECT_EQ(loads, 2);
    const auto decoded = [](const QTextDocument& document) {
        return document.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("word-image:1"))).value<QImage>();
    };
    EXPECT_FALSE(decoded(body).isNull());
    // Equal cache keys mean both documents hold the very same decoded image.
    EXPECT_EQ(decoded(body).cacheKey(), decoded(header).cacheKey());
}

TEST(WordReadersTest, DocxPictureOfBodyHeaderAndFooterIsDecodedOnce)
{
    const QByteArray picture
        = R"(<w:p><w:r><w:drawing><wp:inline><wp:extent cx="508000" cy="508000"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed="rId3"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)";
    // The section names a default header and footer through relationships rH and rF.
    const QByteArray sections
        = R"(<w:sectPr><w:headerReference w:type="default" r:id="rH"/><w:footerReference w:type="default" r:id="rF"/></w:sectPr>)";
    Entries entries = testsupport::docxEntriesWithBody(picture + sections);
    const QByteArray namespaces
        = R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture")";
    const QByteArray imageRelationship
        = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/></Relationships>)";
    // Header and footer parts each embed the picture through relationship rId3 in their own
    // relationships part, pointing at the same media file.
    for (const char* story : {"hdr", "ftr"}) {
        const QString part = QStringLiteral("word/%1.xml").arg(QLatin1String(story));
        entries.append({part, "<w:" + QByteArray(story) + namespaces + ">" + picture + "</w:" + story + ">"});
        entries.append({QStringLiteral("word/_rels/%1.xml.rels").arg(QLatin1String(story)), imageRelationship});
    }
    // The main part's relationships gain rH and rF so the reader can reach both parts.
    for (auto& [name, bytes] : entries)
        if (name == u"word/_rels/document.xml.rels")
            bytes.replace(
                "</Relationships>",
                R"(<Relationship Id="rH" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="hdr.xml"/><Relationship Id="rF" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="ftr.xml"/></Relationships>)");

    QTextDocument body;
    ASSERT_TRUE(readDocxData(zipBytes(entries), body));
    const PageFurniture* furniture = PageFurniture::find(body);
    ASSERT_NE(furniture, nullptr);
    const auto decoded = [](const QTextDocument* document) {
        return document
            ? document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("word-image:1"))).value<QImage>()
            : QImage();
    };
    const QImage inBody = decoded(&body);
    ASSERT_FALSE(inBody.isNull());
    EXPECT_EQ(decoded(furniture->header(PageKind::Default)).cacheKey(), inBody.cacheKey());
    EXPECT_EQ(decoded(furniture->footer(PageKind::Default)).cacheKey(), inBody.cacheKey());
}

namespace {

// A bare 1-bit bitmap with a two-colour palette, as clipboards keep it:
// black with a white column on the left; headerBytes 40 or the core header's
// 12.
QByteArray bareBitmap(QSize size, int headerBytes)
{
    // One plane, one bit per pixel; the core header stores 2-byte sizes and 3-byte palette
    // entries, the 40-byte header 4-byte sizes and 4-byte entries.
    QByteArray dib;
    const auto put = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            dib.append(char(value >> (8 * i)));
    };
    put(quint32(headerBytes), 4);
    if (headerBytes == 12) {
        put(quint32(size.width()), 2);
        put(quint32(size.height()), 2);
        put(1, 2);
        put(1, 2);
        dib.append("\0\0\0\xff\xff\xff", 6); // black, white
    } else {
        put(quint32(size.width()), 4);
        put(quint32(size.height()), 4);
        put(1, 2);
        put(1, 2);
        for (int i = 0; i < 6; ++i)
            put(0, 4); // no compression, size, resolution, colours
        dib.append("\0\0\0\0\xff\xff\xff\0", 8);
    }
    // Rows are padded to whole 4-byte words: width 9 gives ((9 + 31) / 32) * 4 = 4 bytes. Each
    // row's first byte 0x80 sets only the leftmost pixel to palette index 1, white.
    const int rowBytes = ((size.width() + 31) / 32) * 4;
    for (int y = 0; y < size.height(); ++y) {
        dib.append('\x80');
        dib.append(QByteArray(rowBytes - 1, '\0'));
    }
    return dib;
}

} // namespace

TEST(WordReadersTest, ImageBudgetDecodesEveryPictureTypeTheReadersHandIt)
{
    const QByteArray bmp = testsupport::bmpBytes(QSize(40, 20));
    QByteArray absurdPalette = bareBitmap(QSize(8, 8), 40);
    // Offset 32 of the 40-byte header is the colours-used count, set far beyond what the bytes
    // could hold.
    qToLittleEndian<quint32>(0x7FFFFFFF, absurdPalette.data() + 32);
    const struct {
        const char* name;
        QByteArray bytes;
        QSize pixels; // empty: refused
    } cases[] = {
        {"png", testsupport::pngBytes(QSize(40, 20)), QSize(40, 20)},
        {"jpeg", testsupport::jpegBytes(QSize(40, 20), 3), QSize(40, 20)},
        {"cmyk jpeg", testsupport::jpegBytes(QSize(40, 20), 4), QSize(40, 20)},
        {"gif", testsupport::gifBytes(QSize(40, 20)), QSize(40, 20)},
        {"bmp", bmp, QSize(40, 20)},
        {"bitmap without its file header", bmp.mid(14), QSize(40, 20)},
        {"1-bit bitmap without its file header", bareBitmap(QSize(9, 3), 40), QSize(9, 3)},
        {"core bitmap without its file header", bareBitmap(QSize(9, 3), 12), QSize(9, 3)},
        {"tiff, first page", testsupport::tiffPagesBytes({QSize(40, 20), QSize(5, 5)}), QSize(40, 20)},
        // 150 dpi: one inch by half an inch.
        {"placeable metafile", testsupport::wmfBytes(QSize(1440, 720)), QSize(150, 75)},
        {"svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="10"><rect width="30" height="10" fill="red"/></svg>)",
         QSize(30, 10)},
        // 150 dpi of its frame (40 by 20 pixels at 96 dpi) across, in the
        // shape of its bounds.
        {"emf", testsupport::emfBytes(QSize(40, 20), Qt::red), QSize(61, 29)},
        {"emf cut inside its header", testsupport::emfBytes(QSize(40, 20), Qt::red).left(60), {}},
        {"header of a picture too large", testsupport::pngHeaderOnly(QSize(30000, 30000)), {}},
        {"bitmap header without pixels", bmp.mid(14, 40), {}},
        {"bitmap with an absurd palette", absurdPalette, {}},
        {"truncated metafile", testsupport::wmfBytes(QSize(1440, 720)).left(40), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default budget for each case, so earlier decodes take none of it.
        const QImage image = ImageBudget().decode(c.bytes);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.pixels);
    }
    // 300 by 150 inches, drawn at less than its resolution to stay within
    // bounds, not refused.
    const QImage huge = ImageBudget().decode(testsupport::wmfBytes(QSize(30000, 15000), Qt::red, 100));
    EXPECT_LE(huge.width(), kMaxImageSide);
    EXPECT_GT(huge.width(), 2000);
    // The picture keeps its 2:1 shape after being scaled down.
    EXPECT_EQ(huge.width(), 2 * huge.height());
    // A metafile that gives no size of its own is drawn some inches wide,
    // whatever its units, in the shape of its window.
    for (const QSize units : {QSize(144, 72), QSize(20000, 10000)}) {
        SCOPED_TRACE(units.width());
        const QImage bare = ImageBudget().decode(testsupport::wmfBytes(units, Qt::red, std::nullopt));
        EXPECT_GT(bare.width(), 600);
        EXPECT_LT(bare.width(), 1200);
        EXPECT_NEAR(double(bare.width()) / bare.height(), 2, 0.02);
        EXPECT_EQ(bare.pixelColor(bare.width() / 2, bare.height() / 2), QColor(Qt::red));
    }
    // The bitmaps keep their pixels, bottom row first as stored.
    const QImage bitmap = ImageBudget().decode(bareBitmap(QSize(9, 3), 40));
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(bitmap.pixelColor(1, 0), QColor(Qt::black));
    const QImage metafile = ImageBudget().decode(testsupport::wmfBytes(QSize(1440, 720)));
    ASSERT_FALSE(metafile.isNull());
    // (75, 37) is the middle of the 150 × 75 picture.
    EXPECT_EQ(metafile.pixelColor(75, 37), QColor(Qt::red));

    // Pictures of every type take their share of the budget.
    const QByteArray tiff = testsupport::tiffPagesBytes({QSize(100, 100)});
    // 60,000 bytes: the first 40,000-byte TIFF fits, the second is refused.
    ImageBudget budget(100 * 100 * 4 * 3 / 2);
    EXPECT_FALSE(budget.decode(tiff).isNull());
    EXPECT_TRUE(budget.decode(tiff).isNull());
}

TEST(WordReadersTest, PictureSizesThatAreNoNumbersFallBackToPixels)
{
    // Extents are passed as raw strings so non-numbers and overflowing numbers can be tried.
    const auto drawing = [](const char* cx, const char* cy) {
        return QByteArray("<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"") + cx + "\" cy=\"" + cy
            + "\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip "
              "r:embed=\"rId3\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></"
              "w:p>";
    };
    // Four drawings, each with an infinite, NaN or overflowing extent; a finite cy beside an
    // infinite cx still falls back in both directions.
    const QByteArray docxBody
        = drawing("inf", "inf") + drawing("nan", "nan") + drawing("-inf", "127000") + drawing("1e400", "1e400");
    // 1e999 overflows a double and nan is no number, so neither gives a usable size.
    const QByteArray wordMLBody = "<w:p><w:r><w:pict><w:binData w:name=\"wordml://a.png\">"
        + testsupport::pngBytes(QSize(40, 40), Qt::blue).toBase64()
        + R"(</w:binData><v:shape style="width:1e999pt;height:nan"><v:imagedata src="wordml://a.png"/></v:shape></w:pict></w:r></w:p>)";
    const QByteArray odtBody
        = "<text:p><draw:frame svg:width=\"1e999in\" svg:height=\"inf\"><draw:image><office:binary-data>"
        + testsupport::pngBytes(QSize(40, 40), Qt::blue).toBase64()
        + "</office:binary-data></draw:image></draw:frame></text:p>";
    const struct {
        const char* name;
        std::function<bool(QTextDocument&)> read;
        int pictures;
    } cases[] = {
        {"docx", [&](QTextDocument& d) { return readDocxData(docx(docxBody), d); }, 4},
        {"wordml", [&](QTextDocument& d) { return readWordMLData(testsupport::wordMLWithBody(wordMLBody), d); }, 1},
        {"fodt", [&](QTextDocument& d) { return readFlatOdtData(testsupport::flatOdtWithBody(odtBody), d); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        ASSERT_TRUE(c.read(document));
        const QList<QTextImageFormat> pictures = testsupport::imageFormatsOf(document);
        ASSERT_EQ(pictures.size(), c.pictures);
        // The 40-pixel picture, a pixel a point.
        const double pixels = 40 * layoutUnitsPerPoint();
        for (const QTextImageFormat& picture : pictures) {
            EXPECT_TRUE(std::isfinite(picture.width()) && std::isfinite(picture.height()));
            EXPECT_DOUBLE_EQ(picture.width(), pixels);
            EXPECT_DOUBLE_EQ(picture.height(), pixels);
        }
        // Layout must also end with a finite size, not just the stored formats.
        const QSizeF laidOut = document.documentLayout()->documentSize();
        EXPECT_TRUE(std::isfinite(laidOut.width()) && std::isfinite(laidOut.height()));
    }
}

TEST(WordReadersTest, ADocumentPastTheCharacterBoundIsRefusedNotCut)
{
    // Each element asks for a thousand spaces: three times the bound in all.
    QByteArray spaces;
    // Each element asks for 1000 spaces plus an "x", so the loop requests about three times
    // kMaxDocumentCharacters.
    for (qint64 i = 0; i < 3 * kMaxDocumentCharacters / 1000; ++i)
        spaces += "<text:s text:c=\"1000\"/>x";
    QTextDocument document;
    EXPECT_FALSE(readFlatOdtData(
        testsupport::flatOdtWithBody("<text:p>start" + spaces + "</text:p><text:p>after</text:p>"), document));
    // The read fails, but what was built stays within the bound; the +1 is the final paragraph
    // separator that characterCount always includes.
    EXPECT_LE(document.characterCount(), kMaxDocumentCharacters + 1);
}

TEST(WordReadersTest, LongTablesAreBuiltRowByRow)
{
    // Built one row at a time, each row rebuilding the table, this would take
    // minutes.
    constexpr int kRows = 40000; // within the document's cell budget
    QByteArray rows;
    for (int i = 0; i < kRows; ++i)
        rows += "<w:tr><w:tc><w:p><w:r><w:t>r" + QByteArray::number(i)
            + "</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr>";
    QTextDocument document;
    ASSERT_TRUE(readDocxData(docx("<w:tbl><w:tblGrid><w:gridCol w:w=\"1\"/><w:gridCol w:w=\"1\"/></w:tblGrid>" + rows
                                  + "</w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>"),
                             document));
    const QList<QTextTable*> tables = tablesOf(document.rootFrame());
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables[0]->rows(), kRows);
    EXPECT_EQ(tables[0]->columns(), 2);
    // The last row's text proves every row was built and kept in order.
    EXPECT_EQ(cellText(tables[0], kRows - 1, 0), QString("r%1").arg(kRows - 1));
    EXPECT_GT(document.toPlainText().indexOf("after"), document.toPlainText().indexOf(QString("r%1").arg(kRows - 1)));
}

TEST(WordReadersTest, TablesPastTheDocumentsCellBoundRefuseIt)
{
    QTextDocument document;
    bool complete = true;
    {
        RichTextBuilder builder(document);
        const int columns = kMaxTableColumns;
        // Ten rows more than the cell bound allows at the widest table.
        const qint64 rows = kMaxTableCells / columns + 10;
        builder.beginTable(QList<double>(columns, 1.0));
        for (qint64 r = 0; r < rows; ++r) {
            builder.beginRow();
            for (int c = 0; c < columns; ++c) {
                builder.beginCell();
                builder.addText(QString("%1.%2").arg(r).arg(c), {});
            }
            builder.endRow();
        }
        builder.endTable();
        complete = builder.isComplete();
    }
    EXPECT_FALSE(complete);
    qint64 cells = 0;
    for (QTextTable* table : tablesOf(document.rootFrame()))
        cells += qint64(table->rows()) * table->columns();
    EXPECT_LE(cells, kMaxTableCells);
}

TEST(WordReadersTest, ACellOfMoreParagraphsThanCanBeDrawnInTimeIsRefused)
{
    // Cells past the widest table flow into its last one.
    QByteArray row = "<w:tbl><w:tr>";
    // One row of kMaxTableColumns + kMaxCellParagraphs cells: the overflow lands in the last cell,
    // giving it more paragraphs than the bound.
    for (int c = 0; c < kMaxTableColumns + kMaxCellParagraphs; ++c)
        row += "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>";
    row += "</w:tr></w:tbl>";
    QTextDocument document;
    EXPECT_FALSE(readDocxData(docx(row), document));
    // A long cell within the bound is read.
    QByteArray cell = "<w:tbl><w:tr><w:tc>"
        + QByteArray("<w:p><w:r><w:t>p</w:t></w:r></w:p>").repeated(kMaxCellParagraphs / 2) + "</w:tc></w:tr></w:tbl>";
    // The same document is read into again; half the bound must pass.
    EXPECT_TRUE(readDocxData(docx(cell), document));
}

TEST(WordReadersTest, AMillionCellTableIsRefusedNotLaidOutForMinutes)
{
    // 100,000 rows of 10 cells: a million cells in each format.
    constexpr int kRows = 100000, kColumns = 10;
    QByteArray docxRows, rtfRows;
    docxRows.reserve(kRows * 200);
    for (int r = 0; r < kRows; ++r) {
        docxRows += "<w:tr>";
        rtfRows += "\\trowd";
        for (int c = 0; c < kColumns; ++c) {
            docxRows += "<w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc>";
            // Cell right edges step by 500 twips.
            rtfRows += "\\cellx" + QByteArray::number((c + 1) * 500);
        }
        // Each row is marked as in the table, then has ten cells and ends.
        rtfRows += "\\intbl" + QByteArray("c\\cell ").repeated(kColumns) + "\\row\n";
        docxRows += "</w:tr>";
    }
    QTextDocument document;
    // The DOCX zips down to a small package; the refusal must come from the cell count, not from
    // the size.
    const QByteArray packed = docx("<w:tbl>" + docxRows + "</w:tbl>");
    EXPECT_FALSE(readDocxData(packed, document));
    EXPECT_FALSE(readRtfData("{\\rtf1\\ansi " + rtfRows + "}", document, QString()));
}

TEST(ZipPackageTest, AnEntryClaimingLessThanItInflatesToIsRefused)
{
    const QByteArray payload(3 * 1024 * 1024, 'w');
    QByteArray zip = zipBytes({{"a.xml", payload}});
    // The uncompressed size in the local header (offset 22) and in the
    // central directory (offset 24) both say 100 bytes.
    const qsizetype local = zip.indexOf("PK\x03\x04");
    const qsizetype central = zip.indexOf("PK\x01\x02");
    ASSERT_GE(local, 0);
    ASSERT_GT(central, local);
    qToLittleEndian<quint32>(100, zip.data() + local + 22);
    qToLittleEndian<quint32>(100, zip.data() + central + 24);
    std::unique_ptr<ZipPackage> package = ZipPackage::fromData(zip);
    if (package) {
        EXPECT_FALSE(package->read("a.xml").has_value());
    }
    // The same of a package's main document.
    QByteArray lying = zipBytes(testsupport::sampleDocxEntries());
    const qsizetype localName = lying.indexOf("word/document.xml");
    // The central-directory copy of the name is searched for from the first central header onward.
    const qsizetype centralName = lying.indexOf("word/document.xml", lying.indexOf("PK\x01\x02"));
    ASSERT_GT(localName, 30);
    ASSERT_GT(centralName, localName);
    // A local header takes 30 bytes before the name, with the uncompressed size at +22; a central
    // header takes 46, with it at +24.
    qToLittleEndian<quint32>(10, lying.data() + localName - 30 + 22);
    qToLittleEndian<quint32>(10, lying.data() + centralName - 46 + 24);
    QTextDocument document;
    // The main document lies about its size the same way and must make the whole read fail.
    EXPECT_FALSE(readDocxData(lying, document));
}
