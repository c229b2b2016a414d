// Every image XObject of a PDF (forms' images included) decoded by the image
// decoding and written as PNG, with a listing like pdfimages -list: the
// comparison with pdfimages -png (files named by object number, CMYK ones
// as TIFF). Masks are left to their own images (pdfimages writes them
// apart) unless --masks joins them as alpha.
//
//     bench_ImageXObjects <file.pdf> [output folder] [--masks]
#include "bench/BenchSupport.h"
#include "engine/ImageType.h"
#include "pdfdecode/PDFColorSpace.h"
#include "pdfdecode/PDFImageExtractor.h"
#include "pdfdecode/PDFImageXObject.h"
#include "platform/pdf/PdfDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>
#include <set>

using platform::pdf::PdfArray;
using platform::pdf::PdfDictionary;
using platform::pdf::PdfObjectId;
using platform::pdf::PdfStream;

namespace {

// Forms in forms and page-tree levels: enough for any real file.
constexpr int kMaxDepth = 32;

struct Walk {
    PDFImageExtractor* extractor;
    QString folder;
    int page = 0;
    int count = 0;
    std::set<PdfObjectId> seen = {}; // per page, as pdfimages lists them
    QTextStream out{stdout};
};

QString filterOf(const PdfDictionary& dictionary)
{
    QByteArray last;
    if (const auto name = dictionary.name("Filter"))
        last = *name;
    else if (const auto array = dictionary.array("Filter"))
        last = array->nameAt(array->count() - 1).value_or("");
    if (last == "DCTDecode")
        return "jpeg";
    if (last == "JPXDecode")
        return "jpx";
    if (last == "CCITTFaxDecode")
        return "ccitt";
    if (last == "JBIG2Decode")
        return "jbig2";
    return "image";
}

// The colour as pdfimages -list names it: from the dictionary, else (JPEG
// 2000 data) from the decoded image.
QString colourOf(const PdfDictionary& dictionary, const platform::image::Bitmap& bitmap, int* components)
{
    PDFColorSpaceKind kind = kPDFColorSpaceUnknown;
    uint64_t count = 0;
    const auto array = dictionary.array("ColorSpace");
    if (array) {
        CreateColorSpaceFromArray(*array, &kind, &count);
    } else if (const auto name = dictionary.name("ColorSpace")) {
        CreateDeviceColorSpaceAndComponents(*name, &count);
    } else if (filterOf(dictionary) == "jpx" && !bitmap.isNull()) {
        count = uint64_t(platform::image::componentsOf(bitmap.colorModel()));
    } else {
        count = 1;
    }
    if (kind == kPDFColorSpaceUnknown)
        kind = count == 1 ? kPDFDeviceGray : count == 3 ? kPDFDeviceRGB : kPDFDeviceCMYK;
    if (kind == kPDFDeviceN)
        count = uint64_t(array->arrayAt(1) ? array->arrayAt(1)->count() : 1);
    *components = int(count);
    switch (kind) {
    case kPDFDeviceGray:
        return "gray";
    case kPDFDeviceRGB:
        return "rgb";
    case kPDFDeviceCMYK:
        return "cmyk";
    case kPDFCalGray:
    case kPDFCalRGB:
        return "cal";
    case kPDFLab:
        return "lab";
    case kPDFICCBased:
        return "icc";
    case kPDFIndexed:
        *components = 1;
        return "index";
    case kPDFSeparation:
        *components = 1;
        return "sep";
    case kPDFDeviceN:
        return "devn";
    default:
        return "?";
    }
}

// suffix: "" for an image, "-mask" or "-smask" for the masks of object
// owner, as pdfimages lists them under their image's number.
void image(Walk& walk, const PdfStream& stream, int owner, const char* suffix)
{
    const PdfDictionary dictionary = stream.dictionary();
    const platform::image::Bitmap bitmap = CreateImageFromXObject(walk.extractor, dictionary, stream);
    int components = 0;
    const QString colour = colourOf(dictionary, bitmap, &components);
    walk.out << walk.page << ' ' << walk.count << ' ' << owner << suffix << ' '
             << dictionary.integer("Width").value_or(0) << ' ' << dictionary.integer("Height").value_or(0) << ' '
             << colour << ' ' << components << ' '
             << dictionary.integer("BitsPerComponent").value_or(dictionary.boolean("ImageMask") ? 1 : 0) << ' '
             << filterOf(dictionary) << ' ' << (bitmap.isNull() ? "FAILED" : "ok") << Qt::endl;
    if (!bitmap.isNull() && !walk.folder.isEmpty()) {
        // CMYK stays CMYK in TIFF, as pdfimages -tiff keeps it.
        const bool cmyk = bitmap.colorModel() == platform::image::ColorModel::CMYK;
        QByteArray encoded;
        const std::int32_t type = walk.extractor->m_outputType;
        walk.extractor->SetType(cmyk ? ImageTypeTIFF : ImageTypePNG);
        walk.extractor->EncodeImage(bitmap, encoded);
        walk.extractor->SetType(type);
        // Named by object, since the resources' order is not the page's.
        const QString name = QString("obj-%1%2.%3").arg(owner).arg(suffix).arg(cmyk ? "tif" : "png");
        QFile file(QDir(walk.folder).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(encoded);
    }
    ++walk.count;
}

void xobjects(Walk& walk, const PdfDictionary& resources, int depth);

void entry(Walk& walk, const PdfStream& stream, bool masks, int depth)
{
    const PdfDictionary dictionary = stream.dictionary();
    const auto subtype = dictionary.name("Subtype");
    if (stream.id().isIndirect() && !walk.seen.insert(stream.id()).second)
        return;
    if (subtype == "Image") {
        const int number = stream.id().number;
        image(walk, stream, number, "");
        if (!masks) {
            if (const auto stencil = dictionary.stream("Mask"))
                image(walk, *stencil, number, "-mask");
            if (const auto soft = dictionary.stream("SMask"))
                image(walk, *soft, number, "-smask");
        }
    } else if (subtype == "Form" && depth < kMaxDepth) {
        if (const auto resources = dictionary.dictionary("Resources"))
            xobjects(walk, *resources, depth + 1);
    }
}

bool joinMasks = false;

void xobjects(Walk& walk, const PdfDictionary& resources, int depth)
{
    const auto xobject = resources.dictionary("XObject");
    if (!xobject)
        return;
    for (const QByteArray& key : xobject->keys())
        if (const auto stream = xobject->stream(key.constData()))
            entry(walk, *stream, joinMasks, depth);
}

void pages(Walk& walk, const PdfDictionary& node, int depth)
{
    if (depth > kMaxDepth)
        return;
    if (const auto kids = node.array("Kids")) {
        for (int64_t i = 0; i < kids->count(); ++i)
            if (const auto kid = kids->dictionaryAt(i))
                pages(walk, *kid, depth + 1);
        return;
    }
    ++walk.page;
    walk.seen.clear();
    if (const auto resources = node.dictionary("Resources")) {
        walk.extractor->m_pageColorSpaces = resources->dictionary("ColorSpace").value_or(PdfDictionary());
        xobjects(walk, *resources, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: bench_ImageXObjects <file.pdf> [output folder] [--masks]\n");
        return 2;
    }
    joinMasks = arguments.contains("--masks");
    const auto document = platform::pdf::PdfDocument::open(QUrl::fromLocalFile(arguments[1]));
    if (!document)
        return 1;
    PDFImageExtractor extractor;
    extractor.SetType(joinMasks ? ImageTypePNG : ImageTypeJPEG); // JPEG keeps no alpha: masks stay apart
    Walk walk{&extractor, arguments.size() > 2 && !arguments[2].startsWith("--") ? arguments[2] : QString()};
    if (!walk.folder.isEmpty())
        QDir().mkpath(walk.folder);
    QElapsedTimer timer;
    timer.start();
    if (const auto root = platform::pdf::documentCatalog(*document).dictionary("Pages"))
        pages(walk, *root, 0);
    std::fprintf(stderr, "%d images in %lld ms, peak %ld KB\n", walk.count, static_cast<long long>(timer.elapsed()),
                 bench::peakKilobytes());
    return 0;
}
