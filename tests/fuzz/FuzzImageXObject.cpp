// An image XObject decoded from what the fuzzer writes: the input's first
// line is the image's dictionary, the rest its stream data, and lines up to
// "endobj" before them may add objects 4 and 5 (a mask, a colour space's
// function) that the dictionary refers to as 4 0 R and 5 0 R. The image is
// decoded with its masks, through every filter, depth and colour space.
#include "pdfdecode/PDFImageXObject.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfObject.h"
#include "tests/support/HandWrittenPdf.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxExtraObjects = 2;

QByteArray streamObject(const QByteArray& dictionary, const QByteArray& data)
{
    QByteArray entries = dictionary.trimmed();
    if (entries.startsWith("<<") && entries.endsWith(">>"))
        entries = entries.mid(2, entries.size() - 4);
    return "<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> extra;
    for (qsizetype end = input.indexOf("\nendobj\n"); end >= 0 && extra.size() < kMaxExtraObjects;
         end = input.indexOf("\nendobj\n")) {
        extra.append(input.left(end));
        input = input.mid(end + 8);
    }
    const qsizetype newline = input.indexOf('\n');
    const QByteArray dictionary = newline < 0 ? input : input.left(newline);
    const QByteArray samples = newline < 0 ? QByteArray() : input.mid(newline + 1);
    while (extra.size() < kMaxExtraObjects)
        extra.append("null");
    const auto document = platform::pdf::PdfDocument::fromData(testsupport::handWrittenPdf(
        QList<QByteArray>{"<< /Type /Catalog /Pages 2 0 R /Test 3 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                          streamObject(dictionary, samples)}
        + extra));
    if (!document)
        return 0;
    if (const auto stream = platform::pdf::documentCatalog(*document).stream("Test"))
        CreateImageFromXObject(nullptr, stream->dictionary(), *stream);
    return 0;
}
