/*
 * Tests PdfDocument by checking what it writes with readers that do not use it: qpdf directly,
 * testsupport's PDF inspection and the qpdf command-line checker. Each test builds input from
 * pdftest fixtures in a temporary folder, opens it with open or fromData, edits pages through
 * PdfPage handles, then writes with write or dataRepresentation and reads the result back.
 * Encryption tests write a file with password options and reopen it, so the write path and the
 * unlock path check each other. Other tests feed in damaged bytes, a low descriptor limit and
 * several threads.
 */
#include "platform/pdf/PdfDocument.h"
#include "platform/DictionaryKeys.h"
#include "tests/platform/pdf/PdfTestFixtures.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TestSupport.h"

#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <atomic>

#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/resource.h>

using platform::pdf::PdfDocument;
using platform::pdf::PdfPage;
using namespace platform::keys;

namespace {

// Google Test makes a fresh fixture for each test, so each test gets its own temporary folder and
// can reuse names such as a.pdf.
class PdfDocumentTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    // Writes a numbered fixture with the given page count and opens it from disk, so the document
    // is backed by a file and not by memory; the result is null if open fails.
    std::shared_ptr<PdfDocument> openNumbered(const QString& name, int pages)
    {
        return PdfDocument::open(testsupport::writeFile(path(name), pdftest::makeNumberedPdf(pages)));
    }
    // Page text comes from the testsupport inspector and not from PdfDocument, so a written file
    // is judged independently. An unreadable file gives a single marker entry, which matches no
    // expected page list, so the comparison fails visibly.
    QStringList texts(const QString& file, const QString& password = {}) const
    {
        const auto facts = testsupport::inspectPdf(path(file), password);
        return facts ? facts->pageTexts : QStringList{QStringLiteral("<unreadable>")};
    }
    // Extracted text can carry whitespace around it, so comparisons trim every entry of a copy
    // taken by value.
    static QStringList trimmed(QStringList list)
    {
        for (QString& s : list)
            s = s.trimmed();
        return list;
    }

    QTemporaryDir m_dir;
};

// Counts pages with qpdf itself, independently of our layer; -1 when it fails.
int qpdfPageCount(const QString& file, const char* password = "")
{
    // qpdf reports failures by throwing. Any std::exception becomes -1, so an EXPECT_EQ against a
    // real count fails instead of aborting the test.
    try {
        QPDF qpdf;
        qpdf.setSuppressWarnings(true);
        qpdf.processFile(file.toLocal8Bit().constData(), password);
        return int(qpdf.getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

// Bad inputs fall into two groups. Bytes with no PDF structure must give null from both entry
// points. Damaged copies of a good file may be recovered or refused, but if recovered they must
// survive every query.
TEST_F(PdfDocumentTest, BadInputsGiveNullOrHarmlessAnswers)
{
    const QByteArray good = pdftest::makeNumberedPdf(3);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool mustBeNull;
    };
    // The last three cases come from a good 3-page file: its first half, everything before its
    // last "xref" keyword, and the whole file with every "obj" spelled backwards.
    const Case cases[] = {
        {"empty", QByteArray(), true},
        {"garbage", QByteArray(5000, '\x9c'), true},
        {"text", "hello, this is no PDF\n", true},
        {"header only", "%PDF-1.4\n", true},
        {"truncated half", good.left(good.size() / 2), false},
        {"no trailer", good.left(good.lastIndexOf("xref")), false},
        {"bytes flipped", QByteArray(good).replace("obj", "jbo"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same bytes are opened from a file and from memory, so both entry points are held to
        // the same rule.
        const QUrl file = testsupport::writeFile(path(QStringLiteral("bad.pdf")), c.bytes);
        for (const auto& doc : {PdfDocument::open(file), PdfDocument::fromData(c.bytes)}) {
            if (c.mustBeNull) {
                EXPECT_EQ(doc, nullptr);
                continue;
            }
            // A damaged file that cannot be recovered may give null; only a recovered one is
            // exercised.
            if (!doc)
                continue;
            // A recovered document answers without crashing, whatever it holds.
            for (int i = 0; i < doc->pageCount(); ++i) {
                const PdfPage page = doc->page(i);
                // The results of text, render at half scale, write and dataRepresentation are
                // discarded; they may be empty or failures.
                page.text();
                page.render(page.cropBox(), 0.5);
            }
            doc->write(url(QStringLiteral("recovered.pdf")));
            doc->dataRepresentation();
        }
    }
    // open also gives null for a file that does not exist, for a folder, and for a URL that is not
    // a local file.
    EXPECT_EQ(PdfDocument::open(url(QStringLiteral("missing.pdf"))), nullptr);
    EXPECT_EQ(PdfDocument::open(QUrl::fromLocalFile(m_dir.path())), nullptr);
    EXPECT_EQ(PdfDocument::open(QUrl(QStringLiteral("https://example.com/a.pdf"))), nullptr);
}

// For a plain three-page file the valid indices are 0 to 2. Indices -1, 3 and 1000 give null
// pages, and removePage rejects 3 and -1 without changing the count. An unencrypted file reports
// that it is not locked and allows printing and copying.
TEST_F(PdfDocumentTest, OpensPagesAndAnswersOutOfRangeQuietly)
{
    const auto doc = openNumbered(QStringLiteral("a.pdf"), 3);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc->isEncrypted());
    EXPECT_FALSE(doc->isLocked());
    EXPECT_TRUE(doc->allowsPrinting());
    EXPECT_TRUE(doc->allowsCopying());
    EXPECT_EQ(doc->pageCount(), 3);
    for (int i : {-1, 3, 1000})
        EXPECT_TRUE(doc->page(i).isNull()) << i;
    EXPECT_EQ(doc->page(2).index(), 2);
    // A page handle returns the shared_ptr of the document that owns it, so it compares equal to
    // doc.
    EXPECT_EQ(doc->page(1).document(), doc);
    EXPECT_FALSE(doc->removePage(3));
    EXPECT_FALSE(doc->removePage(-1));
    EXPECT_EQ(doc->pageCount(), 3);
}

// Handles taken before an edit follow it. After removing index 1 of 4, the handle to the old
// fourth page reports index 2. The handle to the removed page reports -1, has empty text and
// renders null. Handle 0 is unchanged.
TEST_F(PdfDocumentTest, RemovingPagesKeepsOtherHandlesValid)
{
    const auto doc = openNumbered(QStringLiteral("a.pdf"), 4);
    ASSERT_TRUE(doc);
    const PdfPage first = doc->page(0), second = doc->page(1), last = doc->page(3);
    ASSERT_TRUE(doc->removePage(1));
    EXPECT_EQ(doc->pageCount(), 3);
    EXPECT_EQ(first.index(), 0);
    EXPECT_EQ(second.index(), -1);
    EXPECT_EQ(last.index(), 2);
    EXPECT_EQ(second.text(), QString());
    EXPECT_TRUE(second.render(QRectF(0, 0, 200, 300), 1).isNull());
    // Text and rendering follow the edit, not the file on disk.
    EXPECT_EQ(doc->page(1).text().trimmed(), QStringLiteral("Page 3"));

    // The written file lacks the removed page, so the inspector reads Page 1, Page 3, Page 4.
    ASSERT_TRUE(doc->write(url(QStringLiteral("out.pdf"))));
    EXPECT_EQ(trimmed(texts(QStringLiteral("out.pdf"))),
              (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 3"), QStringLiteral("Page 4")}));
}

TEST_F(PdfDocumentTest, InsertsPagesOfAReleasedSourceAndWritesValidFile)
{
    const auto merged = PdfDocument::create();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->pageCount(), 0);
    {
        const auto a = openNumbered(QStringLiteral("a.pdf"), 2);
        const auto b = PdfDocument::fromData(pdftest::makePdf({{QSizeF(300, 200), QStringLiteral("Bee"), {}}}));
        ASSERT_TRUE(a && b);
        // Index clamped at both ends.
        EXPECT_EQ(merged->insertPage(a->page(1), 99).index(), 0);
        EXPECT_EQ(merged->insertPage(a->page(0), -4).index(), 0);
        // The same source page twice, and a page of the document itself.
        EXPECT_EQ(merged->insertPage(b->page(0), 2).index(), 2);
        EXPECT_EQ(merged->insertPage(b->page(0), 3).index(), 3);
        const PdfPage own = merged->insertPage(merged->page(0), 4);
        EXPECT_EQ(own.index(), 4);
        EXPECT_EQ(own.document(), merged);
        // A null PdfPage cannot be inserted: the result is a null page and the count stays at
        // five.
        EXPECT_TRUE(merged->insertPage(PdfPage(), 0).isNull());
        EXPECT_EQ(merged->pageCount(), 5);
    }
    // Sources are gone: their objects must still be readable for the write.
    ASSERT_TRUE(merged->write(url(QStringLiteral("merged.pdf"))));
    // qpdf counts the pages from the file's structure, without relying on text extraction.
    EXPECT_EQ(qpdfPageCount(path(QStringLiteral("merged.pdf"))), 5);
    EXPECT_EQ(trimmed(texts(QStringLiteral("merged.pdf"))),
              (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Bee"),
                           QStringLiteral("Bee"), QStringLiteral("Page 1")}));
    const auto facts = testsupport::inspectPdf(path(QStringLiteral("merged.pdf")));
    ASSERT_TRUE(facts);
    // Index 2 is the first Bee page, and its 300 by 200 size carries into the written file.
    EXPECT_EQ(facts->pageSizes.at(2), QSizeF(300, 200));

    // Editing one copy leaves the other alone.
    const auto reopened = PdfDocument::open(url(QStringLiteral("merged.pdf")));
    ASSERT_TRUE(reopened);
    // Pages 2 and 3 are both copies of b's only page. Rotating one leaves the other at 0, so they
    // are separate pages in the written file.
    reopened->page(2).setRotation(90);
    EXPECT_EQ(reopened->page(3).rotation(), 0);
}

// Two hundred ten-page files are opened one at a time. Each is released at the end of its loop
// pass, once its pages are appended, so 2000 pages come from sources that are gone before the
// write.
TEST_F(PdfDocumentTest, MergesManyDocuments)
{
    const QByteArray bytes = pdftest::makeNumberedPdf(10);
    const auto merged = PdfDocument::create();
    for (int i = 0; i < 200; ++i) {
        const auto doc = PdfDocument::open(testsupport::writeFile(path(QStringLiteral("in%1.pdf").arg(i)), bytes));
        ASSERT_TRUE(doc);
        for (int p = 0; p < doc->pageCount(); ++p)
            merged->insertPage(doc->page(p), merged->pageCount());
    }
    ASSERT_TRUE(merged->write(url(QStringLiteral("merged.pdf"))));
    EXPECT_EQ(qpdfPageCount(path(QStringLiteral("merged.pdf"))), 2000);
}

TEST_F(PdfDocumentTest, CopiesOfCopiesAreWrittenOnceEveryEarlierDocumentIsGone)
{
    // Each stage takes the pages of the one before in reverse order and the
    // one before is let go; the last one is written when all are gone.
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "data");
        const QByteArray bytes = pdftest::makeNumberedPdf(3);
        std::shared_ptr<PdfDocument> stage
            = fromFile ? openNumbered(QStringLiteral("a.pdf"), 3) : PdfDocument::fromData(bytes);
        ASSERT_TRUE(stage);
        // Each round reverses the order: 3 2 1 after the first, 1 2 3 after the second, 3 2 1
        // after the third, which is the expected result.
        for (int round = 0; round < 3; ++round) {
            const auto next = PdfDocument::create();
            for (int i = stage->pageCount() - 1; i >= 0; --i)
                ASSERT_FALSE(next->insertPage(stage->page(i), next->pageCount()).isNull());
            // Assigning next drops the test's reference to the previous stage.
            stage = next;
        }
        ASSERT_TRUE(stage->write(url(QStringLiteral("last.pdf"))));
        EXPECT_EQ(trimmed(texts(QStringLiteral("last.pdf"))),
                  (QStringList{QStringLiteral("Page 3"), QStringLiteral("Page 2"), QStringLiteral("Page 1")}));
        // qpdf --check returns 0 only when it finds no errors or warnings. This catches broken
        // references left behind after the earlier stages were released.
        EXPECT_EQ(testsupport::runQpdf({QStringLiteral("--check"), path(QStringLiteral("last.pdf"))}), 0);
    }
}

TEST_F(PdfDocumentTest, DamagedTrailerIsNotWrittenOut)
{
    // qpdf repairs a trailer without /Size when it reads one; what we write
    // must not need that repair again.
    QByteArray bytes = pdftest::makeNumberedPdf(2);
    const qsizetype trailer = bytes.lastIndexOf("trailer");
    ASSERT_GT(trailer, 0);
    const qsizetype size = bytes.indexOf("/Size", trailer);
    ASSERT_GT(size, 0);
    // Removes the text from /Size up to the end of its line, so the trailer has no /Size. The
    // check that follows confirms qpdf sees the damage.
    bytes.remove(size, bytes.indexOf('\n', size) - size);
    ASSERT_NE(testsupport::runQpdf({"--check", testsupport::writeFile(path("damaged.pdf"), bytes).toLocalFile()}), 0);

    const auto doc = PdfDocument::open(url("damaged.pdf"));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->write(url("written.pdf")));
    // Both output routes are checked, since write and dataRepresentation each produce bytes.
    testsupport::writeFile(path("data.pdf"), doc->dataRepresentation());
    for (const char* name : {"written.pdf", "data.pdf"}) {
        QString report;
        // On failure, the checker's report is printed with the file name.
        EXPECT_EQ(testsupport::runQpdf({"--check", path(name)}, &report), 0) << name << report.toStdString();
        EXPECT_EQ(qpdfPageCount(path(name)), 2) << name;
    }
}

// The file is written with user and owner passwords and without print or copy rights, then checked
// by independent readers and reopened. While locked it hides its pages and refuses writes. The
// user password opens it with the restrictions kept, and the owner password lifts them.
TEST_F(PdfDocumentTest, UserPasswordLocksUntilUnlocked)
{
    const auto source = openNumbered(QStringLiteral("plain.pdf"), 2);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->write(url(QStringLiteral("locked.pdf")),
                              {{QString(kCGPDFContextUserPassword), QStringLiteral("user")},
                               {QString(kCGPDFContextOwnerPassword), QStringLiteral("owner")},
                               {QString(kCGPDFContextAllowsPrinting), false},
                               {QString(kCGPDFContextAllowsCopying), false}}));
    // Independent readers agree: it needs the password and then forbids printing.
    EXPECT_TRUE(testsupport::needsPassword(path(QStringLiteral("locked.pdf"))));
    const auto facts = testsupport::inspectPdf(path(QStringLiteral("locked.pdf")), QStringLiteral("user"));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->pageCount, 2);
    EXPECT_FALSE(facts->okToPrint);
    EXPECT_FALSE(facts->okToCopy);

    const auto doc = PdfDocument::open(url(QStringLiteral("locked.pdf")));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_TRUE(doc->isLocked());
    // While locked, the page count is 0, page 0 is null, write fails and dataRepresentation is
    // empty.
    EXPECT_EQ(doc->pageCount(), 0);
    EXPECT_TRUE(doc->page(0).isNull());
    EXPECT_FALSE(doc->allowsPrinting());
    EXPECT_FALSE(doc->write(url(QStringLiteral("copy.pdf"))));
    EXPECT_TRUE(doc->dataRepresentation().isEmpty());
    // A wrong password or an empty one leaves the document locked.
    EXPECT_FALSE(doc->unlock(QStringLiteral("wrong")));
    EXPECT_FALSE(doc->unlock(QString()));
    EXPECT_TRUE(doc->isLocked());

    ASSERT_TRUE(doc->unlock(QStringLiteral("user")));
    EXPECT_FALSE(doc->isLocked());
    // Unlocking changes only isLocked. isEncrypted stays true, and the user password keeps the
    // restrictions written into the file.
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_EQ(doc->pageCount(), 2);
    EXPECT_FALSE(doc->allowsPrinting());
    EXPECT_FALSE(doc->allowsCopying());
    EXPECT_EQ(doc->page(1).text().trimmed(), QStringLiteral("Page 2"));

    // A second document opened from the same file and unlocked with the owner password reports
    // printing and copying as allowed.
    const auto asOwner = PdfDocument::open(url(QStringLiteral("locked.pdf")));
    ASSERT_TRUE(asOwner && asOwner->unlock(QStringLiteral("owner")));
    EXPECT_TRUE(asOwner->allowsPrinting());
    EXPECT_TRUE(asOwner->allowsCopying());

    // The old encryption is not carried over into a plain write.
    ASSERT_TRUE(doc->write(url(QStringLiteral("rewritten.pdf"))));
    EXPECT_FALSE(testsupport::needsPassword(path(QStringLiteral("rewritten.pdf"))));
    // The unlocked document's bytes in memory are unencrypted too and open without a password.
    const auto plain = PdfDocument::fromData(doc->dataRepresentation());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isEncrypted());
    EXPECT_EQ(plain->pageCount(), 2);
}

// With only an owner password set, the file opens without asking for a password but keeps its
// restrictions.
TEST_F(PdfDocumentTest, OwnerPasswordOnlyOpensButRestricts)
{
    const auto source = openNumbered(QStringLiteral("plain.pdf"), 1);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->write(url(QStringLiteral("owner.pdf")),
                              {{QString(kCGPDFContextOwnerPassword), QStringLiteral("boss")},
                               {QString(kCGPDFContextAllowsPrinting), false}}));
    EXPECT_FALSE(testsupport::needsPassword(path(QStringLiteral("owner.pdf"))));
    const auto facts = testsupport::inspectPdf(path(QStringLiteral("owner.pdf")));
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->encrypted);
    EXPECT_FALSE(facts->okToPrint);
    EXPECT_TRUE(facts->okToCopy);

    const auto doc = PdfDocument::open(url(QStringLiteral("owner.pdf")));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isEncrypted());
    EXPECT_FALSE(doc->isLocked());
    EXPECT_EQ(doc->pageCount(), 1);
    EXPECT_FALSE(doc->allowsPrinting());
    EXPECT_TRUE(doc->allowsCopying());
    EXPECT_EQ(doc->page(0).text().trimmed(), QStringLiteral("Page 1"));

    // Other passwords leave it open and restricted; the owner's lifts the ban.
    for (const QString& other : {QStringLiteral("wrong"), QString()}) {
        // On a document that is not locked, unlock with any other password, even an empty one,
        // returns true but printing stays forbidden.
        EXPECT_TRUE(doc->unlock(other)) << other.toStdString();
        EXPECT_FALSE(doc->allowsPrinting()) << other.toStdString();
    }
    ASSERT_TRUE(doc->unlock(QStringLiteral("boss")));
    EXPECT_FALSE(doc->isLocked());
    EXPECT_TRUE(doc->allowsPrinting());
    EXPECT_EQ(doc->pageCount(), 1);
    EXPECT_EQ(doc->page(0).text().trimmed(), QStringLiteral("Page 1"));

    // Edits are never dropped to read the file again.
    const auto edited = PdfDocument::open(url(QStringLiteral("owner.pdf")));
    ASSERT_TRUE(edited);
    edited->page(0).setRotation(90);
    // The rotation is set before unlock and read after it.
    EXPECT_TRUE(edited->unlock(QStringLiteral("boss")));
    EXPECT_EQ(edited->page(0).rotation(), 90);
}

// No key length and 128 both give encryption revision 4, while 40 gives revision 2. qpdf reads the
// revision straight from the written file.
TEST_F(PdfDocumentTest, EncryptionStrengthFollowsKeyLength)
{
    const auto source = openNumbered(QStringLiteral("plain.pdf"), 1);
    ASSERT_TRUE(source);
    struct Case {
        QVariant keyLength;
        int revision;
    };
    for (const Case& c : {Case{QVariant(), 4}, Case{128, 4}, Case{40, 2}}) {
        SCOPED_TRACE(c.keyLength.toInt());
        QVariantMap options{{QString(kCGPDFContextUserPassword), QStringLiteral("pw")}};
        // An invalid QVariant means the key length option is left out, which tests the default.
        if (c.keyLength.isValid())
            options.insert(QString(kCGPDFContextEncryptionKeyLength), c.keyLength);
        ASSERT_TRUE(source->write(url(QStringLiteral("enc.pdf")), options));
        QPDF qpdf;
        qpdf.setSuppressWarnings(true);
        qpdf.processFile(path(QStringLiteral("enc.pdf")).toLocal8Bit().constData(), "pw");
        int r = 0, p = 0;
        // isEncrypted fills r with the revision and p with the permission bits; only r is checked.
        ASSERT_TRUE(qpdf.isEncrypted(r, p));
        EXPECT_EQ(r, c.revision);
        const auto facts = testsupport::inspectPdf(path(QStringLiteral("enc.pdf")), QStringLiteral("pw"));
        ASSERT_TRUE(facts);
        // No permission options were passed, so every strength must still allow printing.
        EXPECT_TRUE(facts->okToPrint);
    }
}

// Passwords with non-ASCII characters must unlock the file they were written with, and a wrong
// password must not.
TEST_F(PdfDocumentTest, NonLatinPasswordsRoundTrip)
{
    const auto source = openNumbered(QStringLiteral("plain.pdf"), 1);
    ASSERT_TRUE(source);
    for (const QString& password : {QStringLiteral("grüße"), QStringLiteral("пароль")}) {
        SCOPED_TRACE(password.toStdString());
        ASSERT_TRUE(source->write(url(QStringLiteral("enc.pdf")), {{QString(kCGPDFContextUserPassword), password}}));
        const auto doc = PdfDocument::open(url(QStringLiteral("enc.pdf")));
        ASSERT_TRUE(doc && doc->isLocked());
        EXPECT_FALSE(doc->unlock(QStringLiteral("x")));
        EXPECT_TRUE(doc->unlock(password));
    }
}

// Document information, including non-Latin characters and parentheses, is written from write
// options. It is read back both by the inspector and through information(), and it applies only to
// that one write.
TEST_F(PdfDocumentTest, WritesDocumentInformationAsTextStrings)
{
    const auto doc = openNumbered(QStringLiteral("a.pdf"), 1);
    ASSERT_TRUE(doc);
    const QString title = QStringLiteral("Über 日本語 – Σ");
    ASSERT_TRUE(doc->write(url(QStringLiteral("info.pdf")),
                           {{QString(kCGPDFContextTitle), title},
                            {QString(kCGPDFContextAuthor), QStringLiteral("Ann (Smith)")},
                            {QString(kCGPDFContextSubject), QStringLiteral("Tests")},
                            {QString(kCGPDFContextKeywords), QStringLiteral("a, b")},
                            {QString(kCGPDFContextCreator), QStringLiteral("Maker")}}));
    const auto facts = testsupport::inspectPdf(path(QStringLiteral("info.pdf")));
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->title, title);
    EXPECT_EQ(facts->author, QStringLiteral("Ann (Smith)"));
    EXPECT_EQ(facts->subject, QStringLiteral("Tests"));
    EXPECT_EQ(facts->keywords, QStringLiteral("a, b"));

    const auto reopened = PdfDocument::open(url(QStringLiteral("info.pdf")));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->information(QStringLiteral("Title")), title);
    EXPECT_EQ(reopened->information(QStringLiteral("Creator")), QStringLiteral("Maker"));
    // A key that is not present gives an empty string.
    EXPECT_EQ(reopened->information(QStringLiteral("Nothing")), QString());

    // Write options apply to that write only.
    const QString before = doc->information(QStringLiteral("Title"));
    // The fixture's own title differs from the option, so a change that stuck would show up here.
    EXPECT_NE(before, title);
    ASSERT_TRUE(doc->write(url(QStringLiteral("again.pdf"))));
    EXPECT_EQ(doc->information(QStringLiteral("Title")), before);
}

TEST_F(PdfDocumentTest, AReproducibleBuildWritesTheSameFileTwice)
{
    // Qt's writer gave the document its creation time and an identifier
    // drawn at random.
    const auto doc = openNumbered(QStringLiteral("a.pdf"), 2);
    ASSERT_TRUE(doc);
    const QString created = doc->information(QStringLiteral("CreationDate"));
    ASSERT_FALSE(created.isEmpty());
    // With SOURCE_DATE_EPOCH set, two writes of the same document must be identical byte for byte,
    // and an encrypted write must still succeed. The variable is cleared before any ASSERT can
    // return early, so it cannot leak into later tests.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    const bool written = doc->write(url(QStringLiteral("1.pdf"))) && doc->write(url(QStringLiteral("2.pdf")));
    const bool encrypted
        = doc->write(url(QStringLiteral("locked.pdf")), {{QString(kCGPDFContextUserPassword), QStringLiteral("u")}});
    qunsetenv("SOURCE_DATE_EPOCH");
    ASSERT_TRUE(written);
    EXPECT_TRUE(encrypted);
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("1.pdf"))),
              testsupport::readFile(path(QStringLiteral("2.pdf"))));
    const auto reread = PdfDocument::open(url(QStringLiteral("1.pdf")));
    ASSERT_TRUE(reread);
    // The written CreationDate is the one formed from SOURCE_DATE_EPOCH, not the document's own.
    EXPECT_EQ(reread->information(QStringLiteral("CreationDate")), QStringLiteral("D:20231114221320Z"));
    EXPECT_EQ(trimmed(texts(QStringLiteral("1.pdf"))), (QStringList{"Page 1", "Page 2"}));
    // The document itself keeps its own date.
    EXPECT_EQ(doc->information(QStringLiteral("CreationDate")), created);
}

// A failed write must leave an existing destination untouched, and a good write replaces it
// without leaving extra files.
TEST_F(PdfDocumentTest, FailedWriteLeavesDestinationAlone)
{
    const QByteArray previous = "previous contents";
    testsupport::writeFile(path(QStringLiteral("keep.pdf")), previous);
    // Makes a locked document by writing a copy with a user password and reopening it; the
    // unencrypted source stays inside the lambda.
    const auto locked = [&] {
        const auto source = openNumbered(QStringLiteral("plain.pdf"), 1);
        source->write(url(QStringLiteral("locked.pdf")), {{QString(kCGPDFContextUserPassword), QStringLiteral("u")}});
        return PdfDocument::open(url(QStringLiteral("locked.pdf")));
    }();
    ASSERT_TRUE(locked && locked->isLocked());
    // Writing a locked document fails, and keep.pdf still holds its earlier bytes.
    EXPECT_FALSE(locked->write(url(QStringLiteral("keep.pdf"))));
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("keep.pdf"))), previous);

    const auto doc = openNumbered(QStringLiteral("b.pdf"), 1);
    // A write into a missing folder fails, and so does a write to a path that is a folder.
    EXPECT_FALSE(doc->write(url(QStringLiteral("no/such/folder/out.pdf"))));
    EXPECT_FALSE(doc->write(QUrl::fromLocalFile(m_dir.path())));
    // A good write replaces the file and leaves no temporary behind.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_TRUE(doc->write(url(QStringLiteral("keep.pdf"))));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_EQ(qpdfPageCount(path(QStringLiteral("keep.pdf"))), 1);
}

// Four threads each create, fill, rotate, read, render and write their own documents five times,
// each thread to its own file. Failures go into an atomic counter, which the main thread checks
// after all threads finish.
TEST_F(PdfDocumentTest, DocumentsOnDifferentThreadsWorkConcurrently)
{
    const QByteArray bytes = pdftest::makeNumberedPdf(5);
    std::atomic<int> failures{0};
    QList<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([&, t] {
            for (int round = 0; round < 5; ++round) {
                const auto doc = PdfDocument::fromData(bytes);
                const auto merged = PdfDocument::create();
                if (!doc || !merged) {
                    ++failures;
                    continue;
                }
                for (int i = 0; i < doc->pageCount(); ++i)
                    merged->insertPage(doc->page(i), i);
                merged->page(0).setRotation(90);
                if (merged->page(4).text().trimmed() != QStringLiteral("Page 5")
                    || merged->page(1).render(QRectF(0, 0, 200, 300), 0.5).isNull()
                    || !merged->write(url(QStringLiteral("t%1.pdf").arg(t))))
                    ++failures;
            }
        });
        threads.last()->start();
    }
    // Each thread is waited for before it is deleted, because deleting a QThread that is still
    // running is not allowed.
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace

// With the soft limit on open files lowered to 128, 300 file-backed sources are opened and merged.
// The test passes only if a descriptor is not held for every source at once.
TEST_F(PdfDocumentTest, MergesMoreInputsThanTheSoftDescriptorLimit)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 1024)
        GTEST_SKIP() << "the hard descriptor limit is too low to tell";
    rlimit low = saved;
    low.rlim_cur = 128;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);

    const QByteArray bytes = pdftest::makeNumberedPdf(1);
    const auto merged = PdfDocument::create();
    for (int i = 0; i < 300; ++i) {
        const auto doc = PdfDocument::open(testsupport::writeFile(path(QStringLiteral("fd%1.pdf").arg(i)), bytes));
        ASSERT_TRUE(doc) << i;
        merged->insertPage(doc->page(0), merged->pageCount());
    }
    const bool written = merged->write(url(QStringLiteral("many.pdf")));
    // The limit is restored before any assertion, because a failing ASSERT would return and leave
    // the process at 128.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(written);
    EXPECT_EQ(qpdfPageCount(path(QStringLiteral("many.pdf"))), 300);
}
