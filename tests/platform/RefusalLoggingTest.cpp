/*
 * Checks what the program logs when it refuses input or when the libraries it uses complain:
 * nothing under the default rules, and the reason once the program's categories are enabled.
 * collect gathers every Qt message into g_messages as category and text. Each helper sets filter
 * rules, clears the list and installs collect, reads some inputs, then restores the previous
 * handler and the default rules in that order, so later tests log as normal. LibraryMessagesTest
 * reuses this for damaged PDFs and pictures and also captures standard error.
 */
#include "platform/image/ImageSource.h"
#include "platform/image/PictureDecoding.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/text/TextReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/StandardError.h"
#include "tests/support/TemporaryFolderTest.h"
#include "tests/support/WordDocumentFixtures.h"

#include <QImage>
#include <QLoggingCategory>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Shared by the handler and the helpers, so each helper clears it before installing collect.
QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // Each line is the category, a colon and the message, the form the expected strings match.
    g_messages << QString::fromLatin1(context.category) + ": " + message;
}

class RefusalLoggingTest : public testsupport::TemporaryFolderTest {
protected:
    // What opening a damaged PDF, a file no reader takes and a missing file
    // logged under the given rules.
    QStringList refusalsLogged(const QString& rules)
    {
        // Filter rules are process-wide and hold until the reset below.
        QLoggingCategory::setFilterRules(rules);
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        EXPECT_EQ(platform::pdf::PdfDocument::open(QUrl::fromLocalFile(write("bad.pdf", "%PDF-1.4\nno objects"))),
                  nullptr);
        // Only the PNG signature, so the file gets a type that no text reader takes.
        EXPECT_EQ(platform::text::readDocumentFromPath(write("a.png", "\x89PNG\r\n\x1a\n")), nullptr);
        EXPECT_EQ(platform::text::readDocumentFromPath(path("missing.txt")), nullptr);
        qInstallMessageHandler(previous);
        // An empty rule string restores the default filtering.
        QLoggingCategory::setFilterRules(QString());
        return g_messages;
    }
};

TEST_F(RefusalLoggingTest, QuietByDefaultAndSaysWhyWhenAsked)
{
    // Under the default rules none of the three refusals may log anything.
    EXPECT_EQ(refusalsLogged(QString()), QStringList());
    const QString logged = refusalsLogged("scribora.*=true").join('\n');
    EXPECT_TRUE(logged.contains("scribora.platform.pdf: PDF not opened")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("scribora.platform.text:")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("no reader for the type \"public.png\"")) << logged.toStdString();
}

TEST_F(RefusalLoggingTest, RefusedDocxPackagesSayWhy)
{
    // The package's relationships name a document part it lacks; its styles
    // part is no XML.
    QList<QPair<QString, QByteArray>> missing, damaged;
    // Builds two packages from the sample entries: one without the document part, and one whose
    // styles part is cut off mid-element.
    for (const auto& [name, bytes] : testsupport::sampleDocxEntries()) {
        if (name != u"word/document.xml")
            missing.append({name, bytes});
        damaged.append({name, name == u"word/styles.xml" ? QByteArray("<w:styles><w:style") : bytes});
    }
    const struct {
        QByteArray file;
        const char* said;
    } cases[] = {
        {testsupport::zipBytes(missing), "DOCX refused: no document part \"word/document.xml\""},
        {testsupport::zipBytes(damaged), "DOCX refused: its styles or numbering are damaged"},
    };
    // Rules and handler are set per case, so each case sees only its own messages.
    for (const auto& c : cases) {
        QLoggingCategory::setFilterRules("scribora.*=true");
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        QTextDocument document;
        EXPECT_FALSE(platform::text::readDocxData(c.file, document));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        EXPECT_TRUE(g_messages.join('\n').contains(c.said)) << g_messages.join('\n').toStdString();
    }
}

// The messages of the libraries under each area, in the program and in its
// processes: Poppler's as a page is drawn here and as its text is read by
// the page text process, libvips's and libpng's as pictures are decoded
// here, libwmf's in the picture decoding process.
class LibraryMessagesTest : public RefusalLoggingTest {
protected:
    // A page Poppler complains of: an operator it does not know.
    static QByteArray pdfWithUnknownOperator()
    {
        // The /Length below is computed from this stream, so it always matches.
        const QByteArray content = "0 0 m 100 100 l S unknownop";
        return testsupport::handWrittenPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        });
    }

    // A PNG whose pixel data does not inflate.
    static QByteArray damagedPng()
    {
        QByteArray png = testsupport::pngBytes({40, 40}, Qt::blue);
        // Points four bytes into the IDAT chunk's data, past its length and type fields, so a byte
        // of the compressed pixels is changed.
        const qsizetype pixels = png.indexOf("IDAT") + 8;
        png[pixels] = char(png[pixels] ^ 0x5A);
        return png;
    }

    static void readDamagedInputs()
    {
        {
            const auto document = platform::pdf::PdfDocument::fromData(pdfWithUnknownOperator());
            EXPECT_TRUE(document);
            if (document) {
                // The unknown operator must not stop rendering or text reading; it should only
                // produce messages.
                EXPECT_FALSE(document->page(0).render(QRectF(0, 0, 100, 100), 1).isNull());
                EXPECT_TRUE(document->page(0).attributedText());
            }
        }
        const auto source = platform::image::ImageSource::fromData(damagedPng());
        // The reader may refuse the data or give a null frame; either passes.
        EXPECT_TRUE(!source || source->image(0).isNull());
        const platform::image::PictureLimits limits{1 << 20, 4096};
        EXPECT_TRUE(platform::image::decodePicture(damagedPng(), limits).isNull());
        // A WMF cut to 40 bytes must not decode.
        EXPECT_TRUE(platform::image::decodePicture(testsupport::wmfBytes({1440, 1440}).left(40), limits).isNull());
        // The result is unchecked; the truncated JPEG is there for the Qt JPEG reader's message
        // checked in NothingReachesStandardErrorWithTheRulesOff.
        platform::image::decodePicture(testsupport::jpegBytes({160, 120}, 3).chopped(40), limits);
    }

    // The Qt messages of the program under rules while the inputs are read.
    static QStringList messagesLogged(const QString& rules)
    {
        QLoggingCategory::setFilterRules(rules);
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        readDamagedInputs();
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        return g_messages;
    }

    // What reached standard error under rules while the inputs were read.
    static QByteArray standardErrorUnder(const QString& rules)
    {
        QLoggingCategory::setFilterRules(rules);
        // No handler is installed here, so Qt messages that pass the rules go through Qt's default
        // handler to standard error and appear in the capture.
        const QByteArray said = testsupport::standardErrorWhile(readDamagedInputs);
        QLoggingCategory::setFilterRules(QString());
        return said;
    }
};

TEST_F(LibraryMessagesTest, GoToTheirAreasCategoryQuietByDefault)
{
    // One message per source, each under its category: Poppler in this process and in the page
    // text process, libvips, libpng's failure to inflate, and libwmf in the picture decoding
    // process.
    const char* const libraries[]
        = {"scribora.platform.pdf: Poppler: Error: Unknown operator 'unknownop'",
           "scribora.platform.pdf: scribora-page-text: Poppler:", "scribora.platform.image: libvips:",
           "scribora.platform.image: PNG does not decode: IDAT: invalid",
           "scribora.platform.image: scribora-picture-decoder: ERROR: player.c"};
    const QString quiet = messagesLogged(QString()).join('\n');
    const QString logged = messagesLogged("scribora.*=true").join('\n');
    for (const char* said : libraries) {
        EXPECT_FALSE(quiet.contains(QLatin1String(said))) << said << "\n" << quiet.toStdString();
        EXPECT_TRUE(logged.contains(QLatin1String(said))) << said << "\n" << logged.toStdString();
    }
    // Enabling only the PDF category's info level is enough for the Poppler lines and shows no
    // image lines.
    const QString pdfOnly = messagesLogged("scribora.platform.pdf.info=true").join('\n');
    EXPECT_TRUE(pdfOnly.contains("Poppler:")) << pdfOnly.toStdString();
    EXPECT_FALSE(pdfOnly.contains("scribora.platform.image")) << pdfOnly.toStdString();
}

TEST_F(LibraryMessagesTest, NothingReachesStandardErrorWithTheRulesOff)
{
    // With every category off, nothing at all may reach standard error.
    EXPECT_EQ(standardErrorUnder("*=false").toStdString(), "");
    // Qt's JPEG reader says what it says as the area's rules have it.
    const QByteArray said = standardErrorUnder("*=false\nscribora.platform.image=true\nscribora.platform.pdf=true");
    for (const char* message : {"unknownop", "IDAT: invalid", "player.c", "qt.gui.imageio.jpeg: "})
        EXPECT_TRUE(said.contains(message)) << message << "\n" << said.toStdString();
}

} // namespace
