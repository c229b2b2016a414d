#include "tests/support/HostilePdf.h"

#include "tests/support/HandWrittenPdf.h"

#include <QList>

namespace testsupport {

namespace {

QByteArray stream(const QByteArray& data, const QByteArray& dictionary = {})
{
    return "<< /Length " + QByteArray::number(data.size()) + " " + dictionary + " >>\nstream\n" + data + "\nendstream";
}

// Catalog, pages, an ordinary first page with its content and font, and the
// second page with the given content and resources; the test's own objects
// follow from object 7 on.
QList<QByteArray> twoPages(const QByteArray& contents, const QByteArray& resources)
{
    return {"<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources << /Font << /F1 6 0 R >> "
            ">> >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + contents
                + " /Resources << /Font << /F1 6 0 R >> " + resources + " >> >>",
            stream("BT /F1 12 Tf 72 720 Td (First page words) Tj ET"),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
}

} // namespace

QByteArray pdfWithHugeStringPage()
{
    constexpr int kMegabytes = 1100;
    QByteArray contents = "[7 0 R";
    for (int i = 0; i < kMegabytes; ++i)
        contents += " 8 0 R";
    contents += " 9 0 R]";
    QList<QByteArray> objects = twoPages(contents, {});
    // qCompress puts the length before a zlib stream, which is what Flate
    // decoding reads.
    const QByteArray megabyte = qCompress(QByteArray(1 << 20, 'A'), 9).mid(4);
    objects << stream("BT /F1 12 Tf 72 700 Td (") << stream(megabyte, "/Filter /FlateDecode") << stream(") Tj ET");
    return handWrittenPdf(objects);
}

QByteArray pdfWithEndlessPage()
{
    constexpr int kLevels = 9;
    constexpr int kFanOut = 10;
    // Object 7 shows text; each next one draws the one before ten times;
    // the page's content, last, draws the top one.
    QList<QByteArray> objects = twoPages(QByteArray::number(8 + kLevels) + " 0 R",
                                         "/XObject << /X " + QByteArray::number(7 + kLevels) + " 0 R >>");
    objects << stream("BT /F1 12 Tf 72 700 Td (Endless words) Tj ET",
                      "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >>");
    QByteArray draws;
    for (int i = 0; i < kFanOut; ++i)
        draws += "/X Do ";
    for (int level = 1; level <= kLevels; ++level)
        objects << stream(draws,
                          "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject << /X "
                              + QByteArray::number(7 + level - 1) + " 0 R >> >>");
    objects << stream("/X Do");
    return handWrittenPdf(objects);
}

} // namespace testsupport
