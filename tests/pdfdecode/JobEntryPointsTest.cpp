// The engine's eight jobs called through their records: required items,
// each job's own edge cases, the frame's exceptions, and many calls in one
// process leaving nothing behind.
#include "engine/AllToPDFConverter.h"
#include "engine/ImageJobs.h"
#include "engine/ImageToPDFConverter.h"
#include "engine/ImageType.h"
#include "engine/JobFrame.h"
#include "engine/TextDocumentPDFConverter.h"
#include "pdfdecode/PDFImageExtractor.h"
#include "pdfdecode/PDFImageJobs.h"
#include "pdfdecode/PDFTextExporter.h"
#include "platform/DictionaryKeys.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/Image.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/StyledTextPdf.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>
#include <type_traits>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

// The two page-range setters take their arguments in different orders: the
// mode's own type keeps a call in the other order from compiling.
static_assert(std::is_invocable_v<decltype(&ImageConverter::SetPageRange), ImageConverter&, std::int64_t, std::int64_t,
                                  PageRangeMode>);
static_assert(!std::is_invocable_v<decltype(&ImageConverter::SetPageRange), ImageConverter&, PageRangeMode,
                                   std::int64_t, std::int64_t>);
// The extractor's setter takes the mode first, the reverse of ImageConverter's. A positive and a
// negative check on each setter mean the build fails if an implicit conversion ever lets both
// orders compile.
static_assert(std::is_invocable_v<decltype(&PDFImageExtractor::SetPageRange), PDFImageExtractor&, PageRangeMode,
                                  std::int64_t, std::int64_t>);
static_assert(!std::is_invocable_v<decltype(&PDFImageExtractor::SetPageRange), PDFImageExtractor&, std::int64_t,
                                   std::int64_t, PageRangeMode>);

// A PDF of pages 100 x 100 points, each drawing a square and, when asked,
// a 2 x 1 RGB image XObject whose red value is the page number.
QByteArray pagesPdf(int count, bool images)
{
    // Objects are numbered from 1 by their position in the list. Entry 2, the page tree, is an
    // empty placeholder filled at the end, once every page's number is known.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    QByteArray kids;
    for (int page = 1; page <= count; ++page) {
        // The page is the next position. Page 1 finds 2 entries, so it is object 3, its content is
        // 4 and its image is 5; page 2 then starts at 6, or at 5 without images.
        const int id = int(objects.size()) + 1;
        kids += QByteArray::number(id) + " 0 R ";
        const QByteArray content
            = images ? "q 50 0 0 25 10 10 cm /Im Do Q 0 0 1 rg 60 60 30 30 re f" : "0 0 1 rg 60 60 30 30 re f";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents " + QByteArray::number(id + 1)
                + " 0 R"
                + (images ? " /Resources << /XObject << /Im " + QByteArray::number(id + 2) + " 0 R >> >>"
                          : QByteArray())
                + " >>";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
        if (images) {
            // Six bytes make two pixels of three samples, each pixel being (page, 0, 0). This
            // matches /Length 6 and gives a red value of 2 for page 2's image.
            const QByteArray pixels = QByteArray(1, char(page)) + QByteArray(2, 0) + char(page) + QByteArray(2, 0);
            objects << "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Length 6 >>\nstream\n"
                    + pixels + "\nendstream";
        }
    }
    // /Count comes from the argument, and kids lists the page references in page order.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>";
    return testsupport::handWrittenPdf(objects);
}

// A TIFF of one RGB page per resolution given, each 8 x 4 pixels.
QByteArray tiffAtResolutions(const QString& path, const QList<int>& dpis)
{
    // TIFFOpen needs the folder to exist, so it is made first. If opening still fails, the result
    // is an empty array.
    QDir().mkpath(QFileInfo(path).path());
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    // The tags are set again on every pass because TIFFWriteDirectory closes the page and starts a
    // new directory that lacks them. The result has one directory per dpi value, in the order
    // given.
    for (const int dpi : dpis) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpi));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpi));
        // All 4 rows go into one strip.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
        // One row is 8 pixels of 3 samples, 24 bytes, all 0x80; the same row is written 4 times.
        QByteArray row(8 * 3, char(0x80));
        for (int y = 0; y < 4; ++y)
            TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    // The file stays at path, and its bytes are read back from there.
    return readFile(path);
}

// QImage keeps its resolution in dots per metre, and one inch is 0.0254 metres. For example, 5906
// dots per metre gives 5906 x 0.0254 = 150.0 dpi.
double dpiOf(const QImage& image) { return image.dotsPerMeterX() * 0.0254; }

class JobEntryPointsTest : public testsupport::TemporaryFilesTest {
protected:
    void SetUp() override
    {
        // The base fixture's set-up runs first. Then "out" is made, so a job whose destination is
        // a folder finds it there.
        TemporaryFilesTest::SetUp();
        QDir().mkpath(path("out"));
    }
    // Lists the files and folders in out, without . and ..; an empty list means the job wrote
    // nothing there.
    QStringList outputs() const { return QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // A record of the image jobs: source and destination (relative names,
    // empty for none), PNG at full quality.
    ImageJobSettings imageJob(const QString& source, const QString& destination) const
    {
        ImageJobSettings s;
        // A relative name goes through url(). An empty name gives an empty QUrl, which the tests
        // use for an absent source or destination.
        s.source = source.isEmpty() ? QUrl() : url(source);
        s.destination = destination.isEmpty() ? QUrl() : url(destination);
        s.imageType = ImageTypePNG;
        s.imageQuality = 1;
        return s;
    }
    // A resize that keeps the picture's size.
    static ResizeOptions ownSize()
    {
        ResizeOptions o;
        // The resize is switched on at 100 percent of both sides, so a job that requires a resize
        // runs without changing the picture's size.
        o.resize = 1;
        o.unit = SizeUnitPercent;
        o.width = o.height = 100;
        return o;
    }
    SourceFileEntries entries(const QStringList& names, int kind) const
    {
        // Every name gets the one kind given. A test that mixes kinds changes a single entry
        // afterwards with insert.
        SourceFileEntries list;
        for (const QString& name : names)
            list << MakeSourceFileEntry(url(name), kind);
        return list;
    }
    // A page setup every document job can print on.
    template <typename Record> static void a4(Record& r)
    {
        // An A4 page in points, 595 x 842, with 72-point margins on each side.
        r.pageWidth = 595;
        r.pageHeight = 842;
        r.leftMargin = r.rightMargin = r.topMargin = r.bottomMargin = 72;
        // The requires expression makes the assignment compile only for records that have
        // scalePercent; the others are left without it.
        if constexpr (requires { r.scalePercent; })
            r.scalePercent = 100;
    }
};

// Each job with a record that misses a required item: NO, nothing written.
TEST_F(JobEntryPointsTest, MissingRequiredItemsWriteNothing)
{
    // Every input exists, so a NO can come only from the record.
    write("in/photo.png", testsupport::pngBytes({8, 8}));
    write("in/pages.pdf", pagesPdf(1, true));
    write("in/notes.txt", "Notes.");
    using ImageJob = bool (*)(ImageJobSettings*);
    const struct {
        const char* name;
        ImageJob job;
        const char* source;
    } imageJobs[] = {
        {"ConvertImageFormat", ConvertImageFormat, "in/photo.png"},
        {"ConvertImage", ConvertImage, "in/photo.png"},
        {"ConvertPDFToImages", ConvertPDFToImages, "in/pages.pdf"},
        {"ExtractPDFImages", ExtractPDFImages, "in/pages.pdf"},
    };
    for (const auto& c : imageJobs) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.job(nullptr));
        // Each job gets three faulty records: no source, no destination, and a destination that is
        // a remote URL rather than a local file. ownSize is set on all three, so the resize
        // settings are never the item that is missing.
        ImageJobSettings noSource = imageJob({}, "out");
        ImageJobSettings noDestination = imageJob(c.source, {});
        ImageJobSettings notAFile = imageJob(c.source, {});
        notAFile.destination = QUrl(QStringLiteral("https://example.com/out"));
        noSource.resizeOptions = noDestination.resizeOptions = notAFile.resizeOptions = ownSize();
        EXPECT_FALSE(c.job(&noSource));
        EXPECT_FALSE(c.job(&noDestination));
        EXPECT_FALSE(c.job(&notAFile));
        // A failed job leaves renderedImage null.
        EXPECT_TRUE(noDestination.renderedImage.isNull());
    }
    EXPECT_FALSE(ConvertImagesToPDF(nullptr));
    EXPECT_FALSE(ConvertTextDocumentsToPDF(nullptr));
    EXPECT_FALSE(ConvertDocumentsToPDF(nullptr));
    ImagesToPDFConversionOptions images;
    a4(images);
    images.sources = entries({"in/photo.png"}, FileKindImage);
    ScriboraConversionOptions texts;
    a4(texts);
    texts.sources = entries({"in/notes.txt"}, FileKindText);
    AllToPDFConversionOptions documents;
    a4(documents);
    documents.sources = entries({"in/notes.txt"}, FileKindText);
    // Each document job is tried with singlePDF off and on. The records have sources and a page
    // setup but no destination, so both values must give NO.
    for (const unsigned char single : {0, 1}) {
        images.singlePDF = texts.singlePDF = documents.singlePDF = single;
        EXPECT_FALSE(ConvertImagesToPDF(&images)) << int(single);
        EXPECT_FALSE(ConvertTextDocumentsToPDF(&texts)) << int(single);
        EXPECT_FALSE(ConvertDocumentsToPDF(&documents)) << int(single);
    }
    // Out stays empty, the three inputs are untouched, and no temporary file is left behind.
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(QDir(path("in")).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(JobEntryPointsTest, PDFToTextRecordMustNotBeNull)
{
#ifdef QT_NO_DEBUG
    // Release builds answer NO to a null record.
    EXPECT_FALSE(ConvertPDFToText(nullptr));
#else
    // The threadsafe style runs the death test in a fresh run of the test binary, so threads
    // already started in this process cannot hang the forked child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ConvertPDFToText(nullptr), "must not be null");
#endif
}

// Every job from a record that asks for the second page, or for two inputs:
// the settings reach the worker.
TEST_F(JobEntryPointsTest, EachJobRunsItsRecord)
{
    write("in/Report.pdf", pagesPdf(3, true));
    write("in/photo.png", testsupport::pngBytes({40, 20}));
    write("in/notes.txt", "Meeting notes.");
    ASSERT_TRUE(testsupport::writeStyledTextPdf(path("in/Styled.pdf"), 2));

    ImageJobSettings pages = imageJob("in/Report.pdf", "out/pages");
    QDir().mkpath(path("out/pages"));
    pages.pageRangeMode = PageRangeFirstToLast;
    // Page 2 of three at 144 dpi: a 100-point page becomes 100 x 144 / 72 = 200 pixels square. The
    // file is named after the source with the page number.
    pages.firstPage = pages.lastPage = 2;
    pages.resolution = 144;
    EXPECT_TRUE(ConvertPDFToImages(&pages));
    EXPECT_EQ(QDir(path("out/pages")).entryList(QDir::Files), QStringList{"Report-2.png"});
    EXPECT_EQ(QImage(path("out/pages/Report-2.png")).size(), QSize(200, 200));

    ImageJobSettings images = imageJob("in/Report.pdf", "out/images");
    QDir().mkpath(path("out/images"));
    // With a single page and a base name, the only image on page 2 is written as Scan_Page2_1.png.
    // Its red value of 2 shows that page 2's image was the one read.
    images.pageRangeMode = PageRangeSinglePage;
    images.firstPage = 2;
    images.baseName = QStringLiteral("Scan");
    EXPECT_TRUE(ExtractPDFImages(&images));
    EXPECT_EQ(QDir(path("out/images")).entryList(QDir::Files), QStringList{"Scan_Page2_1.png"});
    EXPECT_EQ(QImage(path("out/images/Scan_Page2_1.png")).pixelColor(0, 0).red(), 2);

    // The JPEG records 72 dpi, and resolution 150 must replace it in the PNG that is written.
    write("in/photo.jpg", testsupport::jpegBytes({40, 20}, 3, 0, 72));
    ImageJobSettings converted = imageJob("in/photo.jpg", "out/photo.png");
    converted.resolution = 150;
    EXPECT_TRUE(ConvertImageFormat(&converted));
    EXPECT_NEAR(dpiOf(QImage(path("out/photo.png"))), 150, 1);

    ImageJobSettings turned = imageJob("in/photo.png", "out/turned.png");
    turned.resizeOptions = ownSize();
    // Turning 90 degrees at its own size swaps the sides, so 40 x 20 becomes 20 x 40.
    turned.rotation = 90;
    EXPECT_TRUE(ConvertImage(&turned));
    EXPECT_EQ(QImage(path("out/turned.png")).size(), QSize(20, 40));

    ImagesToPDFConversionOptions album;
    a4(album);
    // The same picture twice into a single PDF gives one page per source, two in all.
    album.sources = entries({"in/photo.png", "in/photo.png"}, FileKindImage);
    album.destination = url("out/album.pdf");
    album.singlePDF = 1;
    EXPECT_TRUE(ConvertImagesToPDF(&album));
    EXPECT_EQ(testsupport::inspectPdf(path("out/album.pdf")).value_or(testsupport::PdfFacts()).pageCount, 2);

    ScriboraConversionOptions texts;
    a4(texts);
    texts.sources = entries({"in/notes.txt"}, FileKindText);
    // With a folder destination, the output takes the source's base name, notes.pdf.
    texts.destination = url("out");
    EXPECT_TRUE(ConvertTextDocumentsToPDF(&texts));
    EXPECT_EQ(testsupport::foldedPageTexts(path("out/notes.pdf")), QStringList{"Meeting notes."});

    AllToPDFConversionOptions documents;
    a4(documents);
    // Both sources start as text, and the second is then marked as PDF. The single PDF holds the
    // text's page plus the report's three: 1 + 3 = 4.
    documents.sources = entries({"in/notes.txt", "in/Report.pdf"}, FileKindText);
    documents.sources[1]->insert(SourceFileKey::FileType, FileKindPDF);
    documents.destination = url("out/all.pdf");
    documents.singlePDF = 1;
    EXPECT_TRUE(ConvertDocumentsToPDF(&documents));
    EXPECT_EQ(testsupport::inspectPdf(path("out/all.pdf")).value_or(testsupport::PdfFacts()).pageCount, 4);

    PDFTextExportOptions text;
    text.source = url("in/Styled.pdf");
    text.destination = url("out");
    text.extension = QStringLiteral("txt");
    text.format = TextExportPlainUTF8;
    // Only page 2 of the styled PDF is exported, into Styled.txt named after the source; its text
    // starts with "Chapter 2".
    text.pageRangeMode = PageRangeSinglePage;
    text.firstPage = 2;
    EXPECT_TRUE(ConvertPDFToText(&text));
    EXPECT_TRUE(readFile(path("out/Styled.txt")).startsWith("Chapter 2"));
    EXPECT_TRUE(leftovers().isEmpty());
}

// Resolution 0 keeps each representation's own; any other is every one's.
TEST_F(JobEntryPointsTest, ImageFormatResolutionZeroKeepsEachOwn)
{
    // Two directories at 100 and 200 dpi. A resolution of 0 must give 100 and 200, and a
    // resolution of 300 must give 300 for both.
    tiffAtResolutions(path("in/scan.tif"), {100, 200});
    const struct {
        std::int64_t resolution;
        double first, second;
    } cases[] = {{0, 100, 200}, {300, 300, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolution);
        // Out is cleared on each pass, so the second case cannot read the first case's files.
        QDir(path("out")).removeRecursively();
        ImageJobSettings s = imageJob("in/scan.tif", "out/scan.png");
        s.resolution = c.resolution;
        ASSERT_TRUE(ConvertImageFormat(&s));
        // A two-directory source sent to scan.png writes a folder named scan that holds scan.png
        // and "scan 1.png", one file per directory in order.
        EXPECT_NEAR(dpiOf(QImage(path("out/scan/scan.png"))), c.first, 1);
        EXPECT_NEAR(dpiOf(QImage(path("out/scan/scan 1.png"))), c.second, 1);
    }
}

// Kept, the image is written nowhere and is the caller's, pixels and all;
// a source that fails as its pixels are read fails the job.
TEST_F(JobEntryPointsTest, KeptRenderedImageIsHandedBack)
{
    write("in/photo.png", testsupport::pngBytes({40, 20}, QColor(10, 200, 30)));
    write("in/photo.webp", testsupport::webpBytes({30, 10}, false, true));
    const QByteArray png = testsupport::pngBytes({400, 300}, Qt::red);
    // A 400 x 300 PNG with its last 60 bytes cut off.
    write("in/cut.png", png.left(png.size() - 60));
    const struct {
        const char* source;
        bool result;
        QSize size;
        QColor colour;
    } cases[] = {
        {"in/photo.png", true, {20, 10}, QColor(10, 200, 30)},
        {"in/photo.webp", true, {15, 5}, QColor(200, 100, 50)},
        {"in/cut.png", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ImageJobSettings s = imageJob(c.source, {});
        s.keepRenderedImage = 1;
        s.resizeOptions = ownSize();
        // 50 percent of each side: 40 x 20 becomes 20 x 10, and 30 x 10 becomes 15 x 5.
        s.resizeOptions.width = s.resizeOptions.height = 50;
        EXPECT_EQ(ConvertImage(&s), c.result);
        // A failure leaves renderedImage null, and a success fills it.
        EXPECT_EQ(s.renderedImage.isNull(), !c.result);
        if (!c.result)
            continue;
        const QImage image = s.renderedImage.toQImage();
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.pixelColor(2, 2).rgb(), c.colour.rgb());
    }
    // Keeping the image writes nothing, so out stays empty after all three cases.
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

// The text watermark at the bottom left, a red picture at the top right:
// each flag draws its own, both draw both.
TEST_F(JobEntryPointsTest, WatermarksFollowTheirFlags)
{
    write("in/white.png", testsupport::pngBytes({200, 200}, Qt::white));
    WatermarkSettings marks;
    TextWatermarkSettings& t = marks.text;
    t.text = QStringLiteral("MMMM");
    t.x1 = 10, t.y1 = 10, t.x2 = 150, t.y2 = 60;
    // Both boxes are given against a 200 x 200 preview, the size of the white picture.
    t.previewWidth = t.previewHeight = 200;
    t.font = QFont(QStringLiteral("DejaVu Sans"));
    t.fontSize = 30;
    t.colour = Qt::black;
    t.alpha = 1;
    QImage red(20, 20, QImage::Format_RGB888);
    red.fill(Qt::red);
    auto picture = std::make_shared<platform::image::Image>();
    picture->addRepresentation(
        std::make_shared<platform::image::BitmapImageRep>(platform::image::Bitmap::fromQImage(red)));
    marks.image = {150, 150, 190, 190, picture, 1, 1};

    // The scan takes every pixel from top to bottom and from left to right, both ends included,
    // and stops at the first one the test accepts.
    const auto anyPixel = [](const QImage& image, QRect area, const std::function<bool(QColor)>& test) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    const struct {
        unsigned char text, image;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("text %1, image %2").arg(c.text).arg(c.image).toStdString());
        ImageJobSettings s = imageJob("in/white.png", "out/marked.png");
        s.resizeOptions = ownSize();
        s.watermark = marks;
        s.textWatermark = c.text;
        s.imageWatermark = c.image;
        ASSERT_TRUE(ConvertImage(&s));
        const QImage out(path("out/marked.png"));
        // The text is looked for as a dark pixel (lightness below 64) in the lower-left quarter,
        // and the picture as an exact red pixel in the upper-right quarter. The white source has
        // neither unless a watermark drew it, and a single matching pixel is enough.
        EXPECT_EQ(anyPixel(out, QRect(0, 100, 100, 100), [](QColor p) { return p.lightness() < 64; }), bool(c.text));
        EXPECT_EQ(anyPixel(out, QRect(100, 0, 100, 100), [](QColor p) { return p == QColor(Qt::red); }), bool(c.image));
    }
}

// An encrypted PDF: the right password renders and extracts; a wrong one, or
// none, answers NO before any page and writes nothing. A PDF restricted by an
// owner password alone opens without one.
TEST_F(JobEntryPointsTest, EncryptedPDFNeedsItsPassword)
{
    // The two-page PDF is saved twice with owner password "owner" and copying not allowed: once
    // with user password "secret", and once with an empty one. The empty one's file name becomes
    // locked-.pdf.
    const auto document = platform::pdf::PdfDocument::open(writeFile(path("in/open.pdf"), pagesPdf(2, true)));
    ASSERT_TRUE(document);
    for (const char* user : {"secret", ""}) {
        ASSERT_TRUE(document->write(url(QStringLiteral("in/locked-%1.pdf").arg(user)),
                                    {{QString(platform::keys::kCGPDFContextUserPassword), QString(user)},
                                     {QString(platform::keys::kCGPDFContextOwnerPassword), QStringLiteral("owner")},
                                     {QString(platform::keys::kCGPDFContextAllowsCopying), false}}));
    }
    using ImageJob = bool (*)(ImageJobSettings*);
    const struct {
        const char* file;
        const char* password;
        bool result;
    } cases[] = {
        {"in/locked-secret.pdf", "wrong", false}, {"in/locked-secret.pdf", "", false},
        {"in/locked-secret.pdf", nullptr, false}, {"in/locked-secret.pdf", "secret", true},
        {"in/locked-.pdf", nullptr, true},        {"in/locked-.pdf", "owner", true},
    };
    // Both PDF image jobs run through all six cases. A success writes 2 outputs, two rendered
    // pages or one image from each page.
    for (const ImageJob job : {ConvertPDFToImages, ExtractPDFImages}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 with %2").arg(c.file, c.password ? c.password : "none").toStdString());
            // Out is emptied and made again for each case, so the count belongs to that case
            // alone.
            QDir(path("out")).removeRecursively();
            QDir().mkpath(path("out"));
            ImageJobSettings s = imageJob(c.file, "out");
            // nullptr gives a null QString and "" an empty one. Both, like "wrong", must fail on
            // the file with a user password.
            s.password = c.password ? QString::fromLatin1(c.password) : QString();
            EXPECT_EQ(job(&s), c.result);
            EXPECT_EQ(outputs().size(), c.result ? 2 : 0);
        }
    }
}

// The open error of PDF to text reaches the caller as it was thrown, with
// nothing written.
TEST_F(JobEntryPointsTest, PDFToTextOpenErrorPassesThrough)
{
    write("in/notes.pdf", "Not a PDF at all.");
    PDFTextExportOptions o;
    o.source = url("in/notes.pdf");
    o.destination = url("out");
    o.extension = QStringLiteral("txt");
    o.format = TextExportPlainUTF8;
    // The open error leaves the job as a thrown int rather than a NO. thrown stays 0 if nothing is
    // thrown, and the check then fails.
    int thrown = 0;
    try {
        ConvertPDFToText(&o);
    } catch (int error) {
        thrown = error;
    }
    EXPECT_EQ(thrown, kPDFTextExportOpenError);
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(JobEntryPointsTest, ExtractionAnswersYesWithNothingWritten)
{
    // Pages without image XObjects.
    write("in/plain.pdf", pagesPdf(2, false));
    ImageJobSettings s = imageJob("in/plain.pdf", "out");
    EXPECT_TRUE(ExtractPDFImages(&s));
    EXPECT_TRUE(outputs().isEmpty());
}

// An exception leaving a run: the worker is gone, the job answers NO.
TEST(JobFrame, ExceptionGivesNoAfterTheWorkerIsDestroyed)
{
    struct Worker {
        bool* destroyed;
        ~Worker() { *destroyed = true; }
    };
    bool destroyed = false;
    // The worker is a local of the lambda, destroyed as the exception unwinds, before RunJobFrame
    // returns. The return true is never reached, but it gives the lambda a bool return type
    // instead of void.
    const bool result = RunJobFrame([&] {
        Worker worker{&destroyed};
        throw std::bad_alloc();
        return true;
    });
    EXPECT_FALSE(result);
    EXPECT_TRUE(destroyed);
}

// Many calls of one job in one process: no descriptor stays open and no
// temporary file stays behind. (The memory of such runs is measured by
// bench_Jobs --repeat.)
class RepeatedJobTest : public JobEntryPointsTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The job of the parameter's name, with its inputs written.
    std::function<bool()> job()
    {
        // Every input that any of the eight jobs needs is written, whichever job the parameter
        // names.
        write("in/photo.png", testsupport::pngBytes({16, 12}));
        write("in/pages.pdf", pagesPdf(1, true));
        write("in/notes.txt", "Notes.");
        testsupport::writeStyledTextPdf(path("in/styled.pdf"), 1);
        const QString name = GetParam();
        // Names that contain "PDF" take the PDF input. ConvertImagesToPDF matches too, but it runs
        // from m_images, so m_image's source is not used for it.
        m_image = imageJob(name.contains(u"PDF") ? "in/pages.pdf" : "in/photo.png", "out");
        m_image.resizeOptions = ownSize();
        // 36 dpi keeps page renders small: a 100-point page becomes 50 pixels.
        m_image.resolution = 36;
        // The two single-image jobs get a file destination; the others write into the out folder.
        if (name == u"ConvertImageFormat" || name == u"ConvertImage")
            m_image.destination = url("out/photo.png");
        m_images.sources = entries({"in/photo.png"}, FileKindImage);
        m_texts.sources = entries({"in/notes.txt"}, FileKindText);
        // One document job with two sources: the text, and the picture marked as an image.
        m_documents.sources = entries({"in/notes.txt", "in/photo.png"}, FileKindText);
        m_documents.sources[1]->insert(SourceFileKey::FileType, FileKindImage);
        a4(m_images);
        a4(m_texts);
        a4(m_documents);
        m_images.destination = m_texts.destination = m_documents.destination = url("out");
        m_text.source = url("in/styled.pdf");
        m_text.destination = url("out");
        m_text.extension = QStringLiteral("txt");
        m_text.format = TextExportPlainUTF8;
        const std::map<QString, std::function<bool()>> jobs{
            {"ConvertImageFormat", [this] { return ConvertImageFormat(&m_image); }},
            {"ConvertImage", [this] { return ConvertImage(&m_image); }},
            {"ConvertPDFToImages", [this] { return ConvertPDFToImages(&m_image); }},
            {"ExtractPDFImages", [this] { return ExtractPDFImages(&m_image); }},
            {"ConvertImagesToPDF", [this] { return ConvertImagesToPDF(&m_images); }},
            {"ConvertPDFToText", [this] { return ConvertPDFToText(&m_text); }},
            {"ConvertTextDocumentsToPDF", [this] { return ConvertTextDocumentsToPDF(&m_texts); }},
            {"ConvertDocumentsToPDF", [this] { return ConvertDocumentsToPDF(&m_documents); }},
        };
        // at() throws for an unknown name. The lambdas capture this rather than locals, so they
        // stay usable after job() returns.
        return jobs.at(name);
    }

    // The records are fixture members so the returned function can still refer to them; each run
    // sees the same records.
    ImageJobSettings m_image;
    ImagesToPDFConversionOptions m_images;
    ScriboraConversionOptions m_texts;
    AllToPDFConversionOptions m_documents;
    PDFTextExportOptions m_text;
};

// One entry of /proc/self/fd per open descriptor. The listing's own descriptor is counted the same
// way on every call, so counts can be compared.
qsizetype openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
}

TEST_P(RepeatedJobTest, ThousandCallsLeaveNothingBehind)
{
    constexpr int kCalls = 1000;
    const std::function<bool()> run = job();
    // An ASSERT inside the lambda returns only from the lambda; the leftovers check below still
    // runs.
    testsupport::runOnWorker([&] {
        // The first call opens what the libraries keep for the process.
        ASSERT_TRUE(run());
        // The count is taken after the first call, so descriptors the libraries keep for the whole
        // process are not counted as leaks.
        const qsizetype descriptors = openDescriptors();
        int failures = 0;
        // 999 more calls. Out is emptied after each one, so no call meets an earlier call's files
        // and stops on a name that already exists.
        for (int call = 1; call < kCalls; ++call) {
            failures += run() ? 0 : 1;
            QDir(path("out")).removeRecursively();
            QDir().mkpath(path("out"));
        }
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(openDescriptors(), descriptors);
    });
    // Temporary files are checked once the worker is done, and any that remain are named in the
    // failure message.
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u", "));
}

// Each name gives one instance of the test. The name generator uses the parameter itself as the
// suffix, so a failure names the job, for example .../ConvertImage.
INSTANTIATE_TEST_SUITE_P(EachJob, RepeatedJobTest,
                         ::testing::Values("ConvertImageFormat", "ConvertImage", "ConvertPDFToImages",
                                           "ExtractPDFImages", "ConvertImagesToPDF", "ConvertPDFToText",
                                           "ConvertTextDocumentsToPDF", "ConvertDocumentsToPDF"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
