/*
 * Round-trips one sample document through each writer and its matching reader, then checks what
 * the writers leave behind when they fail and the byte-level shape of RTF, ODT, raw plain text and
 * compound files. sampleParagraphs is the single source of the sample: sampleDocument builds a
 * QTextDocument from it and samplePlainText builds the text every reader must return, so a change
 * to one run changes both. formats pairs each writer with its reader and says whether character
 * formatting must survive; the round-trip and failed-write tests iterate that list, so a format
 * added there is covered by both.
 */
#include "platform/text/PlainTextReader.h"
#include "platform/text/PlainTextWriter.h"
#include "platform/text/odf/OdtReader.h"
#include "platform/text/odf/OdtWriter.h"
#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"
#include "platform/text/rtf/RtfdReader.h"
#include "platform/text/rtf/RtfdWriter.h"
#include "platform/text/word/CompoundFile.h"
#include "platform/text/word/CompoundFileWriter.h"
#include "platform/text/word/DocReader.h"
#include "platform/text/word/DocWriter.h"
#include "platform/text/word/DocxReader.h"
#include "platform/text/word/DocxWriter.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>

namespace text = platform::text;

namespace {

// One run of text with the character look the rich formats must carry back.
struct SampleRun {
    QString text;
    QString family;
    double points;
    bool bold, italic, underline, strikeOut;
    QColor color; // invalid: automatic
};

// Paragraphs of runs that exercise every look a writer carries and the
// characters that need escaping.
QList<QList<SampleRun>> sampleParagraphs()
{
    // Two families, so a writer's font table needs more than one entry; the RTF test expects both
    // names in it.
    const QString sans = QStringLiteral("DejaVu Sans"), serif = QStringLiteral("DejaVu Serif");
    // The empty paragraph gives an empty line, the runs of spaces check that whitespace is kept
    // inside and across runs, and the escapes paragraph mixes RTF's special characters with a tab
    // and a line separator.
    return {
        {{QStringLiteral("Heading line"), serif, 20, true, false, false, false, {}}},
        {{QStringLiteral("Plain words, "), sans, 12, false, false, false, false, {}},
         {QStringLiteral("bold words"), sans, 12, true, false, false, false, {}},
         {QStringLiteral(", "), sans, 12, false, false, false, false, {}},
         {QStringLiteral("italic words"), sans, 12, false, true, false, false, {}},
         {QStringLiteral(", "), sans, 12, false, false, false, false, {}},
         {QStringLiteral("red words"), sans, 12, false, false, false, false, QColor(255, 0, 0)},
         {QStringLiteral(", "), sans, 12, false, false, false, false, {}},
         {QStringLiteral("underlined words"), sans, 12, false, false, true, false, {}},
         {QStringLiteral(" and "), sans, 12, false, false, false, false, {}},
         {QStringLiteral("struck words"), sans, 10.5, false, false, false, true, QColor(0, 0, 255)}},
        {{QStringLiteral("Escapes {braces} \\back\\ tab\there"), sans, 12, false, false, false, false, {}},
         {QString(QChar::LineSeparator) + QStringLiteral("next line"), sans, 12, false, false, false, false, {}}},
        {},
        {{QStringLiteral("  leading, two  and three   spaces "), sans, 12, false, false, false, false, {}},
         {QStringLiteral(" across runs "), sans, 12, true, false, false, false, {}}},
        {{QStringLiteral("Unicode é ü ß € 漢字 ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" done"), serif,
          14, false, true, false, false, QColor(0, 128, 0)}},
    };
}

// Builds one block per sample paragraph, with each run inserted in its own character format.
std::unique_ptr<QTextDocument> sampleDocument()
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QTextCursor cursor(document.get());
    bool first = true;
    for (const QList<SampleRun>& paragraph : sampleParagraphs()) {
        // A new document already has one empty block, so a block is inserted only between
        // paragraphs: six paragraphs take five insertBlock calls.
        if (!first)
            cursor.insertBlock();
        first = false;
        for (const SampleRun& run : paragraph) {
            // A fresh format per run with every property set, so nothing is inherited from the run
            // before it; a foreground is set only for a valid colour, leaving automatic runs
            // without one.
            QTextCharFormat format;
            format.setFontFamilies({run.family});
            format.setFontPointSize(run.points);
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            format.setFontStrikeOut(run.strikeOut);
            if (run.color.isValid())
                format.setForeground(run.color);
            cursor.insertText(run.text, format);
        }
    }
    return document;
}

QString samplePlainText()
{
    QStringList lines;
    for (const QList<SampleRun>& paragraph : sampleParagraphs()) {
        QString line;
        for (const SampleRun& run : paragraph)
            line += run.text;
        // The line separator becomes a line feed because the round-trip compares against the read
        // document's toPlainText, where it comes out that way.
        lines << line.replace(QChar::LineSeparator, QLatin1Char('\n'));
    }
    // Joining with line feeds turns the empty paragraph into an empty line between two of them.
    return lines.join(QLatin1Char('\n'));
}

// When rich is false only the plain text is compared, not the character formats.
struct Format {
    const char* name;
    const char* file;
    std::function<bool(const QTextDocument&, const QString&)> write;
    std::function<bool(const QString&, QTextDocument&)> read;
    bool rich;
};

// Plain text appears twice, once per encoding, and both are read by readPlainText, so the
// round-trip needs that reader to recover the same text from UTF-8 and from UTF-16 bytes.
QList<Format> formats()
{
    return {
        {"UTF-8", "out.txt",
         [](const QTextDocument& d, const QString& p) {
             return text::writePlainText(d, p, text::PlainTextEncoding::Utf8);
         },
         text::readPlainText, false},
        {"UTF-16", "out16.txt",
         [](const QTextDocument& d, const QString& p) {
             return text::writePlainText(d, p, text::PlainTextEncoding::Utf16);
         },
         text::readPlainText, false},
        {"RTF", "out.rtf", text::writeRtf, text::readRtf, true},
        {"RTFD", "out.rtfd", text::writeRtfd, text::readRtfd, true},
        {"DOC", "out.doc", text::writeDoc, text::readDoc, true},
        {"DOCX", "out.docx", text::writeDocx, text::readDocx, true},
        {"ODT", "out.odt", text::writeOdt, text::readOdt, true},
    };
}

class TextWritersTest : public testsupport::TemporaryFolderTest { };

TEST_F(TextWritersTest, EachFormatReadsBackAsWritten)
{
    const auto document = sampleDocument();
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        const QString file = path(QString::fromLatin1(format.file));
        // Each format writes to and reads from its own file name in the temporary folder.
        ASSERT_TRUE(format.write(*document, file));
        QTextDocument read;
        ASSERT_TRUE(format.read(file, read));
        EXPECT_EQ(read.toPlainText().toStdU16String(), samplePlainText().toStdU16String());
        if (!format.rich)
            continue;
        for (const QList<SampleRun>& paragraph : sampleParagraphs()) {
            for (const SampleRun& run : paragraph) {
                const QString words = run.text.trimmed();
                // Separator runs such as ", " trim to one character and could match text
                // elsewhere, so runs under four characters are skipped, as is any run holding a
                // line separator.
                if (words.size() < 4 || words.contains(QChar::LineSeparator))
                    continue;
                SCOPED_TRACE(words.toStdString());
                // At most the first eight characters of the trimmed run, such as "Heading " for
                // "Heading line", locate the run in the read document.
                const QTextCharFormat got = testsupport::formatOf(read, words.left(8));
                // Resolving against the default font lets a property the reader left unset count
                // as the document default.
                const QFont font = got.font().resolve(read.defaultFont());
                EXPECT_EQ(font.families().value(0), run.family);
                EXPECT_DOUBLE_EQ(font.pointSizeF(), run.points);
                // Any weight from DemiBold up counts as bold, so the exact bold weight a format
                // stores does not matter.
                EXPECT_EQ(font.weight() >= QFont::DemiBold, run.bold);
                EXPECT_EQ(font.italic(), run.italic);
                EXPECT_EQ(font.underline(), run.underline);
                EXPECT_EQ(font.strikeOut(), run.strikeOut);
                // A foreground with no brush counts as automatic; invalid colours compare as 0 on
                // both sides, while explicit black gives rgb 0xff000000, so black and automatic
                // stay distinct.
                const QColor color = got.foreground().style() == Qt::NoBrush ? QColor() : got.foreground().color();
                EXPECT_EQ(color.isValid() ? color.rgb() : 0, run.color.isValid() ? run.color.rgb() : 0);
            }
        }
    }
}

TEST_F(TextWritersTest, AFailedWriteLeavesTheOldFileAlone)
{
    const auto document = sampleDocument();
    for (const Format& format : formats()) {
        SCOPED_TRACE(format.name);
        // The folder "missing" does not exist, so every writer must report failure.
        EXPECT_FALSE(format.write(*document, path(QStringLiteral("missing/") + QString::fromLatin1(format.file))));
    }
    // A folder where the file should go is never replaced by a file, nor a
    // file by a folder.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("taken.rtf"))));
    // A folder already named like the target must block writeRtf.
    EXPECT_FALSE(text::writeRtf(*document, path(QStringLiteral("taken.rtf"))));
    write(QStringLiteral("taken.rtfd"), "a file");
    // A plain file named like the RTFD folder must block writeRtfd and keep its bytes.
    EXPECT_FALSE(text::writeRtfd(*document, path(QStringLiteral("taken.rtfd"))));
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("taken.rtfd"))), QByteArray("a file"));
    // Hidden entries are listed too, so a temporary or partial file left by any failed write would
    // show up beside the two blockers.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"taken.rtf", "taken.rtfd"}));
}

TEST_F(TextWritersTest, RtfdReplacesAnOldFolderWhole)
{
    const auto document = sampleDocument();
    // The old folder holds an extra picture that the new document does not have.
    write(QStringLiteral("old.rtfd/TXT.rtf"), "{\\rtf1 old}");
    write(QStringLiteral("old.rtfd/picture.png"), "old picture");
    ASSERT_TRUE(text::writeRtfd(*document, path(QStringLiteral("old.rtfd"))));
    // Only the freshly written TXT.rtf remains, so the old folder's contents were not merged with
    // the new ones.
    EXPECT_EQ(QDir(path(QStringLiteral("old.rtfd"))).entryList(QDir::Files), QStringList{"TXT.rtf"});
    // No temporary or backup entry is left next to the replaced folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"old.rtfd"});
}

TEST_F(TextWritersTest, RtfIsAsciiWithUnicodeEscapes)
{
    const QByteArray rtf = text::rtfData(*sampleDocument());
    // Every byte must stay below 0x80, so all non-ASCII text has to go through escapes.
    for (const char c : rtf)
        ASSERT_TRUE(uchar(c) < 0x80);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // é is U+00E9, which is 233.
    EXPECT_TRUE(rtf.contains("\\u233?")); // é
    // U+1F600 is the UTF-16 pair D83D DE00, and as signed 16-bit values those are -10179 and
    // -8704.
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?")); // the emoji's surrogates
    EXPECT_TRUE(rtf.contains("{\\fonttbl{\\f0\\fnil\\fcharset0 DejaVu Sans;}{\\f1\\fnil\\fcharset0 DejaVu Serif;}}"));
    // The colour table opens with an empty entry before the first colour, and red is the first
    // colour a run uses.
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red255\\green0\\blue0;"));
}

TEST_F(TextWritersTest, OpenDocumentStartsWithItsStoredMimeType)
{
    const std::optional<QByteArray> odt = text::odtData(*sampleDocument());
    ASSERT_TRUE(odt);
    // The first local header: name at 30, the stored bytes right after it.
    EXPECT_EQ(odt->mid(30, 8), QByteArray("mimetype"));
    // Offset 38 is 30 plus the eight name bytes, so no extra field precedes the data, and the 39
    // bytes are the whole MIME string stored uncompressed.
    EXPECT_EQ(odt->mid(38, 39), QByteArray("application/vnd.oasis.opendocument.text"));
}

// Text gathered without a document writes as the document it would have
// made: each kind of line end one line feed, no-break spaces and line
// separators as a document keeps them.
TEST(PlainTextWriterTest, RawTextWritesAsItsDocument)
{
    // The cases cover every line-end form, including a lone CR and LF followed by CR, paragraph
    // and line separators, noncharacters, a no-break space, the object replacement character and
    // an empty string.
    const QString cases[] = {
        QStringLiteral("one line"),
        QStringLiteral("a\nb\n"),
        QStringLiteral("a\r\nb\rc\n\rd"),
        QStringLiteral("\r\r\n\n"),
        QStringLiteral("a") + QChar(QChar::ParagraphSeparator) + QStringLiteral("b") + QChar(QChar::LineSeparator)
            + QStringLiteral("c"),
        QStringLiteral("x") + QChar(0xFDD0) + QStringLiteral("y") + QChar(0xFDD1),
        QStringLiteral("no\u00A0break, \U0001F600 and \uFFFC"),
        QString(),
    };
    for (const QString& text : cases) {
        QTextDocument document;
        // The reference document is made by inserting the same string into an empty document with
        // a cursor.
        QTextCursor(&document).insertText(text);
        // Both encodings are compared byte for byte, so insertedRawText must normalise the text
        // exactly as insertion does.
        for (const auto encoding : {text::PlainTextEncoding::Utf8, text::PlainTextEncoding::Utf16})
            EXPECT_EQ(text::plainTextData(text::insertedRawText(text), encoding),
                      text::plainTextData(document, encoding))
                << qPrintable(text);
    }
}

TEST(CompoundFileWriterTest, EveryStreamIsFoundByName)
{
    // Sizes around the sector and mini-stream bounds, and one stream large
    // enough that the allocation table outgrows the header's 109 entries.
    const QList<QPair<QString, QByteArray>> streams{
        {QStringLiteral("WordDocument"), QByteArray(5000, 'w')},
        {QStringLiteral("1Table"), QByteArray(100, 't')},
        {QStringLiteral("Data"), QByteArray(4096, 'd')},
        {QStringLiteral("Large"), QByteArray(8 * 1024 * 1024 + 3, 'L')},
        {QString(QChar(5)) + QStringLiteral("SummaryInformation"), QByteArray(513, 's')},
    };
    // One call writes every stream; the result is parsed back with the reader's CompoundFile.
    const std::optional<QByteArray> file = text::compoundFileData(streams);
    ASSERT_TRUE(file);
    const std::optional<text::CompoundFile> read = text::CompoundFile::parse(*file);
    ASSERT_TRUE(read);
    for (const auto& [name, bytes] : streams) {
        const std::optional<QByteArray> stream = read->stream(name);
        ASSERT_TRUE(stream) << name.toStdString();
        // Short streams come back padded to the mini-stream cutoff.
        EXPECT_EQ(stream->left(bytes.size()), bytes) << name.toStdString();
        // 1Table's 100 bytes read back as 4096, while WordDocument's 5000 and Data's 4096 come
        // back at their own sizes.
        EXPECT_EQ(stream->size(), std::max<qsizetype>(bytes.size(), 4096)) << name.toStdString();
    }
    // A name that was never written must not be found.
    EXPECT_FALSE(read->hasStream(QStringLiteral("Missing")));
    // Names differing only in case are refused as duplicates, so the whole write fails.
    EXPECT_FALSE(text::compoundFileData({{QStringLiteral("Twice"), {}}, {QStringLiteral("TWICE"), {}}}));
    // A compound file directory entry holds at most 31 characters of name, so a 32-character name
    // is refused.
    EXPECT_FALSE(text::compoundFileData({{QString(32, u'n'), {}}}));
}

} // namespace
