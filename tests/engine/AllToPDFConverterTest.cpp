/*
 * Exercises ConvertDocumentsToPDF in both of its modes: one PDF per input written into a
 * destination folder, and every input merged into one PDF with an optional outline entry per
 * input. Each test builds its inputs inside the fixture's temporary folder, fills an
 * AllToPDFConversionOptions from job(), and runs it through runJob, which calls the converter on a
 * worker thread and records progress. Outputs are then read back three ways: Poppler for rotations
 * and outlines, inspectPdf for page text and document information, and qpdf for object-level
 * checks. Inputs include PDFs drawn by QPainter, byte-built PDFs with chosen damage, and copies
 * encrypted by the qpdf tool.
 */
#include "engine/AllToPDFConverter.h"

#include "platform/DictionaryKeys.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/ProgressRecorder.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <set>
#include <sys/stat.h>

using namespace platform;
using testsupport::inspectPdf;
using testsupport::runQpdf;

namespace {

// A4 in PDF points at 72 per inch: 210 mm is about 595.3 points and 297 mm about 841.9.
constexpr double kA4Width = 595.3;
constexpr double kA4Height = 841.9;

// Pages carrying "<tag>-<n>" so that a merged document shows where each
// page came from.
QUrl writePdf(const QString& path, const QString& tag, int pages, QPageSize size = QPageSize(QPageSize::A5))
{
    // QPdfWriter does not create folders, so the parent is made first; names such as "in/doc.pdf"
    // or "a/Notes.rtf" depend on this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setPageSize(size);
    // At 72 dots per inch one painter unit is one PDF point, so each tag sits 40 points from the
    // left edge and 60 from the top.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    for (int i = 1; i <= pages; ++i) {
        // The writer already starts on a page, so newPage is only called between pages; calling it
        // for the first one would add a blank leading page.
        if (i > 1)
            writer.newPage();
        // Tag "a" with two pages draws "a-1" and "a-2", which pageTagsOf later reads back to show
        // the order of the merged pages.
        painter.drawText(QPointF(40, 60), QStringLiteral("%1-%2").arg(tag).arg(i));
    }
    // Ending the painter finishes and flushes the file, so callers can read it as soon as the URL
    // comes back.
    painter.end();
    return QUrl::fromLocalFile(path);
}

// Turns Poppler's orientation into clockwise degrees so tests can compare whole numbers; Portrait
// and any other value map to 0.
int rotationOf(const Poppler::Page& page)
{
    switch (page.orientation()) {
    case Poppler::Page::Landscape:
        return 90;
    case Poppler::Page::UpsideDown:
        return 180;
    case Poppler::Page::Seascape:
        return 270;
    default:
        return 0;
    }
}

// One rotation per page that loads; a file Poppler cannot open yields an empty list, so the
// comparison fails instead of crashing.
QList<int> rotationsOf(const QString& path)
{
    QList<int> rotations;
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        return rotations;
    for (int i = 0; i < document->numPages(); ++i)
        if (const std::unique_ptr<Poppler::Page> page = document->page(i))
            rotations << rotationOf(*page);
    return rotations;
}

// An outline item as a reader sees it: label, 1-based page, distance of the
// target from the page's top (0 top, 1 bottom), children.
struct Bookmark {
    // Outline title exactly as stored in the file.
    QString label;
    // Poppler's 1-based page number; stays 0 when the item has no destination, such as a link
    // item.
    int page = 0;
    // -1 marks a destination that sets no top, so EXPECT_NEAR(top, 0) fails unless the target
    // really is the page's top.
    double top = -1;
    // Children, nested only as deep as readBookmarks follows them.
    QList<Bookmark> children;
};

// Walks the outline depth-first and keeps sibling order, so labelsOf compares the items in the
// order a reader lists them.
QList<Bookmark> readBookmarks(const QVector<Poppler::OutlineItem>& items, int depth = 0)
{
    QList<Bookmark> bookmarks;
    for (const Poppler::OutlineItem& item : items) {
        Bookmark bookmark;
        bookmark.label = item.name();
        if (const auto destination = item.destination()) {
            bookmark.page = destination->pageNumber();
            // The top is only copied when the destination changes it; otherwise the -1 default
            // remains.
            if (destination->isChangeTop())
                bookmark.top = destination->top();
        }
        // Recursion stops below the ninth level, which bounds the walk even if an outline's
        // children lead back to an ancestor.
        if (depth < 8)
            bookmark.children = readBookmarks(item.children(), depth + 1);
        bookmarks << bookmark;
    }
    return bookmarks;
}

// The one password is tried both as owner and as user password; an unreadable or still-locked file
// gives an empty list, which then fails label comparisons.
QList<Bookmark> bookmarksOf(const QString& path, const QString& password = {})
{
    const std::unique_ptr<Poppler::Document> document
        = Poppler::Document::load(path, password.toUtf8(), password.toUtf8());
    if (!document || document->isLocked())
        return {};
    return readBookmarks(document->outline());
}

// Top-level labels only; tests pass a children list to check deeper levels.
QStringList labelsOf(const QList<Bookmark>& bookmarks)
{
    QStringList labels;
    for (const Bookmark& bookmark : bookmarks)
        labels << bookmark.label;
    return labels;
}

// Files only, sorted by name, so subfolders are ignored and expected lists must be in that order:
// "Notes 1.pdf" precedes "Notes.pdf" because a space sorts before a dot.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// First line of every page's text: the fixtures' tags.
QStringList pageTagsOf(const QString& path, const QString& password = {})
{
    // An empty list when inspectPdf cannot read the file; a page without text gives an empty tag.
    QStringList tags;
    if (const auto facts = inspectPdf(path, password))
        for (const QString& text : facts->pageTexts)
            tags << text.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    return tags;
}

// A PDF written object by object, for damage that no writer makes: objects
// are numbered from 1, the cross-reference table is computed unless
// xrefOffset says where it claims to be.
QByteArray rawPdf(const QList<QByteArray>& objects, qsizetype xrefOffset = -1)
{
    // Object i + 1 is placed at the byte offset recorded just before it, and those offsets form
    // the xref entries.
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The true start of the xref section, used unless the caller supplies a false one.
    const qsizetype xref = out.size();
    // One subsection from object 0 with size + 1 entries; entry 0 is the free-list head with
    // generation 65535.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // The trailer always names object 1 as the catalog, so the first object passed in must be the
    // catalog; with four objects /Size is 5, the text later tests replace.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xrefOffset < 0 ? xref : xrefOffset) + "\n%%EOF\n";
    return out;
}

// Adds an item that opens a web address at the end of a file's outline.
void appendLinkBookmark(const QString& file, const std::string& title, const std::string& address)
{
    // The file must already have an outline with a /Last item, because the new item is chained
    // after it; the title and address are pasted into PDF literal strings without escaping.
    QPDF qpdf;
    qpdf.processFile(file.toLocal8Bit().constData());
    QPDFObjectHandle outlines = qpdf.getRoot().getKey("/Outlines");
    QPDFObjectHandle last = outlines.getKey("/Last");
    QPDFObjectHandle item = qpdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Title (" + title + ") /A << /S /URI /URI (" + address + ") >> >>"));
    item.replaceKey("/Parent", outlines);
    item.replaceKey("/Prev", last);
    last.replaceKey("/Next", item);
    outlines.replaceKey("/Last", item);
    // The open count grows by one for the new visible top-level item.
    outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(outlines.getKey("/Count").getIntValue() + 1));
    // qpdf reads objects from the input lazily while writing, so the result goes to a sibling
    // ".new" file that then replaces the original.
    const QByteArray written = (file + ".new").toLocal8Bit();
    QPDFWriter writer(qpdf, written.constData());
    writer.write();
    QFile::remove(file);
    QFile::rename(file + ".new", file);
}

// What a run produced: the converter's return value, the progress codes in the order they arrived,
// and whether every report came on the main thread.
struct Outcome {
    bool result = false;
    QList<int> statuses;
    bool reportsOnMainThread = true;
};

// cancelAfterInputs goes to the recorder; the cancellation test passes 1 so the run is cancelled
// after the first input is reported.
Outcome runJob(AllToPDFConversionOptions& options, int cancelAfterInputs = 0)
{
    testsupport::ProgressRecorder recorder(cancelAfterInputs);
    options.progress = {&recorder, "ChangeProgressStatus"};
    Outcome outcome;
    // The converter runs on a worker thread, while progress is delivered to the recorder, which
    // can then tell where each report arrived.
    testsupport::runOnWorker([&] { outcome.result = ConvertDocumentsToPDF(&options); });
    // The recorder lives on this stack frame and the options outlive it, so the target is cleared
    // to leave no dangling pointer in the caller's options.
    options.progress = {};
    outcome.statuses = recorder.statuses();
    outcome.reportsOnMainThread = recorder.reportsOnMainThread();
    return outcome;
}

// The progress list a run gives when each of count entries reports one step and nothing else, as
// separate runs and failed merged runs do.
QList<int> nextInputReports(int count) { return QList<int>(count, ConversionProgressNextInput); }

// A PDF entry that always carries Password and Angle, with an empty password and no extra turn by
// default.
SourceFileEntry pdfEntry(const QUrl& file, const QString& password = {}, int angle = 0)
{
    SourceFileEntry entry = MakeSourceFileEntry(file, FileKindPDF);
    entry->insert(SourceFileKey::Password, password);
    entry->insert(SourceFileKey::Angle, angle);
    return entry;
}

// Each test gets a fresh temporary folder that is deleted afterwards, so names can repeat across
// tests without clashing.
class AllToPDFConverterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    QUrl file(const QString& name, const QByteArray& bytes) const { return testsupport::writeFile(path(name), bytes); }
    // The page tag is the base name without the last extension, so "docs/plain-book.pdf" draws
    // "plain-book-1" and "plain-book-2".
    QUrl pdf(const QString& name, int pages) { return writePdf(path(name), QFileInfo(name).completeBaseName(), pages); }
    // A copy of an input encrypted by the qpdf tool.
    QUrl encryptedPdf(const QString& name, const QString& user, const QString& owner, bool allowPrinting)
    {
        // The plain source is named "plain-" plus the name, so the encrypted copy's pages carry
        // tags such as "plain-locked-1".
        const QUrl plain = pdf(QStringLiteral("plain-") + name, 2);
        // qpdf encrypts with the given user and owner passwords and a 256-bit key, and either
        // fully allows or forbids printing.
        const int code = runQpdf({"--encrypt", user, owner, "256", allowPrinting ? "--print=full" : "--print=none",
                                  "--", plain.toLocalFile(), path(name)});
        // EXPECT instead of ASSERT, because gtest's fatal assertions only work in functions that
        // return void.
        EXPECT_EQ(code, 0) << name.toStdString();
        return url(name);
    }

    // Merged jobs turn on both the single PDF and the per-input outline; every job prints on an A4
    // page with one-inch margins in black 12-point text.
    AllToPDFConversionOptions job(bool merged, const QUrl& destination) const
    {
        AllToPDFConversionOptions options;
        options.destination = destination;
        options.singlePDF = merged ? 1 : 0;
        options.outlinePerInput = merged ? 1 : 0;
        options.pageWidth = kA4Width;
        options.pageHeight = kA4Height;
        options.leftMargin = options.rightMargin = options.topMargin = options.bottomMargin = 72;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(12);
        options.textAttributes
            = {{keys::NSFontAttributeName, font}, {keys::NSForegroundColorAttributeName, QColor(Qt::black)}};
        return options;
    }
    // The destination folder must already exist for a separate run, so it is created here;
    // mergedJob creates nothing.
    AllToPDFConversionOptions separateJob(const QString& folder)
    {
        QDir().mkpath(path(folder));
        return job(false, url(folder));
    }
    AllToPDFConversionOptions mergedJob(const QString& output) { return job(true, url(output)); }
    // Defined further down, next to the tests that use it.
    AllToPDFConversionOptions threePdfsJob(const QString& folder, bool merged);
};

} // namespace

// Both a null options record and an empty destination must stop the run before any input is
// reported.
TEST_F(AllToPDFConverterTest, MissingRecordOrDestinationConvertsNothing)
{
    EXPECT_FALSE(ConvertDocumentsToPDF(nullptr));
    const QUrl input = pdf("in.pdf", 1);
    for (const bool merged : {false, true}) {
        AllToPDFConversionOptions options = job(merged, QUrl());
        options.sources = {pdfEntry(input)};
        const Outcome outcome = runJob(options);
        EXPECT_FALSE(outcome.result) << merged;
        EXPECT_TRUE(outcome.statuses.isEmpty()) << merged;
    }
}

// With no inputs a separate run reports success and a merged run failure, and neither reports
// progress nor writes a file.
TEST_F(AllToPDFConverterTest, EmptySourcesWriteNothing)
{
    const struct {
        bool merged;
        bool result;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        AllToPDFConversionOptions options = c.merged ? mergedJob("out/merged.pdf") : separateJob("out");
        // mergedJob does not create "out", so it is made here for filesIn to list an empty folder
        // in both modes.
        QDir().mkpath(path("out"));
        const Outcome outcome = runJob(options);
        EXPECT_EQ(outcome.result, c.result) << c.merged;
        EXPECT_TRUE(outcome.statuses.isEmpty()) << c.merged;
        EXPECT_TRUE(filesIn(path("out")).isEmpty()) << c.merged;
    }
}

// Two inputs from different folders share the base name "Notes", and an earlier "Notes.pdf"
// already sits in the destination.
TEST_F(AllToPDFConverterTest, OutputNamesStayUniqueAcrossFoldersAndRuns)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0 Rich notes.\\par}";
    const QUrl rich = file("a/Notes.rtf", rtf);
    const QUrl plain = file("b/Notes.txt", "Plain notes.");

    AllToPDFConversionOptions first = separateJob("out");
    // An RTF file is given the text kind; the first run must name its output after the input's
    // base name.
    first.sources = {MakeSourceFileEntry(rich, FileKindText)};
    ASSERT_TRUE(runJob(first).result);
    EXPECT_EQ(filesIn(path("out")), QStringList({"Notes.pdf"}));

    AllToPDFConversionOptions second = separateJob("out");
    second.sources = {MakeSourceFileEntry(rich, FileKindText), MakeSourceFileEntry(plain, FileKindText)};
    const Outcome outcome = runJob(second);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.statuses, nextInputReports(2));
    EXPECT_TRUE(outcome.reportsOnMainThread);
    // The earlier "Notes.pdf" is left as it was, and both new outputs get numbers instead of
    // overwriting it or each other.
    EXPECT_EQ(filesIn(path("out")), QStringList({"Notes 1.pdf", "Notes 2.pdf", "Notes.pdf"}));
    EXPECT_TRUE(pageTagsOf(path("out/Notes 1.pdf")).join(' ').contains("Rich notes."));
    EXPECT_TRUE(pageTagsOf(path("out/Notes 2.pdf")).join(' ').contains("Plain notes."));
}

// Each entry that converts sets the result, while a missing file or an unknown category leaves the
// previous value, so the last such entry decides.
TEST_F(AllToPDFConverterTest, SeparateRunAnswersWithTheLastEntryThatSetTheResult)
{
    enum Input { Good, Unopenable, Missing, Category5, Category7 };
    const struct {
        const char* name;
        std::vector<Input> inputs;
        bool result;
        QStringList outputs;
    } cases[] = {
        {"last entry fails", {Good, Good, Unopenable}, false, {"in0.pdf", "in1.pdf"}},
        {"unknown category after a failure", {Unopenable, Category5}, false, {}},
        {"success after a failure", {Unopenable, Good}, true, {"in1.pdf"}},
        {"missing file leaves the result", {Good, Missing}, true, {"in0.pdf"}},
        {"missing file after a failure", {Unopenable, Missing}, false, {}},
        {"only an unknown category", {Category7}, true, {}},
        {"unknown category after a success", {Good, Category7}, true, {"in0.pdf"}},
    };
    int run = 0;
    for (const auto& c : cases) {
        // Each case has its own folder, so earlier outputs cannot push later names into numbered
        // forms.
        const QString folder = QStringLiteral("run%1").arg(run++);
        AllToPDFConversionOptions options = separateJob(folder + "/out");
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            const QString name = QStringLiteral("%1/in/in%2.pdf").arg(folder).arg(i);
            switch (c.inputs[i]) {
            case Good:
                options.sources << pdfEntry(pdf(name, 1));
                break;
            case Unopenable:
                options.sources << pdfEntry(file(name, "not a PDF at all"));
                break;
            case Missing:
                // A URL for a file that is never written.
                options.sources << pdfEntry(url(name));
                break;
            case Category5:
            case Category7:
                // Categories 5 and 7 are ones the cases treat as unknown; the input is a good PDF,
                // so only the category makes it skipped.
                options.sources << MakeSourceFileEntry(pdf(name, 1), c.inputs[i] == Category5 ? 5 : 7);
                break;
            }
        }
        const Outcome outcome = runJob(options);
        EXPECT_EQ(outcome.result, c.result) << c.name;
        // Every entry, failed, missing or skipped, still reports exactly one step.
        EXPECT_EQ(outcome.statuses, nextInputReports(int(c.inputs.size()))) << c.name;
        EXPECT_EQ(filesIn(path(folder + "/out")), c.outputs) << c.name;
    }
}

TEST_F(AllToPDFConverterTest, PdfInputsThatCannotBeUsedAreCopiedOrLeftOut)
{
    const QUrl forbidsPrinting = encryptedPdf("noprint.pdf", "user", "owner", false);
    const QUrl wrongPassword = encryptedPdf("locked.pdf", "right", "owner", true);
    const QUrl unlocked = encryptedPdf("unlocked.pdf", "user", "owner", true);
    const QUrl emptyUserPassword = encryptedPdf("open.pdf", "", "owner", true);
    const QUrl ownerLifts = encryptedPdf("lifted.pdf", "", "owner", false);
    const QUrl openNoPrint = encryptedPdf("openprint.pdf", "", "owner", false);
    // 3000 bytes of one repeated non-PDF byte, with no header or structure.
    const QUrl garbage = file("garbage.pdf", QByteArray(3000, '\x9c'));
    // The first 900 bytes of a three-page PDF: the header survives but later objects and the
    // trailer do not.
    const QUrl truncated = file("truncated.pdf", testsupport::readFile(pdf("whole.pdf", 3).toLocalFile()).left(900));
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    // The page tree lists itself among its own kids, so walking it never ends.
    const QUrl pagesLoop
        = file("loop.pdf",
               rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", page}));
    const QUrl noPages
        = file("nopages.pdf", rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
    // The startxref value 17 points into the first object, not at the table, so a reader must
    // rebuild the cross references.
    const QUrl wrongXref = file(
        "xref.pdf",
        rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page, page},
               17));
    const QByteArray twoPages
        = rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page, page});
    // Four objects give "/Size 5 " in the trailer; removing it or replacing it with 2 leaves the
    // rest of the file intact.
    const QUrl noSize = file("nosize.pdf", QByteArray(twoPages).replace("/Size 5 ", ""));
    const QUrl wrongSize = file("wrongsize.pdf", QByteArray(twoPages).replace("/Size 5 ", "/Size 2 "));
    const QUrl good = pdf("good.pdf", 2);

    // None means no output file, Copy an output identical to the input byte for byte, Rewritten a
    // new file with the input's pages.
    enum Output { None, Copy, Rewritten };
    const struct {
        const char* name;
        SourceFileEntry entry;
        bool result;
        Output output;
        bool merged; // its pages join a merged document
    } cases[] = {
        {"encrypted, forbids printing", pdfEntry(forbidsPrinting, "user"), true, Copy, false},
        {"wrong password", pdfEntry(wrongPassword, "wrong"), true, Copy, false},
        {"encrypted, unlocked", pdfEntry(unlocked, "user"), true, Rewritten, true},
        {"empty user password", pdfEntry(emptyUserPassword, ""), true, Rewritten, true},
        {"open, forbids printing, owner's password", pdfEntry(ownerLifts, "owner"), true, Rewritten, true},
        {"open, forbids printing, no password", pdfEntry(openNoPrint, ""), true, Copy, false},
        {"garbage", pdfEntry(garbage), false, None, false},
        {"truncated", pdfEntry(truncated), false, None, false},
        {"page tree loops", pdfEntry(pagesLoop), false, None, false},
        {"no page", pdfEntry(noPages), true, Copy, false},
        {"cross-reference table elsewhere", pdfEntry(wrongXref), true, Rewritten, true},
        {"trailer without /Size", pdfEntry(noSize), true, Rewritten, true},
        {"trailer with a wrong /Size", pdfEntry(wrongSize), true, Rewritten, true},
    };

    for (const auto& c : cases) {
        // The input's own path, taken back from the entry, so each case knows its file without a
        // separate table column.
        const QString input = c.entry->value(SourceFileKey::FilePath).toUrl().toLocalFile();
        const QString folder = QStringLiteral("separate-") + QFileInfo(input).completeBaseName();
        AllToPDFConversionOptions options = separateJob(folder);
        options.sources = {c.entry};
        EXPECT_EQ(runJob(options).result, c.result) << c.name;
        // A separate output keeps the input's full file name, including the ".pdf" extension.
        const QString output = path(folder + "/" + QFileInfo(input).fileName());
        EXPECT_EQ(QFile::exists(output), c.output != None) << c.name;
        if (c.output == Copy) {
            EXPECT_EQ(testsupport::readFile(output), testsupport::readFile(input)) << c.name;
        }
        if (c.output == Rewritten) {
            // No write options: the rewritten input opens without a password.
            EXPECT_FALSE(testsupport::needsPassword(output)) << c.name;
            const auto facts = inspectPdf(output);
            ASSERT_TRUE(facts) << c.name;
            EXPECT_EQ(facts->pageCount, 2) << c.name;
            // Sound as written: a reader need not repair what we repaired.
            QString report;
            // qpdf's check must exit with 0 on the rewritten file itself, with nothing left for a
            // reader to repair.
            EXPECT_EQ(runQpdf({"--check", output}, &report), 0) << c.name << report.toStdString();
        }

        // Every case is also merged ahead of good.pdf; whatever the first input does, the run
        // succeeds on good.pdf's pages.
        AllToPDFConversionOptions merged = mergedJob(folder + "/merged.pdf");
        merged.sources = {c.entry, pdfEntry(good)};
        const Outcome outcome = runJob(merged);
        ASSERT_TRUE(outcome.result) << c.name;
        EXPECT_EQ(outcome.statuses, QList<int>({3, 3, 6, 7})) << c.name;
        const QString mergedPath = path(folder + "/merged.pdf");
        QStringList expectedLabels;
        // The input's base name appears as an outline entry only when its pages joined; a copied
        // or dropped input adds no entry.
        if (c.merged)
            expectedLabels << QFileInfo(input).completeBaseName();
        expectedLabels << "good";
        EXPECT_EQ(labelsOf(bookmarksOf(mergedPath)), expectedLabels) << c.name;
        // Four pages when the input's two joined good.pdf's two, otherwise only good.pdf's two.
        EXPECT_EQ(pageTagsOf(mergedPath).size(), c.merged ? 4 : 2) << c.name;
        EXPECT_EQ(runQpdf({"--check", mergedPath}), 0) << c.name;
    }
}

// Supported turns add to the page's own rotation and wrap: 270 + 90 gives 0, 90 − 180 gives 270,
// 180 + 270 gives 90, while 45 and 450 leave the page's own rotation.
TEST_F(AllToPDFConverterTest, AngleTurnsEveryPageOfAPdfInput)
{
    const struct {
        int own;
        int angle;
        int expected;
    } cases[] = {
        {270, 90, 0},  {0, 90, 90},   {90, -180, 270}, {180, 270, 90}, {0, -270, 90},
        {270, 0, 270}, {90, 450, 90}, {90, -360, 90},  {0, 45, 0},     {180, -90, 90},
    };
    for (const auto& c : cases) {
        const QString tag = QStringLiteral("r%1a%2").arg(c.own).arg(c.angle);
        const QString input = path(tag + "/in.pdf");
        const QString plain = path(tag + "/plain.pdf");
        writePdf(plain, tag, 2);
        // qpdf's unsigned --rotate gives every page that absolute rotation, which becomes the
        // page's own rotation.
        ASSERT_EQ(runQpdf({QStringLiteral("--rotate=%1").arg(c.own), plain, input}), 0);

        AllToPDFConversionOptions separate = separateJob(tag + "/out");
        separate.sources = {pdfEntry(QUrl::fromLocalFile(input), {}, c.angle)};
        ASSERT_TRUE(runJob(separate).result) << tag.toStdString();
        const QString output = path(tag + "/out/in.pdf");
        // Both pages of the separate output must show the combined turn, and the merged output
        // must show the same.
        EXPECT_EQ(rotationsOf(output), QList<int>({c.expected, c.expected})) << tag.toStdString();
        EXPECT_EQ(runQpdf({"--check", output}), 0) << tag.toStdString();

        AllToPDFConversionOptions merged = mergedJob(tag + "/merged.pdf");
        merged.sources = {pdfEntry(QUrl::fromLocalFile(input), {}, c.angle)};
        ASSERT_TRUE(runJob(merged).result) << tag.toStdString();
        EXPECT_EQ(rotationsOf(path(tag + "/merged.pdf")), QList<int>({c.expected, c.expected})) << tag.toStdString();
    }
}

TEST_F(AllToPDFConverterTest, MergedOutlineNestsAnInputsOwnBookmarks)
{
    const QUrl opening = pdf("opening.pdf", 2);
    // A three-page book with bookmarks of its own, one of them nested.
    const QUrl plainBook = writePdf(path("plain.pdf"), "Book", 3);
    {
        const auto book = pdf::PdfDocument::open(plainBook);
        ASSERT_TRUE(book);
        const auto root = pdf::PdfOutline::create();
        const auto chapter1 = pdf::PdfOutline::create();
        chapter1->setLabel("Chapter 1");
        // PDF coordinates start at the bottom, so a y equal to the crop box height targets the
        // page's top.
        chapter1->setDestination(book->page(1), {0, book->page(1).cropBox().height()});
        const auto chapter2 = pdf::PdfOutline::create();
        chapter2->setLabel("Chapter 2");
        chapter2->setDestination(book->page(2), {0, book->page(2).cropBox().height()});
        const auto section = pdf::PdfOutline::create();
        section->setLabel("Section 2.1");
        // Placed 100 points above the bottom instead of at the top, so the nested entry's target
        // differs from its chapter's.
        section->setDestination(book->page(2), {0, 100});
        chapter2->insertChild(section, 0);
        // A closed item stores a negative /Count, which qpdf reads back as -1 below.
        chapter2->setIsOpen(false);
        root->insertChild(chapter1, 0);
        root->insertChild(chapter2, 1);
        book->setOutlineRoot(root);
        // Written under a name with two dots, so the outline label "Book.v2" shows that only the
        // last extension is dropped.
        ASSERT_TRUE(book->write(url("Book.v2.pdf")));
    }
    // An item with a URI action and no page, appended after Chapter 2.
    appendLinkBookmark(path("Book.v2.pdf"), "Website", "https://example.org/book");
    const QUrl last = pdf("last.pdf", 1);

    AllToPDFConversionOptions options = mergedJob("merged.pdf");
    options.sources = {pdfEntry(opening), pdfEntry(url("Book.v2.pdf")), pdfEntry(last)};
    ASSERT_TRUE(runJob(options).result);

    const QString merged = path("merged.pdf");
    EXPECT_EQ(pageTagsOf(merged), QStringList({"opening-1", "opening-2", "Book-1", "Book-2", "Book-3", "last-1"}));
    const QList<Bookmark> bookmarks = bookmarksOf(merged);
    ASSERT_EQ(labelsOf(bookmarks), QStringList({"opening", "Book.v2", "last"}));
    EXPECT_EQ(bookmarks[0].page, 1);
    // opening.pdf fills pages 1 and 2, so the book starts at merged page 3 and last.pdf at 6.
    EXPECT_EQ(bookmarks[1].page, 3);
    EXPECT_EQ(bookmarks[2].page, 6);
    for (const Bookmark& bookmark : bookmarks)
        EXPECT_NEAR(bookmark.top, 0, 0.01) << bookmark.label.toStdString();
    EXPECT_TRUE(bookmarks[0].children.isEmpty());
    const QList<Bookmark>& chapters = bookmarks[1].children;
    ASSERT_EQ(labelsOf(chapters), QStringList({"Chapter 1", "Chapter 2", "Website"}));
    // Chapter 1 targets page(1), which lands on merged page 4, Book-2; Chapter 2 and its section
    // land on 5, Book-3.
    EXPECT_EQ(chapters[0].page, 4);
    EXPECT_EQ(chapters[1].page, 5);
    ASSERT_EQ(labelsOf(chapters[1].children), QStringList({"Section 2.1"}));
    EXPECT_EQ(chapters[1].children[0].page, 5);
    EXPECT_EQ(runQpdf({"--check", merged}), 0);

    // The link and the closed chapter as qpdf reads them.
    QPDF written;
    written.processFile(merged.toLocal8Bit().constData());
    // opening's entry is the outline's /First; its /Next is the book's entry, whose /First is
    // Chapter 1.
    QPDFObjectHandle book = written.getRoot().getKey("/Outlines").getKey("/First").getKey("/Next");
    QPDFObjectHandle chapter2 = book.getKey("/First").getKey("/Next");
    // The closed chapter stays closed after merging, with its one child hidden.
    EXPECT_EQ(chapter2.getKey("/Count").getIntValue(), -1);
    QPDFObjectHandle website = chapter2.getKey("/Next");
    EXPECT_EQ(website.getKey("/A").getKey("/URI").getStringValue(), "https://example.org/book");
}

TEST_F(AllToPDFConverterTest, MergedRunWithoutOutlineFlagHasNoOutline)
{
    AllToPDFConversionOptions options = mergedJob("merged.pdf");
    // Overrides the 1 that mergedJob sets, to show the outline depends on this flag alone.
    options.outlinePerInput = 0;
    options.sources = {pdfEntry(pdf("a.pdf", 1)), pdfEntry(pdf("b.pdf", 2))};
    ASSERT_TRUE(runJob(options).result);
    EXPECT_EQ(pageTagsOf(path("merged.pdf")), QStringList({"a-1", "b-1", "b-2"}));
    EXPECT_TRUE(bookmarksOf(path("merged.pdf")).isEmpty());
}

// The destination is the same file as the first input.
TEST_F(AllToPDFConverterTest, MergedOutputMayReplaceOneOfItsInputs)
{
    // Pages of a.pdf are still read from it while the merged file is written.
    AllToPDFConversionOptions options = mergedJob("a.pdf");
    options.sources = {pdfEntry(pdf("a.pdf", 2)), pdfEntry(pdf("b.pdf", 1))};
    ASSERT_TRUE(runJob(options).result);
    EXPECT_EQ(pageTagsOf(path("a.pdf")), QStringList({"a-1", "a-2", "b-1"}));
    EXPECT_EQ(runQpdf({"--check", path("a.pdf")}), 0);
}

// Three pages that share one resource dictionary and take their media box,
// rotation and resources from the page tree, with bookmarks of their own on
// the first and the third page.
QByteArray sharedPagesPdf(const QByteArray& tag)
{
    // Object numbers follow rawPdf's order: 1 catalog, 2 page tree, 3 to 5 pages, 6 resources, 7
    // font, 8 outline root, 9 to 11 page contents, 12 and 13 outline items.
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 8 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 400] /Rotate 90"
                                 " /Resources 6 0 R >>"};
    for (int page = 0; page < 3; ++page)
        objects << "<< /Type /Page /Parent 2 0 R /Contents " + QByteArray::number(9 + page) + " 0 R >>";
    objects << "<< /Font << /F1 7 0 R >> >>"
            << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
            << "<< /Type /Outlines /First 12 0 R /Last 13 0 R /Count 2 >>";
    for (int page = 1; page <= 3; ++page) {
        // Text 120 points across and 190 up draws "shared-1" and so on, the first line pageTagsOf
        // reads.
        const QByteArray text = "BT /F1 12 Tf 120 190 Td (" + tag + "-" + QByteArray::number(page) + ") Tj ET";
        objects << "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream";
    }
    // Both items target the top of a 400-point-tall page, on the first and third pages (objects 3
    // and 5).
    objects << "<< /Title (First) /Parent 8 0 R /Next 13 0 R /Dest [3 0 R /XYZ 0 400 null] >>"
            << "<< /Title (Third) /Parent 8 0 R /Prev 12 0 R /Dest [5 0 R /XYZ 0 400 null] >>";
    return rawPdf(objects);
}

TEST_F(AllToPDFConverterTest, MergedInputsKeepPagesResourcesAndBookmarks)
{
    // Each input is let go once its pages are copied: what the merged file
    // takes from it must not depend on it any more.
    const QUrl shared = file("shared.pdf", sharedPagesPdf("shared"));
    const QUrl locked = encryptedPdf("locked.pdf", "user", "owner", true);
    AllToPDFConversionOptions options = mergedJob("merged.pdf");
    // shared.pdf appears twice, the second time turned by 90; b.pdf is turned by -90.
    options.sources
        = {pdfEntry(shared), pdfEntry(locked, "user"), pdfEntry(shared, {}, 90), pdfEntry(pdf("b.pdf", 1), {}, -90)};
    ASSERT_TRUE(runJob(options).result);

    const QString merged = path("merged.pdf");
    EXPECT_FALSE(testsupport::needsPassword(merged));
    EXPECT_EQ(pageTagsOf(merged),
              QStringList({"shared-1", "shared-2", "shared-3", "plain-locked-1", "plain-locked-2", "shared-1",
                           "shared-2", "shared-3", "b-1"}));
    // The inherited 90 stays on the first copy, locked.pdf has 0, the turned copy gives 90 + 90 =
    // 180, and b.pdf gives 0 − 90, wrapped to 270.
    EXPECT_EQ(rotationsOf(merged), QList<int>({90, 90, 90, 0, 0, 180, 180, 180, 270}));
    const QList<Bookmark> bookmarks = bookmarksOf(merged);
    ASSERT_EQ(labelsOf(bookmarks), QStringList({"shared", "locked", "shared", "b"}));
    // Entry pages follow the page counts: shared 3 pages from 1, locked 2 from 4, shared again 3
    // from 6, b 1 at 9.
    const int firstPages[] = {1, 4, 6, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bookmarks[i].page, firstPages[i]) << i;
    // Each copy's own bookmarks lead to its own pages.
    for (const int i : {0, 2}) {
        ASSERT_EQ(labelsOf(bookmarks[i].children), QStringList({"First", "Third"})) << i;
        EXPECT_EQ(bookmarks[i].children[0].page, firstPages[i]) << i;
        EXPECT_EQ(bookmarks[i].children[1].page, firstPages[i] + 2) << i;
    }
    QString report;
    EXPECT_EQ(runQpdf({"--check", merged}, &report), 0) << report.toStdString();

    // The copies keep the inherited media box, and each copy's pages share
    // one copy of the resources.
    QPDF written;
    written.processFile(merged.toLocal8Bit().constData());
    std::vector<QPDFObjectHandle> pages = written.getAllPages();
    ASSERT_EQ(pages.size(), 9u);
    std::set<QPDFObjGen> resources;
    // Indexes 0 to 2 and 5 to 7 are the two copies of shared.pdf; getAttribute looks the key up
    // through the page tree when a page lacks it.
    for (const size_t i : {0, 1, 2, 5, 6, 7}) {
        QPDFPageObjectHelper page(pages[i]);
        EXPECT_EQ(page.getMediaBox().unparseResolved(), "[ 0 0 300 400 ]") << i;
        resources.insert(page.getAttribute("/Resources", false).getObjGen());
    }
    // Three pages per copy share one resources object, and the two copies share none, so exactly
    // two object ids remain.
    EXPECT_EQ(resources.size(), 2u);
}

TEST_F(AllToPDFConverterTest, AllBlankTextInputAddsNoPageAndNoBookmark)
{
    AllToPDFConversionOptions options = mergedJob("merged.pdf");
    // A few white characters print a page that is blank.
    options.textAttributes.insert(keys::NSForegroundColorAttributeName, QColor(Qt::white));
    options.sources = {MakeSourceFileEntry(file("blank.txt", "abc"), FileKindText), pdfEntry(pdf("good.pdf", 1))};
    ASSERT_TRUE(runJob(options).result);
    EXPECT_EQ(pageTagsOf(path("merged.pdf")), QStringList({"good-1"}));
    const QList<Bookmark> bookmarks = bookmarksOf(path("merged.pdf"));
    ASSERT_EQ(labelsOf(bookmarks), QStringList({"good"}));
    EXPECT_EQ(bookmarks[0].page, 1);
}

TEST_F(AllToPDFConverterTest, NoTemporaryFileOutlivesARun)
{
    QDir().mkpath(path("tmp"));
    // The old value is kept to be restored at the end; isNull tells an unset variable apart from
    // an empty one.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
    for (const bool merged : {true, false}) {
        AllToPDFConversionOptions options = merged ? mergedJob("merged.pdf") : separateJob("separate");
        // A text input, a missing one, a plain PDF and an encrypted PDF that forbids printing, so
        // several paths a run can take are covered.
        options.sources = {MakeSourceFileEntry(file("in/notes.txt", "Some words."), FileKindText),
                           MakeSourceFileEntry(url("in/missing.txt"), FileKindText), pdfEntry(pdf("in/doc.pdf", 1)),
                           pdfEntry(encryptedPdf("in/locked.pdf", "user", "owner", false), "user")};
        EXPECT_TRUE(runJob(options).result) << merged;
        // Hidden entries are listed too, so dot-files left in the redirected temporary folder
        // would also fail the check.
        EXPECT_EQ(QDir(path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << merged;
    }
    // EXPECT failures do not return early, so this restore is always reached.
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}

TEST_F(AllToPDFConverterTest, MergedRunWhoseInputsAllFailWritesNothing)
{
    // A file already at the destination, which a failed merged run must leave untouched.
    const QByteArray previous = "an earlier output";
    file("merged.pdf", previous);
    AllToPDFConversionOptions options = mergedJob("merged.pdf");
    options.textAttributes.insert(keys::NSForegroundColorAttributeName, QColor(Qt::white));
    options.sources = {pdfEntry(url("missing.pdf")), pdfEntry(file("noise.pdf", "%PDF-1.4 junk")),
                       MakeSourceFileEntry(file("blank.txt", "abc"), FileKindText),
                       MakeSourceFileEntry(pdf("seven.pdf", 1), 7), SourceFileEntry()};
    const Outcome outcome = runJob(options);
    EXPECT_FALSE(outcome.result);
    // All five entries still report one step each, and no merged-run steps follow.
    EXPECT_EQ(outcome.statuses, nextInputReports(5));
    EXPECT_EQ(testsupport::readFile(path("merged.pdf")), previous);
}

// A job over three one-page PDFs in folder, merged into folder/out/merged.pdf
// or one PDF each into folder/out.
AllToPDFConversionOptions AllToPDFConverterTest::threePdfsJob(const QString& folder, bool merged)
{
    // The out folder is created in both modes so filesIn can list it even when a merged run writes
    // nothing.
    AllToPDFConversionOptions options = merged ? mergedJob(folder + "/out/merged.pdf") : separateJob(folder + "/out");
    QDir().mkpath(path(folder + "/out"));
    for (int i = 0; i < 3; ++i)
        options.sources << pdfEntry(pdf(QStringLiteral("%1/in%2.pdf").arg(folder).arg(i), 1));
    return options;
}

TEST_F(AllToPDFConverterTest, CancelAfterTheFirstOfThreeEntries)
{
    for (const bool merged : {false, true}) {
        const QString folder = merged ? "merged" : "separate";
        AllToPDFConversionOptions options = threePdfsJob(folder, merged);
        const Outcome outcome = runJob(options, 1);
        EXPECT_FALSE(outcome.result) << merged;
        EXPECT_EQ(outcome.statuses, nextInputReports(1)) << merged;
        // A separate run keeps what it wrote before cancelling, while a merged run writes no
        // partial document.
        EXPECT_EQ(filesIn(path(folder + "/out")), merged ? QStringList() : QStringList({"in0.pdf"})) << merged;
    }
}

TEST_F(AllToPDFConverterTest, RunsWithoutAProgressTargetToTheEnd)
{
    AllToPDFConversionOptions options = separateJob("out");
    options.sources = {pdfEntry(pdf("a.pdf", 1)), pdfEntry(pdf("b.pdf", 1))};
    bool result = false;
    // options.progress keeps its default value, so the converter gets no target to report to or to
    // ask about cancelling.
    testsupport::runOnWorker([&] { result = ConvertDocumentsToPDF(&options); });
    EXPECT_TRUE(result);
    EXPECT_EQ(filesIn(path("out")), QStringList({"a.pdf", "b.pdf"}));
}

TEST_F(AllToPDFConverterTest, SeparateOutputsOfEveryKindCarryTheDocumentInformation)
{
    AllToPDFConversionOptions options = separateJob("out");
    // Only a title is set; every output, whatever kind its input was, must carry it.
    options.documentAttributes = {{keys::kCGPDFContextTitle, QStringLiteral("Each one")}};
    options.sources
        = {MakeSourceFileEntry(file("in/Notes.txt", "Plain words."), FileKindText),
           MakeSourceFileEntry(file("in/Page.html", "<html><body><p>Web words.</p></body></html>"), FileKindWeb),
           pdfEntry(pdf("in/Scan.pdf", 1)),
           MakeSourceFileEntry(file("in/Broken.html", "<p>never loads</p>"), FileKindWeb)};
    // A web document that cannot be loaded is the last word.
    QFile::remove(path("in/Broken.html"));
    const Outcome outcome = runJob(options);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.statuses, nextInputReports(4));
    ASSERT_EQ(filesIn(path("out")), QStringList({"Notes.pdf", "Page.pdf", "Scan.pdf"}));
    const struct {
        const char* name;
        const char* text;
    } outputs[] = {{"Notes.pdf", "Plain words."}, {"Page.pdf", "Web words."}, {"Scan.pdf", "Scan-1"}};
    for (const auto& o : outputs) {
        const auto facts = inspectPdf(path(QStringLiteral("out/") + o.name));
        ASSERT_TRUE(facts) << o.name;
        EXPECT_EQ(facts->title, QStringLiteral("Each one")) << o.name;
        EXPECT_TRUE(facts->pageTexts.join(' ').contains(o.text)) << o.name;
    }
}

TEST_F(AllToPDFConverterTest, MergedDocumentOfEveryKindCarriesTheJobsSettings)
{
    const QUrl text = file("docs/Plain notes.txt", "Plain words.");
    const QUrl rtf = file("docs/Rich.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Serif;}}\\f0\\fs24 Rich words.\\par}");
    const QUrl html = file("docs/Page.html", "<html><body><p>Web words.</p></body></html>");
    const QUrl plainBook = pdf("docs/plain-book.pdf", 2);
    {
        const auto book = pdf::PdfDocument::open(plainBook);
        ASSERT_TRUE(book);
        const auto root = pdf::PdfOutline::create();
        const auto chapter = pdf::PdfOutline::create();
        chapter->setLabel("Chapter");
        chapter->setDestination(book->page(1), {0, book->page(1).cropBox().height()});
        root->insertChild(chapter, 0);
        book->setOutlineRoot(root);
        ASSERT_TRUE(book->write(url("docs/Book.pdf")));
    }

    AllToPDFConversionOptions options = mergedJob("out/All.pdf");
    // Document information plus passwords, no printing and a 128-bit key, all applied to the
    // merged file.
    options.documentAttributes = {
        {keys::kCGPDFContextTitle, QStringLiteral("All documents")},
        {keys::kCGPDFContextAuthor, QStringLiteral("The batch")},
        {keys::kCGPDFContextOwnerPassword, QStringLiteral("owner")},
        {keys::kCGPDFContextUserPassword, QStringLiteral("open")},
        {keys::kCGPDFContextAllowsPrinting, false},
        {keys::kCGPDFContextEncryptionKeyLength, 128},
    };
    options.sources = {MakeSourceFileEntry(text, FileKindText), MakeSourceFileEntry(rtf, FileKindText),
                       MakeSourceFileEntry(html, FileKindWeb), pdfEntry(url("docs/Book.pdf"))};
    QDir().mkpath(path("out"));
    const Outcome outcome = runJob(options);
    ASSERT_TRUE(outcome.result);
    EXPECT_EQ(outcome.statuses, QList<int>({3, 3, 3, 3, 6, 7}));
    EXPECT_EQ(filesIn(path("out")), QStringList({"All.pdf"}));

    const QString merged = path("out/All.pdf");
    EXPECT_TRUE(testsupport::needsPassword(merged));
    const auto facts = inspectPdf(merged, "open");
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->title, QStringLiteral("All documents"));
    EXPECT_EQ(facts->author, QStringLiteral("The batch"));
    EXPECT_FALSE(facts->okToPrint);
    // Text, RTF and web pages give one page each and the book two, so five in all.
    ASSERT_EQ(facts->pageCount, 5);

    const QList<Bookmark> bookmarks = bookmarksOf(merged, "open");
    // Labels are the input base names, spaces included, in input order.
    ASSERT_EQ(labelsOf(bookmarks), QStringList({"Plain notes", "Rich", "Page", "Book"}));
    const char* expectedText[] = {"Plain words.", "Rich words.", "Web words.", "plain-book-1"};
    for (int i = 0; i < 4; ++i) {
        const int page = bookmarks[i].page;
        ASSERT_GE(page, 1);
        ASSERT_LE(page, facts->pageCount);
        // Each entry's page must hold its input's text; for the book that is its first page,
        // tagged "plain-book-1".
        EXPECT_TRUE(facts->pageTexts[page - 1].contains(expectedText[i])) << bookmarks[i].label.toStdString();
        EXPECT_NEAR(bookmarks[i].top, 0, 0.01) << bookmarks[i].label.toStdString();
    }
    ASSERT_EQ(labelsOf(bookmarks[3].children), QStringList({"Chapter"}));
    // The book's chapter targets its second page, the last of the five.
    EXPECT_EQ(bookmarks[3].children[0].page, 5);

    QString report;
    EXPECT_EQ(runQpdf({"--check", "--password=open", merged}, &report), 0) << report.toStdString();
}

TEST_F(AllToPDFConverterTest, BookmarksOfAPdfAfterATextInputOpenItsOwnPages)
{
    // The printed text's intermediate is freed before the PDF is opened,
    // and its page objects have low numbers, as the PDF's have: a bookmark
    // on every page of the PDF must still open that page, never the text's.
    constexpr int kPages = 10;
    // Objects: 1 catalog, 2 page tree, 3 to 12 the ten pages, 13 the outline root, 14 to 23 one
    // item per page.
    QList<QByteArray> objects
        = {"<< /Type /Catalog /Pages 2 0 R /Outlines " + QByteArray::number(kPages + 3) + " 0 R >>"};
    QByteArray kids;
    for (int i = 0; i < kPages; ++i)
        kids += QByteArray::number(i + 3) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(kPages) + " >>";
    for (int i = 0; i < kPages; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    const int firstItem = kPages + 4;
    objects << "<< /Type /Outlines /First " + QByteArray::number(firstItem) + " 0 R /Last "
            + QByteArray::number(firstItem + kPages - 1) + " 0 R /Count " + QByteArray::number(kPages) + " >>";
    for (int i = 0; i < kPages; ++i) {
        // Item i targets page object i + 3 at the top of a 200-point page and links to its
        // neighbours, with no /Prev on the first and no /Next on the last.
        QByteArray item = "<< /Title (Page " + QByteArray::number(i + 1) + ") /Parent " + QByteArray::number(kPages + 3)
            + " 0 R /Dest [" + QByteArray::number(i + 3) + " 0 R /XYZ 0 200 null]";
        if (i > 0)
            item += " /Prev " + QByteArray::number(firstItem + i - 1) + " 0 R";
        if (i < kPages - 1)
            item += " /Next " + QByteArray::number(firstItem + i + 1) + " 0 R";
        objects << item + " >>";
    }
    const QUrl book = file("Book.pdf", rawPdf(objects));

    AllToPDFConversionOptions options = mergedJob("merged.pdf");
    options.sources = {MakeSourceFileEntry(file("Notes.txt", "Some notes."), FileKindText), pdfEntry(book)};
    ASSERT_TRUE(runJob(options).result);
    const QList<Bookmark> bookmarks = bookmarksOf(path("merged.pdf"));
    ASSERT_EQ(labelsOf(bookmarks), QStringList({"Notes", "Book"}));
    EXPECT_EQ(bookmarks[0].page, 1);
    EXPECT_EQ(bookmarks[1].page, 2);
    ASSERT_EQ(bookmarks[1].children.size(), kPages);
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(bookmarks[1].children[i].page, i + 2) << i;
}

TEST_F(AllToPDFConverterTest, SeparatePdfOutputsCarryTheJobsSecurity)
{
    AllToPDFConversionOptions options = separateJob("out");
    options.documentAttributes = {
        {keys::kCGPDFContextTitle, QStringLiteral("Secured")},
        {keys::kCGPDFContextOwnerPassword, QStringLiteral("boss")},
        {keys::kCGPDFContextUserPassword, QStringLiteral("open")},
        {keys::kCGPDFContextAllowsPrinting, false},
        {keys::kCGPDFContextEncryptionKeyLength, 128},
    };
    // Empty user password, no printing, and no password given in its entry, so the converter
    // cannot use it.
    const QUrl refused = encryptedPdf("refused.pdf", "", "owner", false);
    options.sources = {pdfEntry(pdf("in/plain.pdf", 2)),
                       pdfEntry(encryptedPdf("lifted.pdf", "", "owner", false), "owner"), pdfEntry(refused)};
    ASSERT_TRUE(runJob(options).result);
    ASSERT_EQ(filesIn(path("out")), QStringList({"lifted.pdf", "plain.pdf", "refused.pdf"}));

    const struct {
        const char* name;
        bool secured;
    } outputs[] = {{"plain.pdf", true}, {"lifted.pdf", true}, {"refused.pdf", false}};
    for (const auto& o : outputs) {
        const QString output = path(QStringLiteral("out/") + o.name);
        EXPECT_EQ(testsupport::needsPassword(output), o.secured) << o.name;
        const auto facts = inspectPdf(output, o.secured ? "open" : "");
        ASSERT_TRUE(facts) << o.name;
        EXPECT_EQ(facts->pageCount, 2) << o.name;
        // All three forbid printing: two by the job's setting, the refused copy by its own
        // encryption.
        EXPECT_FALSE(facts->okToPrint) << o.name;
        EXPECT_EQ(facts->title, o.secured ? QStringLiteral("Secured") : QString()) << o.name;
    }
    // Refused: the input itself under the output name.
    EXPECT_EQ(testsupport::readFile(path("out/refused.pdf")), testsupport::readFile(refused.toLocalFile()));
}

TEST_F(AllToPDFConverterTest, TargetWithoutSelectorStillCancels)
{
    for (const bool merged : {false, true}) {
        const QString folder = merged ? "merged" : "separate";
        AllToPDFConversionOptions options = threePdfsJob(folder, merged);
        // Set before the start: the first input is still converted.
        testsupport::ProgressRecorder recorder;
        recorder.cancel();
        options.progress = {&recorder, nullptr};
        bool result = true;
        testsupport::runOnWorker([&] { result = ConvertDocumentsToPDF(&options); });
        EXPECT_FALSE(result) << merged;
        EXPECT_TRUE(recorder.statuses().isEmpty()) << merged;
        // As with a cancel after one input, the separate run keeps in0.pdf and the merged run
        // writes nothing.
        EXPECT_EQ(filesIn(path(folder + "/out")), merged ? QStringList() : QStringList({"in0.pdf"})) << merged;
    }
}

TEST_F(AllToPDFConverterTest, UnknownCategoryInAMergedRunChangesNothing)
{
    AllToPDFConversionOptions options = mergedJob("merged.pdf");
    options.sources
        = {pdfEntry(pdf("a.pdf", 1)), MakeSourceFileEntry(pdf("seven.pdf", 1), 7), pdfEntry(pdf("b.pdf", 1))};
    const Outcome outcome = runJob(options);
    ASSERT_TRUE(outcome.result);
    // The unknown-category entry still reports a step before the merged-run steps, but adds no
    // page and no outline entry.
    EXPECT_EQ(outcome.statuses, QList<int>({3, 3, 3, 6, 7}));
    EXPECT_EQ(pageTagsOf(path("merged.pdf")), QStringList({"a-1", "b-1"}));
    EXPECT_EQ(labelsOf(bookmarksOf(path("merged.pdf"))), QStringList({"a", "b"}));
}

TEST_F(AllToPDFConverterTest, BookmarkLabelsAreTheSeparateRunsOutputNames)
{
    // Names whose extension is unclear: a trailing dot, several dots, none.
    const QStringList names = {"Scan.", "Report.v2.pdf", "Plain"};
    AllToPDFConversionOptions separate = separateJob("out");
    AllToPDFConversionOptions merged = mergedJob("merged.pdf");
    for (const QString& name : names) {
        const QUrl input = writePdf(path("in/" + name), "tag", 1);
        separate.sources << pdfEntry(input);
        merged.sources << pdfEntry(input);
    }
    ASSERT_TRUE(runJob(separate).result);
    ASSERT_TRUE(runJob(merged).result);
    QStringList outputs;
    for (const QString& output : filesIn(path("out")))
        outputs << output.chopped(4);
    QStringList labels = labelsOf(bookmarksOf(path("merged.pdf")));
    // Both lists are sorted, so only the names matter, not the outline order.
    labels.sort();
    EXPECT_EQ(labels, outputs);
    EXPECT_EQ(labels.size(), names.size());
}

TEST_F(AllToPDFConverterTest, WebInputKeepsBlankPagesOnlyInItsOwnPdf)
{
    // The second printed page holds three white characters: blank.
    const QUrl page = file("in/Page.html",
                           "<html><body><p style='page-break-after: always'>Web words.</p>"
                           "<p style='color: white'>abc</p></body></html>");
    AllToPDFConversionOptions separate = separateJob("out");
    separate.sources = {MakeSourceFileEntry(page, FileKindWeb)};
    ASSERT_TRUE(runJob(separate).result);
    const auto own = inspectPdf(path("out/Page.pdf"));
    ASSERT_TRUE(own);
    // The separate output keeps the blank page; the merged document below drops it.
    EXPECT_EQ(own->pageCount, 2);

    AllToPDFConversionOptions merged = mergedJob("merged.pdf");
    merged.sources = {MakeSourceFileEntry(page, FileKindWeb)};
    ASSERT_TRUE(runJob(merged).result);
    const auto facts = inspectPdf(path("merged.pdf"));
    ASSERT_TRUE(facts);
    ASSERT_EQ(facts->pageCount, 1);
    EXPECT_TRUE(facts->pageTexts[0].contains("Web words."));
}

// The job names the output of each input, or why it made none: an input
// whose name is that of another's numbered output is never taken for it.
TEST_F(AllToPDFConverterTest, OutcomesNameEachInputsOutputOrWhyThereIsNone)
{
    // Removed below after the entry is made, so its numbered neighbour "rep 1.txt" must not be
    // reported as its output.
    const QUrl gone = file("in/rep.txt", "Deleted before the export.");
    const QUrl numbered = file("in/rep 1.txt", "Still here.");
    // A ".docx" name whose bytes start like a zip archive but are not one.
    const QUrl broken = file("in/broken.docx", "PK\x03\x04 not a zip");
    const QString pipe = path("in/pipe.txt");
    // A named pipe at a text path: the file exists but cannot be read as the other inputs are.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile::remove(gone.toLocalFile());
    const SourceFileEntries sources
        = {MakeSourceFileEntry(gone, FileKindText), MakeSourceFileEntry(numbered, FileKindText),
           MakeSourceFileEntry(QUrl::fromLocalFile(pipe), FileKindText), MakeSourceFileEntry(broken, FileKindText)};

    // The same reasons in both runs; the output of "rep 1.txt" is its own
    // PDF, or the merged one.
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged" : "separate");
        ConversionOutcomes outcomes;
        AllToPDFConversionOptions options = merge ? mergedJob("merged.pdf") : separateJob("out");
        options.sources = sources;
        options.outcomes = &outcomes;
        // The separate run answers for its last input, the merged run for its write.
        EXPECT_EQ(runJob(options).result, merge);
        ASSERT_EQ(outcomes.size(), 4);
        EXPECT_EQ(outcomes[0].failure, ConversionFailure::InputMissing);
        EXPECT_EQ(outcomes[1].failure, ConversionFailure::None);
        // The one input that converts names its own "rep 1.pdf", or the merged file it joined.
        EXPECT_EQ(outcomes[1].output, merge ? url("merged.pdf") : url("out/rep 1.pdf"));
        EXPECT_EQ(outcomes[2].failure, ConversionFailure::InputUnreadable);
        EXPECT_EQ(outcomes[3].failure, ConversionFailure::NotConvertible);
    }
    // Only the convertible input left a file in the separate run's folder.
    EXPECT_EQ(filesIn(path("out")), QStringList{"rep 1.pdf"});
    // The merged outline has one entry, labelled with that input's base name "rep 1".
    EXPECT_EQ(labelsOf(bookmarksOf(path("merged.pdf"))), QStringList{"rep 1"});
}
