// Headers, footers, page fields and notes as each word-processing reader
// places them beside the body: the same small document in every format.
#include "platform/text/PageFurniture.h"
#include "platform/text/odf/OdtReader.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Word6Builder.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

using namespace platform::text;

namespace {

// Every fixture holds: a default header "Header words" with page number and
// page count fields, a first-page header "First words", an even-page header
// "Even words", a default footer "Footer words", a body "Body text" with a
// footnote "Footnote words" and an endnote "Endnote words"; the header 36
// points from the top edge, the footer 54 from the bottom.
struct Format {
    // Shown by gtest as the parameter's name and used to name each instantiated test.
    const char* name;
    // Builds the fixture's file bytes fresh for each test.
    std::function<QByteArray()> build;
    bool (*read)(const QByteArray&, QTextDocument&);
    // The marks that NotesWithTheirMarks expects in the body and on the notes: "1" for the
    // footnote and "i" for the endnote.
    const char* footnoteMark;
    const char* endnoteMark;
    // Pages of a kind without a footer of their own print the default one;
    // else none.
    bool footerForEveryKind;
};

// A top margin of 0.5 inch is 36 points and a bottom margin of 0.75 inch is 54 points. These are
// the header and footer distances that HeadersAndFootersByKindOfPage expects.
const char kOdtPageLayout[] = R"(<style:page-layout style:name="pm1">
<style:page-layout-properties fo:margin-top="0.5in" fo:margin-bottom="0.75in"/></style:page-layout>)";

// Standard is the master page the fixture's body uses, and it carries every story. Other is
// defined but unused here; MasterPageOfTheFirstParagraphAndNotesOutOfPlace uses it. The header's
// page number and page count hold 3 and 9 as their shown text.
const char kOdtMasterPage[] = R"(<style:master-page style:name="Other" style:page-layout-name="pm1">
<style:header><text:p>Other words</text:p></style:header></style:master-page>
<style:master-page style:name="Standard" style:page-layout-name="pm1">
<style:header><text:p>Header words <text:page-number text:select-page="current">3</text:page-number> of <text:page-count>9</text:page-count></text:p></style:header>
<style:header-left><text:p>Even words</text:p></style:header-left>
<style:header-first><text:p>First words</text:p></style:header-first>
<style:footer><text:p>Footer words</text:p></style:footer>
</style:master-page>)";

// One paragraph holding a footnote cited "1" and an endnote cited "i". Their bodies must end up in
// the furniture's notes, leaving "Body text1 more" followed by "i" in the body.
const char kOdtBody[]
    = R"(<text:p>Body text<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Footnote words</text:p></text:note-body></text:note> more<text:note text:id="n2" text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>Endnote words</text:p></text:note-body></text:note></text:p>)";

QByteArray odtWithFurniture()
{
    // The default styles.xml is replaced by one holding the page layout and master pages, so a
    // packaged ODT carries the same furniture as the flat one.
    auto entries = testsupport::odtEntriesWithBody(kOdtBody);
    for (auto& [name, bytes] : entries)
        if (name == u"styles.xml")
            bytes = testsupport::odtStyles(kOdtPageLayout, kOdtMasterPage);
    return testsupport::zipBytes(entries);
}

// The same content as odtWithFurniture, in a single flat XML file.
QByteArray flatOdtWithFurniture() { return testsupport::flatOdtWithBody(kOdtBody, kOdtPageLayout, kOdtMasterPage); }

QByteArray rtfWithFurniture()
{
    // \facingp turns on separate even and odd headers, and \titlepg turns on a first-page header.
    // \headery720 and \footery1080 are twips, 36 and 54 points. \aftnnrlc asks for lower-case
    // roman endnote numbers, which gives the mark "i". \ftnalt makes the second note an endnote.
    return R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times;}}\facingp\aftnnrlc
\sectd\titlepg\headery720\footery1080
{\header\pard\plain Header words {\field{\*\fldinst PAGE}{\fldrslt 3}} of {\field{\*\fldinst{ NUMPAGES }}{\fldrslt 9}}\par}
{\headerl\pard Even words\par}{\headerf\pard First words\par}{\footer\pard Footer words\par}
\pard\plain Body text{\super\chftn}{\footnote\pard\plain{\super\chftn} Footnote words}
 more{\super\chftn}{\footnote\ftnalt\pard\plain{\super\chftn} Endnote words\par}\par})";
}

QByteArray le32(quint32 v)
{
    // Four bytes, least significant first, as the position tables of the binary fixtures store
    // them.
    QByteArray bytes(4, '\0');
    qToLittleEndian(v, bytes.data());
    return bytes;
}

// Character positions as a table of the Word 97 file holds them.
QByteArray positions(const QList<quint32>& cps)
{
    // Concatenates one 4-byte value per position, in the order given.
    QByteArray bytes;
    for (quint32 cp : cps)
        bytes += le32(cp);
    return bytes;
}

constexpr int kSeparatorStories = 6;

// The body, then its footnote, header and endnote stories.
testsupport::DocBuilder docBuilderWithFurniture()
{
    // The stories follow each other in one text stream: body, footnotes, headers, endnotes. The
    // tables added below point into it by character position.
    testsupport::DocBuilder b;
    // The two \x02 characters stand at offsets 9 and 15 of this 17-character paragraph. These are
    // the positions given to tables 2 and 46 below.
    b.paragraph({{"Body text\x02 more\x02\r", {}}});
    const QString footnote = "\x02 Footnote words\r";
    b.paragraph({{footnote, {}}});
    // The empty strings add no paragraph but still take an entry in the story table, so the story
    // after each one starts where the one before it ended.
    const QStringList headers = {"Even words\r",
                                 "Header words \x13 PAGE \x14"
                                 "3\x15 of \x13 NUMPAGES \x14"
                                 "9\x15\r",
                                 "",
                                 "Footer words\r",
                                 "First words\r",
                                 ""};
    // Six empty separator stories plus one start for the first header give seven zeros. One end
    // for each of the six header entries follows, 13 positions in all.
    QList<quint32> storyStarts(kSeparatorStories + 1, 0); // the notes' separators are empty
    for (const QString& story : headers) {
        if (!story.isEmpty())
            b.paragraph({{story, {}}});
        // Each entry records where the next story begins: the running sum of the lengths of the
        // stories so far.
        storyStarts.append(storyStarts.last() + quint32(story.size()));
    }
    const QString endnote = "\x02 Endnote words\r";
    b.paragraph({{endnote, {}}});
    // The footnote and endnote lengths are their paragraphs' character counts. The header length
    // is the last story start, the end of all the header stories together.
    b.setStoryLengths(quint32(footnote.size()), storyStarts.last(), quint32(endnote.size()));
    // The body positions 9 and 17 pair the footnote reference at offset 9 with the paragraph's
    // end.
    b.addTablePart(2, positions({9, 17}) + QByteArray("\x01\x00", 2));
    // The footnote's text runs from 0 to its own length within the footnote story.
    b.addTablePart(3, positions({0, quint32(footnote.size())}));
    // The same layout for the endnote, whose reference stands at body offset 15.
    b.addTablePart(46, positions({15, 17}) + QByteArray("\x01\x00", 2));
    b.addTablePart(47, positions({0, quint32(endnote.size())}));
    // The story table built above, with 13 positions.
    b.addTablePart(11, positions(storyStarts));
    b.addTablePart(31, QByteArray("\x01\x00", 2) + QByteArray(32, '\0')); // facing pages
    b.setSections({{17, -1}});
    // The 720 and 1080 here are the same numbers the RTF and DOCX fixtures give for the header and
    // footer distances. The test expects them to come out as 36 and 54 points.
    b.setFirstSectionSprms(testsupport::sprm8(0x300A, 1) + testsupport::sprm16(0xB017, 720)
                           + testsupport::sprm16(0xB018, 1080));
    return b;
}

// The finished file for the "doc" entry of kFormats.
QByteArray docWithFurniture() { return docBuilderWithFurniture().build({}); }

// Word 6 lists only the stories a document has: here two of the notes'
// separators, and the section's headers but its even and first footers.
QByteArray word6WithFurniture()
{
    using testsupport::word6Sprm16;
    using testsupport::word6Sprm8;
    // The same stories as docBuilderWithFurniture, in the Word 6 layout. Unlike the Word 97
    // fixture, the story table lists only the stories present, with no empty entries.
    testsupport::Word6Builder b;
    b.paragraph({{"Body text\x02 more\x02\r", {}}});
    const QByteArray footnote = "\x02 Footnote words\r";
    b.paragraph({{footnote, {}}});
    // The two single-character separator stories come first, then the four header and footer
    // stories that this section has.
    const QList<QByteArray> headers = {"-\r",
                                       "+\r",
                                       "Even words\r",
                                       "Header words \x13 PAGE \x14"
                                       "3\x15 of \x13 NUMPAGES \x14"
                                       "9\x15\r",
                                       "Footer words\r",
                                       "First words\r"};
    // Starts at 0, with one end appended for each story: seven positions for six stories.
    QList<quint32> storyStarts = {0};
    for (const QByteArray& story : headers) {
        b.paragraph({{story, {}}});
        storyStarts.append(storyStarts.last() + quint32(story.size()));
    }
    const QByteArray endnote = "\x02 Endnote words\r";
    b.paragraph({{endnote, {}}});
    b.setStoryLengths(quint32(footnote.size()), storyStarts.last(), quint32(endnote.size()));
    // The same note references and note texts as in the Word 97 fixture, under the same table
    // numbers.
    b.addPart(2, positions({9, 17}) + QByteArray("\x01\x00", 2));
    b.addPart(3, positions({0, quint32(footnote.size())}));
    b.addPart(46, positions({15, 17}) + QByteArray("\x01\x00", 2));
    b.addPart(47, positions({0, quint32(endnote.size())}));
    b.addPart(11, positions(storyStarts));
    // Facing pages; the footnote separator and continuation notice.
    b.addPart(31, QByteArray("\x01\x05", 2) + QByteArray(82, '\0'));
    // The section's settings: the header and footer distances 720 and 1080, as in the other binary
    // fixture, among others.
    b.setSectionSprms(word6Sprm8(143, 1) + word6Sprm16(156, 720) + word6Sprm16(157, 1080) + word6Sprm8(153, 0x1B));
    return b.build();
}

// The WordprocessingML namespace, spliced into every part's root element.
#define W_NS "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""

// Wraps paragraphs in a root element of the given name carrying the w namespace, for example
// <w:hdr ...>...</w:hdr>.
const auto wordStory = [](const char* root, const QByteArray& paragraphs) {
    return QByteArray("<w:") + root + " " W_NS ">" + paragraphs + "</w:" + root + ">";
};

// A DOCX whose main part relates to headers 1 to 3, footer 1, the notes and
// the settings; the parts themselves are those given.
QByteArray docxWithParts(const QByteArray& body, const QList<QPair<QString, QByteArray>>& parts)
{
    // The relationships that kDocxSection and the note references name. rH2 uses an absolute
    // target, so the reader must resolve both relative and package-absolute paths to find
    // header2.xml.
    const QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rH1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header1.xml"/>
<Relationship Id="rH2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="/word/header2.xml"/>
<Relationship Id="rH3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" Target="header3.xml"/>
<Relationship Id="rF1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" Target="footer1.xml"/>
<Relationship Id="rN1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/>
<Relationship Id="rN2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes" Target="endnotes.xml"/>
<Relationship Id="rS" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>
</Relationships>)";
    // Starts from the minimal package, replaces its relationships, and adds the given parts. A
    // part left out of parts is then named by a relationship but absent from the zip.
    auto entries = testsupport::docxEntriesWithBody(body);
    for (auto& [name, bytes] : entries)
        if (name == u"word/_rels/document.xml.rels")
            bytes = rels;
    entries.append(parts);
    return testsupport::zipBytes(entries);
}

// Header 1 is the default, 2 the first-page and 3 the even-page header, and footer 1 the default
// footer. w:header="720" and w:footer="1080" are twentieths of a point, 36 and 54 points.
// w:titlePg turns on the first-page header.
const char kDocxSection[]
    = R"(<w:sectPr><w:headerReference w:type="default" r:id="rH1"/><w:headerReference w:type="first" r:id="rH2"/><w:headerReference w:type="even" r:id="rH3"/><w:footerReference w:type="default" r:id="rF1"/><w:pgMar w:top="1440" w:bottom="1440" w:header="720" w:footer="1080"/><w:titlePg/></w:sectPr>)";

// Besides the separator with id -1, the parts hold footnote 1 and footnote 2. The fixture body
// cites only footnote 1. NoteMarks cites 2 as well, and also -1 to show that a separator is not
// read as a note.
const char kDocxFootnotes[]
    = R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>Footnote words</w:t></w:r></w:p></w:footnote><w:footnote w:id="2"><w:p><w:r><w:t>Second words</w:t></w:r></w:p></w:footnote>)";

// Endnote 0 is the continuation separator. Endnotes 1 and 2 hold text, as with the footnotes.
const char kDocxEndnotes[]
    = R"(<w:endnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:endnote><w:endnote w:id="1"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t>Endnote words</w:t></w:r></w:p></w:endnote><w:endnote w:id="2"><w:p><w:r><w:t>Last words</w:t></w:r></w:p></w:endnote>)";

// The first entry is header1.xml, the default header. PageFieldsInHeaders replaces parts[0] on the
// strength of this order.
QList<QPair<QString, QByteArray>> docxFurnitureParts()
{
    return {
        {"word/header1.xml",
         wordStory(
             "hdr",
             R"(<w:p><w:r><w:t xml:space="preserve">Header words </w:t></w:r><w:fldSimple w:instr=" PAGE \* MERGEFORMAT "><w:r><w:t>3</w:t></w:r></w:fldSimple><w:r><w:t xml:space="preserve"> of </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> NUMPAGES </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>9</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)")},
        {"word/header2.xml", wordStory("hdr", "<w:p><w:r><w:t>First words</w:t></w:r></w:p>")},
        {"word/header3.xml", wordStory("hdr", "<w:p><w:r><w:t>Even words</w:t></w:r></w:p>")},
        {"word/footer1.xml", wordStory("ftr", "<w:p><w:r><w:t>Footer words</w:t></w:r></w:p>")},
        {"word/footnotes.xml", wordStory("footnotes", kDocxFootnotes)},
        {"word/endnotes.xml", wordStory("endnotes", kDocxEndnotes)},
        {"word/settings.xml", wordStory("settings", "<w:evenAndOddHeaders/>")},
    };
}

// The footnote reference is superscript as written. The endnote reference has no run properties,
// so NotesWithTheirMarks checks what the reader gives it.
QByteArray docxWithFurniture()
{
    const QByteArray body
        = R"(<w:p><w:r><w:t>Body text</w:t></w:r><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="1"/></w:r><w:r><w:t xml:space="preserve"> more</w:t></w:r><w:r><w:endnoteReference w:id="1"/></w:r></w:p>)";
    return docxWithParts(body + kDocxSection, docxFurnitureParts());
}

bool readRtf(const QByteArray& data, QTextDocument& document) { return readRtfData(data, document, QString()); }

// Only the two OpenDocument formats are expected to show the default footer on first and even
// pages. Their master page has a footer but no first or left footer of its own.
const Format kFormats[] = {
    {"odt", odtWithFurniture, readOdtData, "1", "i", true},
    {"fodt", flatOdtWithFurniture, readFlatOdtData, "1", "i", true},
    {"rtf", rtfWithFurniture, readRtf, "1", "i", false},
    {"doc", docWithFurniture, readDocData, "1", "i", false},
    {"doc6", word6WithFurniture, readDocData, "1", "i", false},
    {"docx", docxWithFurniture, readDocxData, "1", "i", false},
};

// gtest prints a parameter with this overload in failure messages, naming the format instead of
// dumping the struct's bytes.
void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

QString textOf(const QTextDocument* document) { return document ? document->toPlainText() : QStringLiteral("<none>"); }

// The text carrying a character property, and its value, in order.
QList<QPair<QString, int>> marked(const QTextDocument& document, int property)
{
    QList<QPair<QString, int>> found;
    // Walks every fragment of every block. Each fragment carrying the property adds its text
    // together with the property's integer value, in document order.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(property))
                found.append({it.fragment().text(), it.fragment().charFormat().intProperty(property)});
    return found;
}

QStringList noteMarks(const PageFurniture* furniture)
{
    QStringList marks;
    // A null furniture gives an empty list, matching the cases that expect no notes.
    if (furniture)
        for (const Note& note : furniture->notes())
            marks.append(note.mark);
    return marks;
}

// Each test below runs once per entry of kFormats, named by the format.
class PageFurnitureReaderTest : public ::testing::TestWithParam<Format> { };

TEST_P(PageFurnitureReaderTest, HeadersAndFootersByKindOfPage)
{
    QTextDocument body;
    ASSERT_TRUE(GetParam().read(GetParam().build(), body));
    const PageFurniture* furniture = PageFurniture::find(body);
    ASSERT_NE(furniture, nullptr);
    ASSERT_EQ(furniture->sectionCount(), 1);
    EXPECT_TRUE(furniture->section(0).titlePage);
    // All six fixtures ask for separate even and odd headers: \facingp, settings.xml, header-left,
    // or the facing-pages entries of the binary files.
    EXPECT_TRUE(furniture->evenAndOddHeaders);
    EXPECT_TRUE(textOf(furniture->header(PageKind::Default)).startsWith("Header words"));
    EXPECT_EQ(textOf(furniture->header(PageKind::First)), "First words");
    EXPECT_EQ(textOf(furniture->header(PageKind::Even)), "Even words");
    EXPECT_EQ(textOf(furniture->footer(PageKind::Default)), "Footer words");
    // Pages of the first and even kinds have no footer of their own in any fixture.
    // footerForEveryKind decides whether they borrow the default footer or print none.
    for (PageKind kind : {PageKind::First, PageKind::Even})
        EXPECT_EQ(textOf(furniture->footer(kind)), GetParam().footerForEveryKind ? "Footer words" : "<none>");
    // 36 and 54 points are what every fixture states in its own units: inches in ODT, twips in RTF
    // and DOCX.
    EXPECT_NEAR(furniture->headerDistance, 36, 0.5);
    EXPECT_NEAR(furniture->footerDistance, 54, 0.5);

    // The default header holds two fields, page number first and page count second, in the order
    // they stand in the text.
    const auto fields = marked(*furniture->header(PageKind::Default), kPageFieldProperty);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_EQ(fields[0].second, int(PageField::PageNumber));
    EXPECT_EQ(fields[1].second, int(PageField::PageCount));
    // Every header, footer and note text contains "words", so the body must not contain it: none
    // of that text may stay in the body.
    EXPECT_FALSE(body.toPlainText().contains("words")) << body.toPlainText().toStdString();
}

// A section naming no header or footer of a kind keeps the previous one's.
TEST(DocxPageFurniture, LastSectionInheritsHeadersAndFooters)
{
    QTextDocument body;
    // The first section names every header and footer; the last only its
    // even header (the first one's).
    const QByteArray xml
        = R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="rH1"/><w:headerReference w:type="first" r:id="rH2"/><w:headerReference w:type="even" r:id="rH3"/><w:footerReference w:type="default" r:id="rF1"/></w:sectPr></w:pPr><w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t>Two</w:t></w:r></w:p><w:sectPr><w:headerReference w:type="even" r:id="rH2"/><w:titlePg/></w:sectPr>)";
    // The first section names every story, while the last names only an even header, pointing at
    // header2.xml. The checks show that the last section takes its even header from its own
    // reference and keeps the first section's default header, first-page header and default
    // footer.
    ASSERT_TRUE(readDocxData(docxWithParts(xml, docxFurnitureParts()), body));
    const PageFurniture* furniture = PageFurniture::find(body);
    ASSERT_NE(furniture, nullptr);
    EXPECT_TRUE(textOf(furniture->header(PageKind::Default)).startsWith("Header words"));
    EXPECT_EQ(textOf(furniture->header(PageKind::First)), "First words");
    // rH2 points at header2.xml, whose text is "First words".
    EXPECT_EQ(textOf(furniture->header(PageKind::Even)), "First words");
    EXPECT_EQ(textOf(furniture->footer(PageKind::Default)), "Footer words");
    // The paragraph-level sectPr ends section 0 after "One"; the body-level one closes section 1.
    // Only the latter sets titlePg.
    ASSERT_EQ(furniture->sectionCount(), 2);
    EXPECT_FALSE(furniture->section(0).titlePage);
    EXPECT_TRUE(furniture->section(1).titlePage);
}

TEST_P(PageFurnitureReaderTest, NotesWithTheirMarks)
{
    QTextDocument body;
    ASSERT_TRUE(GetParam().read(GetParam().build(), body));
    PageFurniture* furniture = PageFurniture::find(body);
    ASSERT_NE(furniture, nullptr);
    // The footnote comes first and the endnote second, in the order their references stand in the
    // body.
    ASSERT_EQ(furniture->notes().size(), 2u);
    EXPECT_EQ(furniture->notes()[0].kind, Note::Kind::Footnote);
    EXPECT_EQ(furniture->notes()[0].mark, GetParam().footnoteMark);
    EXPECT_EQ(furniture->noteText(0).toPlainText(), "Footnote words");
    EXPECT_EQ(furniture->notes()[1].kind, Note::Kind::Endnote);
    EXPECT_EQ(furniture->notes()[1].mark, GetParam().endnoteMark);
    EXPECT_EQ(furniture->noteText(1).toPlainText(), "Endnote words");

    // The marks stand in the body where the notes were, the notes' text not.
    const QList<QPair<QString, int>> expected{{GetParam().footnoteMark, 0}, {GetParam().endnoteMark, 1}};
    // Each mark stays in the body carrying the index of its note in notes(): 0 for the footnote
    // and 1 for the endnote.
    EXPECT_EQ(marked(body, kNoteReferenceProperty), expected);
    EXPECT_EQ(body.toPlainText().trimmed(),
              QStringLiteral("Body text%1 more%2").arg(GetParam().footnoteMark, GetParam().endnoteMark));
    // The footnote mark must print raised in every format. The DOCX fixture states superscript,
    // the ODT fixtures do not.
    EXPECT_EQ(testsupport::formatOf(body, GetParam().footnoteMark).verticalAlignment(),
              QTextCharFormat::AlignSuperScript);
}

// The test name is the format's name, for example
// Formats/PageFurnitureReaderTest.NotesWithTheirMarks/odt.
INSTANTIATE_TEST_SUITE_P(Formats, PageFurnitureReaderTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A paragraph names its master page; a note inside a note or a header is
// not read as one (no depth to recurse into); a note without a body keeps
// its mark.
TEST(OdtPageFurniture, MasterPageOfTheFirstParagraphAndNotesOutOfPlace)
{
    // Paragraph style P9 names the master page "Other", so the first paragraph, which uses P9,
    // chooses that master page in place of Standard.
    const QByteArray automatic = QByteArray(kOdtPageLayout)
        + R"(<style:style style:name="P9" style:family="paragraph" style:master-page-name="Other"/>)";
    const QByteArray master = R"(<style:master-page style:name="Other" style:page-layout-name="pm1">
<style:header><text:p>Other words<text:note><text:note-citation>7</text:note-citation><text:note-body><text:p>in header</text:p></text:note-body></text:note></text:p></style:header></style:master-page>)";
    const QByteArray body
        = R"(<text:p text:style-name="P9">Body<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>outer<text:note><text:note-citation>2</text:note-citation><text:note-body><text:p>inner</text:p></text:note-body></text:note></text:p></text:note-body></text:note><text:note><text:note-citation>3</text:note-citation></text:note></text:p>)";
    QTextDocument document;
    ASSERT_TRUE(readFlatOdtData(testsupport::flatOdtWithBody(body, automatic, master), document));
    PageFurniture* furniture = PageFurniture::find(document);
    ASSERT_NE(furniture, nullptr);
    // The note in Other's header is dropped while the header text remains.
    EXPECT_EQ(textOf(furniture->header(PageKind::Default)), "Other words");
    EXPECT_FALSE(furniture->section(0).titlePage);
    EXPECT_EQ(furniture->footer(PageKind::Default), nullptr);
    // Note 2, nested inside note 1, and the note in the header are not counted. The note with no
    // body is still counted as the second note.
    ASSERT_EQ(furniture->notes().size(), 2u);
    // The nested note's "inner" is not part of the outer note's text.
    EXPECT_EQ(furniture->noteText(0).toPlainText(), "outer");
    EXPECT_EQ(furniture->notes()[1].mark, "3");
    // A note without a body has empty text but keeps its citation "3" as its mark.
    EXPECT_EQ(furniture->noteText(1).toPlainText(), "");
    // Marks 1 and 3 stay in the body; the nested note's 2 does not.
    EXPECT_EQ(document.toPlainText(), "Body13");
}

} // namespace

namespace {

// Marks of the writer's own, notes without a mark, notes inside headers,
// later sections' headers and files cut inside a note.
TEST(RtfPageFurniture, MarksStoriesAndDamage)
{
    const struct {
        const char* name;
        QByteArray body;
        const char* text; // of the body
        QStringList marks; // of the notes, in order
        const char* header; // default header's text
    } cases[] = {
        {"literal mark", R"(A{\super *}{\footnote\pard{\super *} star})", "A*", {"*"}, "<none>"},
        {"no mark", R"(A{\footnote\pard plain})", "A1", {"1"}, "<none>"},
        {"mark followed by text has no note", R"(A{\super\chftn}B{\footnote\pard x})", "A1B1", {"1"}, "<none>"},
        {"page number character", R"({\header\pard p\chpgn\par}body)", "body", {}, "p1"},
        {"note in header left out", R"({\header\pard H{\footnote N}\par}body)", "body", {}, "H"},
        {"a later section's own header", R"({\header\pard One\par}a\sect{\header\pard Two\par}b)", "a\nb", {}, "Two"},
        {"cut inside a note", R"(Body{\super\chftn}{\footnote\pard{\super\chftn} cut)", "Body1", {"1"}, "<none>"},
        {"cut inside a header", R"(Body{\header\pard cut)", "Body", {}, "cut"},
    };
    // Each body is wrapped in a minimal RTF header and group. A body may leave groups open, as the
    // damaged cases do, and the reader must still succeed.
    for (const auto& c : cases) {
        QTextDocument document;
        ASSERT_TRUE(readRtfData("{\\rtf1\\ansi " + c.body + "}", document, QString())) << c.name;
        EXPECT_EQ(document.toPlainText().trimmed(), c.text) << c.name;
        const PageFurniture* furniture = PageFurniture::find(document);
        // In the first case, a superscript "*" right before the note becomes its mark. In the
        // second, a note with no mark of its own gets the number 1 written into the body. In the
        // third, the \chftn before B is left as body text and the note gets a number of its own.
        EXPECT_EQ(noteMarks(furniture), c.marks) << c.name;
        // In the later-section case, the default header is "Two", the header of the section the
        // document ends in.
        EXPECT_EQ(furniture ? textOf(furniture->header(PageKind::Default)) : QStringLiteral("<none>"), c.header)
            << c.name;
    }
}

TEST(RtfPageFurniture, PageNumberCharacterIsMarked)
{
    QTextDocument document;
    // \chpgn in a footer prints a page number. The reader writes "1" as its text.
    ASSERT_TRUE(readRtfData(R"({\rtf1{\footer\pard Page \chpgn\par}x})", document, QString()));
    const PageFurniture* furniture = PageFurniture::find(document);
    ASSERT_NE(furniture, nullptr);
    // The "1" is marked as a page-number field, so it is replaced by each page's number when
    // printed.
    const QList<QPair<QString, int>> expected{{"1", int(PageField::PageNumber)}};
    EXPECT_EQ(marked(*furniture->footer(PageKind::Default), kPageFieldProperty), expected);
}

} // namespace

namespace {

// Damaged tables of the stories leave the stories out, never the body.
TEST(DocPageFurniture, DamagedStoryTablesKeepTheBody)
{
    // Each case takes the intact doc fixture and either changes one of its tables through the
    // builder or overwrites four bytes of the built stream. It then checks that the body text
    // survives and counts which notes and which default header are still read.
    const struct {
        const char* name;
        std::function<void(testsupport::DocBuilder&)> damage;
        int notes;
        bool header;
        qsizetype patchAt = 0; // in the WordDocument stream
        quint32 patchValue = 0;
    } cases[] = {
        {"header table cut short",
         [](auto& b) {
             // Three positions cannot describe the header stories, so the header is lost while
             // both notes remain.
             b.addTablePart(11, positions({0, 0, 0}));
         },
         2, false},
        {"header story past its document",
         [](auto& b) { b.addTablePart(11, positions(QList<quint32>(13, 0) << 90000)); }, 2, false},
        {"reference past the body",
         [](auto& b) {
             // A footnote reference at 9000 lies outside the 17-character body, so only the
             // endnote remains.
             b.addTablePart(2, positions({9000, 17}) + QByteArray("\x01\x00", 2));
         },
         1, true},
        {"note text past its document",
         [](auto& b) {
             // A footnote text ending at 9000 overruns the footnote story. Both notes are still
             // expected.
             b.addTablePart(3, positions({0, 9000}));
         },
         2, true},
        {"note text table missing", [](auto& b) { b.addTablePart(3, {}); }, 2, true},
        // The lengths of the header and footnote documents in the file information block.
        {"stories longer than the text", {}, 1, false, 64 + 20, 100000},
        {"story length negative", {}, 0, false, 64 + 16, 0xFFFFFFF0},
    };
    for (const auto& c : cases) {
        testsupport::DocBuilder b = docBuilderWithFurniture();
        if (c.damage)
            c.damage(b);
        auto streams = b.streams({});
        // patchAt 0 means no patch. Otherwise four little-endian bytes are overwritten in
        // streams[0], which this code takes to be the WordDocument stream.
        if (c.patchAt)
            qToLittleEndian(c.patchValue, streams[0].second.data() + c.patchAt);
        QTextDocument document;
        // Damage to the stories must never make the read fail.
        ASSERT_TRUE(readDocData(testsupport::compoundFile(streams), document)) << c.name;
        EXPECT_TRUE(document.toPlainText().startsWith("Body text")) << c.name;
        const PageFurniture* furniture = PageFurniture::find(document);
        // A missing furniture counts as zero notes, so the damaged cases need not find one at all.
        EXPECT_EQ(furniture ? int(furniture->notes().size()) : 0, c.notes) << c.name;
        // A missing furniture or a missing default header both count as no header.
        EXPECT_EQ(furniture && furniture->header(PageKind::Default), c.header) << c.name;
    }
}

} // namespace

namespace {

// Renders each marked fragment as text=value, separated by spaces. For example, footnotes 1 and 2
// with indexes 0 and 1 give "1=0 2=1".
QString markedText(const QTextDocument& document, int property)
{
    QString text;
    // Pairs come in document order, so the string also checks the order of the marks.
    for (const auto& [fragment, value] : marked(document, property))
        text += fragment + QLatin1Char('=') + QString::number(value) + QLatin1Char(' ');
    return text.trimmed();
}

// Numbering, marks the document writes itself, and references the notes
// parts do not hold.
TEST(DocxPageFurniture, NoteMarks)
{
    const struct {
        const char* name;
        QByteArray paragraph;
        const char* text; // of the body
        QStringList marks; // of the notes, in order
        const char* marked; // mark=index in the body
        QStringList texts; // of the notes
    } cases[] = {
        {"numbered in order",
         R"(<w:r><w:t>A</w:t><w:footnoteReference w:id="1"/><w:t>B</w:t><w:footnoteReference w:id="2"/><w:t>C</w:t><w:endnoteReference w:id="1"/><w:endnoteReference w:id="2"/></w:r>)",
         "A1B2Ciii",
         {"1", "2", "i", "ii"},
         "1=0 2=1 i=2 ii=3",
         {"Footnote words", "Second words", "Endnote words", "Last words"}},
        {"written mark takes no number",
         R"(<w:r><w:t>A</w:t><w:footnoteReference w:customMarkFollows="1" w:id="1"/><w:t>*</w:t></w:r><w:r><w:t>B</w:t><w:footnoteReference w:id="2"/></w:r>)",
         "A*B1",
         {"*", "1"},
         "*=0 1=1",
         {"Footnote words", "Second words"}},
        {"written mark in the next run",
         R"(<w:r><w:footnoteReference w:customMarkFollows="true" w:id="2"/></w:r><w:r><w:t>+</w:t></w:r>)",
         "+",
         {"+"},
         "+=0",
         {"Second words"}},
        {"written mark never written",
         R"(<w:r><w:t>A</w:t><w:footnoteReference w:customMarkFollows="1" w:id="1"/></w:r>)",
         "A",
         {},
         "",
         {}},
        {"separator and unknown ids",
         R"(<w:r><w:t>A</w:t><w:footnoteReference w:id="-1"/><w:endnoteReference w:id="0"/><w:footnoteReference w:id="77"/><w:t>B</w:t></w:r>)",
         "AB",
         {},
         "",
         {}},
    };
    // In the first case, footnotes are numbered 1 and 2 and endnotes i and ii. Indexes run on from
    // footnotes to endnotes (i=2, ii=3), and the body reads "A1B2C" followed by "iii", that is "i"
    // then "ii".
    for (const auto& c : cases) {
        QTextDocument document;
        // Each case is one body paragraph, read against the full set of parts from
        // docxFurnitureParts.
        ASSERT_TRUE(readDocxData(docxWithParts("<w:p>" + c.paragraph + "</w:p>", docxFurnitureParts()), document))
            << c.name;
        // A custom mark takes the next text of the document as its mark. The next numbered note in
        // the same case is then 1, not 2. A custom mark with no following text yields no note at
        // all.
        EXPECT_EQ(document.toPlainText().trimmed(), c.text) << c.name;
        PageFurniture* furniture = PageFurniture::find(document);
        // References to separator ids (-1 and 0) and to an id the parts lack (77) are left out
        // without adding a note or a mark.
        EXPECT_EQ(noteMarks(furniture), c.marks) << c.name;
        EXPECT_EQ(markedText(document, kNoteReferenceProperty), c.marked) << c.name;
        QStringList texts;
        // Collects note texts in note order; a null furniture gives an empty list.
        for (int i = 0; furniture && i < int(furniture->notes().size()); ++i)
            texts.append(furniture->noteText(i).toPlainText());
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

// Page number and count fields written either way, and fields that are
// neither.
TEST(DocxPageFurniture, PageFieldsInHeaders)
{
    // The expected strings write each field's result followed by its PageField value. Per the
    // fixture test above, PageNumber gives 1 and PageCount gives 2.
    const struct {
        const char* name;
        QByteArray paragraph;
        const char* marked; // result=PageField in the header
    } cases[] = {
        {"simple page", R"(<w:fldSimple w:instr="PAGE"><w:r><w:t>4</w:t></w:r></w:fldSimple><w:r><w:t>x</w:t></w:r>)",
         "4=1"},
        {"complex page, instruction split",
         R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PA</w:instrText></w:r><w:r><w:instrText>GE \* arabic</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>2</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t>x</w:t></w:r>)",
         "2=1"},
        {"simple page count", R"(<w:fldSimple w:instr=" NUMPAGES "><w:r><w:t>8</w:t></w:r></w:fldSimple>)", "8=2"},
        {"other fields",
         R"(<w:fldSimple w:instr="DATE"><w:r><w:t>today</w:t></w:r></w:fldSimple><w:r><w:fldChar w:fldCharType="begin"/><w:instrText>AUTHOR</w:instrText><w:fldChar w:fldCharType="separate"/><w:t>me</w:t><w:fldChar w:fldCharType="end"/></w:r>)",
         ""},
        {"page field inside another field's result",
         R"(<w:r><w:fldChar w:fldCharType="begin"/><w:instrText>IF 1 = 1 "</w:instrText><w:fldChar w:fldCharType="begin"/><w:instrText>PAGE</w:instrText><w:fldChar w:fldCharType="separate"/><w:t>5</w:t><w:fldChar w:fldCharType="end"/><w:instrText>"</w:instrText><w:fldChar w:fldCharType="separate"/><w:t>5</w:t><w:fldChar w:fldCharType="end"/><w:t>x</w:t></w:r>)",
         ""},
    };
    for (const auto& c : cases) {
        auto parts = docxFurnitureParts();
        // Only the default header is replaced; all other parts stay as in docxFurnitureParts.
        parts[0].second = wordStory("hdr", "<w:p>" + c.paragraph + "</w:p>");
        QTextDocument document;
        ASSERT_TRUE(readDocxData(
            docxWithParts(QByteArray("<w:p><w:r><w:t>Body</w:t></w:r></w:p>") + kDocxSection, parts), document))
            << c.name;
        const PageFurniture* furniture = PageFurniture::find(document);
        // The header must exist for every case, even those expecting no marked field.
        ASSERT_TRUE(furniture && furniture->header(PageKind::Default)) << c.name;
        // In the split case, " PA" and "GE \* arabic" join into one PAGE instruction. A PAGE field
        // nested in an IF field's instruction is not marked, and neither are DATE and AUTHOR.
        EXPECT_EQ(markedText(*furniture->header(PageKind::Default), kPageFieldProperty), c.marked) << c.name;
    }
}

// A header or footer part that is missing or damaged costs that story
// only.
TEST(DocxPageFurniture, DamagedStoriesKeepTheBody)
{
    const struct {
        const char* name;
        const char* part;
        // When bytes is empty, the part is left out of the package while rels still names it.
        QByteArray bytes; // empty: the part is left out
        const char* header; // default header's text
        const char* footer;
    } cases[] = {
        {"header missing", "word/header1.xml", {}, "<none>", "Footer words"},
        {"header cut short", "word/header1.xml", "<w:hdr " W_NS "><w:p><w:r><w:t>Cut", "", "Footer words"},
        {"header not XML", "word/header1.xml", "garbage<<>>&", "", "Footer words"},
        {"footer of another root", "word/footer1.xml", wordStory("document", "<w:p><w:r><w:t>x</w:t></w:r></w:p>"),
         "Header words 3 of 9", ""},
        {"settings not XML", "word/settings.xml", "<w:settings", "Header words 3 of 9", "Footer words"},
        {"notes not XML", "word/footnotes.xml", "<w:footnotes><w:footnote w:id=", "Header words 3 of 9",
         "Footer words"},
    };
    for (const auto& c : cases) {
        QList<QPair<QString, QByteArray>> parts;
        // Keeps every part except the one under test, which is either dropped or replaced by the
        // damaged bytes.
        for (const auto& part : docxFurnitureParts())
            if (part.first != QLatin1StringView(c.part))
                parts.append(part);
            else if (!c.bytes.isEmpty())
                parts.append({part.first, c.bytes});
        const QByteArray body = R"(<w:p><w:r><w:t>Body text</w:t><w:footnoteReference w:id="1"/></w:r></w:p>)";
        QTextDocument document;
        ASSERT_TRUE(readDocxData(docxWithParts(body + kDocxSection, parts), document)) << c.name;
        // The body, with its footnote reference, must survive every damaged part.
        EXPECT_TRUE(document.toPlainText().startsWith("Body text")) << c.name;
        const PageFurniture* furniture = PageFurniture::find(document);
        ASSERT_NE(furniture, nullptr) << c.name;
        EXPECT_EQ(textOf(furniture->header(PageKind::Default)), c.header) << c.name;
        EXPECT_EQ(textOf(furniture->footer(PageKind::Default)), c.footer) << c.name;
        // The first-page header lives in its own, undamaged part, so it is found in every case.
        EXPECT_EQ(textOf(furniture->header(PageKind::First)), "First words") << c.name;
    }
}

} // namespace

namespace {

// Readable names make the expected strings below and EXPECT_STREQ messages show the start kind.
const char* startName(SectionStart start)
{
    switch (start) {
    case SectionStart::NewPage:
        return "new page";
    case SectionStart::OddPage:
        return "odd page";
    case SectionStart::EvenPage:
        return "even page";
    case SectionStart::Continuous:
        return "continuous";
    }
    // Reached only for a value outside the four listed enumerators.
    return "?";
}

// Each section as read: how it starts, its title page, first page number,
// and the default and first-page headers it prints.
QStringList sectionsOf(const PageFurniture* furniture)
{
    // A null furniture gives no sections, which makes the comparison with the expected list fail.
    QStringList sections;
    if (!furniture)
        return sections;
    // Both lists are indexed by section, so entry index is the story that section prints, possibly
    // one it inherits.
    const auto headers = furniture->storiesOf(false, PageKind::Default);
    const auto firsts = furniture->storiesOf(false, PageKind::First);
    // Each section becomes a string such as "new page, title page, from 1 [Beta 9] [Title 9]".
    for (int index = 0; index < furniture->sectionCount(); ++index) {
        const PageSection& section = furniture->section(index);
        sections.append(
            QStringLiteral("%1%2%3 [%4] [%5]")
                .arg(startName(section.start), section.titlePage ? ", title page" : "",
                     section.firstPageNumber ? QStringLiteral(", from %1").arg(*section.firstPageNumber) : QString(),
                     textOf(headers[index]), textOf(firsts[index])));
    }
    return sections;
}

// The body's paragraphs with the section each starts and a mark where a
// page breaks before it.
QStringList paragraphsOf(const QTextDocument& body)
{
    QStringList paragraphs;
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
        // Empty blocks are skipped, so an empty paragraph left by a reader does not shift the
        // expected list.
        if (block.text().isEmpty())
            continue;
        const QTextBlockFormat format = block.blockFormat();
        QString paragraph = block.text();
        // "| " marks a paragraph with a page break before it.
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            paragraph.prepend(QLatin1String("| "));
        // The section number is shown only where the block carries the property; the first
        // section's paragraphs carry none.
        if (format.hasProperty(kSectionProperty))
            paragraph += QStringLiteral(" (%1)").arg(format.intProperty(kSectionProperty));
        paragraphs.append(paragraph);
    }
    return paragraphs;
}

} // namespace

// The documents of several sections as each reader gives them to the
// printer: the sections' properties and headers, their first paragraphs
// marked, and the pages broken where they start on one.
TEST(PageFurnitureSections, EachReaderMarksItsSections)
{
    // Word-based formats give four sections. The second section starts a title page numbered from
    // 1, and the third is continuous, so "four (2)" gets no page break. The first section has no
    // first-page header, and later sections keep the "Title 9" one.
    const QStringList wordSections
        = {"new page [Alpha 9 of 9] [<none>]", "new page, title page, from 1 [Beta 9] [Title 9]",
           "continuous [Gamma 9] [Title 9]", "odd page [Gamma 9] [Title 9]"};
    const QStringList wordParagraphs = {"one", "| two (1)", "| three", "four (2)", "| five", "| six (3)"};
    // OpenDocument gives three sections, the last going back to the first section's master page.
    // Every section starts on a new page, so "four (2)" is preceded by a break.
    const QStringList odtSections
        = {"new page [Alpha 9 of 9] [Alpha 9 of 9]", "new page, title page, from 1 [Beta 9] [Title 9]",
           "new page [Alpha 9 of 9] [Alpha 9 of 9]"};
    const QStringList odtParagraphs = {"one", "| two (1)", "| three", "| four (2)"};
    const struct {
        const char* name;
        QByteArray bytes;
        std::function<bool(const QByteArray&, QTextDocument&)> read;
        QStringList sections;
        QStringList paragraphs;
    } cases[] = {
        {"docx", testsupport::docxWithSections(), readDocxData, wordSections, wordParagraphs},
        {"rtf", testsupport::rtfWithSections(),
         [](const QByteArray& bytes, QTextDocument& document) { return readRtfData(bytes, document, QString()); },
         wordSections, wordParagraphs},
        {"doc", testsupport::docWithSections(), readDocData, wordSections, wordParagraphs},
        {"odt", testsupport::odtWithSections(), readOdtData, odtSections, odtParagraphs},
        {"fodt", testsupport::flatOdtWithSections(), readFlatOdtData, odtSections, odtParagraphs},
    };
    // Each reader's sections and body paragraphs are compared as whole lists, so order and count
    // both matter.
    for (const auto& c : cases) {
        QTextDocument body;
        ASSERT_TRUE(c.read(c.bytes, body)) << c.name;
        EXPECT_EQ(sectionsOf(PageFurniture::find(body)), c.sections) << c.name;
        EXPECT_EQ(paragraphsOf(body), c.paragraphs) << c.name;
    }
}

// How a second section starts, as each format says it; a new column is a
// new page, the text being laid out in one.
TEST(PageFurnitureSections, HowSectionsStart)
{
    // The first paragraph closes section 0 with an empty sectPr. The second section's own sectPr,
    // at the body's end, carries the start type under test.
    const auto docx = [](const char* type) {
        return testsupport::zipBytes(testsupport::docxEntriesWithBody(
            QByteArray(
                R"(<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p><w:sectPr>)")
            + type + "</w:sectPr>"));
    };
    // \sect ends section 0 after "a". The keyword under test follows \sectd for section 1. In the
    // "said again" case, the later \sbkpage overrides \sbknone.
    const auto rtf
        = [](const char* keyword) { return QByteArray("{\\rtf1\\ansi a\\sect\\sectd") + keyword + " b\\par}"; };
    const auto doc = [](int kind) {
        testsupport::DocBuilder b;
        b.paragraph({{"a\f", {}}});
        b.paragraph({{"b\r", {}}});
        // "a\f" is 2 characters and "b\r" ends at 4, so the sections end at character positions 2
        // and 4. The second number of the second pair is the kind each case's name gives.
        b.setSections({{2, 2}, {4, kind}});
        return b.build({});
    };
    const auto readRtf
        = [](const QByteArray& bytes, QTextDocument& document) { return readRtfData(bytes, document, QString()); };
    const struct {
        const char* name;
        QByteArray bytes;
        std::function<bool(const QByteArray&, QTextDocument&)> read;
        SectionStart start;
    } cases[] = {
        {"docx, not said", docx(""), readDocxData, SectionStart::NewPage},
        {"docx, next page", docx(R"(<w:type w:val="nextPage"/>)"), readDocxData, SectionStart::NewPage},
        {"docx, continuous", docx(R"(<w:type w:val="continuous"/>)"), readDocxData, SectionStart::Continuous},
        {"docx, odd page", docx(R"(<w:type w:val="oddPage"/>)"), readDocxData, SectionStart::OddPage},
        {"docx, even page", docx(R"(<w:type w:val="evenPage"/>)"), readDocxData, SectionStart::EvenPage},
        {"docx, next column", docx(R"(<w:type w:val="nextColumn"/>)"), readDocxData, SectionStart::NewPage},
        {"rtf, not said", rtf(""), readRtf, SectionStart::NewPage},
        {"rtf, continuous", rtf("\\sbknone"), readRtf, SectionStart::Continuous},
        {"rtf, odd page", rtf("\\sbkodd"), readRtf, SectionStart::OddPage},
        {"rtf, even page", rtf("\\sbkeven"), readRtf, SectionStart::EvenPage},
        {"rtf, next column", rtf("\\sbkcol"), readRtf, SectionStart::NewPage},
        {"rtf, said again", rtf("\\sbknone\\sbkpage"), readRtf, SectionStart::NewPage},
        {"doc, continuous", doc(0), readDocData, SectionStart::Continuous},
        {"doc, next column", doc(1), readDocData, SectionStart::NewPage},
        {"doc, even page", doc(3), readDocData, SectionStart::EvenPage},
        {"doc, odd page", doc(4), readDocData, SectionStart::OddPage},
    };
    for (const auto& c : cases) {
        QTextDocument body;
        ASSERT_TRUE(c.read(c.bytes, body)) << c.name;
        const PageFurniture* furniture = PageFurniture::find(body);
        ASSERT_TRUE(furniture && furniture->sectionCount() == 2) << c.name;
        EXPECT_STREQ(startName(furniture->section(1).start), startName(c.start)) << c.name;
        // Every start but continuous puts a page break before "b", the first paragraph of section
        // 1.
        EXPECT_EQ(paragraphsOf(body).last(),
                  c.start == SectionStart::Continuous ? QStringLiteral("b (1)") : QStringLiteral("| b (1)"))
            << c.name;
    }
}

// A document of more sections than may be goes on in the last one; every
// paragraph is kept.
TEST(PageFurnitureSections, SectionsPastTheLimitGoOnInTheLast)
{
    // Five more section breaks than kMaxSections allows, each after one "x" paragraph, then a
    // closing "end" paragraph.
    const int count = kMaxSections + 5;
    QByteArray rtf = "{\\rtf1\\ansi ";
    QByteArray docx;
    for (int section = 0; section < count; ++section) {
        rtf += "x\\sect ";
        docx += "<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>";
    }
    rtf += "end}";
    docx += "<w:p><w:r><w:t>end</w:t></w:r></w:p><w:sectPr/>";
    const struct {
        const char* name;
        QByteArray bytes;
        std::function<bool(const QByteArray&, QTextDocument&)> read;
    } cases[] = {
        {"rtf", rtf,
         [](const QByteArray& bytes, QTextDocument& document) { return readRtfData(bytes, document, QString()); }},
        {"docx", testsupport::zipBytes(testsupport::docxEntriesWithBody(docx)), readDocxData},
    };
    for (const auto& c : cases) {
        QTextDocument body;
        ASSERT_TRUE(c.read(c.bytes, body)) << c.name;
        const PageFurniture* furniture = PageFurniture::find(body);
        ASSERT_NE(furniture, nullptr) << c.name;
        // The furniture stops at kMaxSections sections.
        EXPECT_EQ(furniture->sectionCount(), kMaxSections) << c.name;
        int marked = 0;
        int paragraphs = 0;
        for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
            const int section = block.blockFormat().intProperty(kSectionProperty);
            // Only blocks that begin sections 1 to kMaxSections - 1 carry the property. Later
            // breaks mark nothing, so kMaxSections - 1 blocks are counted.
            marked += section > 0 && section < kMaxSections ? 1 : 0;
            paragraphs += block.text().isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(marked, kMaxSections - 1) << c.name;
        // count "x" paragraphs plus "end": no text is lost to the limit.
        EXPECT_EQ(paragraphs, count + 1) << c.name;
    }
}

// A section starting with a table starts the table on the new page, once
// the reader is done.
TEST(PageFurnitureSections, ASectionStartingWithATable)
{
    // The table comes right after the paragraph that ends section 0, so section 1 begins with the
    // table's first cell.
    const QByteArray docx
        = R"(<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>a</w:t></w:r></w:p><w:tbl><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:sectPr/>)";
    // In ODT, the table's style naming a master page is what starts a new section at the table.
    const QByteArray odtStyle
        = R"(<style:style style:name="T" style:family="table" style:master-page-name="Standard"/>)";
    const QByteArray odt
        = R"(<text:p>a</text:p><table:table table:style-name="T"><table:table-column/><table:table-row><table:table-cell><text:p>cell</text:p></table:table-cell></table:table-row></table:table>)";
    testsupport::DocBuilder doc;
    doc.paragraph({{"a\f", {}}});
    // The two cell paragraphs carry table properties, so this binary builder lays them out as a
    // one-cell table.
    doc.paragraph({{"cell\a", {}}}, testsupport::sprm8(0x2416, 1));
    doc.paragraph({{"\a", {}}}, testsupport::sprm8(0x2416, 1) + testsupport::sprm8(0x2417, 1));
    doc.paragraph({{"b\r", {}}});
    // "a\f" ends at 2. "cell\a" (5) and "\a" (1) bring the total to 8, and "b\r" ends at 10.
    doc.setSections({{2, 2}, {10, 2}});
    const struct {
        const char* name;
        QByteArray bytes;
        std::function<bool(const QByteArray&, QTextDocument&)> read;
    } cases[] = {
        {"docx", testsupport::zipBytes(testsupport::docxEntriesWithBody(docx)), readDocxData},
        {"rtf", R"({\rtf1\ansi a\sect\sectd\trowd\cellx2000\intbl cell\cell\row\pard b\par})",
         [](const QByteArray& bytes, QTextDocument& document) { return readRtfData(bytes, document, QString()); }},
        {"fodt", testsupport::flatOdtWithBody(odt, odtStyle), readFlatOdtData},
        {"doc", doc.build({}), readDocData},
    };
    for (const auto& c : cases) {
        QTextDocument body;
        ASSERT_TRUE(c.read(c.bytes, body)) << c.name;
        // The first child frame of the root is the table.
        const QList<QTextFrame*> frames = body.rootFrame()->childFrames();
        ASSERT_FALSE(frames.isEmpty()) << c.name;
        // The page break is set on the table's frame, since the section's first paragraph sits
        // inside the table.
        EXPECT_TRUE(frames.first()->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) << c.name;
        // The cell's paragraph carries section 1, the one the table starts.
        EXPECT_TRUE(paragraphsOf(body).contains("cell (1)")) << c.name << paragraphsOf(body).join('/').toStdString();
    }
}

// An RTF section break right after a paragraph's end adds no empty
// paragraph (which would keep the paragraph properties before it, and
// with them a page break of its own).
TEST(PageFurnitureSections, RtfBreakAfterAParagraphEndAddsNoParagraph)
{
    QTextDocument body;
    // \pagebb asks for a page break before b. \sect comes right after \par, so it must start
    // section 1 at "c" without first adding an empty paragraph.
    ASSERT_TRUE(readRtfData(R"({\rtf1\ansi a\par\pagebb b\par\sect\sectd\pard c\par})", body, QString()));
    EXPECT_EQ(body.toPlainText(), "a\nb\nc\n");
    // b has its own page break; c starts section 1 on a new page. No extra empty paragraph appears
    // between them.
    EXPECT_EQ(paragraphsOf(body), QStringList({"a", "| b", "| c (1)"}));
}
