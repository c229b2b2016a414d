/*
 * Checks that plain text printed by the straight road, printStraightPlainText, matches the same
 * text set in a QTextDocument and printed by printToPdfDocument: the same printed counts, page
 * count, fonts, page sizes and line text, and each word within a hundredth of a point. Seeded
 * generators make long, varied texts, so every run compares the same pages. Each PDF is written to
 * the temporary folder and read back with Poppler, whose text boxes and renderings the helpers
 * turn into sorted word lists, font lists and ink counts. Other tests check that the straight road
 * turns some text away and leaves it untouched, that every line of a long document stays inside
 * the margins, and that printPlainTextFile prints text files but answers no value for RTF.
 */
#include "platform/text/PlainTextPrinter.h"
#include "platform/DictionaryKeys.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/text/PlainTextReader.h"
#include "platform/text/TextPrinter.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QColor>
#include <QFont>
#include <QRegularExpression>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include <memory>
#include <random>

using platform::text::PrintSettings;

namespace {

// Sizes and margins are in points and are stored as given; landscape is only a flag set beside
// them, and the width and height are not swapped here.
PrintSettings paper(double width, double height, double left, double right, double top, double bottom,
                    bool landscape = false)
{
    PrintSettings settings;
    settings.paperSize = QSizeF(width, height);
    settings.landscape = landscape;
    settings.leftMargin = left;
    settings.rightMargin = right;
    settings.topMargin = top;
    settings.bottomMargin = bottom;
    return settings;
}

// Some three hundred and fifty A4 pages of longText.
constexpr int kParagraphs = 2700;

// Paragraphs of words of every length, some long enough to wrap over many
// lines, some single words longer than a line, tabs, runs of spaces, empty
// paragraphs and the three kinds of line end; the same text on every run.
QString longText(int paragraphs)
{
    // A fixed seed gives the same text on every run, so page counts and word places can be
    // compared and a failure repeats.
    std::mt19937 random(20240611);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789\u00e9\u00e8\u00fc\u00df\u00e7\u00f1\u00c5\u00d8");
    const QString marks = QStringLiteral(",.;:!?-()\"'/&%$\u20ac\u00a3\u00bb\u00ab");
    const QString lineEnds[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    // pick(below) answers 0 to below-1 from one raw draw; below must be positive, since the
    // modulus would otherwise divide by zero.
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        // One paragraph in ten is empty. Of the rest, one in eight is long, 60 to 259 words
        // wrapping over many lines, and the others have 1 to 14 words.
        const int words = pick(10) == 0 ? 0 : pick(8) == 0 ? 60 + pick(200) : 1 + pick(14);
        for (int w = 0; w < words; ++w) {
            // One word in forty is 90 to 289 characters, the single words that can overrun a line
            // and must be broken inside; the others are 1 to 12 characters.
            const int length = pick(40) == 0 ? 90 + pick(200) : 1 + pick(12);
            for (int c = 0; c < length; ++c)
                text += letters.at(pick(int(letters.size())));
            if (pick(5) == 0)
                text += marks.at(pick(int(marks.size())));
            // Of twelve gaps, one is a tab, one a run of two spaces, one a no-break space, and the
            // other nine are single spaces.
            const int gap = pick(12);
            text += gap == 0 ? QStringLiteral("\t")
                : gap == 1   ? QStringLiteral("  ")
                : gap == 2   ? QStringLiteral("\u00a0")
                             : QStringLiteral(" ");
        }
        // Six paragraphs in seven end with \n; the seventh ends with \r\n or \r, each equally
        // likely.
        text += lineEnds[pick(7) == 0 ? 1 + pick(2) : 0];
    }
    return text;
}

// Paragraphs of prose in many scripts: accents precomposed and combining,
// Greek, Cyrillic, Hebrew and Arabic (whole paragraphs and words amid
// others), Chinese and emoji from fonts that stand in for the text's own,
// characters no font has, line separators, joiners and marks of byte order,
// wrapping over many lines and not; page breaks and soft hyphens in
// paragraphs of their own. Chinese only when asked for: the fonts that have
// it have no bold or italic face.
QString proseOfManyScripts(int paragraphs, bool chinese)
{
    // Index order matters below: 5 and 6 are the Hebrew and Arabic pieces that the lone-paragraph
    // case picks from, and 7 is the Chinese piece that chinese set to false leaves out.
    const QString pieces[] = {
        QStringLiteral("Copyright \u00a9 2004 Jo\u00e3o Gon\u00e7alves and \u0141ukasz \u017b\u00f3\u0142w;"),
        QStringLiteral("\u201cquoted\u201d \u2014 dashes \u2013 and \u2022 bullets \u2122"),
        QStringLiteral("cafe\u0301 nai\u0308ve Vi\u1ec7t Nam \u0259"),
        QStringLiteral("\u0394\u03b9\u03b1\u03b2\u03ac\u03c3\u03c4\u03b5 "
                       "\u03c0\u03c1\u03bf\u03c3\u03b5\u03ba\u03c4\u03b9\u03ba\u03ac"),
        QStringLiteral(
            "\u041b\u0438\u0446\u0435\u043d\u0437\u0438\u044f \u0441\u0432\u043e\u0431\u043e\u0434\u043d\u0430\u044f"),
        QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"),
        QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
        QStringLiteral("\u6587\u6cc9\u9a7f\u5fae\u7c73\u9ed1"),
        QStringLiteral("smile \U0001F600 and \u0d2a\u0d30\u0d4d"),
        QStringLiteral("one\u2028two"),
        QStringLiteral("zero\u200dwidth\ufeffmarks"),
        QStringLiteral("\tindented\tby tabs"),
    };
    // A second fixed seed, so the prose is also the same on every run.
    std::mt19937 random(20250302);
    const auto pick = [&](int below) { return int(random() % unsigned(below)); };
    QString text;
    for (int p = 0; p < paragraphs; ++p) {
        // Now and then a paragraph of Hebrew or Arabic alone, a page break or
        // words of soft hyphens.
        switch (pick(16)) {
        // Three values in sixteen make a paragraph of their own and skip the word loop. They are
        // two Hebrew or Arabic pieces, a form feed alone on its line, or one to three lines of
        // soft-hyphenated words with a form feed and a vertical tab inside them.
        case 0:
            text += pieces[5 + pick(2)] + QLatin1Char(' ') + pieces[5 + pick(2)] + QLatin1Char('\n');
            continue;
        case 1:
            text += QStringLiteral("\f\n");
            continue;
        case 2:
            text
                += QStringLiteral("hy\u00adphen\u00adated\u00adwords\u00adare\u00adlong\u00adenough\u00adto\u00adbreak "
                                  "page\fbreak and\vtab \u0394\u03b9\u03b1 \u00e9\n")
                       .repeated(1 + pick(3));
            continue;
        default:
            break;
        }
        // One paragraph in six is empty. Of the rest, one in five has 20 to 59 pieces and the
        // others have 1 to 6.
        const int words = pick(6) == 0 ? 0 : pick(5) == 0 ? 20 + pick(40) : 1 + pick(6);
        for (int w = 0; w < words; ++w) {
            const QString& piece = pieces[pick(int(std::size(pieces)))];
            // The test compares addresses, not text, to find the Chinese piece. When chinese is
            // false that draw is still made but nothing is added, so the random sequence is the
            // same either way and such a paragraph simply comes out one piece short.
            if (chinese || &piece != &pieces[7])
                text += piece + QLatin1Char(' ');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

// Builds attributes the way both roads take them: a font and a foreground colour, keyed by the
// platform's dictionary keys.
QVariantMap look(const QString& family, double size, bool bold, bool italic, const QColor& color)
{
    QFont font(family);
    font.setPointSizeF(size);
    font.setBold(bold);
    font.setItalic(italic);
    return {{platform::keys::NSFontAttributeName, font}, {platform::keys::NSForegroundColorAttributeName, color}};
}

// The names are sorted so two PDFs compare whatever order Poppler lists their fonts in.
// allEmbedded turns false if any font is not embedded, and it stays true for a PDF with no fonts.
struct Fonts {
    QStringList names;
    bool allEmbedded = true;
};

Fonts fontsOf(Poppler::Document& document)
{
    Fonts fonts;
    for (const Poppler::FontInfo& font : document.fonts()) {
        fonts.names << font.name();
        fonts.allEmbedded = fonts.allEmbedded && font.isEmbedded();
    }
    fonts.names.sort();
    return fonts;
}

// Where each word of a page lies.
QList<QRectF> wordBoxes(Poppler::Page& page)
{
    QList<QRectF> boxes;
    for (const auto& box : page.textList())
        boxes << box->boundingBox();
    return boxes;
}

struct Word {
    QString text;
    QRectF box;
};

// The words of a page line by line, left to right.
QList<Word> wordsOf(Poppler::Page& page)
{
    QList<Word> words;
    for (const auto& box : page.textList())
        words.append({box->text(), box->boundingBox()});
    // Lines apart by a quarter of a point at least.
    const auto key = [](const Word& word) { return std::make_pair(qRound(word.box.top() * 4), word.box.left()); };
    // Words sort by top rounded to quarter points, then by left edge; the stable sort keeps
    // Poppler's order for ties. For example, tops 100.05 and 100.1 both round to 400, so the two
    // words share a line and are ordered by their left edges.
    std::stable_sort(words.begin(), words.end(), [&](const Word& a, const Word& b) { return key(a) < key(b); });
    return words;
}

// The dark pixels of a page drawn at 144 dots an inch.
int inkOf(Poppler::Page& page)
{
    // The page is rendered at 144 dpi and converted to 8-bit grey; each pixel darker than 128
    // counts as ink.
    const QImage image = page.renderToImage(144, 144).convertToFormat(QImage::Format_Grayscale8);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.constScanLine(y)[x] < 128;
    return count;
}

std::string collapsedSpaces(QString text)
{
    // The pattern is static so it compiles once. Each run of two or more spaces becomes one, and
    // the result is a std::string so gtest prints both sides when they differ.
    static const QRegularExpression spaces(QStringLiteral(" {2,}"));
    return text.replace(spaces, QStringLiteral(" ")).toStdString();
}

class PlainTextPrinterTest : public testsupport::TemporaryFolderTest {
protected:
    // The text printed through a rich text document, as any text is.
    std::shared_ptr<platform::pdf::PdfDocument> printAsDocument(const QString& text, const QVariantMap& attributes,
                                                                const PrintSettings& settings, QList<int>* printed)
    {
        QTextDocument document;
        platform::text::setPlainTextDocument(document, text);
        // Every character from 0 to the character count gets the same attributes, so the document
        // matches what the straight road is given.
        platform::text::addAttributes(document, attributes, 0, platform::text::characterCount(document));
        // printed receives the same kind of list that the straight road fills, and the first test
        // compares the two whole.
        return platform::text::printToPdfDocument(document, settings, printed);
    }

    std::unique_ptr<Poppler::Document> written(const platform::pdf::PdfDocument& document, const QString& name)
    {
        // Answers null if the write fails; otherwise it answers whatever Poppler loads from the
        // written path.
        if (!document.write(url(name)))
            return nullptr;
        return Poppler::Document::load(path(name));
    }
};

TEST_F(PlainTextPrinterTest, TextPrintsStraightAsARichTextDocumentOfItPrints)
{
    // The long text is generated once, and the smaller cases cut it with left(), so they start
    // with the same paragraphs.
    const QString text = longText(kParagraphs);
    const QString prose = proseOfManyScripts(600, true);
    // The bold and italic prose cases use text without Chinese, because the fonts that have
    // Chinese lack those faces; only the default-font case has it.
    const QString proseWithoutChinese = proseOfManyScripts(200, false);
    const struct {
        const char* name;
        QString text;
        QVariantMap attributes;
        PrintSettings settings;
    } cases[] = {
        {"hundreds of A4 pages in the plain-text font", text, {}, paper(595.3, 841.9, 72, 72, 72, 72)},
        {"serif bold italic in colour, landscape, uneven margins", text.left(120000),
         look(QStringLiteral("DejaVu Serif"), 10.5, true, true, QColor(200, 30, 40)),
         paper(612.45, 791.6, 36.5, 18.25, 50.75, 12.125, true)},
        {"fixed pitch on a narrow page", text.left(60000),
         look(QStringLiteral("DejaVu Sans Mono"), 9, false, false, Qt::black), paper(300, 420, 20, 20, 30, 30)},
        {"prose of many scripts", prose, {}, paper(595.3, 841.9, 72, 72, 72, 72)},
        {"prose of many scripts in serif bold, landscape", proseWithoutChinese,
         look(QStringLiteral("DejaVu Serif"), 11, true, false, QColor(0, 0, 120)),
         paper(595.3, 841.9, 40, 40, 50, 50, true)},
        {"prose of many scripts in italic", proseWithoutChinese,
         look(QStringLiteral("DejaVu Sans"), 10, false, true, Qt::black), paper(595.3, 841.9, 72, 72, 72, 72)},
        {"one short line", QStringLiteral("Just one line."), {}, paper(595.3, 841.9, 72, 72, 72, 72)},
        {"right to left",
         QStringLiteral("Hello \u05e9\u05dc\u05d5\u05dd world"),
         {},
         paper(595.3, 841.9, 72, 72, 72, 72)},
        {"characters only other fonts have", QStringLiteral("\u4e2d\u6587"), {}, paper(595.3, 841.9, 72, 72, 72, 72)},
        {"only spaces", QStringLiteral("   \n \u00a0 \n"), {}, paper(595.3, 841.9, 72, 72, 72, 72)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> straightCounts, documentCounts;
        // The straight road takes a non-const reference, so a copy goes in and c.text stays as it
        // was for the document road.
        QString printed = c.text;
        const auto straight
            = platform::text::printStraightPlainText(printed, c.attributes, c.settings, &straightCounts);
        // has_value means the straight road took the text; the inner value is the PDF document,
        // and it must not be null.
        ASSERT_TRUE(straight.has_value()) << "the text is for the straight road";
        ASSERT_TRUE(*straight);
        const auto document = printAsDocument(c.text, c.attributes, c.settings, &documentCounts);
        ASSERT_TRUE(document);
        // Both roads must report equal counts, compared element by element.
        EXPECT_EQ(straightCounts, documentCounts);

        const auto ours = written(**straight, QStringLiteral("straight.pdf"));
        const auto theirs = written(*document, QStringLiteral("document.pdf"));
        ASSERT_TRUE(ours && theirs);
        ASSERT_EQ(ours->numPages(), theirs->numPages());
        const Fonts ourFonts = fontsOf(*ours), theirFonts = fontsOf(*theirs);
        // The lists are joined into one string so that a mismatch prints both in full.
        EXPECT_EQ(ourFonts.names.join(u", ").toStdString(), theirFonts.names.join(u", ").toStdString());
        EXPECT_TRUE(ourFonts.allEmbedded);
        for (int index = 0; index < ours->numPages(); ++index) {
            SCOPED_TRACE(index);
            const std::unique_ptr<Poppler::Page> page = ours->page(index), other = theirs->page(index);
            ASSERT_TRUE(page && other);
            EXPECT_EQ(page->pageSizeF(), other->pageSizeF());
            // The lines read the same, spaces standing for gaps counted
            // alike: how many a gap is worth turns on millionths of a point.
            ASSERT_EQ(collapsedSpaces(page->text(QRectF())), collapsedSpaces(other->text(QRectF())));
            // And every word stands where the document road puts it, in
            // whatever order the reader finds the words of lines in other
            // fonts.
            const QList<Word> words = wordsOf(*page), otherWords = wordsOf(*other);
            ASSERT_EQ(words.size(), otherWords.size());
            // Words pair up by their place in the sorted lists, so one missing word would shift
            // every pair after it; the size check above catches that first.
            for (qsizetype w = 0; w < words.size(); ++w) {
                ASSERT_EQ(words[w].text.toStdString(), otherWords[w].text.toStdString());
                ASSERT_NEAR(words[w].box.left(), otherWords[w].box.left(), 0.01);
                ASSERT_NEAR(words[w].box.top(), otherWords[w].box.top(), 0.01);
                ASSERT_NEAR(words[w].box.right(), otherWords[w].box.right(), 0.01);
            }
        }
        // Only the full long text, picked out by its length, must reach more than 300 pages; the
        // cut texts are far shorter.
        if (c.text.size() == text.size()) {
            EXPECT_GT(ours->numPages(), 300);
        }
    }
}

TEST_F(PlainTextPrinterTest, CharactersNoFontHasPrintAsBoxesAsInTheDocument)
{
    // Malayalam, which none of the fonts the tests rely on has.
    const QString text = QStringLiteral("box \u0d2a\u0d30\u0d35 box\n\u0d2a");
    const PrintSettings a4 = paper(595.3, 841.9, 72, 72, 72, 72);
    QString printed = text;
    // Default attributes and no printed list: this test compares only the text and the ink.
    const auto straight = platform::text::printStraightPlainText(printed, {}, a4);
    ASSERT_TRUE(straight.has_value() && *straight);
    const auto document = printAsDocument(text, {}, a4, nullptr);
    ASSERT_TRUE(document);
    const auto ours = written(**straight, QStringLiteral("straight.pdf"));
    const auto theirs = written(*document, QStringLiteral("document.pdf"));
    ASSERT_TRUE(ours && theirs);
    const std::unique_ptr<Poppler::Page> page = ours->page(0), other = theirs->page(0);
    ASSERT_TRUE(page && other);
    EXPECT_EQ(collapsedSpaces(page->text(QRectF())), collapsedSpaces(other->text(QRectF())));
    // The text alone can't show whether a box was drawn for each missing character, so ink is
    // compared. The document page must have some, and the straight page must lie within 2 percent
    // of it: with 5000 dark pixels, within 100.
    const int ink = inkOf(*page), otherInk = inkOf(*other);
    EXPECT_GT(otherInk, 0);
    EXPECT_NEAR(ink, otherInk, otherInk / 50);
}

TEST_F(PlainTextPrinterTest, EveryLineOfALongDocumentLiesWithinAPage)
{
    // Laid out step by step, a long document now and then had a line lie
    // across the foot of a page, cut off on both.
    const PrintSettings a4 = paper(595.3, 841.9, 72, 72, 72, 72);
    const auto document = printAsDocument(longText(kParagraphs), {}, a4, nullptr);
    ASSERT_TRUE(document);
    const auto pdf = written(*document, QStringLiteral("long.pdf"));
    ASSERT_TRUE(pdf);
    ASSERT_GT(pdf->numPages(), 300);
    for (int index = 0; index < pdf->numPages(); ++index) {
        const std::unique_ptr<Poppler::Page> page = pdf->page(index);
        ASSERT_TRUE(page);
        for (const QRectF& box : wordBoxes(*page)) {
            // Half a point of slack is allowed for rounding in Poppler's boxes; 841.9 is the A4
            // height that paper was given.
            ASSERT_GE(box.top(), a4.topMargin - 0.5) << "page " << index;
            ASSERT_LE(box.bottom(), 841.9 - a4.bottomMargin + 0.5) << "page " << index;
        }
    }
}

TEST_F(PlainTextPrinterTest, OtherTextIsLeftToTheDocumentRoad)
{
    const PrintSettings a4 = paper(595.3, 841.9, 72, 72, 72, 72);
    const QVariantMap bold = look(QStringLiteral("DejaVu Serif"), 11, true, false, Qt::black);
    const QVariantMap italic = look(QStringLiteral("DejaVu Sans"), 11, false, true, Qt::black);
    // The last three cases have pages with no workable layout. Margins of 47 and 47 on 100 leave 6
    // points for a W. A 30-point page less 20 of margins leaves 10 points for a line. Margins of
    // 100 and 100 on 200 leave no width at all.
    const struct {
        const char* name;
        QString text;
        PrintSettings settings;
        QVariantMap attributes;
    } cases[] = {
        {"an inline object", QStringLiteral("picture \ufffc here"), a4, {}},
        {"a frame", QStringLiteral("framed \ufdd0 text \ufdd1"), a4, {}},
        {"a control on a line of glyphs of two fonts", QStringLiteral("page\fbreak \u4e2d\u6587"), a4, {}},
        {"a soft hyphen on a line of glyphs of two fonts", QStringLiteral("soft\u00adhyphen \u4e2d\u6587"), a4, {}},
        {"bold made up for a font without a bold face", QStringLiteral("Bold \u4e2d\u6587"), a4, bold},
        {"italic made up for a font without an italic face", QStringLiteral("Italic \u4e2d\u6587"), a4, italic},
        {"nothing to draw: no text", QString(), a4, {}},
        {"nothing to draw: line ends and tabs", QStringLiteral("\n\t\r\n\r\t\t"), a4, {}},
        {"a character wider than the text", QStringLiteral("WWW"), paper(100, 400, 47, 47, 10, 10), {}},
        {"a line taller than the page", QStringLiteral("text"), paper(200, 30, 10, 10, 10, 10), {}},
        {"no room for text", QStringLiteral("text"), paper(200, 200, 100, 100, 10, 10), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.text;
        // Every case must be turned away with no value, and the text must be left exactly as it
        // was, so that the document road can be handed the same string.
        EXPECT_FALSE(platform::text::printStraightPlainText(text, c.attributes, c.settings).has_value());
        EXPECT_EQ(text, c.text) << "the document road prints it";
    }
}

TEST_F(PlainTextPrinterTest, FilesOfOtherTextStillPrintTheirCharacters)
{
    // The file road takes over where the straight one stops short.
    const PrintSettings a4 = paper(595.3, 841.9, 72, 72, 72, 72);
    const QString texts[] = {
        QStringLiteral("Simple words on a line."),
        QStringLiteral("Greek \u03b1\u03b2\u03b3 and cafe\u0301."),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The path that write answers is the file that printPlainTextFile reads.
        const QString file = write(QStringLiteral("note.txt"), text.toUtf8());
        QList<int> printed;
        const auto document = platform::text::printPlainTextFile(file, {}, a4, &printed);
        ASSERT_TRUE(document.has_value());
        ASSERT_TRUE(*document);
        const auto pdf = written(**document, QStringLiteral("note.pdf"));
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->numPages(), 1);
        // Both sides are put into composed form, so the accented e reads the same whether Poppler
        // gives it as one character or as two.
        EXPECT_EQ(pdf->page(0)->text(QRectF()).trimmed().normalized(QString::NormalizationForm_C).toStdString(),
                  text.normalized(QString::NormalizationForm_C).toStdString());
        // A one-page print leaves exactly one entry in printed.
        EXPECT_EQ(printed.size(), 1);
    }
    // A file with an .rtf name and RTF content gets no value from the plain-text file road.
    EXPECT_FALSE(
        platform::text::printPlainTextFile(write(QStringLiteral("styled.rtf"), "{\\rtf1 styled}"), {}, a4).has_value())
        << "RTF has a reader of its own";
}

} // namespace
