// Writes the tests' sample documents as the fuzzers' starting corpus, one
// folder per reader (and the main XML parts of the packages for the part
// fuzzers): random bytes alone almost never make a valid zip or compound
// file, so the readers would hardly be reached.
//   fuzz_seeds <folder>
#include "tests/support/ImageFixtures.h"
#include "tests/support/OfficeArtFixtures.h"
#include "tests/support/Word6Builder.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// A fast-saved Word 6 stream: two pieces out of order, a style sheet and a
// table with its row definition.
QByteArray fastSavedWord6Stream()
{
    using testsupport::word6Sprm8;
    // The builder takes calls in document order: the style sheet, then each paragraph with its
    // runs, then the piece split, and wordDocument() last gives the stream.
    testsupport::Word6Builder b;
    b.setStyles({{true, 0, 0xFFF, "Normal", {}, testsupport::word6Sprm16(99, 24)}});
    // Each paragraph is a list of runs, each run its text with its own character sprms, followed
    // by the paragraph's sprms; here the end mark "\r" is a run of its own with none.
    b.paragraph({{"Before the table, ", {}}, {"bold", word6Sprm8(85, 1)}, {"\r", {}}}, word6Sprm8(5, 1));
    // The row definition's bytes are built before the table's paragraphs because their size goes
    // into the sprm of the row's last paragraph.
    QByteArray cells
        = QByteArray(1, char(2)) + testsupport::le16(0) + testsupport::le16(1440) + testsupport::le16(2880);
    cells += QByteArray(20, '\x08');
    // Each cell paragraph ends in "\a" and carries sprm 24 with value 1, the same one the row's
    // closing paragraph repeats.
    for (const char* cell : {"one\a", "two\a"})
        b.paragraph({{cell, {}}}, word6Sprm8(24, 1));
    // A paragraph holding only "\a" closes the row. It adds sprm 25 and sprm 190, whose operand is
    // the cells block with a le16 of its size plus one in front.
    b.paragraph({{"\a", {}}},
                word6Sprm8(24, 1) + word6Sprm8(25, 1)
                    + testsupport::word6Sprm(190, testsupport::le16(quint16(cells.size() + 1)) + cells));
    // The paragraph after the table carries only a character sprm and no paragraph sprms.
    b.paragraph({{"After it\r", word6Sprm8(86, 1)}});
    // The split is called after every paragraph has been added, so its offset falls inside the
    // finished text.
    b.splitPiecesAt(10);
    return b.wordDocument();
}

// Returns the bytes of the first entry whose name matches, or an empty array when none does. A
// part that is missing therefore becomes an empty seed file, because main's write check accepts 0
// bytes written for an empty array.
QByteArray partOf(const QList<QPair<QString, QByteArray>>& entries, const char* name)
{
    for (const auto& [entry, bytes] : entries)
        if (entry == QLatin1String(name))
            return bytes;
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    // With no folder given, the usage goes to stderr and the exit code is 2, which keeps it apart
    // from 1 for a write failure.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // Each pair is a folder below root and the bytes of its one seed. A name with a slash, such as
    // "Doc/word6", gives a nested folder inside its reader's folder, and libFuzzer reads that as
    // part of the same corpus.
    const QList<QPair<QString, QByteArray>> seeds = {
        {QStringLiteral("Docx"), testsupport::sampleDocx()},
        {QStringLiteral("Odt"), testsupport::sampleOdt()},
        {QStringLiteral("FlatOdt"), testsupport::sampleFlatOdt()},
        {QStringLiteral("WordML"), testsupport::sampleWordML()},
        {QStringLiteral("Doc"), testsupport::sampleDoc()},
        {QStringLiteral("Rtf"),
         QByteArray(
             "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss\\fcharset238 Arial;}}"
             "{\\colortbl;\\red255\\green0\\blue0;}{\\header\\pard\\qc Page \\chpgn\\par}"
             "\\pard\\li720\\sb120\\tx2880\\b Bold\\b0 , \\cf1\\ul red\\ulnone , \\f1 \\'e8\\u269?\\f0 "
             "{\\super 1}{\\footnote\\pard\\chftn  A note.}\\tab end\\par"
             "\\trowd\\trgaph108\\clbrdrt\\brdrs\\brdrw10\\cellx2000\\clcbpat1\\cellx4000"
             "\\pard\\intbl one\\cell two\\cell\\row"
             "\\pard{\\pict\\pngblip\\picwgoal200\\pichgoal100 89504e470d0a1a0a}\\page After\\par}")},
        {QStringLiteral("Doc/word6"), testsupport::sampleWord6()},
        {QStringLiteral("WordStream/word6"), testsupport::sampleWord6Stream()},
        {QStringLiteral("WordStream/fast-saved"), fastSavedWord6Stream()},
        {QStringLiteral("Doc/drawings"), testsupport::sampleDocWithDrawings()},
        {QStringLiteral("DocxPart"), partOf(testsupport::sampleDocxEntries(), "word/document.xml")},
        {QStringLiteral("OdtPart"), partOf(testsupport::sampleOdtEntries(), "content.xml")},
        // The image source's corpus (libFuzzer reads folders recursively).
        {QStringLiteral("ImageSource/jpeg"), testsupport::jpegBytes({16, 8}, 3, 6, 300)},
        {QStringLiteral("ImageSource/cmyk"), testsupport::jpegBytes({8, 8}, 4)},
        {QStringLiteral("ImageSource/png"), testsupport::png16AlphaBytes({8, 4})},
        {QStringLiteral("ImageSource/tiff"), testsupport::tiffPagesBytes({{8, 4}, {3, 3}})},
        {QStringLiteral("ImageSource/gif"), testsupport::gifBytes({6, 4})},
        {QStringLiteral("ImageSource/bmp"), testsupport::bmpBytes({5, 3})},
        {QStringLiteral("ImageSource/sgi"), testsupport::sgiBytes({4, 4})},
        // Pictures of the readers' road, one of each type it tells apart.
        {QStringLiteral("DocxPicture/png"), testsupport::png16AlphaBytes({8, 4})},
        {QStringLiteral("DocxPicture/gif"), testsupport::gifBytes({6, 4})},
        {QStringLiteral("DocxPicture/tiff"), testsupport::tiffPagesBytes({{8, 4}})},
        {QStringLiteral("DocxPicture/webp"), testsupport::webpBytes({8, 8}, true, true)},
        {QStringLiteral("DocxPicture/jp2"), testsupport::jpeg2000Bytes({8, 8}, Qt::red)},
        {QStringLiteral("DocxPicture/j2k"), testsupport::jpeg2000Bytes({8, 8}, Qt::red, true)},
        {QStringLiteral("DocxPicture/svgz"), testsupport::gzipBytes(testsupport::svgBytes({8, 8}, Qt::red))},
        {QStringLiteral("DocxPicture/wmf"), testsupport::wmfBytes({1440, 720})},
        {QStringLiteral("DocxPicture/sgi"), testsupport::sgiBytes({4, 4})},
        {QStringLiteral("JPEGBuffer/rgb"), testsupport::jpegBytes({16, 8}, 3, 0, 300)},
        {QStringLiteral("JPEGBuffer/gray"), testsupport::jpegBytes({8, 8}, 1)},
        {QStringLiteral("JPEGBuffer/cmyk"), testsupport::jpegBytes({8, 8}, 4)},
        {QStringLiteral("ImageEncode/png"), testsupport::png16AlphaBytes({8, 4})},
        {QStringLiteral("ImageEncode/cmyk"), testsupport::jpegBytes({8, 8}, 4)},
        {QStringLiteral("ImageEncode/tiff"), testsupport::tiffPagesBytes({{8, 4}})},
        {QStringLiteral("ImageEncode/gif"), testsupport::gifBytes({6, 4})},
        // An image's dictionary on the first line, its data after; objects 4
        // and 5 before it, each ended by "endobj".
        {QStringLiteral("ImageXObject/indexed"),
         QByteArray("<< /Width 4 /Height 2 /BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 3 "
                    "<ff000000ff000000ffffffff>] /Decode [3 0] /Mask [1 2] >>\n\x12\x30\xff\x0f")},
        {QStringLiteral("ImageXObject/jpeg"),
         "<< /Width 16 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /DCTDecode >>\n"
             + testsupport::jpegBytes({16, 8}, 3)},
        {QStringLiteral("ImageXObject/jpx"),
         "<< /Width 8 /Height 8 /Filter /JPXDecode >>\n" + testsupport::jpeg2000Bytes({8, 8}, Qt::red, true)},
        {QStringLiteral("ImageXObject/separation"),
         QByteArray("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0.5 0 0] /N 1 >>\nendobj\n"
                    "<< /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Length 4 >>\nstream\n"
                    "abcd\nendstream\nendobj\n"
                    "<< /Width 9 /Height 2 /BitsPerComponent 1 /ColorSpace [/Separation /S /DeviceCMYK 4 0 R] "
                    "/SMask 5 0 R >>\n\xa5\x80\x5a\x00")},
        {QStringLiteral("ImageXObject/lab16"),
         QByteArray("<< /Width 2 /Height 1 /BitsPerComponent 16 /ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] >>] "
                    ">>\n\x80\x00\x10\x00\xf0\x00\xff\xff\x00\x00\x80\x00")},
        // A page's content: text, paths, XObjects and inline images.
        {QStringLiteral("PageContent/drawing"),
         QByteArray("q 1 0 0 RG 2 w 10 10 m 90 90 l S 0 0 1 rg 20 20 30 30 re f Q BT /F1 12 Tf 10 50 Td (Hi) Tj ET "
                    "q 40 0 0 40 50 50 cm /Im1 Do Q /Fm1 Do")},
        {QStringLiteral("PageContent/inline"),
         QByteArray("q 10 0 0 10 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID 0000ffff0000ff00ff00ffff> EI Q "
                    "BI /W 2 /H 1 /BPC 1 /CS /CS0 ID \x80\nEI BI /W 4 /H 1 /IM true /D [1 0] ID \xa0\nEI")},
        {QStringLiteral("WebPDecode/lossless"), testsupport::webpBytes({8, 8}, true, true)},
        {QStringLiteral("WebPDecode/lossy"), testsupport::webpBytes({8, 8}, false, false)},
        {QStringLiteral("Theme"), testsupport::docxTheme("Cambria", "Calibri")},
        {QStringLiteral("Numbering"),
         [] {
             // This is the same lookup as partOf, with a u"" literal: the first entry named
             // word/numbering.xml, or an empty array that is written as an empty seed.
             for (const auto& [name, bytes] : testsupport::sampleDocxEntries())
                 if (name == u"word/numbering.xml")
                     return bytes;
             return QByteArray();
         }()},
    };
    // Every seed is written to a file named sample in its own folder. WriteOnly truncates an
    // existing file, so running the tool again replaces the seeds instead of appending to them.
    for (const auto& [reader, bytes] : seeds) {
        const QString folder = root + QLatin1Char('/') + reader;
        QFile file(folder + QStringLiteral("/sample"));
        // Short-circuiting keeps the order: mkpath makes the folder and its parents first, open
        // runs only when that worked, and a short write counts as a failure. The first failure
        // stops the run with 1, and seeds already written stay on disk.
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
