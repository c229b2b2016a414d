// The codec adapters' messages and those of the libraries under them go to
// the codecs' logging category: nothing reaches standard error with the
// rules off, and the category shows them.
#include "engine/codecs/ImageFileReaders.h"
#include "engine/codecs/JPEGBuffer.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/StandardError.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/TestSupport.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class CodecMessagesTest : public testsupport::TemporaryFolderTest {
protected:
    // A missing file, a PNG whose pixel data does not inflate, and a JPEG
    // cut in its scan, which decodes with libjpeg's warning.
    void readDamagedPictures() const
    {
        QByteArray png = testsupport::pngBytes({40, 40}, Qt::blue);
        png[png.indexOf("IDAT") + 8] = char(png[png.indexOf("IDAT") + 8] ^ 0x5A);
        for (const QString& file : {path("missing.png"), write("damaged.png", png)}) {
            WebPPicture picture;
            ASSERT_TRUE(WebPPictureInit(&picture));
            EXPECT_EQ(LoadPictureFromImageFile(qPrintable(file), &picture, 1, nullptr), 0);
            WebPPictureFree(&picture);
        }
        const QByteArray jpeg = testsupport::jpegBytes({160, 120}, 3);
        int colour = 0;
        std::uint8_t* pixels = nullptr;
        std::size_t size = 0;
        std::uint32_t width = 0, height = 0;
        double xDPI = 0, yDPI = 0;
        const QByteArray cut = jpeg.left(jpeg.size() - 40);
        EXPECT_EQ(DecodeJPEGBuffer(reinterpret_cast<const std::uint8_t*>(cut.constData()), size_t(cut.size()), &colour,
                                   nullptr, &pixels, &size, &width, &height, &xDPI, &yDPI),
                  0);
        std::free(pixels);
    }
};

TEST_F(CodecMessagesTest, GoToTheirCategoryNotStraightToStandardError)
{
    const struct {
        const char* rules;
        QList<QByteArray> said;
    } cases[] = {
        {"*=false", {}},
        {"scribora.engine.codecs=true",
         {"scribora.engine.codecs: Error! Cannot open input file", "scribora.engine.codecs: libpng error: IDAT",
          "scribora.engine.codecs: Error! Could not process file", "scribora.engine.codecs: Corrupt JPEG data"}},
    };
    for (const auto& c : cases) {
        QLoggingCategory::setFilterRules(QLatin1String(c.rules));
        const QByteArray written = testsupport::standardErrorWhile([this] { readDamagedPictures(); });
        QLoggingCategory::setFilterRules(QString());
        if (c.said.isEmpty()) {
            EXPECT_EQ(written.toStdString(), "") << c.rules;
        }
        for (const QByteArray& message : c.said)
            EXPECT_TRUE(written.contains(message)) << c.rules << ": " << message.toStdString() << "\n"
                                                   << written.toStdString();
    }
}

} // namespace
