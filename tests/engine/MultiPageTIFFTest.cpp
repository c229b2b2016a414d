/*
 * Writes pages with MultiPageTIFFFile into a temporary folder and reads them back with libtiff,
 * checking both the stored bytes and how the file is put in place. A file is opened, given pages
 * through appendPage with each page's index and the page count, and then finished. A finish after
 * accepted pages produces the file. An unfinished file, an empty one, or one with a refused page
 * leaves any earlier file at the destination as it was and no other file behind.
 */
#include "engine/codecs/MultiPageTIFF.h"

#include "tests/support/TemporaryFolderTest.h"

#include <QDir>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <vector>

using platform::image::ColorModel;

namespace {

using MultiPageTIFFTest = testsupport::TemporaryFolderTest;

// The first row of every page of a TIFF, as libtiff reads it back.
QList<QByteArray> firstRows(const QString& path)
{
    // Reads scanline 0 of each directory in turn. A page that fails to read adds an empty row and
    // an unopenable file gives an empty list, so missing or broken pages show up in the count or
    // the bytes.
    QList<QByteArray> rows;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return rows;
    do {
        QByteArray row(TIFFScanlineSize(tiff), 0);
        if (TIFFReadScanline(tiff, row.data(), 0, 0) < 0)
            row.clear();
        rows << row;
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return rows;
}

TEST_F(MultiPageTIFFTest, PagesKeepTheirSamples)
{
    struct Case {
        ColorModel model;
        std::vector<std::uint8_t> pixels; // two pixels
        QByteArray stored;
    };
    // First RGB pixel: alpha 0x80 gives 65280 / 128 = 510, so 0x80 × 510 >> 8 = 0xFF and 0x40 ×
    // 510 >> 8 = 0x7F. Alpha 0xFF gives 256, which keeps 0x10, 0x20, 0x30. Alpha 1 gives 65280, so
    // 1 becomes 0xFF, and alpha 0 stores zeros. Alpha itself is not stored.
    const Case cases[] = {
        {ColorModel::Gray, {0x00, 0x80}, QByteArray("\x00\x80", 2)},
        {ColorModel::CMYK, {1, 2, 3, 4, 5, 6, 7, 8}, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        // Premultiplied R, G, B, A: 65280 / A, times each colour, shifted by 8.
        {ColorModel::RGB, {0x80, 0x40, 0x00, 0x80, 0x10, 0x20, 0x30, 0xFF}, QByteArray("\xFF\x7F\x00\x10\x20\x30", 6)},
        {ColorModel::RGB, {0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01}, QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6)},
    };
    MultiPageTIFFFile file(path("pages.tif"));
    ASSERT_TRUE(file.isOpen());
    int index = 0;
    for (Case c : cases)
        EXPECT_TRUE(file.appendPage(2, 1, c.pixels.data(), c.model, 300, 150, index++, std::size(cases)));
    ASSERT_TRUE(file.finish());
    const QList<QByteArray> rows = firstRows(path("pages.tif"));
    ASSERT_EQ(rows.size(), qsizetype(std::size(cases)));
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].toHex(), cases[i].stored.toHex()) << i;
}

TEST_F(MultiPageTIFFTest, AFileIsMovedIntoPlaceOnlyWhole)
{
    testsupport::writeFile(path("pages.tif"), "old");
    std::vector<std::uint8_t> gray(4, 0x55);
    {
        // Unfinished: nothing moves and nothing is left.
        MultiPageTIFFFile file(path("pages.tif"));
        // One page of two is appended, then the file goes out of scope without finish.
        EXPECT_TRUE(file.appendPage(2, 2, gray.data(), ColorModel::Gray, 72, 72, 0, 2));
    }
    {
        // No page, or a page refused: removed on finishing.
        MultiPageTIFFFile empty(path("pages.tif"));
        // finish with no page fails.
        EXPECT_FALSE(empty.finish());
        MultiPageTIFFFile refused(path("pages.tif"));
        EXPECT_TRUE(refused.appendPage(2, 2, gray.data(), ColorModel::Gray, 72, 72, 0, 2));
        // A zero-width page is refused, the valid page after it is refused too, and finish then
        // fails.
        EXPECT_FALSE(refused.appendPage(0, 2, gray.data(), ColorModel::Gray, 72, 72, 1, 2));
        EXPECT_FALSE(refused.appendPage(2, 2, gray.data(), ColorModel::Gray, 72, 72, 1, 2));
        EXPECT_FALSE(refused.finish());
    }
    // The old content is intact and the folder lists only pages.tif, hidden files included, so no
    // temporary file remains from the three files above.
    EXPECT_EQ(testsupport::readFile(path("pages.tif")), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"pages.tif"});

    // A destination in a missing folder does not open, and WriteTIFFPage refuses a null handle.
    EXPECT_FALSE(MultiPageTIFFFile(path("no folder/pages.tif")).isOpen());
    EXPECT_FALSE(WriteTIFFPage(nullptr, 2, 2, gray.data(), ColorModel::Gray, 72, 72, 0, 1));
}

} // namespace
