/*
 * Tests reading styled text from PDF pages. fontLookFromName turns an embedded font name into a
 * family, a QFont weight and a slant. attributedText on a PdfPage gives a QTextDocument whose runs
 * carry each piece's family, size, weight, slant and colour. Pages are read through a
 * PageTextProcess owned by the document. The tests show that reading ahead still gives each page
 * its own text, that a page too large is refused and the next is read by a new process, and that
 * an endless page ends at its time limit or at once when a cancel callback returns true, its
 * process ended either way.
 */
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfFontName_p.h"
#include "tests/platform/pdf/PdfTestFixtures.h"
#include "tests/support/HostilePdf.h"
#include "tests/support/StyledTextPdf.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <csignal>

using platform::pdf::FontLook;
using platform::pdf::fontLookFromName;
using platform::pdf::PageTextOutcome;
using platform::pdf::PdfDocument;

namespace {

TEST(FontLookFromNameTest, ReadsFamilyWeightAndSlant)
{
    struct Case {
        const char* name;
        const char* family;
        int weight;
        bool italic;
    };
    // As the rows expect, a six-letter subset prefix and its plus sign are dropped, and weight and
    // slant come from a tail after a hyphen or comma or run straight on. MT and PS tails are
    // dropped and joined words are spaced out; a name of only a prefix, or none, gives an empty
    // family of normal weight.
    const Case cases[] = {
        {"ABCDEF+DejaVuSans-BoldOblique", "DejaVu Sans", QFont::Bold, true},
        {"DejaVuSerif", "DejaVu Serif", QFont::Normal, false},
        {"Helvetica", "Helvetica", QFont::Normal, false},
        {"TimesNewRomanPS-BoldItalicMT", "Times New Roman", QFont::Bold, true},
        {"ArialMT", "Arial", QFont::Normal, false},
        {"Arial,BoldItalic", "Arial", QFont::Bold, true},
        {"ArialBold", "Arial", QFont::Bold, false},
        {"MinionPro-SemiboldIt", "Minion Pro", QFont::DemiBold, true},
        {"NimbusRomNo9L-ReguItal", "Nimbus Rom No9L", QFont::Normal, true},
        {"Calibri-Light", "Calibri", QFont::Light, false},
        {"Courier-ExtraBold", "Courier", QFont::ExtraBold, false},
        {"ABCDEF+", "", QFont::Normal, false},
        {"", "", QFont::Normal, false},
    };
    for (const Case& c : cases) {
        const FontLook look = fontLookFromName(QString::fromUtf8(c.name));
        EXPECT_EQ(look.family, QString::fromUtf8(c.family)) << c.name;
        EXPECT_EQ(look.weight, c.weight) << c.name;
        EXPECT_EQ(look.italic, c.italic) << c.name;
    }
}

class PdfAttributedTextTest : public testsupport::TemporaryFolderTest { };

TEST_F(PdfAttributedTextTest, GivesEachRunItsFontSizeAndColour)
{
    ASSERT_TRUE(testsupport::writeStyledTextPdf(path("styled.pdf"), 2));
    const auto document = PdfDocument::open(url("styled.pdf"));
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 2);
    const auto read = document->page(1).attributedText();
    ASSERT_TRUE(read);
    // document() hands back a QTextDocument owned by the caller.
    const std::unique_ptr<QTextDocument> text = read->document();
    EXPECT_EQ(text->toPlainText(),
              QStringLiteral("Chapter 2\nPlain words then bold words and italic words and red words end."));

    // Runs shorter than four characters once trimmed are skipped; every other run is looked up in
    // the read text by its trimmed words.
    for (const testsupport::StyledRun& run : testsupport::styledPageRuns(2)) {
        if (run.text.trimmed().size() < 4)
            continue;
        const QTextCharFormat format = testsupport::formatOf(*text, run.text.trimmed());
        EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("DejaVu Sans")})
            << qPrintable(run.text);
        EXPECT_DOUBLE_EQ(format.fontPointSize(), run.points) << qPrintable(run.text);
        // Any weight from Bold up counts as bold.
        EXPECT_EQ(format.fontWeight() >= QFont::Bold, run.bold) << qPrintable(run.text);
        EXPECT_EQ(format.fontItalic(), run.italic) << qPrintable(run.text);
        EXPECT_EQ(format.foreground().color().rgb(), run.color.rgb()) << qPrintable(run.text);
    }
}

TEST_F(PdfAttributedTextTest, ReadsAPageOfDataAndNothingOfANullPage)
{
    const auto document = PdfDocument::fromData(pdftest::makeNumberedPdf(1));
    ASSERT_TRUE(document);
    const auto text = document->page(0).attributedText();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->document()->toPlainText(), QStringLiteral("Page 1"));
    // A default-constructed page gives no text.
    EXPECT_FALSE(platform::pdf::PdfPage().attributedText());
}

// Pages read one after the other are read ahead by further processes: each
// page still gets its own text, in order, out of order and again.
TEST_F(PdfAttributedTextTest, PagesReadAheadKeepTheirOwnText)
{
    constexpr int kPages = 12;
    const auto document = PdfDocument::fromData(pdftest::makeNumberedPdf(kPages));
    ASSERT_TRUE(document);
    const auto textOf = [&](int index) {
        const auto text = document->page(index).attributedText();
        return text ? text->document()->toPlainText() : QStringLiteral("<none>");
    };
    // Six pages are read in a row, then the order jumps ahead, back and forward, repeats page 12
    // and returns to the first, so text read ahead for one index must never be handed to another.
    for (const int index : {0, 1, 2, 3, 4, 5, 9, 3, 10, 11, 11, 0})
        EXPECT_EQ(textOf(index), QStringLiteral("Page %1").arg(index + 1)) << index;
}

QString firstPageText(const PdfDocument& document)
{
    const auto text = document.page(0).attributedText();
    return text ? text->document()->toPlainText() : QStringLiteral("<none>");
}

// A page that would take more memory than a page may ends its process: it
// is refused, and the next page is read by a new one.
TEST_F(PdfAttributedTextTest, AHugePageIsRefusedAndTheDocumentsOtherPagesStillRead)
{
    const auto document = PdfDocument::fromData(testsupport::pdfWithHugeStringPage());
    ASSERT_TRUE(document);
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_EQ(firstPageText(*document), QStringLiteral("First page words"));
    // Starting from Read shows that the call itself set Refused.
    PageTextOutcome outcome = PageTextOutcome::Read;
    EXPECT_FALSE(document->page(1).attributedText({}, &outcome));
    EXPECT_EQ(outcome, PageTextOutcome::Refused);
    // Reading the first page again after the refusal needs a new process, since the old one ended.
    EXPECT_EQ(firstPageText(*document), QStringLiteral("First page words"));
}

// A page that would keep Poppler busy for ever is given up at its time, or
// at once when cancelled; its process is ended either way.
TEST_F(PdfAttributedTextTest, AnEndlessPageEndsAtItsTimeOrWhenCancelled)
{
    const auto document = PdfDocument::fromData(testsupport::pdfWithEndlessPage());
    ASSERT_TRUE(document);
    platform::pdf::PageTextProcess* process = document->impl().pageTextProcess();
    ASSERT_NE(process, nullptr);
    // The endless page must be given up once 1.5 seconds have passed, leaving no process (pid -1).
    process->setTimeLimit(std::chrono::milliseconds(1500));
    PageTextOutcome outcome = PageTextOutcome::Read;
    EXPECT_FALSE(document->page(1).attributedText({}, &outcome));
    EXPECT_EQ(outcome, PageTextOutcome::Refused);
    EXPECT_EQ(process->pid(), -1);

    // Ten minutes keeps the time limit out of the way, so the next failure can only come from
    // cancelling.
    process->setTimeLimit(std::chrono::minutes(10));
    EXPECT_EQ(firstPageText(*document), QStringLiteral("First page words"));
    const pid_t reader = process->pid();
    ASSERT_GT(reader, 0);
    QElapsedTimer clock;
    clock.start();
    // The cancel callback starts answering true after 300 ms, and the outcome must then be
    // Cancelled, not Refused.
    EXPECT_FALSE(document->page(1).attributedText([&] { return clock.elapsed() > 300; }, &outcome));
    EXPECT_EQ(outcome, PageTextOutcome::Cancelled);
    EXPECT_EQ(process->pid(), -1);
    // kill with signal 0 only checks that the pid exists; a non-zero result means the reader is
    // gone.
    EXPECT_NE(kill(reader, 0), 0) << "the process still runs";
}

} // namespace
