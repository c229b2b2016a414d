// A page's content stream written by the fuzzer, through both PDF page jobs'
// readings of it: its images extracted (XObjects of its resources, a form
// that holds itself, inline images, named colour spaces), the encoded images
// kept in memory instead of written, and the page drawn small.
#include "engine/ImageType.h"
#include "pdfdecode/PDFImageExtractor.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPageRenderer.h"
#include "tests/support/HandWrittenPdf.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray pageAround(const QByteArray& content)
{
    return testsupport::handWrittenPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R "
        "/Fm1 6 0 R >> /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <0000ffff0000>] >> /Font << /F1 7 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /CS0 /BitsPerComponent 1 /Length 2 >>\n"
        "stream\n\x80\x40\nendstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Im1 5 0 R /Self 6 0 R >> >> "
        "/Length 8 >>\nstream\n/Im1 Do\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto document = platform::pdf::PdfDocument::fromData(
        pageAround(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    if (!document)
        return 0;
    PDFImageExtractor extractor;
    extractor.m_pdfDocument = document;
    extractor.SetOutput(1, ImageTypePNG, QUrl::fromLocalFile(QStringLiteral("/nonexistent/fuzz")));
    extractor.m_keepOutputInMemory = true;
    ExtractImagesFromPages(&extractor);
    platform::pdf::PdfPageRenderer(*document).render(0, 0.5, QSize(50, 50));
    return 0;
}
