/*
 * Exercises ExportPDFText end to end. Each test makes a source PDF in the temporary folder: styled
 * pages from the test support, pages painted here with QPdfWriter, or hostile sources. It fills
 * PDFTextExportOptions through options(), runs the export on a worker thread through run(), and
 * checks the return value, the names listed in "out" and the contents of those files. Together the
 * tests cover page selection and numbered names, taken names, encodings and rich formats read
 * back, unreadable and encrypted sources, progress, cancelling and failures. IsPageTextKept is
 * also tested on its own.
 */
#include "pdfdecode/PDFTextExporter.h"

#include "platform/DictionaryKeys.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/text/PlainTextReader.h"
#include "platform/text/odf/OdtReader.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfdReader.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocxReader.h"
#include "tests/support/HostilePdf.h"
#include "tests/support/PageProgress.h"
#include "tests/support/StyledTextPdf.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

namespace {

using testsupport::PageProgress;
using testsupport::readFile;

// Cancels once a while has passed since a page was reported: while that
// page is read.
class CancelWhileReading : public QObject {
    Q_OBJECT
public:
    // m_page is the page number whose report starts the clock; reports of other pages are ignored.
    explicit CancelWhileReading(int page) : m_page(page) { }
    // Called by the exporter under the name given in progressSelector ("PageDone" in the tests
    // below), with the page number wrapped in a QVariant.
    Q_INVOKABLE void PageDone(QVariant page)
    {
        if (page.toInt() == m_page)
            m_reported.start();
    }
    // Stays false until m_page has been reported, because a QElapsedTimer that was never started
    // is invalid; from then on it turns true once more than 300 ms have passed, which can only
    // happen while the exporter is still busy after that report.
    Q_INVOKABLE bool isConversionCancelled() const { return m_reported.isValid() && m_reported.elapsed() > 300; }

private:
    int m_page;
    // Started by PageDone and read by isConversionCancelled; started again if the same page is
    // reported again.
    QElapsedTimer m_reported;
};

// Every test gets its own temporary folder; all export output goes to its "out" subfolder, so
// written() sees only what the export made.
class PDFTextExporterTest : public testsupport::TemporaryFolderTest {
protected:
    // ASSERT in SetUp stops the test at once if the output folder cannot be made, instead of
    // letting every later check fail on a missing folder.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("out")))); }

    // Writes the styled PDF for a page count only once per test folder and returns its path; later
    // calls with the same count, as in the loops below, reuse the file.
    QString styledPdf(int pages)
    {
        const QString file = path(QStringLiteral("styled-%1.pdf").arg(pages));
        if (!QFile::exists(file)) {
            // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in
            // functions that return void.
            EXPECT_TRUE(testsupport::writeStyledTextPdf(file, pages));
        }
        return file;
    }

    // Fields not set here keep the defaults of PDFTextExportOptions; the tests rely on those
    // giving all pages in one file, e.g. a 3-page source yields a single Report.txt holding three
    // chapters.
    PDFTextExportOptions options(const QString& pdf, TextExportType format = TextExportPlainUTF8)
    {
        PDFTextExportOptions o;
        o.source = QUrl::fromLocalFile(pdf);
        o.destination = url(QStringLiteral("out"));
        o.baseName = QStringLiteral("Report");
        o.extension = QStringLiteral("txt");
        o.format = format;
        return o;
    }

    // Runs the export on a worker, as the engine's jobs are run; a source
    // that cannot be opened gives the thrown code in *thrown.
    bool run(PDFTextExportOptions o, int* thrown = nullptr)
    {
        // Stays false when the exporter throws, so a failed open reads as a failed export.
        bool result = false;
        // Captures by reference: result, o and thrown are read or written by the worker and then
        // read here after runOnWorker returns.
        testsupport::runOnWorker([&] {
            try {
                // The exporter gets a pointer to run's own copy of the options, which lives until
                // run returns, so the caller's options are never changed by an export.
                PDFTextExporter exporter(&o);
                result = ExportPDFText(&exporter);
            } catch (int code) {
                if (thrown)
                    *thrown = code;
            }
        });
        return result;
    }

    // Directories are listed too, so a format written as a folder still appears. QDir::Name sorts
    // by name: "Report 1.txt" comes before "Report.txt" because a space sorts before '.'.
    QStringList written() const
    {
        return QDir(path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Decodes as UTF-8, so it is used only for outputs in that encoding.
    QString text(const QString& name) const { return QString::fromUtf8(readFile(path(QStringLiteral("out/") + name))); }
};

// A page's text is dropped when it is all blank and shorter than 20 characters. Nineteen blanks
// are dropped, but the same blanks plus one object replacement character (20 characters) are kept,
// and " x " is kept for its one visible letter.
TEST(IsPageTextKeptTest, KeepsLongTextOrTextBesidesWhiteSpace)
{
    // 3 + 8 + 8 = 19 characters; the object replacement characters count as blank here, like the
    // spaces and the tab.
    const QString blank19 = QStringLiteral(" \n\t") + QString(8, QChar::ObjectReplacementCharacter) + QString(8, u' ');
    ASSERT_EQ(blank19.size(), 19);
    EXPECT_FALSE(IsPageTextKept(blank19));
    EXPECT_TRUE(IsPageTextKept(blank19 + QChar(QChar::ObjectReplacementCharacter)));
    EXPECT_FALSE(IsPageTextKept(QString()));
    EXPECT_TRUE(IsPageTextKept(QStringLiteral(" x ")));
    // Paragraph separators count as blank too, so three of them are dropped.
    EXPECT_FALSE(IsPageTextKept(QString(3, QChar::ParagraphSeparator)));
}

// With 12 pages the page numbers are padded to two digits ("03"), so the names sort in page order;
// the 3-page cases below get a single digit.
TEST_F(PDFTextExporterTest, PagesThreeToFiveOfTwelveGetNumberedFiles)
{
    PDFTextExportOptions o = options(styledPdf(12));
    o.oneFilePerPage = 1;
    o.pageRangeMode = PageRangeFirstToLast;
    o.firstPage = 3;
    o.lastPage = 5;
    ASSERT_TRUE(run(o));
    EXPECT_EQ(written(), (QStringList{"Report-03.txt", "Report-04.txt", "Report-05.txt"}));
    // A page's heading and body are joined by one newline, with no newline after the last line.
    EXPECT_EQ(text(QStringLiteral("Report-04.txt")),
              QStringLiteral("Chapter 4\nPlain words then bold words and italic words and red words end."));
}

TEST_F(PDFTextExporterTest, NamesFilesByTheSelection)
{
    struct Case {
        int pages;
        int mode;
        int first, last;
        QStringList files;
    };
    // Reading the cases: a single output from page 1 keeps the bare name, while any other page
    // gets "-n" even when it is the only one. A last page of 0 or beyond the end (2 to 99) runs to
    // the final page, and PageRangeAll ignores first and last (5 and 1 here).
    const Case cases[] = {
        {1, PageRangeAll, 0, 0, {"Report.txt"}},
        {3, PageRangeSinglePage, 1, 0, {"Report.txt"}},
        {3, PageRangeFirstToLast, 1, 1, {"Report.txt"}},
        {3, PageRangeSinglePage, 2, 0, {"Report-2.txt"}},
        {3, PageRangeFirstToLast, 2, 0, {"Report-2.txt", "Report-3.txt"}},
        {3, PageRangeFirstToLast, 2, 99, {"Report-2.txt", "Report-3.txt"}},
        {3, PageRangeAll, 5, 1, {"Report-1.txt", "Report-2.txt", "Report-3.txt"}},
    };
    for (const Case& c : cases) {
        // The folder is emptied between cases, because written() lists everything in it.
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        PDFTextExportOptions o = options(styledPdf(c.pages));
        o.oneFilePerPage = 1;
        o.pageRangeMode = c.mode;
        o.firstPage = c.first;
        o.lastPage = c.last;
        // The streamed values say which case failed, since one loop runs them all.
        EXPECT_TRUE(run(o)) << c.pages << " " << c.mode << " " << c.first;
        EXPECT_EQ(written(), c.files) << c.pages << " " << c.mode << " " << c.first;
    }
}

TEST_F(PDFTextExporterTest, SelectionsOutsideTheDocumentWriteNothing)
{
    struct Case {
        int mode;
        int first, last;
    };
    // Each case picks no page of a 3-page source: page 0, page 4, or a first page after the last
    // (3 to 2).
    const Case cases[] = {
        {PageRangeFirstToLast, 0, 2}, {PageRangeFirstToLast, 4, 4}, {PageRangeSinglePage, 0, 0},
        {PageRangeSinglePage, 4, 0},  {PageRangeFirstToLast, 3, 2},
    };
    for (const Case& c : cases) {
        // Both output modes must refuse the selection before writing anything.
        for (const qint64 perPage : {0, 1}) {
            PDFTextExportOptions o = options(styledPdf(3));
            o.oneFilePerPage = perPage;
            o.pageRangeMode = c.mode;
            o.firstPage = c.first;
            o.lastPage = c.last;
            EXPECT_FALSE(run(o)) << c.mode << " " << c.first << " " << c.last;
            EXPECT_TRUE(written().isEmpty()) << c.mode << " " << c.first << " " << c.last;
        }
    }
}

// A name already taken is left untouched and the new file takes "Report 1.txt". A cleared baseName
// falls back to the source's name, here styled-3.txt.
TEST_F(PDFTextExporterTest, OneFileJoinsPagesOnNewLinesAndKeepsATakenName)
{
    write(QStringLiteral("out/Report.txt"), "mine");
    PDFTextExportOptions o = options(styledPdf(3));
    o.baseName.clear(); // the source's name
    ASSERT_TRUE(run(o));
    ASSERT_TRUE(run(options(styledPdf(3))));
    // The name sort puts the space-suffixed name first.
    EXPECT_EQ(written(), (QStringList{"Report 1.txt", "Report.txt", "styled-3.txt"}));
    EXPECT_EQ(text(QStringLiteral("Report.txt")), QStringLiteral("mine"));
    const QString words = QStringLiteral("Plain words then bold words and italic words and red words end.");
    // Pages are joined with single newlines and nothing is added after the last page.
    EXPECT_EQ(text(QStringLiteral("Report 1.txt")),
              QStringLiteral("Chapter 1\n%1\nChapter 2\n%1\nChapter 3\n%1").arg(words));
    // The file name has no effect on what is written.
    EXPECT_EQ(text(QStringLiteral("styled-3.txt")), text(QStringLiteral("Report 1.txt")));
}

TEST_F(PDFTextExporterTest, Utf16HasAByteOrderMark)
{
    ASSERT_TRUE(run(options(styledPdf(1), TextExportPlainUTF16)));
    const QByteArray bytes = readFile(path(QStringLiteral("out/Report.txt")));
    // FF FE is the little-endian UTF-16 byte order mark. The text starts after those 2 bytes and
    // runs (size - 2) / 2 code units.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2),
              QStringLiteral("Chapter 1\nPlain words then bold words and italic words and red words end."));
}

TEST_F(PDFTextExporterTest, UnknownFormatsWriteNothingAndFail)
{
    // These values are none of the TextExportType values used in this file; each must fail, and
    // the check after the loop proves no run left a file behind.
    for (const int format : {0, 8, 9, -1}) {
        PDFTextExportOptions o = options(styledPdf(2));
        o.format = format;
        EXPECT_FALSE(run(o)) << format;
    }
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(PDFTextExporterTest, PagesWithoutTextWriteNothing)
{
    {
        // The block ends the painter before the writer, which finishes the PDF before it is read.
        QPdfWriter writer(path(QStringLiteral("blank.pdf")));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 100, 100), Qt::blue);
        // Adds a second page, so the source has two pages and no text on either.
        writer.newPage();
    }
    for (const qint64 perPage : {0, 1}) {
        PDFTextExportOptions o = options(path(QStringLiteral("blank.pdf")));
        o.oneFilePerPage = perPage;
        // No page is kept, so both the one-file and the per-page mode report failure.
        EXPECT_FALSE(run(o));
    }
    EXPECT_TRUE(written().isEmpty());
}

// Pages not kept, first, between and last, leave no trace in the one file:
// it is the file of the kept pages alone, byte for byte, plain and rich.
TEST_F(PDFTextExporterTest, PagesNotKeptLeaveNoTraceInTheOneFile)
{
    // Writes one page per list entry and leaves a page empty where the entry is null. The painter
    // is destroyed before the writer at the end of the lambda, which completes the file.
    const auto writePages = [&](const QString& name, const QList<const char*>& pages) {
        QPdfWriter writer(path(name));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // New pages only go between entries, so the page count equals the list size.
            if (i > 0)
                writer.newPage();
            if (pages[i])
                painter.drawText(QPointF(200, 400), QString::fromLatin1(pages[i]));
        }
    };
    writePages(QStringLiteral("kept.pdf"), {"Alpha words on a page", "Beta words"});
    // The empty pages sit first, between and last around the same two texts as kept.pdf.
    writePages(QStringLiteral("mixed.pdf"), {nullptr, "Alpha words on a page", nullptr, "Beta words", nullptr});
    for (const TextExportType format : {TextExportPlainUTF8, TextExportRTF}) {
        SCOPED_TRACE(int(format));
        QByteArray bytes[2];
        for (int i = 0; i < 2; ++i) {
            PDFTextExportOptions o
                = options(path(i ? QStringLiteral("mixed.pdf") : QStringLiteral("kept.pdf")), format);
            // Each format and source gets its own name, so no run finds a taken name and gets a "
            // 1" suffix.
            o.baseName = QStringLiteral("Pages%1-%2").arg(int(format)).arg(i);
            ASSERT_TRUE(run(o));
            // The extension stays "txt" even for RTF, since options() sets it; raw bytes are
            // compared so that RTF control words count too.
            bytes[i] = readFile(path(QStringLiteral("out/%1.txt").arg(o.baseName)));
        }
        // These checks make sure the kept output is not empty; otherwise the equality below could
        // pass with two empty files.
        EXPECT_TRUE(bytes[0].contains("Alpha words on a page")) << bytes[0].toStdString();
        EXPECT_TRUE(bytes[0].contains("Beta words")) << bytes[0].toStdString();
        EXPECT_EQ(bytes[1], bytes[0]);
    }
}

TEST_F(PDFTextExporterTest, UnreadableSourcesThrowTheOpenError)
{
    // The first 300 bytes of a valid PDF, a text file with a .pdf name, and a path that does not
    // exist.
    write(QStringLiteral("damaged.pdf"), readFile(styledPdf(2)).left(300));
    write(QStringLiteral("text.pdf"), "plain words, no PDF");
    for (const QString& name :
         {QStringLiteral("damaged.pdf"), QStringLiteral("text.pdf"), QStringLiteral("missing.pdf")}) {
        // Starts at 0, so a source that fails without throwing leaves a value the check can catch.
        int thrown = 0;
        EXPECT_FALSE(run(options(path(name)), &thrown)) << qPrintable(name);
        EXPECT_EQ(thrown, kPDFTextExportOpenError) << qPrintable(name);
    }
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(PDFTextExporterTest, EncryptedSourceNeedsItsPassword)
{
    // Saves a copy of the styled PDF with a user and an owner password, using the dictionary keys
    // PdfDocument::write takes.
    const auto document = platform::pdf::PdfDocument::open(QUrl::fromLocalFile(styledPdf(2)));
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->write(url(QStringLiteral("locked.pdf")),
                                {{QString(platform::keys::kCGPDFContextUserPassword), QStringLiteral("secret")},
                                 {QString(platform::keys::kCGPDFContextOwnerPassword), QStringLiteral("owner")}}));
    PDFTextExportOptions o = options(path(QStringLiteral("locked.pdf")));
    o.password = QStringLiteral("wrong");
    // A wrong password fails without writing; the same options with the right password then
    // succeed.
    EXPECT_FALSE(run(o));
    EXPECT_TRUE(written().isEmpty());
    o.password = QStringLiteral("secret");
    EXPECT_TRUE(run(o));
    EXPECT_TRUE(text(QStringLiteral("Report.txt")).startsWith(QStringLiteral("Chapter 1\n")));
}

TEST_F(PDFTextExporterTest, ReportsEachPageOnTheMainThread)
{
    // The export runs on a worker through run(), yet each page report must be delivered on the
    // main thread, once per page and in order.
    PageProgress progress;
    PDFTextExportOptions o = options(styledPdf(3));
    o.progressObject = &progress;
    o.progressSelector = "PageDone";
    ASSERT_TRUE(run(o));
    EXPECT_EQ(progress.pages(), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(progress.onMainThread());
}

TEST_F(PDFTextExporterTest, CancelStopsBeforeTheNextPage)
{
    // Per page, the progress object built with 2 stops the export after page 2 is reported. In
    // per-page mode the two finished files count as success; one file holding pages 1 and 2 is
    // still written but reported as a failure.
    for (const qint64 perPage : {0, 1}) {
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        PageProgress progress(2);
        PDFTextExportOptions o = options(styledPdf(3));
        o.oneFilePerPage = perPage;
        o.progressObject = &progress;
        o.progressSelector = "PageDone";
        // One file holds only part of the selection: not a success.
        EXPECT_EQ(run(o), perPage != 0);
        EXPECT_EQ(progress.pages(), (QList<int>{1, 2}));
        if (perPage) {
            EXPECT_EQ(written(), (QStringList{"Report-1.txt", "Report-2.txt"}));
        } else {
            EXPECT_EQ(written(), QStringList{"Report.txt"});
            EXPECT_TRUE(text(QStringLiteral("Report.txt"))
                            .endsWith(QStringLiteral("Chapter 2\nPlain words then bold "
                                                     "words and italic words and red "
                                                     "words end.")));
        }
    }
}

TEST_F(PDFTextExporterTest, ACancelIsNoticedWhileAPageIsRead)
{
    // A source whose reading does not end by itself; the test finishes only if the cancel is
    // noticed while that read is in progress.
    testsupport::writeFile(path(QStringLiteral("endless.pdf")), testsupport::pdfWithEndlessPage());
    CancelWhileReading progress(2);
    PDFTextExportOptions o = options(path(QStringLiteral("endless.pdf")));
    o.progressObject = &progress;
    o.progressSelector = "PageDone";
    // The cancel makes the export fail, but it does not discard the text already gathered.
    EXPECT_FALSE(run(o));
    // The text of the page before is written, as after any cancel.
    EXPECT_EQ(written(), QStringList{"Report.txt"});
    EXPECT_EQ(text(QStringLiteral("Report.txt")), QStringLiteral("First page words"));
}

// A page whose text would take all memory fails the export: the pages
// before it keep their files, and one file for all pages is not written.
TEST_F(PDFTextExporterTest, APageTooLargeToReadFailsTheExport)
{
    testsupport::writeFile(path(QStringLiteral("huge.pdf")), testsupport::pdfWithHugeStringPage());
    // Per-page mode runs first; its file for page 1 survives the failure, while one-file mode
    // writes nothing at all.
    for (const qint64 perPage : {1, 0}) {
        SCOPED_TRACE(perPage);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        PDFTextExportOptions o = options(path(QStringLiteral("huge.pdf")));
        o.oneFilePerPage = perPage;
        EXPECT_FALSE(run(o));
        EXPECT_EQ(written(), perPage ? QStringList{"Report-1.txt"} : QStringList());
    }
}

// Each format is written, read back with its reader, and must give the same plain text. For the
// rich formats, the runs of styled page 2 must also keep their font family, point size, weight,
// slant and colour.
TEST_F(PDFTextExporterTest, EveryFormatReadsBackWithItsLook)
{
    struct Case {
        TextExportType format;
        const char* extension;
        bool (*read)(const QString&, QTextDocument&);
        bool rich;
    };
    const Case cases[] = {
        {TextExportPlainUTF8, "txt", platform::text::readPlainText, false},
        {TextExportPlainUTF16, "text", platform::text::readPlainText, false},
        {TextExportRTF, "rtf", platform::text::readRtf, true},
        {TextExportRTFD, "rtfd", platform::text::readRtfd, true},
        {TextExportDOC, "doc", platform::text::readDoc, true},
        {TextExportDOCX, "docx", platform::text::readDocx, true},
        {TextExportODT, "odt", platform::text::readOdt, true},
    };
    const QString words = QStringLiteral("Plain words then bold words and italic words and red words end.");
    const QString expected = QStringLiteral("Chapter 1\n%1\nChapter 2\n%1\nChapter 3\n%1").arg(words);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        PDFTextExportOptions o = options(styledPdf(3), c.format);
        o.extension = QString::fromLatin1(c.extension);
        ASSERT_TRUE(run(o));
        QTextDocument read;
        ASSERT_TRUE(c.read(path(QStringLiteral("out/Report.") + o.extension), read));
        EXPECT_EQ(read.toPlainText().toStdU16String(), expected.toStdU16String());
        if (!c.rich)
            continue;
        for (const testsupport::StyledRun& run : testsupport::styledPageRuns(2)) {
            // Runs whose trimmed text is shorter than 4 characters are skipped, so only runs with
            // some words are looked up in the document read back.
            if (run.text.trimmed().size() < 4)
                continue;
            SCOPED_TRACE(run.text.toStdString());
            // Resolving against the document's default font fills in properties the run leaves
            // unset, so they compare as the reader would show them.
            const QFont font = testsupport::formatOf(read, run.text.trimmed()).font().resolve(read.defaultFont());
            EXPECT_EQ(font.families().value(0), QStringLiteral("DejaVu Sans"));
            EXPECT_DOUBLE_EQ(font.pointSizeF(), run.points);
            EXPECT_EQ(font.bold(), run.bold);
            EXPECT_EQ(font.italic(), run.italic);
            EXPECT_EQ(testsupport::formatOf(read, run.text.trimmed()).foreground().color().rgb(), run.color.rgb());
        }
    }
}

TEST_F(PDFTextExporterTest, AFailedWriteIsAFailure)
{
    for (const qint64 perPage : {0, 1}) {
        PDFTextExportOptions o = options(styledPdf(2));
        o.oneFilePerPage = perPage;
        // The destination folder does not exist; both modes must fail, and the check after the
        // loop shows the export did not create it.
        o.destination = url(QStringLiteral("no such folder"));
        EXPECT_FALSE(run(o));
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no such folder"))));
}

} // namespace

#include "PDFTextExporterTest.moc"
