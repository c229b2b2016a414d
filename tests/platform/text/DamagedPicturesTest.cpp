// A damaged picture in a word-processing document costs that picture only:
// the document reads, its text whole, without it.
#include "platform/text/odf/OdtReader.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QLoggingCategory>
#include <QTextDocument>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace platform::text;

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

// Pictures the image layer said it left out, and why.
QStringList g_leftOut;

// Collects only the image category's "picture left out" messages. While this handler is installed,
// every other message is dropped and not passed on.
void collectLeftOut(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("scribora.platform.image")
        && message.contains(QLatin1String("picture left out")))
        g_leftOut << message;
}

// Returns a copy of the entries in which every entry named name holds bytes instead. If no entry
// has that name, the list comes back unchanged.
Entries replaced(Entries entries, const char* name, const QByteArray& bytes)
{
    for (auto& [entry, content] : entries)
        if (entry == QLatin1String(name))
            content = bytes;
    return entries;
}

QByteArray rtfWithPicture(const QByteArray& picture)
{
    // The picture goes in as hex digits inside a PNG picture group that sits between two runs of
    // text.
    return R"({\rtf1\ansi Before the picture {\pict\pngblip\picwgoal600\pichgoal600 )" + picture.toHex()
        + R"(} and after it.\par})";
}

// The text each format must keep, and how many pictures it printed.
struct Read {
    QString text;
    // Stays -1 when the reader fails, so a failed read can never match an expected count of 0 or
    // 1.
    qsizetype pictures = -1;
};

Read readWithPicture(const QString& format, const QByteArray& picture)
{
    QTextDocument document;
    bool read = false;
    // Each format puts the picture where its sample document keeps one. Any other format name, DOC
    // here, replaces the Data stream with the picture wrapped in a PNG record.
    if (format == u"DOCX")
        read = readDocxData(
            testsupport::zipBytes(replaced(testsupport::sampleDocxEntries(), "word/media/image1.png", picture)),
            document);
    else if (format == u"ODT")
        read = readOdtData(
            testsupport::zipBytes(replaced(testsupport::sampleOdtEntries(), "Pictures/image1.png", picture)), document);
    else if (format == u"RTF")
        read = readRtfData(rtfWithPicture(picture), document, QString());
    else
        read = readDocData(
            testsupport::compoundFile(replaced(testsupport::sampleDocStreams(), "Data",
                                               testsupport::docPicture(picture, 0xF01E, 0x6E0, 800, 800))),
            document);
    if (!read)
        return {};
    return {document.toPlainText(), testsupport::imageFormatsOf(document).size()};
}

} // namespace

TEST(DamagedPicturesTest, EachFormatPrintsWithoutTheDamagedPicture)
{
    const QByteArray jp2 = testsupport::jpeg2000Bytes({64, 64}, Qt::green);
    const QByteArray svgz = testsupport::gzipBytes(testsupport::svgBytes({30, 30}, Qt::red));
    const QByteArray gif = testsupport::gifBytes({64, 64});
    QByteArray tiff = testsupport::tiffPagesBytes({{64, 64}});
    // Keeping only the first half of the bytes cuts the TIFF inside its data.
    tiff = tiff.left(tiff.size() / 2);
    const QByteArray sgi = testsupport::sgiBytes({64, 64});
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype pictures;
    } pictures[] = {
        {"whole PNG", testsupport::pngBytes({40, 40}, Qt::blue), 1},
        {"whole SVGZ", svgz, 1},
        {"cut SVGZ", svgz.left(svgz.size() - 12), 0},
        {"cut TIFF", tiff, 0},
        {"cut JPEG 2000", jp2.left(jp2.size() * 2 / 3), 0},
        {"GIF cut in its colour table", gif.left(16), 0},
        {"cut metafile", testsupport::wmfBytes({1440, 1440}).left(40), 0},
        {"TIFF of a few bytes with its strip far past its end", testsupport::tiffStripPastEndBytes(), 0},
        {"JPEG 2000 claiming 60000 x 60000 pixels", testsupport::jpeg2000Claiming({60000, 60000}), 0},
        {"cut SGI (ImageMagick's)", sgi.left(sgi.size() / 3), 0},
    };
    // The image category's info level must be turned on, or the left-out messages never reach the
    // handler.
    QLoggingCategory::setFilterRules(QStringLiteral("scribora.platform.image.info=true"));
    const QtMessageHandler previous = qInstallMessageHandler(collectLeftOut);
    for (const QString& format :
         {QStringLiteral("DOCX"), QStringLiteral("ODT"), QStringLiteral("RTF"), QStringLiteral("DOC")}) {
        // The RTF document holds only the two runs that rtfWithPicture writes. The other formats
        // share the sample words.
        const QStringList words = format == u"RTF"
            ? QStringList{QStringLiteral("Before the picture"), QStringLiteral("and after it.")}
            : testsupport::sampleWords();
        for (const auto& picture : pictures) {
            SCOPED_TRACE(qPrintable(format + QStringLiteral(", ") + QLatin1String(picture.name)));
            g_leftOut.clear();
            const Read read = readWithPicture(format, picture.bytes);
            testsupport::expectInOrder(read.text, words);
            EXPECT_EQ(read.pictures, picture.pictures);
            // Each picture must be either shown or reported as left out, never both and never
            // neither. So the log is empty exactly when the expected count is above zero.
            EXPECT_EQ(g_leftOut.isEmpty(), picture.pictures > 0) << qPrintable(g_leftOut.join(u'\n'));
        }
    }
    // Restores the earlier handler and clears the filter rules, so later tests log as before.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
}
