/*
 * Builds Image objects from files written into the fixture's temporary folder and checks the
 * representations they yield. A multi-frame TIFF gives one bitmap representation per frame, each
 * sized in points from its pixels and resolution. A JPEG can be decoded at a reduced scale to suit
 * the size it is drawn at. A PDF gives a single non-bitmap representation whose page can be
 * switched, and input holding no image gives a null image or an empty list.
 */
#include "platform/image/Image.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/PdfImageRep.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace platform::image;

namespace {

// A PDF of two pages: 200 x 100 points red, then 50 x 80 points.
QByteArray twoPagePdf()
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one device unit is one point, and with no margins the 200 x 100 red fill
    // covers the whole first page.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF());
    writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
    QPainter painter(&writer);
    painter.fillRect(QRectF(0, 0, 200, 100), Qt::red);
    // The new size has to be set before newPage so that the second page, left blank, takes 50 x
    // 80.
    writer.setPageSize(QPageSize(QSizeF(50, 80), QPageSize::Point));
    writer.newPage();
    // Ending the painter finishes writing the PDF into data before it is returned.
    painter.end();
    return data;
}

class ImageTest : public testsupport::TemporaryFolderTest { };

TEST_F(ImageTest, FramesBecomeRepresentationsDecodedWhenAsked)
{
    const auto image
        = Image::byReferencingFile(write("p.tif", testsupport::tiffPagesBytes({{10, 8}, {4, 3}, {7, 7}}, 144)));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->representations().size(), 3);
    const auto second = std::static_pointer_cast<BitmapImageRep>(image->representations()[1]);
    EXPECT_TRUE(second->isBitmap());
    EXPECT_EQ(second->pixelsWide(), 4);
    // 4 x 3 pixels at 144 dpi is 4 * 72 / 144 = 2 by 3 * 72 / 144 = 1.5 points.
    EXPECT_EQ(second->size(), QSizeF(2, 1.5)); // 144 dpi
    // The image takes its size from the first frame: 10 x 8 pixels at 144 dpi gives 5 x 4 points.
    EXPECT_EQ(image->size(), QSizeF(5, 4));
    EXPECT_EQ(second->bitmap().height(), 3);
    second->setSize(QSizeF(8, 6));
    // rasterize works from the size in points, so the 8 points set above give 16 pixels at scale
    // 2.
    EXPECT_EQ(second->rasterize(2).width(), 16);
    EXPECT_EQ(image->firstBitmapRep(), image->representations()[0]);
}

TEST_F(ImageTest, BitmapsDrawnSmallAreDecodedSmallerWhereTheDecoderCan)
{
    // JPEG shrinks by 2, 4 or 8 while decoding, keeping twice the drawn size.
    const auto jpeg
        = Image::byReferencingFile(write("p.jpg", testsupport::jpegBytes({800, 600}, 3, 0, 300)))->firstBitmapRep();
    const auto png = Image::byReferencingFile(write("p.png", testsupport::pngBytes({800, 600})))->firstBitmapRep();
    const struct {
        QSizeF drawn;
        int jpegWidth;
    } cases[] = {
        {{50, 37.5}, 100}, // an eighth
        {{100, 75}, 200}, // a quarter: an eighth would leave less than twice
        {{10, 100}, 400}, // each side counts
        {{400, 300}, 800}, // at half size: decoded whole
        {{1600, 1200}, 800}, {{0, 0}, 800},
    };
    // Drawn at 100 x 75, at least 200 x 150 pixels are needed: an eighth gives 100 x 75, too
    // small, so a quarter gives 200 x 150. Drawn at 10 x 100, 200 rows are needed: 75 and 150 fall
    // short, so the half gives 400 x 300. A zero drawn size decodes the whole picture.
    for (const auto& c : cases) {
        const Bitmap shrunk = jpeg->bitmapFor(c.drawn);
        EXPECT_EQ(shrunk.width(), c.jpegWidth) << c.drawn.width();
        EXPECT_EQ(shrunk.height(), c.jpegWidth * 3 / 4) << c.drawn.width();
        // The resolution falls with the width, so the size stays 800 * 72 / 300 = 192 points; at
        // an eighth, 100 pixels at 37.5 dpi is also 192 points.
        EXPECT_DOUBLE_EQ(shrunk.dpiX(), 300.0 * c.jpegWidth / 800) << c.drawn.width(); // the same size in points
        EXPECT_FALSE(shrunk.pixels().isEmpty());
        // PNG is decoded at its full 800 pixels whatever the drawn size.
        EXPECT_EQ(png->bitmapFor(c.drawn).width(), 800) << c.drawn.width();
    }
}

TEST_F(ImageTest, PdfPagesAreOneRepresentationWithASelectablePage)
{
    const auto image = Image::byReferencingFile(write("doc.pdf", twoPagePdf()));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->representations().size(), 1);
    const auto pdf = std::static_pointer_cast<PdfImageRep>(image->representations()[0]);
    EXPECT_FALSE(pdf->isBitmap());
    EXPECT_EQ(pdf->pageCount(), 2);
    EXPECT_EQ(pdf->bounds(), QRectF(0, 0, 200, 100));
    // Rasterizing the 200-point first page at scale 2 gives 400 pixels.
    const Bitmap page = pdf->rasterize(2);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 400);
    EXPECT_EQ(page.toQImage().pixelColor(10, 10), QColor(Qt::red));
    pdf->setCurrentPage(1);
    EXPECT_EQ(pdf->bounds(), QRectF(0, 0, 50, 80));
    // Page 7 lies past the last of two pages, so the current page stays at 1.
    pdf->setCurrentPage(7);
    EXPECT_EQ(pdf->currentPage(), 1);
    // A PDF image has no bitmap representation, yet a TIFF of it can still be made.
    EXPECT_FALSE(image->firstBitmapRep());
    EXPECT_FALSE(image->tiffRepresentation().isEmpty());
}

TEST_F(ImageTest, NoImageNoRepresentations)
{
    // Plain text, a file with only a PDF header, and empty data give no image; a missing file
    // gives an empty list.
    EXPECT_FALSE(Image::byReferencingFile(write("a.txt", "words")));
    EXPECT_FALSE(Image::byReferencingFile(write("b.pdf", "%PDF-1.4 broken")));
    EXPECT_FALSE(Image::fromData(QByteArray()));
    EXPECT_TRUE(Image::representationsOfFile(path("missing.png")).isEmpty());
    // BitmapImageRep::fromData accepts TIFF bytes, and a single 3 x 3 frame is enough.
    EXPECT_FALSE(BitmapImageRep::fromData("not a TIFF"));
    EXPECT_TRUE(BitmapImageRep::fromData(testsupport::tiffPagesBytes({{3, 3}})));
}

} // namespace
