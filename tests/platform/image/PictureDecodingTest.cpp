/*
 * Checks decodePicture, which turns encoded bytes into a QImage under a PictureLimits value,
 * together with the shared DecoderProcess to which it hands some types. PNG, JPEG, BMP, GIF, TIFF,
 * WebP and JPEG 2000 decode in the test's own process. SGI, WMF, SVG and SVGZ go to the separate
 * process, which must be running afterwards. Other tests compare PNG results with Qt's own reader
 * and feed damaged input, checking that each failure stays alone. They also end the process
 * through a zero time limit or SIGKILL and expect a new one on the next call, read its memory
 * limit from /proc, and check that TIFF reading through ImageSource leaves Qt's TIFF reader
 * usable.
 */
#include "platform/image/PictureDecoding.h"
#include "platform/image/DecoderProcess_p.h"
#include "platform/image/DecoderProtocol_p.h"
#include "platform/image/ImageSource.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

using namespace platform::image;

namespace {

// The same limits go to every decode, in process and out, so both paths are held to one rule.
const PictureLimits kLimits{qint64(1) << 24, 20000};

// Taking the bytes by value leaves the caller's copy whole; XOR with a non-zero mask changes the
// byte whatever it held.
QByteArray withFlippedByte(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x5A);
    return bytes;
}

// Waits until the process has ended, leaving it for its owner to reap.
void waitForEnd(pid_t pid)
{
    siginfo_t info;
    // WEXITED makes waitid block until the child has ended, and WNOWAIT is what leaves it
    // unreaped.
    waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
}

} // namespace

TEST(PictureDecodingTest, SafeLibrariesDecodeInProcessAndTheRestInTheDecodingProcess)
{
    const QColor colour(30, 60, 90);
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
        bool inProcess;
        std::optional<QColor> pixel; // the centre's, where the type keeps it exactly
    } cases[] = {
        {"PNG", testsupport::pngBytes({12, 10}, colour), {12, 10}, true, colour},
        {"JPEG", testsupport::jpegBytes({16, 8}, 3), {16, 8}, true, {}},
        {"BMP", testsupport::bmpBytes({5, 3}), {5, 3}, true, QColor(10, 20, 30)},
        {"GIF", testsupport::gifBytes({4, 2}), {4, 2}, true, QColor(Qt::black)},
        {"TIFF", testsupport::tiffPagesBytes({{6, 5}, {3, 3}}), {6, 5}, true, QColor(40, 40, 40)},
        {"WebP", testsupport::webpBytes({7, 7}, false, true), {7, 7}, true, QColor(200, 100, 50)},
        {"JP2", testsupport::jpeg2000Bytes({9, 4}, colour), {9, 4}, true, colour},
        {"J2K", testsupport::jpeg2000Bytes({4, 9}, colour, true), {4, 9}, true, colour},
        {"SGI", testsupport::sgiBytes({3, 2}), {3, 2}, false, QColor(1, 2, 3)},
        {"WMF", testsupport::wmfBytes({1440, 720}), {150, 75}, false, QColor(Qt::red)},
        {"SVG", testsupport::svgBytes({20, 10}, colour), {20, 10}, false, colour},
        {"SVGZ", testsupport::gzipBytes(testsupport::svgBytes({10, 20}, colour)), {10, 20}, false, colour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        // Whether a process was already running is noted first, because an in-process type must
        // neither start nor end it, whatever earlier cases left behind.
        const bool running = DecoderProcess::shared().pid() > 0;
        const QImage image = decodePicture(c.bytes, kLimits);
        ASSERT_EQ(image.size(), c.size);
        if (c.pixel) {
            // The centre pixel is compared as RGBA, so alpha must match as well.
            EXPECT_EQ(image.pixelColor(c.size.width() / 2, c.size.height() / 2).rgba(), c.pixel->rgba());
        }
        if (c.inProcess) {
            EXPECT_EQ(DecoderProcess::shared().pid() > 0, running);
        } else {
            // An out-of-process type leaves the process running afterwards, started if need be.
            EXPECT_GT(DecoderProcess::shared().pid(), 0);
        }
    }
}

TEST(PictureDecodingTest, PngOfEveryKindReadsAsQtReadsIt)
{
    // A picture with a gradient and, where the kind has one, graded alpha.
    QImage picture(37, 23, QImage::Format_ARGB32);
    // At 37 x 23 every channel stays within 0 to 255: red reaches 36 * 7 = 252, green 22 * 11 =
    // 242, and alpha falls from 255 to 255 - 220 = 35.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 7, y * 11, (x * y) % 256, 255 - y * 10));
    const QImage::Format kinds[]
        = {QImage::Format_Mono,  QImage::Format_Indexed8, QImage::Format_Grayscale8, QImage::Format_Grayscale16,
           QImage::Format_RGB32, QImage::Format_ARGB32,   QImage::Format_RGBX64,     QImage::Format_RGBA64};
    for (const QImage::Format kind : kinds) {
        SCOPED_TRACE(int(kind));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Converting first means each PNG is written from a different pixel format, and Qt's
        // reading of the same bytes is the reference.
        ASSERT_TRUE(picture.convertToFormat(kind).save(&buffer, "PNG"));
        const QImage expected = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
        const QImage image = decodePicture(png, kLimits).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), expected.size());
        int largest = 0; // 16-bit samples round to 8 bits a step apart at most
        // Each pixel is split into its four 8-bit channels by shifts of 0, 8, 16 and 24, and the
        // largest difference over all channels and pixels may be at most 1.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                for (const int shift : {0, 8, 16, 24})
                    largest = std::max(largest,
                                       std::abs(int((image.pixel(x, y) >> shift) & 0xFF)
                                                - int((expected.pixel(x, y) >> shift) & 0xFF)));
        EXPECT_LE(largest, 1);
    }
}

TEST(PictureDecodingTest, DamagedPicturesFailAloneAndTheNextOneDecodes)
{
    const QByteArray png = testsupport::pngBytes({40, 40}, Qt::blue);
    const QByteArray gif = testsupport::gifBytes({64, 64});
    const QByteArray webp = testsupport::webpBytes({64, 64}, true, false);
    const QByteArray jp2 = testsupport::jpeg2000Bytes({64, 64}, Qt::green);
    const QByteArray svgz = testsupport::gzipBytes(testsupport::svgBytes({30, 30}, Qt::red));
    const QByteArray wmf = testsupport::wmfBytes({1440, 1440});
    const QByteArray sgi = testsupport::sgiBytes({64, 64});
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"PNG with a damaged pixel chunk", withFlippedByte(png, png.indexOf("IDAT") + 8)},
        {"GIF cut in its colour table", gif.left(16)},
        {"cut WebP", webp.left(webp.size() / 2)},
        {"cut JPEG 2000", jp2.left(jp2.size() * 2 / 3)},
        {"JPEG 2000 of 60000 x 60000 pixels", testsupport::jpeg2000Claiming({60000, 60000})},
        {"TIFF of a few bytes with its strip far past its end", testsupport::tiffStripPastEndBytes()},
        {"cut SVGZ", svgz.left(svgz.size() - 12)},
        {"cut metafile", wmf.left(40)},
        {"cut SGI", sgi.left(sgi.size() / 3)},
        {"no picture at all", QByteArray(300, '\x07')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A healthy SVGZ is decoded after every damaged case, so no failure may leave the decoding
        // process unable to answer the next picture.
        EXPECT_TRUE(decodePicture(c.bytes, kLimits).isNull());
        EXPECT_EQ(decodePicture(svgz, kLimits).size(), QSize(30, 30));
    }
}

TEST(PictureDecodingTest, APictureNotAnsweredInTimeEndsTheProcessAndTheNextStartsAnother)
{
    const QByteArray svg = testsupport::svgBytes({20, 20}, Qt::red);
    ASSERT_FALSE(decodePicture(svg, kLimits).isNull());
    QString reason;
    // A zero time limit cannot be met: decode returns a null image, names the limit in reason and
    // ends the process, which pid -1 shows.
    EXPECT_TRUE(DecoderProcess::shared().decode(svg, kLimits, reason, std::chrono::milliseconds(0)).isNull());
    EXPECT_TRUE(reason.contains(QStringLiteral("within 0 ms"))) << qPrintable(reason);
    EXPECT_EQ(DecoderProcess::shared().pid(), -1);
    // decodePicture then starts a new process and decodes the picture.
    EXPECT_EQ(decodePicture(svg, kLimits).size(), QSize(20, 20));
}

TEST(PictureDecodingTest, AProcessThatEndedWhileWaitingCostsNoPicture)
{
    const QByteArray svg = testsupport::svgBytes({20, 20}, Qt::red);
    ASSERT_FALSE(decodePicture(svg, kLimits).isNull());
    const pid_t first = DecoderProcess::shared().pid();
    ASSERT_GT(first, 0);
    // The process is killed from outside and waited for, so the next decode meets a process that
    // has already ended; it must still return the picture, from a new process with another pid.
    kill(first, SIGKILL);
    waitForEnd(first);
    EXPECT_EQ(decodePicture(svg, kLimits).size(), QSize(20, 20));
    EXPECT_NE(DecoderProcess::shared().pid(), first);
}

TEST(PictureDecodingTest, TheProcessRunsWithItsMemoryLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer bounds the process's memory itself";
#endif
    ASSERT_FALSE(decodePicture(testsupport::svgBytes({4, 4}, Qt::red), kLimits).isNull());
    QFile limits(QStringLiteral("/proc/%1/limits").arg(DecoderProcess::shared().pid()));
    ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
    const QByteArray text = limits.readAll();
    // Linux lists each resource limit on a line of /proc/<pid>/limits with its soft and hard
    // values; the 80 characters from "Max data size" cover those values, one of which must equal
    // kDecoderMemoryBytes.
    const QByteArray line = text.mid(text.indexOf("Max data size"), 80);
    EXPECT_TRUE(line.contains(QByteArray::number(kDecoderMemoryBytes))) << line.constData();
}

TEST(PictureDecodingTest, LibtiffErrorsOfOtherReadersAfterImageMagickReadATiffAbortNothing)
{
    // ImageMagick's handlers once answered any libtiff error in the process
    // with an assertion on a record of its own that was gone.
    const QByteArray tiff = testsupport::tiffPagesBytes({{64, 64}});
    const QByteArray cut = tiff.left(tiff.size() / 2);
    // ImageSource refuses the cut TIFF and accepts the whole one; Qt's TIFF reader given the cut
    // bytes afterwards must simply fail, and the test passes only if the process is not aborted on
    // the way.
    EXPECT_FALSE(ImageSource::fromData(cut));
    EXPECT_TRUE(ImageSource::fromData(tiff));
    QBuffer buffer;
    buffer.setData(cut);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "tiff");
    QImage image;
    EXPECT_FALSE(reader.read(&image));
}
