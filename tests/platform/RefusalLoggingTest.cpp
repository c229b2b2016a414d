#include "platform/image/ImageSource.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/text/TextReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/HandWrittenPdf.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/WordDocumentFixtures.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

QStringList g_messages;

void collect(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    g_messages << QString::fromLatin1(context.category) + ": " + message;
}

class RefusalLoggingTest : public testsupport::TemporaryFolderTest {
protected:
    // What opening a damaged PDF, a file no reader takes and a missing file
    // logged under the given rules.
    QStringList refusalsLogged(const QString& rules)
    {
        QLoggingCategory::setFilterRules(rules);
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        EXPECT_EQ(platform::pdf::PdfDocument::open(QUrl::fromLocalFile(write("bad.pdf", "%PDF-1.4\nno objects"))),
                  nullptr);
        EXPECT_EQ(platform::text::readDocumentFromPath(write("a.png", "\x89PNG\r\n\x1a\n")), nullptr);
        EXPECT_EQ(platform::text::readDocumentFromPath(path("missing.txt")), nullptr);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        return g_messages;
    }
};

TEST_F(RefusalLoggingTest, QuietByDefaultAndSaysWhyWhenAsked)
{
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

// The messages of the libraries under each area: Poppler's in the program
// and in the page text process, libvips's.
class LibraryMessagesTest : public RefusalLoggingTest {
protected:
    // A page Poppler complains of: an operator it does not know.
    static QByteArray pdfWithUnknownOperator()
    {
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
        const qsizetype pixels = png.indexOf("IDAT") + 8;
        png[pixels] = char(png[pixels] ^ 0x5A);
        return png;
    }

    // The Qt messages of this process under rules while the page is drawn
    // and the picture decoded here.
    static QStringList messagesLogged(const QString& rules)
    {
        QLoggingCategory::setFilterRules(rules);
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        const auto document = platform::pdf::PdfDocument::fromData(pdfWithUnknownOperator());
        EXPECT_TRUE(document);
        if (document) {
            EXPECT_FALSE(document->page(0).render(QRectF(0, 0, 100, 100), 1).isNull());
        }
        const auto source = platform::image::ImageSource::fromData(damagedPng());
        EXPECT_TRUE(!source || source->image(0).isNull());
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        return g_messages;
    }

    // What the page text process wrote to standard error, started under
    // QT_LOGGING_RULES=rules, while it read the page.
    static QByteArray pageTextProcessSaid(const QByteArray& rules)
    {
        const QByteArray before = qgetenv("QT_LOGGING_RULES");
        qputenv("QT_LOGGING_RULES", rules);
        QTemporaryFile said;
        EXPECT_TRUE(said.open());
        std::fflush(stderr);
        const int standardError = dup(2);
        dup2(said.handle(), 2);
        {
            const auto document = platform::pdf::PdfDocument::fromData(pdfWithUnknownOperator());
            EXPECT_TRUE(document && document->page(0).attributedText());
        }
        std::fflush(stderr);
        dup2(standardError, 2);
        close(standardError);
        qputenv("QT_LOGGING_RULES", before);
        said.seek(0);
        return said.readAll();
    }
};

TEST_F(LibraryMessagesTest, GoToTheirAreasCategoryQuietByDefault)
{
    EXPECT_EQ(messagesLogged(QString()).join(u'\n').toStdString(), "");
    const QString logged = messagesLogged("scribora.*=true").join('\n');
    EXPECT_TRUE(logged.contains("scribora.platform.pdf: Poppler: Error: Unknown operator 'unknownop'"))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains("scribora.platform.image: libvips:")) << logged.toStdString();
    const QString pdfOnly = messagesLogged("scribora.platform.pdf.info=true").join('\n');
    EXPECT_TRUE(pdfOnly.contains("Poppler:")) << pdfOnly.toStdString();
    EXPECT_FALSE(pdfOnly.contains("libvips:")) << pdfOnly.toStdString();

    EXPECT_FALSE(pageTextProcessSaid("").contains("Poppler"));
    const QByteArray said = pageTextProcessSaid("scribora.platform.pdf.info=true");
    EXPECT_TRUE(said.contains("scribora.platform.pdf: Poppler:") && said.contains("unknownop")) << said.toStdString();
}

} // namespace
