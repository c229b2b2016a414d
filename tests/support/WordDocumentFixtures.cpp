/*
 * Builds in-memory documents in several word-processing formats: zipped DOCX, ODT and SXW
 * packages, flat ODT, the 2003 XML form, RTF, and binary DOC inside a compound file. The XML
 * formats are assembled from string fragments that share namespace and style text. Most sample
 * builders carry the visible strings that sampleWords returns, plus hidden, deleted, note or
 * comment text that is absent from that list. Every zip package goes through zipBytes, which
 * writes the entries with libzip to a temporary file and reads the bytes back. Binary DOC flows
 * from DocBuilder, which collects text and property ranges and lays out the WordDocument and
 * 1Table streams, into compoundFile, which places the streams into sectors with allocation tables
 * and a directory tree. The section builders describe one page layout with page-numbered headers
 * in each format.
 */
#include "tests/support/WordDocumentFixtures.h"

#include "tests/support/OfficeArtFixtures.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <zip.h>

#include <numeric>

namespace testsupport {

// Grows the buffer with zero bytes when the write would pass its end, so fields can be written at
// any offset and in any order. For example, put16 on an empty array at offset 6 makes it 8 bytes
// long, with bytes 0 to 5 zero. The value is stored low byte first.
void put16(QByteArray& d, qsizetype at, quint16 v)
{
    if (d.size() < at + 2)
        d.resize(at + 2, '\0');
    qToLittleEndian<quint16>(v, d.data() + at);
}

// Same growth rule as put16, for a four-byte little-endian value. The header and directory writers
// below call it on buffers already sized, so no growth happens there.
void put32(QByteArray& d, qsizetype at, quint32 v)
{
    if (d.size() < at + 4)
        d.resize(at + 4, '\0');
    qToLittleEndian<quint32>(v, d.data() + at);
}

// Returns a fresh two-byte little-endian array, so le16(0x1234) yields the bytes 34 then 12.
// Binary records below are built by concatenating these with operator+.
QByteArray le16(quint16 v)
{
    QByteArray d;
    put16(d, 0, v);
    return d;
}

// Four-byte counterpart of le16: le32(1) yields 01 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray d;
    put32(d, 0, v);
    return d;
}

namespace {

// WordprocessingML main namespace, spliced into the root of each DOCX part so every part binds the
// same w prefix.
const char kW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

} // namespace

// Visible strings, in reading order, of the DOCX, ODT, flat ODT, 2003 XML and DOC samples. Text
// that those samples hide, delete or keep in notes and comments ("hidden words", "deleted words",
// "note words", "comment words") is left out. "Page 7 end" joins the page field's stored result 7
// with the runs around it.
QStringList sampleWords()
{
    return {"Report Title", "plain",   "bold words", "italic words", "red words",  "first item", "second item",
            "cell A1",      "cell B1", "cell A2",    "cell B2",      "Page 7 end", "The end"};
}

// The archive exists only after zip_close, so the entries are written to a file in a temporary
// directory and the finished file is read back. With store set each entry is kept uncompressed;
// otherwise libzip's default method applies. A failure to open or close returns an empty array.
// The directory is removed when dir leaves scope.
QByteArray zipBytes(const QList<QPair<QString, QByteArray>>& entries, bool store)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.zip"));
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    QList<QByteArray> keep = {}; // the sources read these when the archive closes
    for (const auto& [name, bytes] : entries) {
        keep.append(bytes);
        // freep is 0, so libzip never frees this buffer and ownership stays with keep.
        zip_source_t* source = zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        // ZIP_FL_OVERWRITE makes a later entry with the same name replace the earlier one instead
        // of failing.
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE);
        // When zip_file_add fails, the archive has not taken the source, so it is freed here and
        // only this entry is skipped.
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        if (store)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // zip_close writes the archive. If it fails the handle is still open, and zip_discard releases
    // it without writing.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// ---------------------------------------------------------------- DOCX

namespace {

// Wraps a body fragment in a w:document element that declares every prefix the fixtures use. The x
// prefix is bound to an unrecognised namespace so that elements like x:unknown still parse as
// well-formed XML. The body is inserted verbatim, so callers supply their own w:sectPr if they
// want one.
QByteArray docxDocument(const QByteArray& body)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w=")")
        + kW + R"(" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"
 xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
 xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"
 xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"
 xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"
 xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"
 xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"
 xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"
 xmlns:x="urn:unknown-extension">
<w:body>
)" + body
        + "\n</w:body></w:document>";
}

} // namespace

// Returns the parts of a small DOCX package before zipping, so callers can replace or add parts.
// In document.xml.rels, rId1 and rId2 link the styles and numbering parts, rId3 is the picture
// that the body's a:blip embeds, and rId4 is the external hyperlink target.
QList<QPair<QString, QByteArray>> sampleDocxEntries()
{
    const QByteArray contentTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>)";
    const QByteArray rels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>)";
    const QByteArray documentRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>
<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="http://example.invalid/" TargetMode="External"/>
</Relationships>)";
    // Heading1 is based on Title, which is based on Normal. Bold comes from Title, and Heading1's
    // size 32 overrides Title's 40. w:sz counts half-points, so these are 16 and 20 point, the
    // same sizes the ODT named styles give Heading_20_1 and Heading.
    const QByteArray styles = QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<w:styles xmlns:w=")")
        + kW + R"(">
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="DejaVu Serif" w:hAnsi="DejaVu Serif"/><w:sz w:val="22"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="120"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:basedOn w:val="Normal"/><w:rPr><w:b/><w:sz w:val="40"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Title"/>
  <w:pPr><w:jc w:val="center"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:sz w:val="32"/></w:rPr></w:style>
<w:style w:type="character" w:styleId="Emphasis"><w:rPr><w:i/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="ListBullet"><w:basedOn w:val="Normal"/><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr></w:style>
</w:styles>)";
    // Numbering instance 1 points at abstract definition 10. The ListBullet style's numId 1 and
    // the second item's direct numPr therefore reach the same level 0 bullet; level 1 is decimal.
    const QByteArray numbering = QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<w:numbering xmlns:w=")")
        + kW + R"(">
<w:abstractNum w:abstractNumId="10"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/><w:lvlText w:val="&#8226;"/></w:lvl>
<w:lvl w:ilvl="1"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="10"/></w:num>
</w:numbering>)";
    // The body covers a styled heading, direct bold, a character style, a coloured underlined
    // hyperlink run, a vanished run, a run wrapped in the unknown x namespace, a two-by-two table,
    // an inline picture, a complex PAGE field whose stored result is 7, and deleted text.
    const QByteArray document
        = docxDocument(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Report Title</w:t></w:r></w:p>
<w:p><w:r><w:t xml:space="preserve">plain </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold words</w:t></w:r><w:r><w:t xml:space="preserve"> and </w:t></w:r><w:r><w:rPr><w:rStyle w:val="Emphasis"/></w:rPr><w:t>italic words</w:t></w:r><w:r><w:t xml:space="preserve"> and </w:t></w:r><w:hyperlink r:id="rId4"><w:r><w:rPr><w:color w:val="FF0000"/><w:u w:val="single"/></w:rPr><w:t>red words</w:t></w:r></w:hyperlink><w:r><w:rPr><w:vanish/></w:rPr><w:t>hidden words</w:t></w:r></w:p>
<w:p><w:pPr><w:pStyle w:val="ListBullet"/></w:pPr><w:r><w:t>first item</w:t></w:r></w:p>
<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><x:unknown><w:r><w:t>second item</w:t></w:r></x:unknown></w:p>
<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>
<w:tr><w:tc><w:tcPr><w:tcW w:w="3000"/></w:tcPr><w:p><w:r><w:t>cell A1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>cell B1</w:t></w:r></w:p></w:tc></w:tr>
<w:tr><w:tc><w:p><w:r><w:t>cell A2</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>cell B2</w:t></w:r></w:p></w:tc></w:tr>
</w:tbl>
<w:p><w:r><w:drawing><wp:inline><wp:extent cx="508000" cy="508000"/><wp:docPr id="1" name="Picture 1" descr="not shown"/>
<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:blipFill><a:blip r:embed="rId3"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>
<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> end</w:t></w:r></w:p>
<w:p><w:r><w:delText>deleted words</w:delText></w:r><w:r><w:t>The end</w:t></w:r></w:p>
<w:sectPr><w:headerReference w:type="default" r:id="rId9"/><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>)");
    // The image entry is the 40 by 40 blue image from pngBytes that rId3 targets.
    return {{"[Content_Types].xml", contentTypes},
            {"_rels/.rels", rels},
            {"word/_rels/document.xml.rels", documentRels},
            {"word/document.xml", document},
            {"word/styles.xml", styles},
            {"word/numbering.xml", numbering},
            {"word/media/image1.png", pngBytes(QSize(40, 40), Qt::blue)}};
}

// Starts from the sample package and swaps in a new body. Styles, relationships and the image
// stay, so a body may still refer to rId3, rId4 and the sample styles. A non-empty numbering
// fragment replaces numbering.xml, wrapped in a w:numbering root without an XML declaration; an
// empty one keeps the sample numbering.
QList<QPair<QString, QByteArray>> docxEntriesWithBody(const QByteArray& body, const QByteArray& numbering)
{
    QList<QPair<QString, QByteArray>> entries = sampleDocxEntries();
    for (auto& [name, bytes] : entries) {
        if (name == u"word/document.xml")
            bytes = docxDocument(body);
        else if (name == u"word/numbering.xml" && !numbering.isEmpty())
            bytes = QByteArray("<w:numbering xmlns:w=\"") + kW + "\">" + numbering + "</w:numbering>";
    }
    return entries;
}

// Adds one part and one relationship per story, using the story id as the relationship Id, so a
// body's headerReference or footerReference r:id must equal that id. For id hA with footer false,
// the part is word/header-hA.xml with a w:hdr root, and the relationship targets header-hA.xml.
// Ids must differ from rId1 to rId4, which the sample relationships already use.
QByteArray docxWithStories(const QByteArray& body, const QList<DocxStory>& stories)
{
    QList<QPair<QString, QByteArray>> entries = docxEntriesWithBody(body);
    QByteArray relationships;
    for (const DocxStory& story : stories) {
        const QByteArray kind = story.footer ? "footer" : "header";
        const QString part = QStringLiteral("%1-%2.xml").arg(QString::fromLatin1(kind), story.id);
        relationships += "<Relationship Id=\"" + story.id.toUtf8()
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + kind + "\" Target=\""
            + part.toUtf8() + "\"/>";
        entries.append({QStringLiteral("word/") + part,
                        QByteArray("<w:") + (story.footer ? "ftr" : "hdr") + " xmlns:w=\"" + kW + "\">"
                            + story.paragraphs + "</w:" + (story.footer ? "ftr" : "hdr") + ">"});
    }
    // The new relationships are inserted just before the closing tag of the document relationships
    // part, after the four sample ones.
    for (auto& [name, bytes] : entries)
        if (name == u"word/_rels/document.xml.rels")
            bytes.insert(bytes.indexOf("</Relationships>"), relationships);
    return zipBytes(entries);
}

QByteArray sampleDocx() { return zipBytes(sampleDocxEntries()); }

// Returns only the theme part's XML, with the given major and minor Latin typefaces and empty
// typefaces for the other scripts. It is not added to any package or relationship here.
QByteArray docxTheme(const char* major, const char* minor)
{
    return QByteArray(R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements>
<a:fontScheme name="Office"><a:majorFont><a:latin typeface=")")
        + major + R"("/><a:ea typeface=""/></a:majorFont>
<a:minorFont><a:latin typeface=")"
        + minor + R"("/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme>
</a:themeElements></a:theme>)";
}

// ---------------------------------------------------------------- ODT

namespace {

// This is attribute text, not an element. It is pasted inside the opening tag of each ODF root
// element, together with office:version.
const char kOdfNamespaces[] = R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3")";

// Named styles shared by the packaged styles.xml and the flat documents. Heading_20_1 takes bold
// from Heading, replaces its 20pt with 16pt and centres the text, mirroring the DOCX Title and
// Heading1 chain.
const char kOdfNamedStyles[] = R"(<office:styles>
<style:default-style style:family="paragraph"><style:text-properties style:font-name="Serif" fo:font-size="11pt"/></style:default-style>
<style:style style:name="Standard" style:family="paragraph"/>
<style:style style:name="Heading" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-weight="bold" fo:font-size="20pt"/></style:style>
<style:style style:name="Heading_20_1" style:family="paragraph" style:parent-style-name="Heading" style:default-outline-level="1"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="16pt"/></style:style>
<style:style style:name="Emphasis" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
</office:styles>)";

const char kOdfFonts[]
    = R"(<office:font-face-decls><style:font-face style:name="Serif" svg:font-family="'DejaVu Serif'"/></office:font-face-decls>)";

// T1 to T3 give the bold, the red underlined and the hidden spans, and col makes each repeated
// column two inches wide. L1 gives a bullet first level and a numbered second level, matching the
// two DOCX numbering levels.
const char kOdfAutomaticStyles[] = R"(<office:automatic-styles>
<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
<style:style style:name="T2" style:family="text"><style:text-properties fo:color="#ff0000" style:text-underline-style="solid"/></style:style>
<style:style style:name="T3" style:family="text"><style:text-properties text:display="none"/></style:style>
<style:style style:name="col" style:family="table-column"><style:table-column-properties style:column-width="2in"/></style:style>
<text:list-style style:name="L1"><text:list-level-style-bullet text:level="1" text:bullet-char="&#8226;"/><text:list-level-style-number text:level="2" style:num-format="1"/></text:list-style>
</office:automatic-styles>)";

// Produces the ODT office:body with the DOCX sample's content plus a footnote. The caller's
// picture markup goes inside the frame, so the packaged and flat variants can reference or embed
// the same image. text:s stands for one space, giving "The end".
QByteArray odtBody(const QByteArray& picture)
{
    return QByteArray(R"(<office:body><office:text>
<text:sequence-decls><text:sequence-decl text:display-outline-level="0" text:name="Figure"/></text:sequence-decls>
<text:h text:style-name="Heading_20_1" text:outline-level="1">Report Title</text:h>
<text:p text:style-name="Standard">plain <text:span text:style-name="T1">bold words</text:span> and <text:span text:style-name="Emphasis">italic words</text:span> and <text:a xlink:href="http://example.invalid/"><text:span text:style-name="T2">red words</text:span></text:a></text:p>
<text:list text:style-name="L1"><text:list-item><text:p>first item</text:p></text:list-item><text:list-item><text:p>second <text:unknown-element>item</text:unknown-element></text:p></text:list-item></text:list>
<table:table table:name="T"><table:table-column table:style-name="col" table:number-columns-repeated="2"/>
<table:table-row><table:table-cell><text:p>cell A1</text:p></table:table-cell><table:table-cell><text:p>cell B1</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>cell A2</text:p></table:table-cell><table:table-cell><text:p>cell B2</text:p></table:table-cell></table:table-row>
</table:table>
<text:p><draw:frame draw:name="Picture" svg:width="40pt" svg:height="40pt"><svg:desc>not shown</svg:desc>)")
        + picture + R"(</draw:frame></text:p>
<text:p>Page <text:page-number text:select-page="current">7</text:page-number> end<text:span text:style-name="T3"> hidden words</text:span></text:p>
<text:p>The<text:s/>end<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>note words</text:p></text:note-body></text:note></text:p>
</office:text></office:body>)";
}

// Inserts extra styles before the closing tag, so they sit beside T1, T2, T3, col and L1. An empty
// argument returns the shared block unchanged.
QByteArray odtAutomaticStyles(const QByteArray& more)
{
    QByteArray styles = kOdfAutomaticStyles;
    styles.insert(styles.indexOf("</office:automatic-styles>"), more);
    return styles;
}

} // namespace

// Keeps the sample's mimetype, styles, manifest and picture and rebuilds only content.xml around
// the given body. Unlike the sample content, no sequence declarations are added. A body may use
// Standard, Heading_20_1 and Emphasis from styles.xml, as well as T1, T2, T3, col, L1 and any
// extra automatic styles.
QList<QPair<QString, QByteArray>> odtEntriesWithBody(const QByteArray& body, const QByteArray& automaticStyles)
{
    QList<QPair<QString, QByteArray>> entries = sampleOdtEntries();
    for (auto& [name, bytes] : entries) {
        if (name == u"content.xml")
            bytes = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") + kOdfNamespaces
                + ">" + kOdfFonts + odtAutomaticStyles(automaticStyles) + "<office:body><office:text>" + body
                + "</office:text></office:body></office:document-content>";
    }
    return entries;
}

// Single-file counterpart of a package. Fonts, named styles, automatic styles with the extras,
// master pages and body all sit in one office:document, with the mimetype carried as an attribute.
QByteArray flatOdtWithBody(const QByteArray& body, const QByteArray& automaticStyles, const QByteArray& masterStyles)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document ") + kOdfNamespaces
        + " office:mimetype=\"application/vnd.oasis.opendocument.text\">" + kOdfFonts + kOdfNamedStyles
        + odtAutomaticStyles(automaticStyles) + "<office:master-styles>" + masterStyles
        + "</office:master-styles><office:body><office:text>" + body + "</office:text></office:body></office:document>";
}

// Builds a styles.xml whose automatic styles are exactly the argument, without the shared T1 to L1
// block, followed by the given master pages.
QByteArray odtStyles(const QByteArray& automaticStyles, const QByteArray& masterStyles)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles ") + kOdfNamespaces + ">"
        + kOdfFonts + kOdfNamedStyles + "<office:automatic-styles>" + automaticStyles
        + "</office:automatic-styles><office:master-styles>" + masterStyles
        + "</office:master-styles></office:document-styles>";
}

// mimetype is the first entry in the list. The manifest lists content, styles and the picture that
// the draw:image href names.
QList<QPair<QString, QByteArray>> sampleOdtEntries()
{
    const QByteArray content = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ")
        + kOdfNamespaces + ">" + kOdfFonts + kOdfAutomaticStyles
        + odtBody(R"(<draw:image xlink:href="Pictures/image1.png" xlink:type="simple"/>)")
        + "</office:document-content>";
    const QByteArray styles = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles ")
        + kOdfNamespaces + ">" + kOdfFonts + kOdfNamedStyles + "</office:document-styles>";
    const QByteArray manifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">
<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>
<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>
<manifest:file-entry manifest:full-path="Pictures/image1.png" manifest:media-type="image/png"/>
</manifest:manifest>)";
    return {{"mimetype", "application/vnd.oasis.opendocument.text"},
            {"content.xml", content},
            {"styles.xml", styles},
            {"META-INF/manifest.xml", manifest},
            {"Pictures/image1.png", pngBytes(QSize(40, 40), Qt::blue)}};
}

QByteArray sampleOdt() { return zipBytes(sampleOdtEntries()); }

// A flat file cannot point at a package path, so the same image is embedded as base64 inside
// office:binary-data.
QByteArray sampleFlatOdt()
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document ") + kOdfNamespaces
        + " office:mimetype=\"application/vnd.oasis.opendocument.text\">" + kOdfFonts + kOdfNamedStyles
        + kOdfAutomaticStyles
        + odtBody("<draw:image><office:binary-data>" + pngBytes(QSize(40, 40), Qt::blue).toBase64()
                  + "</office:binary-data></draw:image>")
        + "</office:document>";
}

// Uses the older office namespaces and element forms (office:font-decls, style:properties,
// text:ordered-list, text:level on headings) and words different from sampleWords. The picture
// href starts with # before the package path. The package holds only mimetype, content.xml and the
// picture, with no styles part or manifest.
QByteArray sampleSxw()
{
    const QByteArray content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="http://openoffice.org/2000/office" xmlns:style="http://openoffice.org/2000/style"
 xmlns:text="http://openoffice.org/2000/text" xmlns:table="http://openoffice.org/2000/table"
 xmlns:draw="http://openoffice.org/2000/drawing" xmlns:fo="http://www.w3.org/1999/XSL/Format"
 xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:svg="http://www.w3.org/2000/svg" office:class="text" office:version="1.0">
<office:font-decls><style:font-decl style:name="Serif" fo:font-family="'DejaVu Serif'"/></office:font-decls>
<office:automatic-styles>
<style:style style:name="P1" style:family="paragraph"><style:properties fo:font-weight="bold" style:font-name="Serif" fo:text-align="center"/></style:style>
<style:style style:name="T1" style:family="text"><style:properties style:text-underline="single"/></style:style>
<text:list-style style:name="L1"><text:list-level-style-number text:level="1" style:num-format="1"/></text:list-style>
</office:automatic-styles>
<office:body>
<text:h text:level="2">Old heading</text:h>
<text:p text:style-name="P1">Bold words<text:tab-stop/>after a tab <text:span text:style-name="T1">underlined</text:span></text:p>
<text:ordered-list text:style-name="L1"><text:list-item><text:p>First item</text:p></text:list-item><text:list-item><text:p>Second item</text:p></text:list-item></text:ordered-list>
<table:table table:name="T"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell><text:p>A1</text:p></table:table-cell><table:table-cell><text:p>B1</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>A2</text:p></table:table-cell><table:table-cell><text:p>B2</text:p></table:table-cell></table:table-row>
</table:table>
<text:p><draw:image draw:name="P" svg:width="1cm" svg:height="1cm" xlink:href="#Pictures/image1.png"/>Closing line</text:p>
</office:body></office:document-content>)";
    return zipBytes({{"mimetype", "application/vnd.sun.xml.writer"},
                     {"content.xml", content},
                     {"Pictures/image1.png", pngBytes(QSize(40, 40), Qt::blue)}});
}

// ---------------------------------------------------------------- Word 2003 XML

namespace {

// Wraps the body in a single wx:sect whose trailing w:sectPr carries an odd header reading "header
// words". The lists fragment is inserted as-is inside w:lists. Heading1 sets its own bold and size
// 32 on top of Normal's 22.
QByteArray wordMLDocument(const QByteArray& body, const QByteArray& lists)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<?mso-application progid="Word.Document"?>
<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml" xmlns:v="urn:schemas-microsoft-com:vml"
 xmlns:wx="http://schemas.microsoft.com/office/word/2003/auxHint" xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:aml="http://schemas.microsoft.com/aml/2001/core" w:macrosPresent="no">
<o:DocumentProperties><o:Title>not shown</o:Title></o:DocumentProperties>
<w:fonts><w:defaultFonts w:ascii="DejaVu Serif"/></w:fonts>
<w:lists>)")
        + lists + R"(</w:lists>
<w:styles><w:style w:type="paragraph" w:default="on" w:styleId="Normal"><w:rPr><w:sz w:val="22"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:basedOn w:val="Normal"/><w:pPr><w:jc w:val="center"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style></w:styles>
<w:docPr><w:view w:val="print"/></w:docPr>
<w:body><wx:sect>
)" + body
        + R"(
<w:sectPr><w:hdr w:type="odd"><w:p><w:r><w:t>header words</w:t></w:r></w:p></w:hdr></w:sectPr>
</wx:sect></w:body></w:wordDocument>)";
}

// Default list definitions: list ilfo 1 points at definition 0, whose single level uses a
// Symbol-font character as its text.
const char kWordMLLists[]
    = R"(<w:listDef w:listDefId="0"><w:lvl w:ilvl="0"><w:nfc w:val="23"/><w:lvlText w:val="&#xF0B7;"/><w:rPr><w:rFonts w:ascii="Symbol" w:h-ansi="Symbol"/></w:rPr></w:lvl></w:listDef>
<w:list w:ilfo="1"><w:ilst w:val="0"/></w:list>)";

} // namespace

// An empty lists argument selects kWordMLLists, so a body can use ilfo 1 without supplying lists
// of its own.
QByteArray wordMLWithBody(const QByteArray& body, const QByteArray& lists)
{
    return wordMLDocument(body, lists.isEmpty() ? QByteArray(kWordMLLists) : lists);
}

QByteArray sampleWordML()
{
    return wordMLWithBody(
        QByteArray(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Report Title</w:t></w:r></w:p>
<w:p><w:r><w:t>plain </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold words</w:t></w:r><w:r><w:t> and </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>italic words</w:t></w:r><w:r><w:t> and </w:t></w:r><w:hlink w:dest="http://example.invalid/"><w:r><w:rPr><w:color w:val="FF0000"/></w:rPr><w:t>red words</w:t></w:r></w:hlink></w:p>
<w:p><w:pPr><w:listPr><w:ilvl w:val="0"/><w:ilfo w:val="1"/></w:listPr></w:pPr><w:r><w:t>first item</w:t></w:r></w:p>
<w:p><w:pPr><w:listPr><w:ilvl w:val="0"/><w:ilfo w:val="1"/></w:listPr></w:pPr><w:r><w:t>second item</w:t></w:r></w:p>
<w:tbl><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>
<w:tr><w:tc><w:p><w:r><w:t>cell A1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>cell B1</w:t></w:r></w:p></w:tc></w:tr>
<w:tr><w:tc><w:p><w:r><w:t>cell A2</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>cell B2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>
<w:p><w:r><w:pict><w:binData w:name="wordml://01000001.png">)")
        + pngBytes(QSize(40, 40), Qt::blue).toBase64() + R"(</w:binData>
<v:shape id="_x0000_i1025" style="width:40pt;height:40pt"><v:imagedata src="wordml://01000001.png" o:title="not shown"/></v:shape></w:pict></w:r></w:p>
<w:p><w:r><w:t>Page </w:t></w:r><w:fldSimple w:instr=" PAGE "><w:r><w:t>7</w:t></w:r></w:fldSimple><w:r><w:t> end</w:t></w:r></w:p>
<w:p><aml:annotation aml:id="1" w:type="Word.Deletion"><aml:content><w:r><w:delText>deleted words</w:delText></w:r></aml:content></aml:annotation><aml:annotation aml:id="2" w:type="Word.Insertion"><aml:content><w:r><w:t>The end</w:t></w:r></aml:content></aml:annotation><w:r><w:footnote><w:p><w:r><w:t>note words</w:t></w:r></w:p></w:footnote></w:r><aml:annotation aml:id="3" w:type="Word.Comment"><aml:content><w:p><w:r><w:t>comment words</w:t></w:r></w:p></aml:content></aml:annotation></w:p>)");
}

// ---------------------------------------------------------------- Word 97

namespace {

// Marker values stored in allocation table slots: a free sector, the end of a chain, a sector
// holding the table itself, and a sector of the extended list of table sectors.
constexpr quint32 kFreeSector = 0xFFFFFFFF, kEndOfChain = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD,
                  kDifatSector = 0xFFFFFFFC;
// With smallStreams set, streams shorter than kMiniCutoff bytes go into the mini stream in 64-byte
// units. The cutoff is also written into the header.
constexpr qsizetype kMiniCutoff = 4096, kMiniSector = 64;

// One directory record as it is being built. children holds indices into the entry list, while
// left, right and child hold the same tree in its stored form, with kFreeSector meaning none.
// start is a mini sector for mini-stream data, an ordinary sector otherwise, and for the root the
// first sector of the mini stream.
struct DirectoryEntry {
    QString name;
    int type; // 1 storage, 2 stream, 5 root
    QList<int> children;
    quint32 left = kFreeSector, right = kFreeSector, child = kFreeSector;
    // Storages and empty streams own no sectors, so they keep kEndOfChain.
    quint32 start = kEndOfChain;
    quint64 size = 0;
};

// Siblings are kept as a binary tree ordered by name length, then name.
bool directoryOrder(const DirectoryEntry& a, const DirectoryEntry& b)
{
    // For example, Data (4 letters) sorts before 1Table (6), and 1Table sorts before WordDocument
    // (12). Names of equal length are compared after upper-casing, so case does not change their
    // order.
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name.toUpper() < b.name.toUpper();
}

// Builds a balanced tree from the sorted half-open range [from, to) by making the middle element
// the node and recursing on each side. It returns the node's entry index, or -1 for an empty
// range. With sorted siblings Data, 1Table, WordDocument, 1Table becomes the node, Data its left
// and WordDocument its right.
int linkSiblings(QList<DirectoryEntry>& entries, const QList<int>& sorted, qsizetype from, qsizetype to)
{
    if (from >= to)
        return -1;
    const qsizetype middle = (from + to) / 2;
    const int node = sorted[middle];
    const int left = linkSiblings(entries, sorted, from, middle);
    const int right = linkSiblings(entries, sorted, middle + 1, to);
    entries[node].left = left < 0 ? kFreeSector : quint32(left);
    entries[node].right = right < 0 ? kFreeSector : quint32(right);
    return node;
}

// Chains count sectors from 0 in the order they are handed out.
void allocate(QList<quint32>& table, quint32 first, quint32 count)
{
    // Links count consecutive slots from first. With first 5 and count 3, the table gets 5→6, 6→7
    // and 7→kEndOfChain. A count of 0 writes nothing, and the table must already hold first +
    // count slots.
    for (quint32 k = 0; k < count; ++k)
        table[first + k] = k + 1 < count ? first + k + 1 : kEndOfChain;
}

} // namespace

// Plans the whole layout before writing any bytes. Streams become a directory tree, bodies go to
// the mini stream or to whole sectors, and the allocation table size is solved for. Sectors are
// then appended in exactly the order take() handed them out. Because the header is padded to one
// full sector, sector n begins at byte (n + 1) × sectorSize. sectorShift 9 gives 512-byte sectors
// with 128 table slots each; 12 gives 4096-byte sectors with 1024.
QByteArray compoundFile(const QList<QPair<QString, QByteArray>>& streams, const CompoundFileOptions& options)
{
    const qsizetype sectorSize = qsizetype(1) << options.sectorShift;
    const qsizetype perSector = sectorSize / 4;
    // Rounds up: 600 bytes need 2 sectors of 512, and 0 bytes need none.
    const auto sectorsFor = [&](qsizetype bytes) { return quint32((bytes + sectorSize - 1) / sectorSize); };

    // The directory: storages made as their paths name them.
    QList<DirectoryEntry> entries{DirectoryEntry{QStringLiteral("Root Entry"), 5, {}}};
    QList<int> streamEntries;
    // A path such as a/b/c reuses an existing storage named a or b under the same parent. The last
    // part always gets a new stream entry, so two streams with the same path both get entries.
    for (const auto& s : streams) {
        int parent = 0;
        const QStringList parts = s.first.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            int found = -1;
            for (int child : std::as_const(entries[parent].children))
                if (!last && entries[child].type == 1 && entries[child].name == parts[i])
                    found = child;
            if (found < 0) {
                found = int(entries.size());
                entries.append(DirectoryEntry{parts[i], last ? 2 : 1, {}});
                entries[parent].children.append(found);
            }
            parent = found;
        }
        // streamEntries[i] is the directory index of streams[i]; the code below uses it to set
        // that stream's start and size.
        streamEntries.append(parent);
    }
    // Gives every entry, storage or stream, its child field from its sorted children. Entries
    // without children keep kFreeSector.
    for (DirectoryEntry& e : entries) {
        QList<int> sorted = e.children;
        std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return directoryOrder(entries[a], entries[b]); });
        const int child = linkSiblings(entries, sorted, 0, sorted.size());
        e.child = child < 0 ? kFreeSector : quint32(child);
    }

    // Stream bodies: small ones in the mini stream, the rest in sectors of
    // their own (padded past the cutoff unless small streams are wanted).
    QList<QByteArray> bodies;
    QByteArray miniStream;
    QList<quint32> miniFat;
    for (qsizetype i = 0; i < streams.size(); ++i) {
        const QByteArray& data = streams[i].second;
        DirectoryEntry& e = entries[streamEntries[i]];
        // A 100-byte small stream takes two 64-byte mini sectors chained from the next free mini
        // table slot. It is padded to 128 bytes inside the mini stream, while its recorded size
        // stays 100.
        if (options.smallStreams && data.size() < kMiniCutoff) {
            const quint32 first = quint32(miniFat.size());
            const quint32 count = quint32((data.size() + kMiniSector - 1) / kMiniSector);
            miniFat.resize(first + count);
            allocate(miniFat, first, count);
            // An empty stream owns no mini sectors, so its start is kEndOfChain.
            e.start = count > 0 ? first : kEndOfChain;
            e.size = quint64(data.size());
            QByteArray padded = data;
            padded.resize(qsizetype(count) * kMiniSector, '\0');
            miniStream += padded;
            // The empty placeholder keeps bodies index-aligned with streams. Empty bodies are
            // skipped when sectors are handed out.
            bodies.append(QByteArray());
            continue;
        }
        QByteArray padded = data;
        // Without smallStreams, every stream is padded to at least the cutoff and records the
        // padded size. A recorded size below the cutoff would send a reader to the mini stream. A
        // 100-byte stream then records 4096 bytes, eight 512-byte sectors with a zero tail.
        if (options.smallStreams)
            padded.resize(qsizetype(sectorsFor(data.size())) * sectorSize, '\0');
        else
            padded.resize(std::max<qsizetype>(kMiniCutoff, qsizetype(sectorsFor(data.size())) * sectorSize), '\0');
        e.size = quint64(options.smallStreams ? data.size() : padded.size());
        bodies.append(padded);
    }

    // Sectors: the first allocation table sector, the directory, the
    // streams, the mini stream and its table, then the other allocation
    // table sectors and the sectors listing them past the header's 109.
    const quint32 directorySectors = sectorsFor(entries.size() * 128);
    quint32 streamSectors = 0;
    for (const QByteArray& b : bodies)
        streamSectors += quint32(b.size() / sectorSize);
    const quint32 miniStreamSectors = sectorsFor(miniStream.size());
    const quint32 miniFatSectors = sectorsFor(miniFat.size() * 4);
    // fixed counts every sector except the later table sectors and the extended list: the first
    // table sector, the directory, the stream bodies, the mini stream and the mini table.
    const quint32 fixed = 1 + directorySectors + streamSectors + miniStreamSectors + miniFatSectors;
    // minimumFatSectors lets a caller force more table sectors than the data needs, for example
    // more than 109 to exercise the extended list. At least one is always used.
    quint32 fatSectors = std::max(1, options.minimumFatSectors);
    quint32 difatSectors = 0;
    // Grows fatSectors until the table has a slot for every sector, its own included. With
    // 512-byte sectors and fixed = 200, one table sector gives needed = ceil(200 / 128) = 2, and
    // two give ceil(201 / 128) = 2, which settles. Beyond 109 table sectors, each extended list
    // sector names 127 more, so 110 table sectors need one list sector.
    for (;;) {
        difatSectors = fatSectors > 109 ? quint32((fatSectors - 109 + perSector - 2) / (perSector - 1)) : 0;
        const quint32 needed = quint32((fixed + (fatSectors - 1) + difatSectors + perSector - 1) / perSector);
        if (needed <= fatSectors)
            break;
        fatSectors = needed;
    }
    // The table covers whole sectors and starts all free. Slot 0 is the first table sector, placed
    // right after the header, so the directory can start at sector 1.
    QList<quint32> fat(qsizetype(fatSectors) * perSector, kFreeSector);
    QList<quint32> fatAt{0};
    fat[0] = kFatSector;
    quint32 next = 1;
    // Hands out the next count sectors as one chain and returns its first sector, or kEndOfChain
    // when count is 0. The order of these calls fixes the order in which bytes are appended
    // further down.
    const auto take = [&](quint32 count) {
        allocate(fat, next, count);
        next += count;
        return count > 0 ? next - count : kEndOfChain;
    };
    const quint32 directoryStart = take(directorySectors);
    // Only non-empty bodies own sectors; the empty ones are stored in the mini stream.
    for (qsizetype i = 0; i < streams.size(); ++i)
        if (!bodies[i].isEmpty())
            entries[streamEntries[i]].start = take(quint32(bodies[i].size() / sectorSize));
    // The root's start and size describe the mini stream, which itself lives in ordinary sectors.
    // With no small streams both are empty, and start is kEndOfChain.
    entries[0].start = take(miniStreamSectors);
    entries[0].size = quint64(miniStream.size());
    const quint32 miniFatStart = take(miniFatSectors);
    // The remaining table sectors follow all data sectors and are marked kFatSector in the table
    // they form. fatAt collects their numbers for the header and the extended list.
    for (quint32 k = 1; k < fatSectors; ++k) {
        fat[next] = kFatSector;
        fatAt.append(next++);
    }
    QList<quint32> difatAt;
    // Extended list sectors come last and are marked kDifatSector. The header points at the first
    // one, and each chains to the next.
    for (quint32 k = 0; k < difatSectors; ++k) {
        fat[next] = kDifatSector;
        difatAt.append(next++);
    }

    // Besides the signature and fixed values, the header records the layout. Offset 44 holds the
    // table sector count, 48 the directory start and 56 the cutoff. Offsets 60 and 64 hold the
    // mini table start and count, and 68 and 72 the first extended list sector and the list count.
    // From 76 come up to 109 table sector numbers, with unused slots set to kFreeSector.
    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8));
    put16(header, 24, 0x3E);
    put16(header, 26, options.sectorShift == 12 ? 4 : 3);
    put16(header, 28, 0xFFFE);
    put16(header, 30, quint16(options.sectorShift));
    put16(header, 32, 6);
    // Only the 4096-byte form records the directory sector count at offset 40; for 512-byte
    // sectors it stays 0.
    if (options.sectorShift == 12)
        put32(header, 40, directorySectors);
    put32(header, 44, fatSectors);
    put32(header, 48, directoryStart);
    put32(header, 56, quint32(kMiniCutoff));
    put32(header, 60, miniFatStart);
    put32(header, 64, miniFatSectors);
    put32(header, 68, difatAt.isEmpty() ? kEndOfChain : difatAt[0]);
    put32(header, 72, difatSectors);
    for (int i = 0; i < 109; ++i)
        put32(header, 76 + 4 * i, i < fatAt.size() ? fatAt[i] : kFreeSector);
    // Padding the header to a whole sector makes sector 0 start at byte sectorSize, which is the
    // numbering the table and directory use.
    header.resize(sectorSize, '\0');

    // Entries are 128 bytes, so a 512-byte sector holds four. Five entries need two sectors; the
    // three unused slots get kFreeSector links and zeros elsewhere.
    QByteArray directory(qsizetype(directorySectors) * sectorSize, '\0');
    for (qsizetype index = 0; index < directory.size() / 128; ++index) {
        const qsizetype at = index * 128;
        if (index >= entries.size()) {
            put32(directory, at + 68, kFreeSector);
            put32(directory, at + 72, kFreeSector);
            put32(directory, at + 76, kFreeSector);
            continue;
        }
        const DirectoryEntry& e = entries[index];
        // Names are written as UTF-16 and must stay within 31 characters, so they end before the
        // length field at 64. That length counts bytes including the terminator, so Root Entry
        // gives 22.
        for (int i = 0; i < e.name.size(); ++i)
            put16(directory, at + 2 * i, e.name[i].unicode());
        put16(directory, at + 64, quint16((e.name.size() + 1) * 2));
        directory[at + 66] = char(e.type);
        directory[at + 67] = 1;
        put32(directory, at + 68, e.left);
        put32(directory, at + 72, e.right);
        put32(directory, at + 76, e.child);
        // The 64-bit size is split into its low word at 120 and its high word at 124.
        put32(directory, at + 116, e.start);
        put32(directory, at + 120, quint32(e.size));
        put32(directory, at + 124, quint32(e.size >> 32));
    }

    // Serialises table values as 32-bit words, padded with kFreeSector to whole sectors. An empty
    // list yields no bytes, so a missing mini table or a single table sector adds nothing here.
    const auto sectorsOf = [&](const QList<quint32>& values) {
        QByteArray bytes(qsizetype(sectorsFor(values.size() * 4)) * sectorSize, '\0');
        for (qsizetype i = 0; i < bytes.size() / 4; ++i)
            put32(bytes, 4 * i, i < values.size() ? values[i] : kFreeSector);
        return bytes;
    };
    // Appending follows the same order as take(): header, first table sector, directory, stream
    // bodies, mini stream, mini table, the remaining table sectors, then the extended list. Each
    // part therefore lands at the sector number recorded for it.
    QByteArray file = header;
    file += sectorsOf(fat.mid(0, perSector));
    file += directory;
    for (const QByteArray& b : std::as_const(bodies))
        file += b;
    // The mini stream is padded to whole sectors only here; the root's recorded size stays the
    // unpadded length.
    miniStream.resize(qsizetype(miniStreamSectors) * sectorSize, '\0');
    file += miniStream;
    file += sectorsOf(miniFat);
    file += sectorsOf(fat.mid(perSector));
    for (quint32 k = 0; k < difatSectors; ++k) {
        // With 512-byte sectors, extended list sector k lists table sectors from index 109 + 127k
        // onward. Unused slots are padded with kFreeSector, and the sector ends with the next list
        // sector or kEndOfChain.
        QList<quint32> listed = fatAt.mid(109 + qsizetype(k) * (perSector - 1), perSector - 1);
        listed.resize(perSector - 1, kFreeSector);
        listed.append(k + 1 < difatSectors ? difatAt[k + 1] : kEndOfChain);
        file += sectorsOf(listed);
    }
    return file;
}

// A property modifier is its 16-bit code followed by the operand, so sprm16(0x4A43, 24) gives the
// bytes 43 4A 18 00. The three helpers differ only in operand width.
QByteArray sprm8(quint16 code, quint8 v) { return le16(code) + char(v); }

QByteArray sprm16(quint16 code, quint16 v) { return le16(code) + le16(v); }

QByteArray sprm32(quint16 code, quint32 v) { return le16(code) + le32(v); }

// Appends the runs' text and records one character range per run and one paragraph range over all
// of them, both as WordDocument offsets taken from fc(). The paragraph's properties are the style
// index istd followed by papx. A run with empty text gives a zero-length range. eightBit chooses
// 8-bit storage only while no 16-bit text exists (see add).
void DocBuilder::paragraph(const QList<Run>& runs, const QByteArray& papx, quint16 istd, bool eightBit)
{
    const quint32 fcStart = fc();
    for (const Run& run : runs) {
        const quint32 from = fc();
        for (QChar c : run.text)
            add(c, eightBit);
        m_chpx.append({from, fc(), run.chpx});
    }
    m_papx.append({fcStart, fc(), le16(istd) + papx});
}

// Turns the three streams into a compound file; dataStream becomes the Data stream unchanged.
QByteArray DocBuilder::build(const QByteArray& dataStream, const CompoundFileOptions& options) const
{
    return compoundFile(streams(dataStream), options);
}

// WordDocument is laid out as the header, the 8-bit text at k8, the 16-bit text at k16, the
// formatting pages from firstFormattingPage on, then m_delay and any section property lists.
// 1Table is a run of parts whose offsets and lengths go into the header's pair table. Each part's
// offset is table.size() just before it is appended.
QList<QPair<QString, QByteArray>> DocBuilder::streams(const QByteArray& dataStream) const
{
    // The text, then the formatting pages.
    const quint32 firstPage = firstFormattingPage();
    QList<quint32> chpxFcs, papxFcs;
    // Character pages come first, so paragraph page numbers follow them. For example, firstPage 8
    // with two character pages puts the paragraph pages at 10 onward.
    const QList<QByteArray> pages
        = formattingPages(m_chpx, FkpKind::Characters, chpxFcs) + formattingPages(m_papx, FkpKind::Paragraphs, papxFcs);
    // The buffer is sized to whole 512-byte pages up to the last formatting page, so m_delay
    // starts at the offset delayOffset() reports.
    QByteArray word(qsizetype(firstPage + pages.size()) * 512, '\0');
    put16(word, 0, 0xA5EC);
    put16(word, 2, 0xC1);
    put16(word, 10, 0x0200);
    put16(word, 32, 14);
    put16(word, 62, 22);
    // The stories follow the main text, so the main text length is all text minus the story
    // lengths: 100 characters in all with stories totalling 30 gives 70. Five story lengths are
    // written, so m_storyLengths needs at least five entries.
    const quint32 stories = std::accumulate(m_storyLengths.begin(), m_storyLengths.end(), 0u);
    put32(word, 64 + 12, quint32(m_text8.size() + m_text16.size() / 2) - stories);
    put32(word, 64 + 16, m_storyLengths[0]);
    put32(word, 64 + 20, m_storyLengths[1]);
    put32(word, 64 + 32, m_storyLengths[2]);
    put32(word, 64 + 36, m_storyLengths[3]);
    put32(word, 64 + 40, m_storyLengths[4]);
    // The pair table declares 93 offset and length pairs. fcLcb writes pair index at 154 + 8 ×
    // index, so index 33 lands at 418.
    put16(word, 152, 93);
    const auto fcLcb = [&](int index, quint32 fc, quint32 lcb) {
        put32(word, 154 + 8 * index, fc);
        put32(word, 154 + 8 * index + 4, lcb);
    };
    // The text regions overwrite zero bytes inside the buffer, so k8 and k16 must clear the header
    // and must not overlap each other.
    word.replace(k8, m_text8.size(), m_text8);
    word.replace(k16, m_text16.size(), m_text16);
    for (qsizetype i = 0; i < pages.size(); ++i)
        word.replace((firstPage + i) * 512, 512, pages[i]);
    word += m_delay;

    QByteArray table;
    // Piece table: an 8-bit piece, then a 16-bit one.
    const quint32 cp8 = quint32(m_text8.size());
    const quint32 cpAll = cp8 + quint32(m_text16.size() / 2);
    QByteArray plc = le32(0) + le32(cp8) + le32(cpAll);
    // The 8-bit piece stores k8 doubled with bit 30 set, while the 16-bit piece stores k16
    // unchanged. Each descriptor is 8 bytes: 2 bytes, the 32-bit offset, then 2 more.
    plc += le16(0) + le32(quint32(k8 * 2) | 0x40000000) + le16(0);
    plc += le16(0) + le32(k16) + le16(0);
    // The clx is a 0x02 tag, a length and the piece table. With two pieces the table is 3 × 4 + 2
    // × 8 = 28 bytes, so the clx is 33.
    const QByteArray clx = QByteArray("\x02") + le32(quint32(plc.size())) + plc;
    fcLcb(33, quint32(table.size()), quint32(clx.size()));
    table += clx;
    // lastFc closes the last page range in both bin tables. It is the end of whichever text region
    // ends later.
    const quint32 lastFc = std::max<quint32>(k16 + quint32(m_text16.size()), k8 + quint32(m_text8.size()));
    // Pair 12 indexes the character pages and pair 13 the paragraph pages. Each bin table lists
    // every page's first offset, then lastFc, then the page numbers.
    for (const auto& [index, fcs, first] :
         {std::tuple{12, chpxFcs, firstPage}, std::tuple{13, papxFcs, firstPage + quint32(chpxFcs.size())}}) {
        QByteArray starts, numbers;
        // m_binTableRepeats repeats the offset list and the number list as whole blocks. With two
        // repeats and one page at fc f numbered p, the table reads f, f, lastFc, p, p.
        for (int i = 0; i < m_binTableRepeats; ++i) {
            for (qsizetype k = 0; k < fcs.size(); ++k) {
                starts += le32(fcs[k]);
                numbers += le32(first + quint32(k));
            }
        }
        const QByteArray bte = starts + le32(lastFc) + numbers;
        fcLcb(index, quint32(table.size()), quint32(bte.size()));
        table += bte;
    }
    // A count of 2 is followed by two font records. Each record is a length byte, then 39 zero
    // bytes, the UTF-16 name and a terminator, so DejaVu Sans gives 39 + 22 + 2 = 63. Sans is font
    // 0 and Serif is font 1.
    QByteArray fonts = le16(2) + le16(0);
    for (const QString& name : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")}) {
        QByteArray ffn(39, '\0');
        for (QChar c : name)
            ffn += le16(c.unicode());
        ffn += le16(0);
        fonts += char(ffn.size());
        fonts += ffn;
    }
    fcLcb(15, quint32(table.size()), quint32(fonts.size()));
    table += fonts;
    // Simple (one-level) lists and their overrides.
    QByteArray lst = le16(quint16(m_lists.size()));
    QByteArray levels;
    for (const List& list : m_lists) {
        // Each list record is 28 bytes: the lsid, a zero word, 18 bytes of 0xFF, then the bytes 1
        // and 0.
        QByteArray lstf = le32(list.lsid) + le32(0);
        lstf += QByteArray(18, '\xff');
        lstf += char(1);
        lstf += char(0);
        lst += lstf;
        // Each level is 28 bytes with the number format at byte 4. Its text follows as a 16-bit
        // count and that many 16-bit characters.
        QByteArray lvlf(28, '\0');
        lvlf[0] = 1; // starts at one
        lvlf[4] = char(list.numberFormat);
        // A bullet in the symbol font's range, or the level's number and a dot.
        levels += lvlf + (list.numberFormat == 23 ? le16(1) + le16(0xF0B7) : le16(2) + le16(0) + le16('.'));
    }
    // As Word writes it, the levels follow the counted list table.
    fcLcb(73, quint32(table.size()), quint32(lst.size()));
    // The recorded length covers only lst, so the levels sit after the counted table but still
    // inside 1Table.
    table += lst + levels;
    // The override table is a 32-bit count followed by each list's lsid and 12 zero bytes, in the
    // same order as the lists.
    QByteArray lfo = le32(quint32(m_lists.size()));
    for (const List& list : m_lists)
        lfo += le32(list.lsid) + QByteArray(12, '\0');
    fcLcb(74, quint32(table.size()), quint32(lfo.size()));
    table += lfo;
    // Without sections, nothing is written for pair 6 and it stays zero.
    if (!m_sections.isEmpty()) {
        // Section ends, then descriptors pointing at properties after the pages.
        QByteArray plcfSed = le32(0);
        QByteArray descriptors;
        for (const Section& section : m_sections) {
            // plcfSed starts with 0, followed by each section's end; docWithSections uses the ends
            // 4, 14, 24 and 28.
            plcfSed += le32(section.end);
            quint32 sepx = 0xFFFFFFFF;
            // Only the first section also gets m_firstSectionSprms, detected by descriptors still
            // being empty. A negative breakKind adds no break property.
            const QByteArray sprms = (section.breakKind >= 0 ? sprm8(0x3009, quint8(section.breakKind)) : QByteArray())
                + section.sprms + (descriptors.isEmpty() ? m_firstSectionSprms : QByteArray());
            // A section with no properties gets 0xFFFFFFFF as its offset. Otherwise its
            // length-prefixed list goes at the current end of WordDocument, after m_delay and any
            // earlier sections' lists.
            if (!sprms.isEmpty()) {
                sepx = quint32(word.size());
                word += le16(quint16(sprms.size())) + sprms;
            }
            // Each descriptor is 12 bytes, with the property offset at byte 2.
            descriptors += le16(0) + le32(sepx) + le16(0) + le32(0xFFFFFFFF);
        }
        fcLcb(6, quint32(table.size()), quint32(plcfSed.size() + descriptors.size()));
        table += plcfSed + descriptors;
    }
    // The style sheet and pair 1 are written only when styles were set.
    if (!m_styles.isEmpty()) {
        const QByteArray stsh = styleSheet();
        fcLcb(1, quint32(table.size()), quint32(stsh.size()));
        table += stsh;
    }
    // Parts from addTablePart go last, each at the next table offset. A part for an index already
    // written above overwrites that pair in the header.
    for (const auto& [index, bytes] : m_tableParts) {
        fcLcb(index, quint32(table.size()), quint32(bytes.size()));
        table += bytes;
    }

    // compoundFile places these three at the root, ordered by name length then name.
    return {{"WordDocument", word}, {"1Table", table}, {"Data", dataStream}};
}

// Rebuilds the formatting pages into a scratch list to find where m_delay will start:
// firstFormattingPage plus the page count, times 512. It matches streams(), which builds the same
// pages from the same ranges, so offsets into the delayed bytes are known before streams() runs.
quint32 DocBuilder::delayOffset() const
{
    QList<quint32> firstFcs;
    const qsizetype pages = formattingPages(m_chpx, FkpKind::Characters, firstFcs).size()
        + formattingPages(m_papx, FkpKind::Paragraphs, firstFcs).size();
    return (firstFormattingPage() + quint32(pages)) * 512;
}

// Pages start at 512-byte page 8 or later: the first page boundary at or after the end of the
// 16-bit text. 16-bit text ending at byte 5000 puts them at page 10, byte 5120.
quint32 DocBuilder::firstFormattingPage() const
{
    return std::max<quint32>(8, (k16 + quint32(m_text16.size()) + 511) / 512);
}

// Builds the style sheet as a size-prefixed header followed by one length-prefixed record per
// style in m_styles order, so a style's position is its index. The header is six 16-bit values and
// four copies of m_defaultFont, 20 bytes in all.
QByteArray DocBuilder::styleSheet() const
{
    QByteArray header
        = le16(quint16(m_styles.size())) + le16(18) + le16(1) + le16(quint16(m_styles.size())) + le16(15) + le16(0);
    header += le16(m_defaultFont) + le16(m_defaultFont) + le16(m_defaultFont) + le16(m_defaultFont);
    QByteArray stsh = le16(quint16(header.size())) + header;
    // Each property list is prefixed by its 16-bit length and padded to an even size, so a 3-byte
    // list takes 2 + 3 + 1 = 6 bytes.
    const auto lpupx = [](const QByteArray& upx) {
        QByteArray out = le16(quint16(upx.size())) + upx;
        if (upx.size() % 2)
            out += '\0';
        return out;
    };
    for (const Style& style : m_styles) {
        // An Empty style keeps its slot as a zero length, so the styles after it keep their
        // indices.
        if (style.kind == Style::Empty) {
            stsh += le16(0);
            continue;
        }
        // Paragraph styles hold two property lists, character styles one.
        const bool paragraph = style.kind == Style::Paragraph;
        // The second word carries 1 for paragraph or 2 for character in its low 4 bits, with the
        // base style above them; base 0xFFF, as Normal uses in sampleDocStreams, fills the upper
        // twelve bits. The third word holds the number of property lists (2 or 1) with 0xFFF above
        // it.
        QByteArray std = le16(style.sti) + le16(quint16((paragraph ? 1 : 2) | style.base << 4))
            + le16(quint16((paragraph ? 2 : 1) | 0xFFF << 4)) + le16(0) + le16(0) + QByteArray(8, '\0');
        std += le16(quint16(style.name.size()));
        for (QChar c : style.name)
            std += le16(c.unicode());
        std += le16(0);
        // The paragraph list starts with two zero bytes before the style's own properties.
        // Character styles carry only the character list.
        if (paragraph)
            std += lpupx(le16(0) + style.paragraph);
        std += lpupx(style.character);
        stsh += le16(quint16(std.size())) + std;
    }
    return stsh;
}

// Offset in WordDocument of the next character. While no 16-bit text exists it is the end of the
// 8-bit text; after that it is the end of the 16-bit text, at two bytes per character.
quint32 DocBuilder::fc() const
{
    return m_text16.isEmpty() ? k8 + quint32(m_text8.size()) : k16 + quint32(m_text16.size());
}

// Once any 16-bit character is stored, later characters go to the 16-bit text even when eightBit
// is set. The text is thus at most one 8-bit region followed by one 16-bit region, which is what
// the two-piece table in streams() describes. The 8-bit path keeps only the character's low byte.
void DocBuilder::add(QChar c, bool eightBit)
{
    if (eightBit && m_text16.isEmpty())
        m_text8.append(char(c.unicode()));
    else
        m_text16 += le16(c.unicode());
}

// Packs ranges into 512-byte pages. Offsets fill the page from the front, property blobs grow down
// from byte 511 at even offsets, and the last byte holds the range count. Each page's first range
// start goes into firstFcs. An empty range list still yields one page with count 0 and first
// offset 0.
QList<QByteArray> formattingPages(const QList<PropertyRange>& ranges, FkpKind kind, QList<quint32>& firstFcs)
{
    // Each page takes the ranges that fit: their bounds and offsets from the
    // front, their modifiers from the back.
    const bool paragraphs = kind != FkpKind::Characters;
    // The per-range entry after the offset list is one byte for characters, 13 for paragraphs and
    // 7 for Word6Paragraphs; its first byte is the blob offset.
    const int offsetEntry = kind == FkpKind::Paragraphs ? 13 : kind == FkpKind::Word6Paragraphs ? 7 : 1;
    const int entrySize = 4 + offsetEntry;
    QList<QByteArray> pages;
    for (qsizetype next = 0; next < ranges.size() || pages.isEmpty();) {
        QByteArray page(512, '\0');
        qsizetype end = 511;
        int n = 0;
        QList<qsizetype> offsets;
        for (; next + n < ranges.size(); ++n) {
            const QByteArray& g = ranges[next + n].grpprl;
            QByteArray blob;
            // Paragraph blobs give their length in 16-bit words. A 5-byte list gets the byte 3 in
            // front, making 6 bytes; an even-length list gets a zero byte and then its word count.
            // Character blobs carry a byte count, and an empty character list has no blob and
            // offset 0.
            if (kind == FkpKind::Word6Paragraphs)
                blob = char((g.size() + 1) / 2) + g + QByteArray(g.size() % 2, '\0');
            else if (paragraphs)
                blob = g.size() % 2 == 1 ? char((g.size() + 1) / 2) + g : QByteArray(1, '\0') + char(g.size() / 2) + g;
            else if (!g.isEmpty())
                blob = char(g.size()) + g;
            // Each blob sits below the previous one at an even offset. A 6-byte blob on a fresh
            // page goes at 511 − 6 rounded down to 504, and its offset entry stores 252.
            const qsizetype at = blob.isEmpty() ? end : (end - blob.size()) & ~qsizetype(1);
            // Stops when the front part for one more range would reach the blob area: its start,
            // its offset entry and the closing end offset.
            if (4 + entrySize * (n + 1) > at)
                break;
            page.replace(at, blob.size(), blob);
            offsets.append(blob.isEmpty() ? 0 : at);
            end = at;
        }
        for (int i = 0; i < n; ++i) {
            put32(page, 4 * i, ranges[next + i].from);
            page[4 * (n + 1) + offsetEntry * i] = char(offsets[i] / 2);
        }
        // The end offset of the last range closes the offset list; the entries begin right after
        // it, at 4 × (n + 1).
        put32(page, 4 * n, n > 0 ? ranges[next + n - 1].to : 0);
        page[511] = char(n);
        firstFcs.append(n > 0 ? ranges[next].from : 0);
        pages.append(page);
        next += n;
        // A page that took no range ends the loop.
        if (n == 0)
            break;
    }
    return pages;
}

// Packs the sample streams with default compound file options.
QByteArray sampleDoc() { return compoundFile(sampleDocStreams()); }

// Binary counterpart of the DOCX sample: a Normal and a heading 1 style, formatted runs including
// a hidden one, two list items, a two-by-two table, a picture character and a PAGE field with
// result 7. The title is the only paragraph that passes eightBit true.
QList<QPair<QString, QByteArray>> sampleDocStreams()
{
    DocBuilder b;
    b.setStyles({{DocBuilder::Style::Paragraph, 0, 0xFFF, "Normal", {}, sprm16(0x4A43, 24)},
                 {DocBuilder::Style::Paragraph, 1, 0, "heading 1", {}, sprm8(0x0835, 1)}});
    const QByteArray bold = sprm8(0x0835, 1);
    const QByteArray inTable = sprm8(0x2416, 1);
    b.paragraph({{"Report Title\r", sprm16(0x4A43, 32)}}, sprm8(0x2403, 1), 1, true);
    b.paragraph({{"plain ", {}},
                 {"bold words", bold},
                 {" and ", {}},
                 {"italic words", sprm8(0x0836, 1) + sprm16(0x4A4F, 1)},
                 {" and ", {}},
                 {"red words", sprm8(0x2A42, 6) + sprm8(0x2A3E, 1)},
                 {"hidden words", sprm8(0x083C, 1)},
                 {"\r", {}}});
    b.paragraph({{"first item\r", {}}}, sprm16(0x460B, 1) + sprm8(0x260A, 0));
    b.paragraph({{"second item\r", {}}}, sprm16(0x460B, 1) + sprm8(0x260A, 0));
    // Cell paragraphs end with \a; each row is closed by a third \a paragraph that carries one
    // more property.
    for (const char* row : {"1", "2"}) {
        b.paragraph({{QStringLiteral("cell A%1\a").arg(row), {}}}, inTable);
        b.paragraph({{QStringLiteral("cell B%1\a").arg(row), {}}}, inTable);
        b.paragraph({{"\a", {}}}, inTable + sprm8(0x2417, 1));
    }
    // The picture is the single character 1 with a 32-bit property operand of 0; the Data stream
    // handed to streams() begins with the picture data.
    b.paragraph({{QString(QChar(1)), sprm8(0x0855, 1) + sprm32(0x6A03, 0)}, {"\r", {}}});
    // The 0x13, 0x14 and 0x15 characters bracket the PAGE instruction and its result 7, the same
    // layout docWithSections uses in its headers.
    b.paragraph(
        {{"Page ", {}}, {QString(QChar(0x13)) + " PAGE " + QChar(0x14) + "7" + QChar(0x15), {}}, {" end\r", {}}});
    b.paragraph({{"The end\r", {}}});
    // The picture records an 800 by 800 size and wraps the 40 by 40 blue image; that data becomes
    // the whole Data stream.
    return b.streams(docPicture(pngBytes(QSize(40, 40), Qt::blue), 0xF01E, 0x6E0, 800, 800));
}

// ---------------------------------------------------------------- sections

namespace {

// P2 switches to master page Second and restarts page numbering at 1, Break starts a new page
// without changing the master, and P4 switches back to Standard.
const char kOdtSectionStyles[]
    = R"(<style:style style:name="P2" style:family="paragraph" style:master-page-name="Second"><style:paragraph-properties style:page-number="1"/></style:style>
<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
<style:style style:name="P4" style:family="paragraph" style:master-page-name="Standard"/>)";
// Standard's header shows the page number and the page count, like Alpha in the other section
// fixtures. Second uses Beta as its normal header and Title on its first page. Every field holds
// the stored result 9.
const char kOdtSectionMasters[]
    = R"(<style:master-page style:name="Standard"><style:header><text:p>Alpha <text:page-number>9</text:page-number> of <text:page-count>9</text:page-count></text:p></style:header></style:master-page>
<style:master-page style:name="Second"><style:header><text:p>Beta <text:page-number>9</text:page-number></text:p></style:header><style:header-first><text:p>Title <text:page-number>9</text:page-number></text:p></style:header-first></style:master-page>)";
const char kOdtSectionBody[]
    = R"(<text:p>one</text:p><text:p text:style-name="P2">two</text:p><text:p text:style-name="Break">three</text:p><text:p text:style-name="P4">four</text:p>)";

} // namespace

// Each section ends with a w:sectPr inside its last paragraph, and the final one ends with the
// body's w:sectPr. The sections are Alpha, which counts pages; Beta, with a Title first page and
// numbering restarted at 1; a continuous Gamma section; and a final odd-page section without
// headers of its own. The ids hA, hB, hT and hG become relationship ids through docxWithStories.
QByteArray docxWithSections()
{
    // Builds one header paragraph: the name, a PAGE field and, when count is set, a NUMPAGES
    // field, each with the stored result 9.
    const auto header = [](const char* name, bool count) {
        return QByteArray(R"(<w:p><w:r><w:t xml:space="preserve">)") + name
            + R"( </w:t></w:r><w:fldSimple w:instr="PAGE"><w:r><w:t>9</w:t></w:r></w:fldSimple>)"
            + (count
                   ? R"(<w:r><w:t xml:space="preserve"> of </w:t></w:r><w:fldSimple w:instr=" NUMPAGES "><w:r><w:t>9</w:t></w:r></w:fldSimple>)"
                   : "")
            + "</w:p>";
    };
    const QByteArray body
        = R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="hA"/></w:sectPr></w:pPr><w:r><w:t>one</w:t></w:r></w:p>
<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="hB"/><w:headerReference w:type="first" r:id="hT"/><w:pgNumType w:start="1"/><w:titlePg/></w:sectPr></w:pPr><w:r><w:t>two</w:t></w:r><w:r><w:br w:type="page"/></w:r><w:r><w:t>three</w:t></w:r></w:p>
<w:p><w:r><w:t>four</w:t></w:r></w:p>
<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/><w:headerReference w:type="default" r:id="hG"/></w:sectPr></w:pPr><w:r><w:br w:type="page"/></w:r><w:r><w:t>five</w:t></w:r></w:p>
<w:p><w:r><w:t>six</w:t></w:r></w:p>
<w:sectPr><w:type w:val="oddPage"/></w:sectPr>)";
    return docxWithStories(body,
                           {{"hA", false, header("Alpha", true)},
                            {"hB", false, header("Beta", false)},
                            {"hT", false, header("Title", false)},
                            {"hG", false, header("Gamma", false)}});
}

// RTF form of the same sections. \sect ends each section and \sectd resets section properties.
// \titlepg with \headerf gives the Title first-page header, and \pgnrestart\pgnstarts1 restarts
// numbering. \sbknone makes Gamma continuous and \sbkodd starts the last section on an odd page;
// \page adds the breaks inside sections.
QByteArray rtfWithSections()
{
    return R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times;}}
{\header\pard Alpha {\field{\*\fldinst PAGE}{\fldrslt 9}} of {\field{\*\fldinst NUMPAGES}{\fldrslt 9}}\par}
\pard one\sect
\sectd\titlepg\pgnrestart\pgnstarts1{\header\pard Beta {\field{\*\fldinst PAGE}{\fldrslt 9}}\par}
{\headerf\pard Title {\field{\*\fldinst PAGE}{\fldrslt 9}}\par}
\pard two\page three\sect
\sectd\sbknone{\header\pard Gamma {\field{\*\fldinst PAGE}{\fldrslt 9}}\par}
\pard four\page five\sect
\sectd\sbkodd
\pard six\par})";
}

// DOC form of the same layout. The main text comes first, then the header stories as further
// paragraphs. Their running offsets are handed to 1Table as part 11, and the sections end at
// characters 4, 14, 24 and 28.
QByteArray docWithSections()
{
    DocBuilder b;
    // "one\f" is 4 characters, "two\fthree\f" and "four\ffive\f" are 10 each, and "six\r" is 4,
    // which gives the section ends 4, 14, 24 and 28 used below.
    b.paragraph({{"one\f", {}}});
    b.paragraph({{"two\fthree\f", {}}});
    b.paragraph({{"four\ffive\f", {}}});
    b.paragraph({{"six\r", {}}});
    // Alpha with the page count comes to 5 + 9 + 2 + 18 + 1 = 35 characters.
    const auto header = [](const char* name, bool count) {
        // The literal is split after \x14 so that the 9 stays a separate character; written as
        // \x149 it would be read as one hex escape.
        return QString::fromLatin1(name)
            + " \x13 PAGE \x14"
              "9\x15"
            + (count ? QStringLiteral(" of \x13 NUMPAGES \x14"
                                      "9\x15")
                     : QString())
            + "\r";
    };
    // Each section's six stories: even, default header; even, default
    // footer; first-page header and footer. An empty one is inherited.
    const QList<QStringList> sections = {{"", header("Alpha", true), "", "", "", ""},
                                         {"", header("Beta", false), "", "", header("Title", false), ""},
                                         {"", header("Gamma", false), "", "", "", ""},
                                         {"", "", "", "", "", ""}};
    // starts holds running character offsets: seven leading zeros, then one value per story after
    // adding its length. After the first section it reads 0, 35, 35, 35, 35, 35.
    QByteArray starts;
    quint32 at = 0;
    for (int separator = 0; separator <= 6; ++separator)
        starts += le32(0); // the notes' separators are empty
    for (const QStringList& stories : sections) {
        for (const QString& story : stories) {
            // Empty stories add no text, so consecutive offsets stay equal.
            if (!story.isEmpty())
                b.paragraph({{story, {}}});
            at += quint32(story.size());
            starts += le32(at);
        }
    }
    b.setStoryLengths(0, at, 0);
    b.addTablePart(11, starts);
    // Only the second section carries extra properties. In the RTF and DOCX forms, only that
    // section has a first-page header and a numbering restart. Break kinds become sprm 0x3009 in
    // streams().
    b.setSections({{4, 2}, {14, 2, sprm8(0x300A, 1) + sprm8(0x3011, 1) + sprm16(0x501C, 1)}, {24, 0}, {28, 4}});
    // The text has no pictures, so the Data stream is empty.
    return b.build({});
}

// styles.xml is replaced so that it carries the two master pages and no automatic styles of its
// own. The paragraph styles that pick master pages go into content.xml.
QByteArray odtWithSections()
{
    auto entries = odtEntriesWithBody(kOdtSectionBody, kOdtSectionStyles);
    for (auto& [name, bytes] : entries)
        if (name == u"styles.xml")
            bytes = odtStyles({}, kOdtSectionMasters);
    return zipBytes(entries);
}

// The same styles, master pages and body, in a single flat document.
QByteArray flatOdtWithSections() { return flatOdtWithBody(kOdtSectionBody, kOdtSectionStyles, kOdtSectionMasters); }

// Builds the bitmap record with officeArtBitmap, wraps it with officeArtStoreEntry, and passes it
// on as the records that follow the picture's shape.
QByteArray docPicture(const QByteArray& image, quint16 recordType, quint16 instance, qint16 width, qint16 height,
                      quint16 scaleX, quint16 scaleY)
{
    return docPictureData(officeArtStoreEntry(officeArtBitmap(recordType, instance, image)), width, height, scaleX,
                          scaleY);
}

// Writes a 68-byte descriptor with 68 itself at offset 4, width and height at 28 and 30, and the
// scales at 32 and 34. An empty shape container and the records follow. The total length is
// patched into the first four bytes last, so it counts the descriptor and everything after it: 100
// bytes of records with a c-byte container give 168 + c.
QByteArray docPictureData(const QByteArray& records, qint16 width, qint16 height, quint16 scaleX, quint16 scaleY)
{
    // A descriptor, then the picture's shape and the records after it.
    QByteArray picf(68, '\0');
    put16(picf, 4, 68);
    put16(picf, 6, 0x64);
    put16(picf, 28, quint16(width));
    put16(picf, 30, quint16(height));
    put16(picf, 32, scaleX);
    put16(picf, 34, scaleY);
    QByteArray data = picf + officeArtContainer(kOfficeArtShapeContainer, {}) + records;
    put32(data, 0, quint32(data.size()));
    return data;
}

} // namespace testsupport
