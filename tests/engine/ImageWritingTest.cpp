/*
 * Tests ImageConverter's write path. They cover where encoded output goes (a data sink, memory, a
 * kept bitmap or a file), which destination and bitmap-rep properties each output type gets, and
 * which Exif metadata survives. They also cover TIFF compression and resolution, WebP output,
 * failed writes, file attributes, and resolution handling in EncodeBitmapRep. Helpers build gray
 * bitmaps, decode sizes back through DecodeImage, read Exif with Exiv2 and TIFF tags with libtiff,
 * and build a JPEG with known Exif. The fixture's converter() calls LoadImage and then SetOutput.
 * Most tests then pass SourceBitmapRep()->bitmap() to WriteImage, so the source's decoded pixels
 * and metadata are what get written.
 */
#include "engine/ImageConverter.h"
#include "engine/ImageType.h"
#include "platform/DictionaryKeys.h"
#include "platform/image/BitmapImageRep.h"
#include "platform/image/ImagePropertyKeys.h"
#include "platform/image/PdfImageRep.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QDateTime>
#include <QFileInfo>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <webp/decode.h>

using platform::image::Bitmap;
using platform::image::ColorModel;
using platform::image::SampleFormat;
namespace k = platform::image::keys;

namespace {

// One unsigned byte per pixel with no alpha, so the buffer holds width * height bytes, each set to
// 90.
Bitmap gray(int width, int height)
{
    return Bitmap::fromPixels(width, height, ColorModel::Gray, Bitmap::Alpha::None, SampleFormat::UInt8,
                              QByteArray(width * height, char(90)));
}

// Gives an invalid QSize when decoding fails, so comparing it with an expected size also fails on
// data that is not an image.
QSize sizeOf(const QByteArray& data)
{
    Bitmap image;
    return DecodeImage(data, &image) ? QSize(image.width(), image.height()) : QSize();
}

// Metadata as Exiv2 reads it from a file, "key=value" per entry.
std::map<std::string, std::string> metadataOf(const QString& path)
{
    // Keyed by the Exif key, such as "Exif.Image.Make". A key that shows up twice keeps its last
    // value.
    std::map<std::string, std::string> entries;
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    for (const auto& datum : image->exifData())
        entries[datum.key()] = datum.toString();
    return entries;
}

struct TiffFacts {
    int compression = 0;
    float xResolution = 0;
    int unit = 0;
};

TiffFacts tiffFacts(const QString& path)
{
    // Stays all zeros if the file cannot be opened, so the caller's expectations fail instead of
    // reading a null handle.
    TiffFacts facts;
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return facts;
    // Compression and unit are read into 16-bit variables because libtiff returns those tags as
    // uint16; the resolution is read straight into the float field. A tag that is missing leaves
    // its zero.
    uint16_t compression = 0, unit = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &facts.xResolution);
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    facts.compression = compression;
    facts.unit = unit;
    TIFFClose(tiff);
    return facts;
}

// A JPEG carrying Exif with a date, a camera maker, its orientation and
// resolution, versions and components of the undefined type, and a GPS
// position.
QByteArray photoWithGPS()
{
    const QByteArray jpeg = testsupport::jpegBytes({40, 30}, 3, 3, 72);
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), jpeg.size());
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Photo.DateTimeOriginal"] = "2021:06:01 12:30:00";
    exif["Exif.Image.Make"] = "Lens Maker";
    // Resolution 72 with unit 1 is the source's own value, which the later JPEG test expects to be
    // replaced by the converter's.
    exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
    exif["Exif.Image.ResolutionUnit"] = uint16_t(1);
    // Undefined-type fields are given as space-separated byte values. The tests expect them to
    // read back in the same string form.
    exif["Exif.Photo.ExifVersion"] = "48 50 51 48";
    exif["Exif.Photo.ComponentsConfiguration"] = "1 2 3 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 30/1";
    // Writes the changed Exif into the in-memory io. Reopening it and reading its full size then
    // returns the whole JPEG with the new metadata.
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    const Exiv2::DataBuf data = io.read(long(io.size()));
    return QByteArray(reinterpret_cast<const char*>(data.pData_), data.size_);
}

class ImageWritingTest : public testsupport::TemporaryFolderTest {
protected:
    // A converter with a loaded source and the output set.
    std::unique_ptr<ImageConverter> converter(const QString& source, std::int32_t type, const QString& output)
    {
        auto c = std::make_unique<ImageConverter>();
        // EXPECT rather than ASSERT, so a failed load is reported but the converter is still
        // returned for the caller's checks.
        EXPECT_TRUE(c->LoadImage(QUrl::fromLocalFile(source)));
        c->SetOutput(0.8, type, url(output));
        return c;
    }
};

// A plain-function sink: the context must point to a QList<QByteArray>, and each call appends one
// encoded buffer.
void collect(const QByteArray& data, void* context) { static_cast<QList<QByteArray>*>(context)->append(data); }

// With a sink and m_keepOutputInMemory, each successful write sends one encoded buffer to the
// sink, m_outputData holds the latest one, and no file appears at the output URL.
TEST_F(ImageWritingTest, SinksMemoryAndKeptImagesTakeThePlaceOfAFile)
{
    ImageConverter c;
    c.SetOutput(0.9, ImageTypePNG, url("out.png"));
    QList<QByteArray> received;
    c.m_dataSink = collect;
    c.m_dataSinkContext = &received;
    c.m_keepOutputInMemory = true;
    EXPECT_TRUE(c.WriteImage(gray(4, 3)));
    EXPECT_TRUE(c.WriteImage(gray(7, 5)));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(sizeOf(received[0]), QSize(4, 3));
    EXPECT_EQ(sizeOf(received[1]), QSize(7, 5));
    ASSERT_TRUE(c.m_outputData);
    EXPECT_EQ(sizeOf(*c.m_outputData), QSize(7, 5));
    EXPECT_FALSE(QFileInfo::exists(path("out.png")));
    // An empty Bitmap fails, and nothing reaches the sink for it.
    EXPECT_FALSE(c.WriteImage(Bitmap()));
    EXPECT_EQ(received.size(), 2); // only encoded data reaches the sink

    ImageConverter kept;
    kept.SetOutput(0.9, ImageTypeJPEG, url("kept.jpg"));
    // With m_keepRenderedImage, the bitmap is stored in m_renderedImage. The sink gets nothing
    // (the count stays 2) and no file is written.
    kept.m_keepRenderedImage = true;
    kept.m_dataSink = collect;
    kept.m_dataSinkContext = &received;
    EXPECT_TRUE(kept.WriteImage(gray(6, 2)));
    EXPECT_EQ(kept.m_renderedImage.width(), 6);
    EXPECT_FALSE(kept.WriteImage(Bitmap()));
    EXPECT_EQ(received.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(path("kept.jpg")));

    ImageConverter plain;
    plain.SetOutput(0.9, ImageTypePNG, url("plain.png"));
    EXPECT_TRUE(plain.WriteImage(gray(3, 3)));
    // A second argument writes to that URL instead of the one set by SetOutput, and leaves
    // plain.png as it was.
    EXPECT_TRUE(plain.WriteImage(gray(2, 2), url("other.png")));
    EXPECT_EQ(sizeOf(testsupport::readFile(path("plain.png"))), QSize(3, 3));
    EXPECT_EQ(sizeOf(testsupport::readFile(path("other.png"))), QSize(2, 2));
}

TEST_F(ImageWritingTest, DestinationPropertiesFollowTheOutputType)
{
    ImageConverter c;
    c.SetQuality(0.7);
    c.SetOrientation(6);
    // SetResolution(200, 100) gives DPIWidth 100 and DPIHeight 200, so the first argument is the
    // vertical resolution.
    c.SetResolution(200, 100);
    // For every code, orientation and resolution are always present. HasAlpha appears only for 2,
    // 3 and 7, quality only for 3 and 4, and TIFF compression 5 only for 10, 13 and 23. The
    // bitmap-rep options follow the same split.
    for (std::int32_t type = 0; type <= kLastImageType; ++type) {
        c.SetType(type);
        const QVariantMap p = c.CreateDestinationProperties();
        EXPECT_EQ(p.value(k::kCGImagePropertyOrientation).toInt(), 6) << type;
        EXPECT_EQ(p.value(k::kCGImagePropertyDPIWidth).toDouble(), 100) << type;
        EXPECT_EQ(p.value(k::kCGImagePropertyDPIHeight).toDouble(), 200) << type;
        EXPECT_EQ(p.contains(k::kCGImagePropertyHasAlpha), type == 2 || type == 3 || type == 7) << type;
        EXPECT_EQ(p.contains(k::kCGImageDestinationLossyCompressionQuality), type == 3 || type == 4) << type;
        const QVariantMap tiff = p.value(k::kCGImagePropertyTIFFDictionary).toMap();
        EXPECT_EQ(tiff.value(k::kCGImagePropertyTIFFCompression).toInt(),
                  type == 10 || type == 13 || type == 23 ? 5 : 0)
            << type;
        const QVariantMap options = c.BitmapRepProperties();
        EXPECT_EQ(options.value(k::NSImageCompressionMethod).toInt(), type == 10 || type == 13 || type == 23 ? 5 : 0)
            << type;
        EXPECT_EQ(options.contains(k::NSImageCompressionFactor), type == 3 || type == 4) << type;
    }
    // An orientation or resolution of zero leaves that key out rather than writing 0. PNG still
    // gets HasAlpha set to true.
    c.SetOrientation(0);
    c.SetResolution(0, 0);
    c.SetType(ImageTypePNG);
    EXPECT_TRUE(c.CreateDestinationProperties().value(k::kCGImagePropertyHasAlpha).toBool());
    EXPECT_FALSE(c.CreateDestinationProperties().contains(k::kCGImagePropertyOrientation));
    EXPECT_FALSE(c.CreateDestinationProperties().contains(k::kCGImagePropertyDPIWidth));
}

// With m_keepMetadata, the date, maker, GPS and undefined-type fields reach the JPEG. Orientation
// and resolution come from the converter: 6, and 150/1 with unit 2, instead of the source's 72
// with unit 1.
TEST_F(ImageWritingTest, KeptMetadataReachesJPEGWithTheConvertersOrientationButNeverJPEG2000)
{
    const QString source = write("photo.jpg", photoWithGPS());
    auto c = converter(source, ImageTypeJPEG, "out.jpg");
    c->m_keepMetadata = true;
    c->SetOrientation(6);
    c->SetResolution(150, 150);
    ASSERT_TRUE(c->WriteImage(c->SourceBitmapRep()->bitmap()));
    auto written = metadataOf(path("out.jpg"));
    EXPECT_EQ(written["Exif.Photo.DateTimeOriginal"], "2021:06:01 12:30:00");
    EXPECT_EQ(written["Exif.Image.Make"], "Lens Maker");
    EXPECT_EQ(written["Exif.GPSInfo.GPSLatitudeRef"], "N");
    EXPECT_EQ(written["Exif.GPSInfo.GPSLatitude"], "48/1 51/1 30/1");
    EXPECT_EQ(written["Exif.Photo.ExifVersion"], "48 50 51 48");
    EXPECT_EQ(written["Exif.Photo.ComponentsConfiguration"], "1 2 3 0");
    EXPECT_EQ(written["Exif.Image.Orientation"], "6");
    // The resolution is the converter's, in inches: not the source's
    // 72 "without unit".
    EXPECT_EQ(written["Exif.Image.XResolution"], "150/1");
    EXPECT_EQ(written["Exif.Image.ResolutionUnit"], "2");

    // The same converter switched to JPEG2000 writes no GPS, yet the image still decodes at 40 by
    // 30.
    c->SetType(ImageTypeJPEG2000);
    c->SetOutputURL(url("out.jp2"));
    ASSERT_TRUE(c->WriteImage(c->SourceBitmapRep()->bitmap()));
    EXPECT_EQ(metadataOf(path("out.jp2")).count("Exif.GPSInfo.GPSLatitude"), 0u);
    EXPECT_EQ(sizeOf(testsupport::readFile(path("out.jp2"))), QSize(40, 30));
}

TEST_F(ImageWritingTest, MetadataNotKeptStaysBehindThoughTheDecoderCarriedIt)
{
    // The source says where it was taken, by which camera, and that it is
    // turned (3); none of it may reach an output that does not keep it.
    const QString source = write("photo.jpg", photoWithGPS());
    // The last row keeps metadata and still expects none, because a WebP output gets none.
    const struct {
        std::int32_t type;
        const char* name;
        bool keep;
    } cases[] = {
        {ImageTypeJPEG, "out.jpg", false},  {ImageTypePNG, "out.png", false},   {ImageTypeTIFF, "out.tif", false},
        {ImageTypeWebP, "out.webp", false}, {ImageTypeWebP, "kept.webp", true}, // WebP takes none
    };
    for (const auto& c : cases) {
        auto conv = converter(source, c.type, c.name);
        conv->m_keepMetadata = c.keep;
        ASSERT_TRUE(conv->WriteImage(conv->SourceBitmapRep()->bitmap())) << c.name;
        auto written = metadataOf(path(c.name));
        EXPECT_EQ(written.count("Exif.GPSInfo.GPSLatitude"), 0u) << c.name;
        EXPECT_EQ(written.count("Exif.Image.Make"), 0u) << c.name;
        EXPECT_EQ(written.count("Exif.Photo.DateTimeOriginal"), 0u) << c.name;
        // Upright, said or not.
        EXPECT_EQ(written.count("Exif.Image.Orientation") ? written["Exif.Image.Orientation"] : "1", "1") << c.name;
    }
}

// A PNG with no TIFF group and a JPEG with Exif must both give LZW compression and 300 per inch
// once the converter's resolution is set.
TEST_F(ImageWritingTest, TIFFIsLZWWithItsResolutionWhetherOrNotTheSourceHadATIFFGroup)
{
    const struct {
        const char* name;
        QByteArray source;
    } cases[] = {
        {"plain.png", testsupport::pngBytes({8, 6})},
        {"photo.jpg", photoWithGPS()},
    };
    for (const auto& c : cases) {
        auto conv = converter(write(c.name, c.source), ImageTypeTIFF, QString(c.name) + ".tif");
        conv->m_keepMetadata = true;
        conv->SetResolution(300, 300);
        ASSERT_TRUE(conv->WriteImage(conv->SourceBitmapRep()->bitmap())) << c.name;
        const TiffFacts facts = tiffFacts(path(QString(c.name) + ".tif"));
        EXPECT_EQ(facts.compression, COMPRESSION_LZW) << c.name;
        EXPECT_FLOAT_EQ(facts.xResolution, 300) << c.name;
        EXPECT_EQ(facts.unit, RESUNIT_INCH) << c.name;
    }
    // With m_keepMetadata set, the JPEG source's maker also reaches the TIFF.
    EXPECT_EQ(metadataOf(path("photo.jpg.tif"))["Exif.Image.Make"], "Lens Maker");
}

TEST_F(ImageWritingTest, WebPOutputIsWebP)
{
    auto c = converter(write("in.png", testsupport::pngBytes({9, 7})), ImageTypeWebP, "out.webp");
    ASSERT_TRUE(c->WriteImage(c->SourceBitmapRep()->bitmap()));
    const QByteArray written = testsupport::readFile(path("out.webp"));
    // A WebP file is a RIFF container with "WEBP" at offset 8. libwebp then parses its header for
    // the width.
    EXPECT_TRUE(written.startsWith("RIFF"));
    EXPECT_EQ(written.mid(8, 4), "WEBP");
    int width = 0, height = 0;
    EXPECT_TRUE(
        WebPGetInfo(reinterpret_cast<const uint8_t*>(written.constData()), size_t(written.size()), &width, &height));
    EXPECT_EQ(width, 9);
}

TEST_F(ImageWritingTest, AFailedWriteKeepsTheOldFileAndWrittenFilesTakeTheirAttributes)
{
    write("old.jpg", "the file before");
    // The output is the existing old.jpg, written as MacPaint, a type the writer cannot produce.
    auto c = converter(write("in.png", testsupport::pngBytes({5, 5})), ImageTypeMacPaint, "old.jpg");
    EXPECT_FALSE(c->WriteImage(c->SourceBitmapRep()->bitmap())); // no writer for the type
    // A write that fails leaves the earlier file byte for byte.
    EXPECT_EQ(testsupport::readFile(path("old.jpg")), "the file before");
    c->SetType(ImageTypeJPEG);
    // A destination folder that does not exist makes the write fail.
    EXPECT_FALSE(c->WriteImage(c->SourceBitmapRep()->bitmap(), url("missing/folder/out.jpg")));

    const QDateTime date(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    // m_fileAttributes is applied to the written file: permissions 0600 and a fixed modification
    // time, checked below with stat.
    c->m_fileAttributes
        = {{platform::keys::NSFilePosixPermissions, 0600}, {platform::keys::NSFileModificationDate, date}};
    ASSERT_TRUE(c->WriteImage(c->SourceBitmapRep()->bitmap()));
    EXPECT_EQ(sizeOf(testsupport::readFile(path("old.jpg"))), QSize(5, 5));
    struct stat facts { };
    ASSERT_EQ(::stat(QFile::encodeName(path("old.jpg")).constData(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);
    EXPECT_EQ(facts.st_mtime, date.toSecsSinceEpoch());
}

TEST_F(ImageWritingTest, BitmapRepEncodingKeepsTheSourceResolutionAndNeverAnInfiniteOne)
{
    // With m_keepSourceResolution, the source JPEG's 144 is adopted as m_horizontalResolution.
    auto c = converter(write("in.jpg", testsupport::jpegBytes({30, 20}, 3, 0, 144)), ImageTypeJPEG, "out.jpg");
    c->m_keepSourceResolution = true;
    QByteArray out;
    ASSERT_TRUE(c->EncodeBitmapRep(out));
    EXPECT_EQ(c->m_horizontalResolution, 144);
    EXPECT_EQ(sizeOf(out), QSize(30, 20));

    // A current representation of no size in points leaves the resolution.
    const QByteArray flat
        = testsupport::handWrittenPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 50] >>"});
    // The hand-written PDF page has a MediaBox of width 0, so the current representation is 0
    // points wide.
    c->m_currentRep = platform::image::PdfImageRep::fromData(flat);
    ASSERT_TRUE(c->m_currentRep);
    ASSERT_EQ(c->m_currentRep->size().width(), 0);
    // With a zero point width, the set resolution of 96 stays, and the vertical one must stay
    // finite rather than come from dividing by zero.
    c->SetResolution(96, 96);
    ASSERT_TRUE(c->EncodeBitmapRep(out));
    EXPECT_EQ(c->m_horizontalResolution, 96);
    EXPECT_TRUE(std::isfinite(c->m_verticalResolution));

    // Without keeping the source resolution, a PNG encode starts with the PNG signature.
    c->m_keepSourceResolution = false;
    c->SetType(ImageTypePNG);
    ASSERT_TRUE(c->EncodeBitmapRep(out));
    EXPECT_TRUE(out.startsWith("\x89PNG"));
    // DecodeImage fails on bytes that are not an image even with a null output, and also on empty
    // data.
    EXPECT_FALSE(DecodeImage("not an image", nullptr));
    Bitmap decoded;
    EXPECT_FALSE(DecodeImage(QByteArray(), &decoded));
}

} // namespace
