/*
 * Checks ImageToPDFConverter, which places image files on PDF pages. It covers page sizes taken
 * from resolution, fixed pages widened around small pictures, a resolution limit that scales
 * photos, turning by angle and EXIF orientation, refusal of unreadable input, and whole jobs that
 * merge images into one PDF or write one PDF per image, both directly and through
 * ConvertDocumentsToPDF. Results are read back with qpdf by pagesOf, which records each page's
 * boxes and the last image found on it, and with a page renderer for pixel checks. The final test
 * reruns itself in a child process whose output folder cannot grow past a size limit.
 */
#include "engine/ImageToPDFConverter.h"
#include "engine/AllToPDFConverter.h"
#include "engine/ImageType.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/support/FillingVolume.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

using platform::pdf::PdfDocument;
using testsupport::TemporaryFilesTest;

namespace {

// A JPEG of the picture, with an EXIF orientation when it is not 0.
QByteArray jpegOf(const QImage& image, int orientation = 0)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    // Orientation 0 returns the plain encoding, with no EXIF segment.
    if (orientation == 0)
        return jpeg;
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    // The orientation goes into one byte of the fixed EXIF block, followed by seven zero bytes.
    exif += char(orientation);
    exif += QByteArray(7, '\0');
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    // The APP1 length is big-endian and counts its own two bytes plus the payload.
    qToBigEndian(quint16(exif.size() + 2), length);
    segment += QByteArray(length, 2) + exif;
    // Offset 2 is right after the JPEG start-of-image marker, where readers expect an APP1
    // segment.
    return jpeg.insert(2, segment);
}

// round(72 / 0.0254) = 2835, which reads back as about 72.009 dpi.
constexpr int kDotsPerMetreAt72 = 2835;

// A PNG of one colour at 72 dpi.
QByteArray png72(QSize size, QColor colour = Qt::red)
{
    // Format_RGB32 has no alpha, so the fill is opaque.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.setDotsPerMeterX(kDotsPerMetreAt72);
    image.setDotsPerMeterY(kDotsPerMetreAt72);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A picture whose left half is red and right half blue, at 72 dpi.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMetreAt72);
    image.setDotsPerMeterY(kDotsPerMetreAt72);
    // Blue everywhere first, then red over columns 0 to width / 2 - 1; for 40 columns that is
    // columns 0 to 19.
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// One page as pagesOf reads it; on a page with several images, only the last image's facts remain.
struct PageFacts {
    QRectF mediaBox;
    QRectF cropBox;
    QSize imageSize; // the picture's pixels
    std::string filter; // the picture's filter
    QByteArray rawImage; // the picture's stream as stored
};

// Boxes agree to a tenth of a point: a PNG's resolution in pixels per
// metre is 72.009 dpi, not 72.
::testing::AssertionResult sameBox(const QRectF& a, const QRectF& b)
{
    // Each of x, y, width and height must be within 0.1 point; the failure message lists both
    // rectangles.
    const bool near = std::abs(a.x() - b.x()) < 0.1 && std::abs(a.y() - b.y()) < 0.1
        && std::abs(a.width() - b.width()) < 0.1 && std::abs(a.height() - b.height()) < 0.1;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x() << ", " << a.y() << ", " << a.width() << ", " << a.height()
                                         << ") is not (" << b.x() << ", " << b.y() << ", " << b.width() << ", "
                                         << b.height() << ")";
}

QRectF rectOf(QPDFObjectHandle box)
{
    // The rectangle comes as lower-left and upper-right corners and is turned here into an origin
    // and a size.
    const auto r = box.getArrayAsRectangle();
    return QRectF(r.llx, r.lly, r.urx - r.llx, r.ury - r.lly);
}

// Each page's boxes and picture as qpdf reads them.
QList<PageFacts> pagesOf(const QString& path)
{
    QPDF pdf;
    // encodeName gives the path in the local 8-bit encoding that qpdf's char* API takes.
    pdf.processFile(QFile::encodeName(path).constData());
    QList<PageFacts> facts;
    for (QPDFObjectHandle page : pdf.getAllPages()) {
        PageFacts f;
        f.mediaBox = rectOf(page.getKey("/MediaBox"));
        // A page without a CropBox counts as cropped to its MediaBox, the PDF default.
        f.cropBox = page.hasKey("/CropBox") ? rectOf(page.getKey("/CropBox")) : f.mediaBox;
        for (auto& [name, image] : QPDFPageObjectHelper(page).getImages()) {
            f.imageSize = QSize(image.getDict().getKey("/Width").getIntValueAsInt(),
                                image.getDict().getKey("/Height").getIntValueAsInt());
            // getName keeps the leading slash, so filters compare as "/FlateDecode" or
            // "/DCTDecode".
            f.filter = image.getDict().getKey("/Filter").getName();
            // The raw data is the stream as stored, still compressed, so a JPEG passed through
            // unchanged equals its source bytes.
            const auto raw = image.getRawStreamData();
            f.rawImage = QByteArray(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize()));
        }
        facts << f;
    }
    return facts;
}

class ImageToPDFConverterTest : public TemporaryFilesTest {
protected:
    // A converter with the picture's own page size and no scaling.
    static void ownSize(ImageToPDFConverter& converter)
    {
        // The page takes the picture's own size at 100 percent, with both widening flags off.
        converter.SetImageToPDFSettings(0.9, ImageTypeNone, ColorModeKeep, PageSizeOfImage, 0, 100, 0, 0, 0, 0, 0, 0, 0,
                                        false, false, {});
    }
    // The pages one image file makes in a new document, written to out.pdf.
    QList<PageFacts> convert(ImageToPDFConverter& converter, const QString& file,
                             std::optional<std::int64_t> angle = std::nullopt)
    {
        // A new document for each call, so index counts only this file's pages.
        const auto document = PdfDocument::create();
        std::uint64_t index = 0;
        if (!converter.ConvertImageFileToPages(QUrl::fromLocalFile(file), document.get(), &index, angle))
            return {};
        // index must end at the page count, since the document started empty; a failed conversion
        // above returns no pages and writes no out.pdf.
        EXPECT_EQ(index, std::uint64_t(document->pageCount()));
        EXPECT_TRUE(document->write(url("out.pdf")));
        return pagesOf(path("out.pdf"));
    }
};

TEST_F(ImageToPDFConverterTest, EveryPageOfATiffBecomesAPageOfItsOwnSize)
{
    ImageToPDFConverter converter;
    ownSize(converter);
    const QString tiff
        = write("three.tif", testsupport::tiffPagesBytes({QSize(40, 20), QSize(30, 30), QSize(20, 60)}, 144));
    const QList<PageFacts> pages = convert(converter, tiff);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].mediaBox, QRectF(0, 0, 20, 10)); // 40 x 20 pixels at 144 dpi
    // 20 x 60 pixels at 144 dpi give 10 x 30 points.
    EXPECT_EQ(pages[2].mediaBox, QRectF(0, 0, 10, 30));
    EXPECT_EQ(pages[1].imageSize, QSize(30, 30));
    // A TIFF page is stored re-encoded with Flate.
    EXPECT_EQ(pages[1].filter, "/FlateDecode");
}

TEST_F(ImageToPDFConverterTest, FixedPagesAreWidenedAroundASmallPicture)
{
    struct Case {
        const char* name;
        QSize pixels;
        bool noHorizontalWidening;
        bool noVerticalWidening;
        QRectF media;
        QRectF crop;
    };
    // Mode 2 with a 600 x 800 page and 50-point margins; a 200 x 100 picture at 72 dpi is 200 x
    // 100 points. When widened, the crop box keeps 600 x 800 while the media box grows by 300
    // points across and 600 down, and horizontal widening also moves the crop box to x = 300. Each
    // flag turns off its own direction, and a picture larger than the printable area leaves the
    // page as set.
    const Case cases[] = {
        {"both widened", QSize(200, 100), false, false, QRectF(0, 0, 900, 1400), QRectF(300, 0, 600, 800)},
        {"no horizontal widening", QSize(200, 100), true, false, QRectF(0, 0, 600, 1400), QRectF(0, 0, 600, 800)},
        {"no vertical widening", QSize(200, 100), false, true, QRectF(0, 0, 900, 800), QRectF(300, 0, 600, 800)},
        {"larger than the printable area", QSize(1000, 1400), false, false, QRectF(0, 0, 600, 800),
         QRectF(0, 0, 600, 800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageToPDFConverter converter;
        converter.SetImageToPDFSettings(0.9, ImageTypePNG, ColorModeKeep, 2, 0, 100, 600, 800, 50, 50, 50, 50, 0,
                                        c.noHorizontalWidening, c.noVerticalWidening, {});
        const QList<PageFacts> pages = convert(converter, write("a.png", png72(c.pixels)));
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(sameBox(pages[0].mediaBox, c.media));
        EXPECT_TRUE(sameBox(pages[0].cropBox, c.crop));
    }
}

TEST_F(ImageToPDFConverterTest, TheWidenedPictureShowsAtTheTopLeftOfThePrintableArea)
{
    ImageToPDFConverter converter;
    converter.SetImageToPDFSettings(0.9, ImageTypePNG, ColorModeKeep, 2, 0, 100, 600, 800, 50, 50, 50, 50, 0, false,
                                    false, {});
    ASSERT_EQ(convert(converter, write("a.png", png72(QSize(200, 100)))).size(), 1);
    const QImage page = testsupport::renderPdfPage(path("out.pdf"), 0);
    // The render is 600 x 800, the crop box's size, one pixel per point.
    ASSERT_EQ(page.size(), QSize(600, 800));
    // With 50-point margins, the picture covers x from 50 to 250 and y from 50 to 150 from the
    // top, so (150, 100) and (60, 60) fall inside it.
    EXPECT_EQ(QColor(page.pixel(150, 100)), QColor(Qt::red));
    EXPECT_EQ(QColor(page.pixel(60, 60)), QColor(Qt::red));
    // (40, 60) lies in the left margin and (150, 160) just below the picture's 100 rows, so both
    // stay white.
    EXPECT_EQ(QColor(page.pixel(40, 60)), QColor(Qt::white));
    EXPECT_EQ(QColor(page.pixel(150, 160)), QColor(Qt::white));
}

TEST_F(ImageToPDFConverterTest, ResolutionLimitScalesAPhotoFittedToAFixedPage)
{
    // A 3000 x 2000 photo at 72 dpi.
    const QString photo = write("photo.jpg", testsupport::jpegBytes(QSize(3000, 2000), 3, 0, 72));
    ImageToPDFConverter converter;
    // A 595 x 842 page with 36-point margins and a 150 dpi limit leaves a printable area of 523 x
    // 770 points.
    converter.SetImageToPDFSettings(0.8, ImageTypeJPEG, ColorModeKeep, PageSizeFixedFitted, 150, 100, 595, 842, 36, 36,
                                    36, 36, 0, false, false, {});
    ImageConverter image;
    ASSERT_TRUE(image.LoadImage(QUrl::fromLocalFile(photo)));
    ResizeOptions options;
    converter.ConfigureImageForPage(&image, &options);
    // 523 points at 150 dpi need 523 / 72 * 150 = 1089.6 pixels, and 1089.6 / 3000 is 36.3
    // percent.
    EXPECT_NEAR(options.width, 36.3, 0.05);
    EXPECT_EQ(options.unit, SizeUnitPercent);
    EXPECT_EQ(image.m_forcedResolution, 150);

    const QList<PageFacts> pages = convert(converter, photo);
    ASSERT_EQ(pages.size(), 1);
    // 36.3 percent of 3000 x 2000 gives 1090 x 726.
    EXPECT_EQ(pages[0].imageSize, QSize(1090, 726));
    // The scaled photo is stored as JPEG again.
    EXPECT_EQ(pages[0].filter, "/DCTDecode");
    // At 150 dpi the picture is as wide as the printable area and 348 points
    // high: the page is widened by the 421 points left below it.
    EXPECT_TRUE(sameBox(pages[0].cropBox, QRectF(0, 0, 595, 842)));
    // 726 pixels at 150 dpi are 348.48 points, so the media box is 842 + 770 - 348.48 = 1263.52
    // points high.
    EXPECT_NEAR(pages[0].mediaBox.height(), 842 + 770 - 726 * 72.0 / 150, 0.01);

    // Mode 2 judges the photo's own 72 dpi: under the limit, scaled by the percentage.
    converter.pageSizeMode = 2;
    converter.scalePercent = 50;
    ImageConverter own;
    ASSERT_TRUE(own.LoadImage(QUrl::fromLocalFile(photo)));
    converter.ConfigureImageForPage(&own, &options);
    EXPECT_EQ(options.width, 50);
    EXPECT_EQ(own.m_forcedResolution, 0);
}

TEST_F(ImageToPDFConverterTest, AnglesTurnThePageAndPhotosPrintUpright)
{
    struct Case {
        const char* name;
        int exifOrientation;
        std::optional<std::int64_t> angle;
        int converterOrientation;
        QRectF media;
        bool redOnTop; // else red on the left
    };
    // EXIF orientation 6 is a quarter turn clockwise. Angle 90 maps to it, 450 is taken as no
    // turn, and -90 undoes a stored 6.
    const Case cases[] = {
        {"as stored", 0, std::nullopt, 1, QRectF(0, 0, 40, 20), false},
        {"angle 90", 0, 90, 6, QRectF(0, 0, 20, 40), true},
        {"angle 450 counts as none", 0, 450, 1, QRectF(0, 0, 40, 20), false},
        {"a phone photo, orientation 6", 6, 0, 6, QRectF(0, 0, 20, 40), true},
        {"a phone photo turned back", 6, -90, 1, QRectF(0, 0, 40, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 40 x 20 picture is red on its left half, so after a quarter turn the red is on top.
        const QString file = write("photo.jpg", jpegOf(halves(40, 20), c.exifOrientation));
        ImageToPDFConverter converter;
        ownSize(converter);
        if (c.angle) {
            ImageConverter image;
            ASSERT_TRUE(image.LoadImage(QUrl::fromLocalFile(file)));
            ResizeOptions options;
            // This call's angle is what ConfigureImageForPage applies next, as the expected
            // orientation shows; its result is not checked.
            converter.ConvertImageFileToPages({}, nullptr, nullptr, c.angle);
            converter.ConfigureImageForPage(&image, &options);
            EXPECT_EQ(image.m_exifOrientation, c.converterOrientation);
        }
        // A quarter turn swaps the media box to 20 x 40, while the picture's bytes stay as they
        // were.
        const QList<PageFacts> pages = convert(converter, file, c.angle);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].mediaBox, c.media);
        EXPECT_EQ(pages[0].rawImage, testsupport::readFile(file)); // nothing changed its pixels
        const QImage page = testsupport::renderPdfPage(path("out.pdf"), 0);
        ASSERT_FALSE(page.isNull());
        const QColor corner = page.pixelColor(2, 2);
        // Red must be in the top-left corner; the opposite point, bottom-left when red is on top
        // and top-right otherwise, must be blue.
        const QColor across = c.redOnTop ? page.pixelColor(2, page.height() - 3) : page.pixelColor(page.width() - 3, 2);
        EXPECT_GT(corner.red(), 200);
        EXPECT_LT(corner.blue(), 60);
        EXPECT_GT(across.blue(), 200);
    }
}

TEST_F(ImageToPDFConverterTest, APictureThatDoesNotLoadAddsNoPage)
{
    ImageToPDFConverter converter;
    ownSize(converter);
    const auto document = PdfDocument::create();
    std::uint64_t index = 0;
    // A JPEG cut to 300 bytes, plain text, and a PNG header claiming 30000 x 30000 pixels.
    for (const QByteArray& bad : {testsupport::jpegBytes(QSize(64, 64), 3).left(300), QByteArray("not a picture"),
                                  testsupport::pngHeaderOnly(QSize(30000, 30000))}) {
        EXPECT_FALSE(converter.ConvertImageFileToPages(QUrl::fromLocalFile(write("bad.png", bad)), document.get(),
                                                       &index, std::nullopt));
        EXPECT_EQ(document->pageCount(), 0);
        // A failed file must change neither the document nor index.
        EXPECT_EQ(index, 0u);
    }
}

// The images job's runs and the documents batch's image branch.
class ImageRunsTest : public TemporaryFilesTest {
protected:
    // A 10 x 10 PNG, a 20 x 10 JPEG and a one-page 30 x 10 TIFF, in that input order.
    SourceFileEntries threeImages()
    {
        return {MakeSourceFileEntry(QUrl::fromLocalFile(write("in/one.png", png72(QSize(10, 10)))), FileKindImage),
                MakeSourceFileEntry(QUrl::fromLocalFile(write("in/two.jpg", testsupport::jpegBytes(QSize(20, 10), 3))),
                                    FileKindImage),
                MakeSourceFileEntry(
                    QUrl::fromLocalFile(write("in/three.tif", testsupport::tiffPagesBytes({QSize(30, 10)}))),
                    FileKindImage)};
    }
};

TEST_F(ImageRunsTest, MergedRunsPutOnePagePerImageInInputOrder)
{
    ImagesToPDFConversionOptions job;
    // singlePDF set to 1 merges all sources into the destination file.
    job.singlePDF = 1;
    job.scalePercent = 100;
    job.sources = threeImages();
    job.destination = url("images.pdf");
    ImageToPDFConverter converter;
    converter.SetImageToPDFJobOptions(&job);
    ASSERT_TRUE(converter.ConvertImagesToSinglePDF());
    QList<PageFacts> pages = pagesOf(path("images.pdf"));
    ASSERT_EQ(pages.size(), 3);
    // Widths of 10, 20 and 30 points show one page per image, in input order.
    EXPECT_NEAR(pages[0].mediaBox.width(), 10, 0.1);
    EXPECT_NEAR(pages[1].mediaBox.width(), 20, 0.1);
    EXPECT_NEAR(pages[2].mediaBox.width(), 30, 0.1);

    AllToPDFConversionOptions batch;
    batch.singlePDF = 1;
    // Each source gets one outline item pointing at its page and labelled with the file's base
    // name.
    batch.outlinePerInput = 1;
    batch.scalePercent = 100;
    batch.sources = threeImages();
    batch.destination = url("batch.pdf");
    ASSERT_TRUE(ConvertDocumentsToPDF(&batch));
    pages = pagesOf(path("batch.pdf"));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_NEAR(pages[2].mediaBox.width(), 30, 0.1);
    const auto document = PdfDocument::open(url("batch.pdf"));
    ASSERT_TRUE(document && document->outlineRoot());
    ASSERT_EQ(document->outlineRoot()->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto item = document->outlineRoot()->child(i);
        EXPECT_EQ(item->destinationPage().index(), i);
    }
    EXPECT_EQ(document->outlineRoot()->child(1)->label(), "two");
    // No temporary file may remain after either run.
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImageRunsTest, HostileImagesLeaveAGoodPdfInPlace)
{
    // The existing destination's bytes are kept so they can be compared after the failed run.
    const QByteArray good = testsupport::readFile(write("good.pdf", "%PDF-1.4 a good file"));
    ImagesToPDFConversionOptions job;
    job.singlePDF = 1;
    job.scalePercent = 100;
    // A cut JPEG, a PNG header claiming 100000 x 100000 pixels, a cut TIFF, and text named .png.
    for (const auto& [name, bytes] : {std::pair("cut.jpg", testsupport::jpegBytes(QSize(300, 200), 3).left(500)),
                                      std::pair("huge.png", testsupport::pngHeaderOnly(QSize(100000, 100000))),
                                      std::pair("cut.tif", testsupport::tiffPagesBytes({QSize(300, 300)}).left(2000)),
                                      std::pair("text.png", QByteArray("plain text"))})
        job.sources << MakeSourceFileEntry(QUrl::fromLocalFile(write(name, bytes)), FileKindImage);
    job.destination = url("good.pdf");
    ImageToPDFConverter converter;
    converter.SetImageToPDFJobOptions(&job);
    // Any failing source fails the merged run, and the destination keeps its earlier bytes.
    EXPECT_FALSE(converter.ConvertImagesToSinglePDF());
    EXPECT_EQ(testsupport::readFile(path("good.pdf")), good);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ImageRunsTest, SeparateRunsWriteOnePdfPerImage)
{
    QDir().mkpath(path("out"));
    ImagesToPDFConversionOptions job;
    job.scalePercent = 100;
    job.sources = threeImages();
    // The fourth source is not a picture.
    job.sources << MakeSourceFileEntry(QUrl::fromLocalFile(write("in/bad.png", "no picture")), FileKindImage);
    job.destination = url("out");
    ImageToPDFConverter converter;
    converter.SetImageToPDFJobOptions(&job);
    // The three good images are still written, each named after its source.
    EXPECT_FALSE(converter.ConvertImagesToSeparatePDFs()); // the last one fails
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files), QStringList({"one.pdf", "three.pdf", "two.pdf"}));

    AllToPDFConversionOptions batch;
    batch.scalePercent = 100;
    batch.sources = threeImages();
    batch.destination = url("out");
    // The batch writes into the same folder: taken names get " 1" before the extension, and this
    // run succeeds.
    EXPECT_TRUE(ConvertDocumentsToPDF(&batch));
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files),
              QStringList({"one 1.pdf", "one.pdf", "three 1.pdf", "three.pdf", "two 1.pdf", "two.pdf"}));
    // two.jpg's 20 x 10 pixels give a 20 x 10-point page.
    EXPECT_EQ(pagesOf(path("out/two 1.pdf")).value(0).mediaBox, QRectF(0, 0, 20, 10));

    // Without a folder no name can be made.
    ImageToPDFConverter nowhere;
    // The bad source is dropped, so only the empty destination can fail this run.
    job.destination = QUrl();
    job.sources.removeLast();
    nowhere.SetImageToPDFJobOptions(&job);
    EXPECT_FALSE(nowhere.ConvertImagesToSeparatePDFs());
    EXPECT_TRUE(leftovers().isEmpty());
}

// Pictures whose PDF does not fit on the volume: the older PDF at the
// destination stays, no temporary file is left, and each run answers NO. The
// runs happen in a child whose output folder fills up at 256 KiB.
TEST(ImagesOnAFullVolume, AFailedWriteKeepsTheOlderPdf)
{
    // Empty in the parent run; inside the child it names the size-limited output folder.
    const QString out = testsupport::fillingVolumeFolder();
    if (out.isEmpty()) {
        // Parent side: build the input, run this test alone in a child, then check the child's
        // temporary folder.
        QTemporaryDir dir;
        // Noise does not compress: 400 x 400 pixels make a PDF of some 470 KiB.
        QImage noise(400, 400, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG");
        testsupport::writeFile(dir.filePath("in/noise.png"), png);
        QDir().mkpath(dir.filePath("out"));
        QDir().mkpath(dir.filePath("tmp"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child's temporary files go into tmp, so the parent can check that none are left.
        environment.insert("TMPDIR", dir.filePath("tmp"));
        const testsupport::ChildRun child
            = testsupport::runWithFillingVolume(testsupport::FillingVolume::FileSizeLimit, dir.filePath("out"),
                                                testsupport::thisGoogleTestAlone(), environment);
        // Where no such limit can be set, the test is skipped.
        if (child.skipped)
            GTEST_SKIP() << "no file size limit may be set here";
        testsupport::expectGoogleTestPassed(child);
        EXPECT_EQ(testsupport::filesBelow(dir.filePath("tmp")), QStringList());
        return;
    }
    const QString merged = out + "/merged.pdf";
    // Existing destination content that both failed runs must leave intact.
    testsupport::writeFile(merged, "the PDF made yesterday");
    ImagesToPDFConversionOptions job;
    job.scalePercent = 100;
    // The input sits beside out, in the in folder the parent wrote within the same temporary
    // folder.
    job.sources << MakeSourceFileEntry(QUrl::fromLocalFile(QFileInfo(out).dir().filePath("in/noise.png")),
                                       FileKindImage);
    job.singlePDF = 1;
    job.destination = QUrl::fromLocalFile(merged);
    ImageToPDFConverter single;
    single.SetImageToPDFJobOptions(&job);
    // The merged PDF exceeds the limit, so the run must answer false.
    EXPECT_FALSE(single.ConvertImagesToSinglePDF());
    job.singlePDF = 0;
    // Separate mode writes into out itself, and its PDF hits the same limit.
    job.destination = QUrl::fromLocalFile(out);
    ImageToPDFConverter separate;
    separate.SetImageToPDFJobOptions(&job);
    EXPECT_FALSE(separate.ConvertImagesToSeparatePDFs());
    EXPECT_EQ(testsupport::readFile(merged), QByteArray("the PDF made yesterday"));
    // No partial PDF or temporary file may remain beside merged.pdf.
    EXPECT_EQ(testsupport::filesBelow(out), QStringList{"merged.pdf"});
}

} // namespace
