// A long agreement as word processors write them, printed by our engine;
// compare_long_documents.sh times it against LibreOffice, as a DOCX and as
// the Word 97 file LibreOffice saves of it.
//   bench_LongDocuments generate <document.docx> [articles=40]
//   bench_LongDocuments print <document> <output.pdf>
// At 40 articles the document holds some 180 pages: numbered headings kept
// with their text, justified clauses, a schedule table every fifth article
// with columns wider than the page's text, a header with the title and a
// right-aligned date past the margin, and a footer with the page number.
#include "bench/DocumentBench.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kClausesPerArticle = 6;
constexpr int kParagraphsPerClause = 3;
constexpr int kScheduleRows = 12;

const char* const kWords[] = {
    "the",        "supplier", "shall",      "provide",   "services", "to",    "customer",  "in",
    "accordance", "with",     "this",       "agreement", "and",      "any",   "statement", "of",
    "work",       "agreed",   "between",    "parties",   "from",     "time",  "including", "all",
    "reasonable", "skill",    "care",       "diligence", "expected", "a",     "competent", "provider",
    "such",       "as",       "applicable", "law",       "requires", "where", "notice",    "is",
    "given",      "writing",  "within",     "thirty",    "days",     "after", "receipt",   "invoice",
};

QByteArray words(int seed, int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        text += kWords[(seed * 7 + i * 13 + i * i) % std::size(kWords)];
    }
    return text;
}

QByteArray paragraph(const QByteArray& style, const QByteArray& text)
{
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + text
        + "</w:t></w:r></w:p>";
}

// A schedule of four columns of 3,200 twips: wider together than the text
// of an A4 page with inch margins.
QByteArray schedule(int article)
{
    QByteArray xml = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"12800\" w:type=\"dxa\"/></w:tblPr>"
                     "<w:tblGrid>";
    for (int c = 0; c < 4; ++c)
        xml += "<w:gridCol w:w=\"3200\"/>";
    xml += "</w:tblGrid>";
    for (int r = 0; r < kScheduleRows; ++r) {
        xml += "<w:tr><w:trPr><w:cantSplit/></w:trPr>";
        for (int c = 0; c < 4; ++c)
            xml += "<w:tc><w:tcPr><w:tcW w:w=\"3200\" w:type=\"dxa\"/></w:tcPr>"
                + paragraph("TableText",
                            r == 0 ? QByteArray("Column ") + QByteArray::number(c + 1)
                                   : words(article * 31 + r * 5 + c, 3 + (r + c) % 6))
                + "</w:tc>";
        xml += "</w:tr>";
    }
    return xml + "</w:tbl>";
}

QByteArray documentXml(int articles)
{
    QByteArray body = paragraph("Title", "Master Services Agreement");
    for (int a = 1; a <= articles; ++a) {
        body += paragraph("Heading1", "Article " + QByteArray::number(a) + ". " + words(a, 4));
        for (int c = 1; c <= kClausesPerArticle; ++c) {
            body += paragraph("Heading2", QByteArray::number(a) + "." + QByteArray::number(c) + " " + words(a + c, 3));
            for (int p = 0; p < kParagraphsPerClause; ++p)
                body += paragraph("Normal", words(a * 100 + c * 10 + p, 60 + (a + c + p) % 50));
        }
        if (a % 5 == 0)
            body += schedule(a);
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>"
        + body
        + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/>"
          "<w:footerReference w:type=\"default\" r:id=\"rId3\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
          "<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" "
          "w:footer=\"720\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
}

QByteArray stylesXml()
{
    const QByteArray keep = "<w:keepNext/><w:keepLines/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
           "<w:rPrDefault><w:rPr><w:rFonts w:ascii=\"DejaVu Serif\" w:hAnsi=\"DejaVu Serif\"/><w:sz w:val=\"21\"/>"
           "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"120\" w:line=\"259\" "
           "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:jc w:val=\"both\"/></w:pPr>"
           "</w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Title\"><w:pPr><w:jc w:val=\"center\"/>"
           "<w:spacing w:after=\"480\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"36\"/></w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:pPr>"
        + keep
        + "<w:spacing w:before=\"360\" w:after=\"120\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"28\"/></w:rPr>"
          "</w:style>"
          "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:pPr>"
        + keep
        + "<w:spacing w:before=\"240\" w:after=\"60\"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>"
          "<w:style w:type=\"paragraph\" w:styleId=\"TableText\"><w:pPr><w:spacing w:after=\"0\"/></w:pPr>"
          "<w:rPr><w:sz w:val=\"18\"/></w:rPr></w:style>"
          "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:tblPr><w:tblBorders>"
          "<w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
          "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
          "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders>"
          "<w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/>"
          "</w:tblCellMar></w:tblPr></w:style></w:styles>";
}

// The header's date stands at a right tab set for a wider page.
QByteArray headerXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:pPr>"
           "<w:tabs><w:tab w:val=\"right\" w:pos=\"12000\"/></w:tabs></w:pPr><w:r><w:t xml:space=\"preserve\">"
           "Master Services Agreement\t1 March 2024</w:t></w:r></w:p></w:hdr>";
}

QByteArray footerXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:pPr>"
           "<w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r>"
           "<w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText>"
           "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r>"
           "<w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:ftr>";
}

int generate(const QString& path, int articles)
{
    articles = std::clamp(articles, 1, 1000);
    const QByteArray ns = "http://schemas.openxmlformats.org/";
    const QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types xmlns=\"" + ns
        + "package/2006/content-types\"><Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/word/styles.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
          "<Override PartName=\"/word/header1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
          "<Override PartName=\"/word/footer1.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/></Types>";
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships xmlns=\"" + ns
        + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
        + "officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
          "</Relationships>";
    const QByteArray documentRels
        = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships xmlns=\"" + ns
        + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns
        + "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" Type=\"" + ns
        + "officeDocument/2006/relationships/header\" Target=\"header1.xml\"/><Relationship Id=\"rId3\" Type=\"" + ns
        + "officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/></Relationships>";
    if (!bench::writeDocx(path,
                          {
                              {QStringLiteral("[Content_Types].xml"), types},
                              {QStringLiteral("_rels/.rels"), rels},
                              {QStringLiteral("word/_rels/document.xml.rels"), documentRels},
                              {QStringLiteral("word/document.xml"), documentXml(articles)},
                              {QStringLiteral("word/styles.xml"), stylesXml()},
                              {QStringLiteral("word/header1.xml"), headerXml()},
                              {QStringLiteral("word/footer1.xml"), footerXml()},
                          }))
        return 1;
    std::printf("%s: %d articles\n", qPrintable(path), articles);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("generate"))
        return generate(args[2], args.size() > 3 ? args[3].toInt() : 40);
    if (args.size() == 4 && args[1] == QLatin1String("print"))
        return bench::printTimed(args[2], args[3]);
    std::fprintf(stderr,
                 "usage: bench_LongDocuments generate <document.docx> [articles]\n"
                 "       bench_LongDocuments print <document> <output.pdf>\n");
    return 2;
}
