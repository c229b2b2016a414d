// PDF pages rendered to image files: selection, names, resolution, size,
// colour models, the multi-page TIFF, threads, progress and failures.
#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "pdfdecode/PDFPageJobs.h"
#include "platform/SystemInfo.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/support/FillingVolume.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/HostilePdf.h"
#include "tests/support/PageProgress.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <atomic>

namespace {

using testsupport::PageProgress;
using testsupport::readFile;

// A page: its media box, a crop box, a rotation and what it draws.
struct Page {
    // With the defaults, the page has a 200 by 300 point media box, no crop box, no rotation and a
    // blue 50-point square; an empty crop makes pdfOf write no /CropBox entry.
    Page(QByteArray media = "0 0 200 300", QByteArray crop = {}, int turn = 0,
         QByteArray drawing = "0 0 1 rg 0 0 50 50 re f")
        : mediaBox(media), cropBox(crop), rotate(turn), content(drawing)
    {
    }
    QByteArray mediaBox;
    QByteArray cropBox;
    int rotate;
    QByteArray content;
};

// Object ids assume that position n of the list becomes object n+1: the catalog is 1, the page
// tree 2, and each page takes two more objects, its dictionary and then its content stream.
QByteArray pdfOf(const QList<Page>& pages)
{
    // The empty second slot keeps object 2 for the page tree, which can only be written once every
    // kid id is known.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
    QByteArray kids;
    for (const Page& page : pages) {
        // With two objects before it the first page gets id 3 and content 4, the second id 5 and
        // content 6, so kids reads "3 0 R 5 0 R ".
        const int id = int(objects.size()) + 1;
        kids += QByteArray::number(id) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [" + page.mediaBox + "]"
                + (page.cropBox.isEmpty() ? QByteArray() : " /CropBox [" + page.cropBox + "]") + " /Rotate "
                + QByteArray::number(page.rotate) + " /Contents " + QByteArray::number(id + 1) + " 0 R >>";
        // /Length counts only the content bytes, not the newlines that wrap them inside stream and
        // endstream.
        objects << "<< /Length " + QByteArray::number(page.content.size()) + " >>\nstream\n" + page.content
                + "\nendstream";
    }
    // For an empty page list this writes an empty /Kids with /Count 0, the document without pages
    // used further down.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    return testsupport::handWrittenPdf(objects);
}

// Pages of widths 101, 102, ... points, so that a file tells its page.
QList<Page> numberedPages(int count)
{
    // At the default 72 dpi, page i renders 100 + i pixels wide, so page 3 gives a 103-pixel
    // image.
    QList<Page> pages;
    for (int i = 1; i <= count; ++i)
        pages << Page{"0 0 " + QByteArray::number(100 + i) + " 300"};
    return pages;
}

// What libtiff reads of each page of a TIFF file.
struct TiffPage {
    // Fields start at zero, so a tag the file lacks reads back as 0 rather than garbage.
    uint32_t width = 0, height = 0;
    uint16_t samples = 0, photometric = 0, compression = 0, page = 0, pages = 0;
};

QList<TiffPage> readTiff(const QString& path)
{
    QList<TiffPage> pages;
    // A file that cannot be opened yields an empty list, the same result as a page whose rows do
    // not read.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return pages;
    do {
        TiffPage page;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &page.width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.height);
        TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &page.photometric);
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &page.compression);
        // The page-number tag holds two values, the zero-based index of this page and the page
        // count.
        TIFFGetField(tiff, TIFFTAG_PAGENUMBER, &page.page, &page.pages);
        // Every row must read back.
        std::vector<uint8_t> row(size_t(TIFFScanlineSize(tiff)));
        for (uint32_t y = 0; y < page.height; ++y)
            if (TIFFReadScanline(tiff, row.data(), y, 0) < 0)
                return {};
        pages << page;
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

// The samples of the first row of a TIFF's first page.
QByteArray firstTiffRow(const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return {};
    // One scanline of the first page, for example 60 bytes for 20 RGB pixels or 80 for 20 CMYK
    // pixels; a failed read leaves it empty.
    QByteArray row(TIFFScanlineSize(tiff), 0);
    if (TIFFReadScanline(tiff, row.data(), 0, 0) < 0)
        row.clear();
    TIFFClose(tiff);
    return row;
}

// Each test works inside the fixture's temporary folder: the input is "in/Report.pdf" and every
// file written lands in "out".
class PDFPagesToImagesTest : public testsupport::TemporaryFolderTest {
protected:
    // A converter over pdf, writing PNG into the folder "out" as "Report".
    std::unique_ptr<ImageConverter> converterFor(const QByteArray& pdf, std::int32_t type = ImageTypePNG)
    {
        auto converter = std::make_unique<ImageConverter>();
        // EXPECT rather than ASSERT, so a failed open is reported but a converter is still
        // returned to the caller.
        EXPECT_TRUE(converter->OpenPDFDocument(testsupport::writeFile(path("in/Report.pdf"), pdf)));
        // The output folder is created before SetOutput points at it, since tests remove it
        // between cases.
        QDir().mkpath(path("out"));
        converter->SetOutput(0.8, type, url("out"));
        return converter;
    }
    // Hidden files are listed too, so a temporary file left behind would show up; sorting by name
    // keeps the comparisons stable.
    QStringList outputs() const { return QDir(path("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    QImage output(const QString& name) const { return QImage(path("out/" + name)); }
};

// Each case builds a document of numbered pages, runs a conversion with a page range and a naming
// choice, and checks the file names and the stored last page. A single-page document gives plain
// "Report.png", while a page picked from a larger one keeps its suffix. Twelve pages zero-pad the
// suffix to two digits, as in "Report-05". Out-of-range single pages fall back to page 1, and with
// numbering on, the suffixes start at the first value, here 10.
TEST_F(PDFPagesToImagesTest, SelectionAndNames)
{
    struct Case {
        int pages;
        PageRangeMode mode;
        // Page numbers handed to SetPageRange; lastAfter is the m_lastPage expected after the run,
        // which for 2 to 9 of 3 pages stays 9 while files stop at page 3.
        std::int64_t first, last;
        bool numbering;
        QStringList files;
        std::int64_t lastAfter;
    };
    const Case cases[] = {
        {1, PageRangeAll, 0, 0, false, {"Report.png"}, 0},
        {3, PageRangeAll, 0, 0, false, {"Report-1.png", "Report-2.png", "Report-3.png"}, 0},
        {2, PageRangeSinglePage, 2, 0, false, {"Report-2.png"}, 0},
        {12, PageRangeSinglePage, 5, 0, false, {"Report-05.png"}, 0},
        {3, PageRangeSinglePage, 0, 0, false, {"Report-1.png"}, 0},
        {3, PageRangeSinglePage, 4, 0, false, {"Report-1.png"}, 0},
        {6, PageRangeFirstToLast, 5, 3, false, {"Report-3.png"}, 3},
        {3, PageRangeFirstToLast, 2, 9, false, {"Report-2.png", "Report-3.png"}, 9},
        {3, PageRangeFirstToLast, 2, 0, false, {"Report-1.png"}, 1},
        {3, PageRangeAll, 10, 0, true, {"Report-10.png", "Report-11.png", "Report-12.png"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 pages, mode %2, %3 to %4")
                         .arg(c.pages)
                         .arg(c.mode)
                         .arg(c.first)
                         .arg(c.last)
                         .toStdString());
        // Clearing the folder keeps one case's files out of the next case's listing.
        QDir(path("out")).removeRecursively();
        auto converter = converterFor(pdfOf(numberedPages(c.pages)));
        converter->SetPageRange(c.first, c.last, c.mode);
        // An empty name leaves the base name to the input file, giving "Report".
        converter->SetOutputNaming(QString(), c.numbering, false);
        EXPECT_TRUE(converter->ConvertPDFPages(false, {}));
        EXPECT_EQ(outputs(), c.files);
        EXPECT_EQ(converter->m_lastPage, c.lastAfter);
        // Each file holds its page (pages are 100 + n points wide).
        if (c.mode == PageRangeFirstToLast && c.first == 5) {
            EXPECT_EQ(output("Report-3.png").width(), 103);
        }
    }
}

// Without replacing, an existing "Report.png" stays untouched and the new page goes to "Report
// 1.png".
TEST_F(PDFPagesToImagesTest, AnExistingFileIsKeptOrReplacedWhole)
{
    auto converter = converterFor(pdfOf(numberedPages(1)));
    testsupport::writeFile(path("out/Report.png"), "old");
    ASSERT_TRUE(converter->ConvertPDFPages(false, {}));
    EXPECT_EQ(outputs(), QStringList({"Report 1.png", "Report.png"}));
    EXPECT_EQ(readFile(path("out/Report.png")), "old");

    // Replacing: a page that fails leaves the old file as it was.
    converter = converterFor(pdfOf(numberedPages(1)));
    converter->SetOutputNaming("Report", false, true);
    // A resize in pixels with nothing else set is expected to make the page fail, which must not
    // touch the old file.
    ResizeOptions nothing;
    nothing.unit = SizeUnitPixels;
    EXPECT_FALSE(converter->ConvertPDFPages(true, nothing));
    EXPECT_EQ(readFile(path("out/Report.png")), "old");
    converter = converterFor(pdfOf(numberedPages(1)));
    converter->SetOutputNaming("Report", false, true);
    // A successful replacing run overwrites the old file with page 1, which is 101 wide.
    ASSERT_TRUE(converter->ConvertPDFPages(false, {}));
    EXPECT_EQ(output("Report.png").width(), 101);
}

// Each case sets raw resolutions, a page and optional resize options, then checks the image size
// and the resolution stored afterwards. Zero or negative dpi becomes 72, and an axis left at zero
// takes the other axis's value. Rotation by 90 or 270 swaps width and height. A crop box of "10 20
// 110 70" gives 100 by 50, while an all-zero crop box falls back to the media box.
TEST_F(PDFPagesToImagesTest, ResolutionAndSize)
{
    struct Case {
        double dpiX, dpiY;
        Page page;
        bool resize;
        // Given positionally. In the letter cases, 800 pixels wide gives 800 by 1035 (800 × 792 /
        // 612 = 1035.3), and an 800 by 800 box gives 618 by 800. Two inches at 150 dpi gives 300
        // by 388, 396 points high at 150 dpi gives 825 high and 637.5, rounded to 638, wide, and
        // 50 percent of 850 by 1100 at 100 dpi gives 425 by 550.
        ResizeOptions options;
        QSize size; // 0 x 0: the page fails
        // Expected in m_horizontalResolution and m_verticalResolution after the run, and as the
        // PNG's density; at 1e9 dpi the page fails but the value stays.
        double storedX, storedY;
    };
    const Page letter{"0 0 612 792"};
    const Case cases[] = {
        {0, 0, {"0 0 200 300"}, false, {}, {200, 300}, 72, 72},
        {300, 0, {"0 0 72 144"}, false, {}, {300, 600}, 300, 300},
        {0, 150, {"0 0 72 144"}, false, {}, {150, 300}, 150, 150},
        {-20, 0, {"0 0 200 300"}, false, {}, {200, 300}, 72, 72},
        {144, 72, {"0 0 100 50"}, false, {}, {200, 100}, 144, 72},
        {72, 72, {"0 0 200 300", "", 90}, false, {}, {300, 200}, 72, 72},
        {72, 72, {"0 0 200 300", "", 270}, false, {}, {300, 200}, 72, 72},
        {72, 72, {"0 0 200 300", "10 20 110 70"}, false, {}, {100, 50}, 72, 72},
        {72, 72, {"0 0 200 300", "0 0 0 0"}, false, {}, {200, 300}, 72, 72},
        {72, 72, letter, true, {0, 1, 0, 0, 0, 800, 0, SizeUnitPixels, 0}, {800, 1035}, 72, 72},
        {72, 72, letter, true, {0, 1, 0, 0, 0, 800, 800, SizeUnitPixels, 0}, {618, 800}, 72, 72},
        {72, 72, letter, true, {0, 1, 0, 0, 0, 0, 0, SizeUnitPixels, 0}, {}, 72, 72},
        {150, 150, letter, true, {0, 1, 0, 0, 0, 2, 0, SizeUnitInches, 0}, {300, 388}, 150, 150},
        {150, 150, letter, true, {0, 1, 0, 0, 0, 0, 396, SizeUnitPoints, 0}, {638, 825}, 150, 150},
        {100, 100, letter, true, {0, 1, 0, 0, 0, 50, 0, SizeUnitPercent, 0}, {425, 550}, 100, 100},
        {1e9, 1e9, letter, false, {}, {}, 1e9, 1e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2 dpi on [%3] resized to %4 x %5")
                         .arg(c.dpiX)
                         .arg(c.dpiY)
                         .arg(c.page.mediaBox)
                         .arg(c.options.width)
                         .arg(c.options.height)
                         .toStdString());
        QDir(path("out")).removeRecursively();
        auto converter = converterFor(pdfOf({c.page}));
        // The fields are set directly, so values such as 0, -20 or 1e9 reach the conversion as
        // they are.
        converter->m_horizontalResolution = c.dpiX;
        converter->m_verticalResolution = c.dpiY;
        // A run succeeds exactly when the case expects an image.
        EXPECT_EQ(converter->ConvertPDFPages(c.resize, c.options), !c.size.isEmpty());
        EXPECT_EQ(converter->m_horizontalResolution, c.storedX);
        EXPECT_EQ(converter->m_verticalResolution, c.storedY);
        if (c.size.isEmpty()) {
            EXPECT_TRUE(outputs().isEmpty());
            continue;
        }
        const QImage image = output("Report.png");
        EXPECT_EQ(image.size(), c.size);
        // Dots per metre times 0.0254 gives dots per inch: 72 dpi is stored as 2835 per metre,
        // which reads back as 72.009, inside the 0.5 margin.
        EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, c.storedX, 0.5);
    }
}

// A zero-area page is skipped without failing the run, and the page after it keeps its own number,
// 2.
TEST_F(PDFPagesToImagesTest, APageWithoutAreaIsSkipped)
{
    auto converter = converterFor(pdfOf({Page{"0 0 0 0"}, Page{}}));
    EXPECT_TRUE(converter->ConvertPDFPages(false, {}));
    EXPECT_EQ(outputs(), QStringList({"Report-2.png"}));
}

// With no pages, converting all pages succeeds with nothing to do, while asking for page 1 alone
// or in a range fails; a converter with no document open fails too.
TEST_F(PDFPagesToImagesTest, ADocumentWithoutPages)
{
    for (const PageRangeMode mode : {PageRangeAll, PageRangeSinglePage, PageRangeFirstToLast}) {
        SCOPED_TRACE(mode);
        auto converter = converterFor(pdfOf({}));
        converter->SetPageRange(1, 1, mode);
        EXPECT_EQ(converter->ConvertPDFPages(false, {}), mode == PageRangeAll);
        EXPECT_TRUE(outputs().isEmpty());
    }
    ImageConverter nothingOpen;
    EXPECT_FALSE(nothingOpen.ConvertPDFPages(false, {}));
}

// Row lengths follow the channels: 20 pixels make 60 bytes in RGB, 20 in gray and 80 in CMYK. Both
// TIFF output types write "Report.tiff".
TEST_F(PDFPagesToImagesTest, ColourModels)
{
    // A red page: gray by the device rule, CMYK through profiles.
    const QByteArray red = pdfOf({Page{"0 0 20 20", "", 0, "1 0 0 rg 0 0 20 20 re f"}});
    struct Case {
        std::int32_t type, colorMode;
        QByteArray pixel; // of the first row, as libtiff reads it
    };
    const Case cases[] = {
        {ImageTypeTIFF, ColorModeRGB, QByteArray("\xFF\x00\x00", 3)},
        {ImageTypeTIFF, ColorModeGray, QByteArray("\x4D", 1)}, // 0.3 x 255, rounded
        {ImageTypeTIFF, ColorModeCMYK, {}},
        {ImageTypeCMYKTIFF, ColorModeKeep, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorMode);
        QDir(path("out")).removeRecursively();
        auto converter = converterFor(red, c.type);
        converter->SetColorMode(c.colorMode);
        ASSERT_TRUE(converter->ConvertPDFPages(false, {}));
        const QByteArray row = firstTiffRow(path("out/Report.tiff"));
        if (!c.pixel.isEmpty()) {
            ASSERT_EQ(row.size(), 20 * c.pixel.size());
            EXPECT_EQ(row.left(c.pixel.size()).toHex(), c.pixel.toHex());
        } else {
            ASSERT_EQ(row.size(), 80);
            EXPECT_LT(quint8(row[0]), 30); // cyan
            EXPECT_GT(quint8(row[1]), 200); // magenta
            EXPECT_GT(quint8(row[2]), 200); // yellow
        }
    }
}

// The number of components in a JPEG's frame header; 0 without one.
int jpegComponents(const QByteArray& jpeg)
{
    // The loop walks the marker segments; a frame header carries the component count nine bytes
    // past its 0xFF, after the marker, length, precision, height and width.
    qsizetype i = 2; // past the start of image
    // The i + 9 bound keeps that byte in range; a byte other than 0xFF, such as scan data, ends
    // the walk with 0.
    while (i + 9 < jpeg.size() && quint8(jpeg[i]) == 0xFF) {
        const quint8 marker = quint8(jpeg[i + 1]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return quint8(jpeg[i + 9]);
        // Otherwise it skips the marker and the segment's big-endian length, for example from 2 to
        // 20 past a 16-byte segment.
        i += 2 + (quint8(jpeg[i + 2]) << 8 | quint8(jpeg[i + 3]));
    }
    return 0;
}

// The same CMYK JPEG must come out on a forced old system version and on the provided one. The
// loop uses only EXPECTs, so the reset to no forced version below is always reached and later
// tests do not inherit the forced version.
TEST_F(PDFPagesToImagesTest, CMYKJPEGOnEverySystem)
{
    for (const platform::SystemVersion version :
         {platform::SystemVersion{10, 6, 8}, platform::kProvidedSystemVersion}) {
        SCOPED_TRACE(version.minor);
        platform::setSystemVersionForTesting(version);
        QDir(path("out")).removeRecursively();
        auto converter = converterFor(pdfOf({Page{}}), ImageTypeJPEG);
        converter->SetColorMode(ColorModeCMYK);
        EXPECT_TRUE(converter->ConvertPDFPages(false, {}));
        const QByteArray jpeg = readFile(path("out/Report.jpg"));
        EXPECT_EQ(jpegComponents(jpeg), 4);
        EXPECT_EQ(QImage::fromData(jpeg).size(), QSize(200, 300));
    }
    platform::setSystemVersionForTesting(std::nullopt);
}

// Five pages go into one LZW-compressed file whose page widths of 101 to 105 prove their order.
// Each page carries its zero-based index and the count 5, with samples and photometric following
// the colour mode.
TEST_F(PDFPagesToImagesTest, MultiPageTIFF)
{
    struct Case {
        std::int32_t type, colorMode;
        uint16_t samples, photometric;
    };
    const Case cases[] = {
        {ImageTypeMultiPageTIFF, ColorModeRGB, 3, PHOTOMETRIC_RGB},
        {ImageTypeMultiPageTIFF, ColorModeCMYK, 4, PHOTOMETRIC_SEPARATED},
        {ImageTypeMultiPageTIFF, ColorModeGray, 1, PHOTOMETRIC_MINISBLACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorMode);
        QDir(path("out")).removeRecursively();
        auto converter = converterFor(pdfOf(numberedPages(5)), c.type);
        converter->SetColorMode(c.colorMode);
        ASSERT_TRUE(converter->ConvertPDFPages(false, {}));
        ASSERT_EQ(outputs(), QStringList({"Report.tiff"}));
        const QList<TiffPage> pages = readTiff(path("out/Report.tiff"));
        ASSERT_EQ(pages.size(), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(pages[i].width, uint32_t(101 + i));
            EXPECT_EQ(pages[i].samples, c.samples);
            EXPECT_EQ(pages[i].photometric, c.photometric);
            EXPECT_EQ(pages[i].compression, COMPRESSION_LZW);
            EXPECT_EQ(pages[i].page, i);
            EXPECT_EQ(pages[i].pages, 5);
        }
    }
}

TEST_F(PDFPagesToImagesTest, MultiPageTIFFOfOnePageOrASkippedLastPage)
{
    // One page selected: a plain TIFF named like any single page.
    auto converter = converterFor(pdfOf(numberedPages(3)), ImageTypeMultiPageTIFF);
    // With one page selected, the multi-page type turns into plain TIFF, checked through
    // m_outputType, and the file is named like any single page.
    converter->SetPageRange(2, 0, PageRangeSinglePage);
    ASSERT_TRUE(converter->ConvertPDFPages(false, {}));
    EXPECT_EQ(converter->m_outputType, ImageTypeTIFF);
    EXPECT_EQ(outputs(), QStringList({"Report-2.tiff"}));
    EXPECT_EQ(readTiff(path("out/Report-2.tiff")).size(), 1);

    // The last page has no area: the file ends with the page before it.
    QDir(path("out")).removeRecursively();
    converter = converterFor(pdfOf({Page{}, Page{}, Page{"0 0 0 0"}}), ImageTypeMultiPageTIFF);
    ASSERT_TRUE(converter->ConvertPDFPages(false, {}));
    EXPECT_EQ(outputs(), QStringList({"Report.tiff"}));
    EXPECT_EQ(readTiff(path("out/Report.tiff")).size(), 2);

    // A page that fails: the run fails, the file keeps the pages written.
    QDir(path("out")).removeRecursively();
    // The second page, ten million points square, fails; the third is never reached, so the file
    // keeps only page 1.
    converter = converterFor(pdfOf({Page{}, Page{"0 0 10000000 10000000"}, Page{}}), ImageTypeMultiPageTIFF);
    EXPECT_FALSE(converter->ConvertPDFPages(false, {}));
    EXPECT_EQ(outputs(), QStringList({"Report.tiff"}));
    EXPECT_EQ(readTiff(path("out/Report.tiff")).size(), 1);
}

// The single-threaded run fills single first, which is why false comes first in the list; the
// threaded run must then match it pixel for pixel under the same names.
TEST_F(PDFPagesToImagesTest, ThreadsWriteWhatOneThreadWrites)
{
    QList<Page> pages = numberedPages(9);
    for (Page& page : pages)
        page.content = "BT /F1 24 Tf 10 150 Td (Hello) Tj ET 0.5 g 10 10 m 90 280 l 5 w S";
    const QByteArray pdf = pdfOf(pages);
    QHash<QString, QImage> single;
    for (const bool multithreaded : {false, true}) {
        SCOPED_TRACE(multithreaded);
        QDir(path("out")).removeRecursively();
        auto converter = converterFor(pdf);
        PageProgress progress;
        converter->SetProgressTarget(&progress, "PageDone");
        converter->SetMultithreaded(multithreaded);
        converter->SetResolution(150, 150);
        ASSERT_TRUE(converter->ConvertPDFPages(false, {}));
        // Reports are posted, so they arrive only once the event loop runs.
        QCoreApplication::processEvents();
        QList<int> reported = progress.pages();
        // Sorted because threads can finish their pages in any order.
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(reported, QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_TRUE(progress.onMainThread());
        ASSERT_EQ(outputs().size(), 9);
        for (const QString& name : outputs()) {
            if (!multithreaded)
                single.insert(name, output(name));
            else
                EXPECT_EQ(output(name), single.value(name)) << name.toStdString();
        }
    }
}

// Pages that would draw for ever or hold more content than a page may fail
// alone, soon; the pages before them are written.
TEST_F(PDFPagesToImagesTest, HostilePagesFailAlone)
{
    // A 300 ms page limit keeps the hostile pages short; the 20-second bound only proves they do
    // not run on. The loop uses no ASSERT, so the reset below is always reached.
    SetPDFPageTimeLimitForTesting(std::chrono::milliseconds(300));
    for (const QByteArray& pdf : {testsupport::pdfWithEndlessPage(), testsupport::pdfWithHugeStringPage()}) {
        for (const bool multithreaded : {false, true}) {
            SCOPED_TRACE(multithreaded);
            QDir(path("out")).removeRecursively();
            auto converter = converterFor(pdf);
            converter->SetMultithreaded(multithreaded);
            QElapsedTimer timer;
            timer.start();
            EXPECT_FALSE(converter->ConvertPDFPages(false, {}));
            EXPECT_LT(timer.elapsed(), 20000);
            EXPECT_EQ(outputs(), QStringList({"Report-1.png"}));
        }
    }
    SetPDFPageTimeLimitForTesting(std::nullopt);
}

// Reports are posted, not waited for: a target gone before they arrive
// gets none.
TEST_F(PDFPagesToImagesTest, ReportsToAGoneTargetAreDropped)
{
    auto converter = converterFor(pdfOf(numberedPages(3)));
    // Heap-allocated so it can be deleted while reports are still pending; the test passes if
    // delivery then drops them and three files exist.
    auto* progress = new PageProgress;
    converter->SetProgressTarget(progress, "PageDone");
    converter->SetMultithreaded(true);
    EXPECT_TRUE(converter->ConvertPDFPages(false, {}));
    delete progress;
    QCoreApplication::processEvents();
    EXPECT_EQ(outputs().size(), 3);
}

TEST_F(PDFPagesToImagesTest, ACancelledRunWritesNothingMore)
{
    for (const bool multithreaded : {false, true}) {
        QDir(path("out")).removeRecursively();
        auto converter = converterFor(pdfOf(numberedPages(4)));
        PageProgress progress;
        // Cancelled before the run starts: the run still returns true but writes no file, whether
        // threaded or not.
        progress.cancel();
        converter->SetProgressTarget(&progress, "PageDone");
        converter->SetMultithreaded(multithreaded);
        EXPECT_TRUE(converter->ConvertPDFPages(false, {}));
        EXPECT_TRUE(outputs().isEmpty());
    }
}

// A full volume while the multi-page TIFF is written: the run fails, the
// file that stood at its name stays and no temporary file is left. Runs in
// a child process whose output folder holds a few hundred kilobytes.
TEST(PDFPagesToImagesFullVolumeTest, TheOldFileStaysAndNothingIsLeft)
{
    // An empty folder name means this is the parent process. It builds the input and an old TIFF,
    // then runs this same test in a child with a file size limit on "out" and checks what the
    // child left. A non-empty name means this is the child, which runs the conversion.
    const QString out = testsupport::fillingVolumeFolder();
    if (out.isEmpty()) {
        // Pages of noise, which LZW cannot make small: 120 KB each.
        QByteArray noise(200 * 200 * 3, 0);
        quint32 state = 1;
        for (char& byte : noise)
            byte = char((state = state * 1103515245u + 12345u) >> 24);
        // The matrix scales the unit square to 200 points, and the inline image between ID and EI
        // is 200 by 200 RGB at 8 bits.
        const QByteArray content = "q 200 0 0 200 0 0 cm BI /W 200 /H 200 /BPC 8 /CS /RGB ID\n" + noise + "\nEI Q";
        QTemporaryDir dir;
        testsupport::writeFile(dir.filePath("in/Report.pdf"),
                               pdfOf(QList<Page>(5, Page{"0 0 200 200", "", 0, content})));
        testsupport::writeFile(dir.filePath("out/Report.tiff"), "the pages written yesterday");
        const testsupport::ChildRun child = testsupport::runWithFillingVolume(
            testsupport::FillingVolume::FileSizeLimit, dir.filePath("out"), testsupport::thisGoogleTestAlone());
        testsupport::expectGoogleTestPassed(child);
        EXPECT_EQ(readFile(dir.filePath("out/Report.tiff")), "the pages written yesterday");
        EXPECT_EQ(testsupport::filesBelow(dir.filePath("out")), QStringList{"Report.tiff"});
        return;
    }
    ImageConverter converter;
    // The input sits in "in" beside the child's output folder, inside the same parent folder.
    ASSERT_TRUE(converter.OpenPDFDocument(QUrl::fromLocalFile(QFileInfo(out).dir().filePath("in/Report.pdf"))));
    converter.SetOutput(0, ImageTypeMultiPageTIFF, QUrl::fromLocalFile(out));
    // Replacing is on, so the writer must put a new "Report.tiff" in place of the old one; the
    // parent checks the old one survives the failure.
    converter.SetOutputNaming(QString(), false, true);
    EXPECT_FALSE(converter.ConvertPDFPages(false, {}));
}

} // namespace
