/*
 * Checks the plain-text reader: readPlainText loads a file into a QTextDocument, guessing the
 * encoding from the bytes, while decodeText and decodeWindows1252 are checked on raw bytes. Most
 * tests are case tables run in a loop, with SCOPED_TRACE naming the failing case. Together they
 * pin down byte-order marks, falling back when bytes are not valid UTF-8, line-end normalisation,
 * the default font, replacing earlier content, and refusing missing paths, folders, devices and
 * files above kMaxTextFileBytes.
 */
#include "platform/text/PlainTextReader.h"
#include "platform/text/TextFileBytes.h"
#include "platform/text/Windows1252.h"
#include "tests/support/EncodedTexts.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QFont>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The fixture supplies the write helper and the dir folder that the tests below use unqualified.
class PlainTextReaderTest : public testsupport::TemporaryFolderTest { };

TEST_F(PlainTextReaderTest, GuessesTheEncodingFromTheBytes)
{
    // Mixes Latin-1, the euro sign, CJK and an emoji outside the Basic Multilingual Plane, so
    // every encoding case has characters beyond ASCII.
    const QString text = QStringLiteral("Gr\u00fc\u00dfe, caf\u00e9 \u20ac \u4e2d\u6587 \U0001F600");
    QByteArray utf16le("\xFF\xFE", 2), utf16be("\xFE\xFF", 2);
    // QString iterates over UTF-16 code units, so the emoji is written as its two surrogates, and
    // the hand-built UTF-16 bytes stay valid in both byte orders.
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF), high = char(c.unicode() >> 8);
        utf16le.append(low).append(high);
        utf16be.append(high).append(low);
    }
    const struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"UTF-8", text.toUtf8(), text},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + text.toUtf8(), text},
        {"UTF-16 LE with mark", utf16le, text},
        {"UTF-16 BE with mark", utf16be, text},
        {"Latin-1 bytes are no valid UTF-8", "caf\xE9 cr\xE8me \xA3", QStringLiteral("caf\u00e9 cr\u00e8me \u00a3")},
        {"UTF-8 cut inside its last character", "ok \xC3\xA9 \xE2\x82", QStringLiteral("ok \u00e9 \uFFFD")},
        {"plain ASCII", "just ascii", QStringLiteral("just ascii")},
        {"empty file", "", QString()},
        {"Windows and old Mac line ends", "one\r\ntwo\rthree\nfour", QStringLiteral("one\ntwo\nthree\nfour")},
        {"tabs stay", "a\tb", QStringLiteral("a\tb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        // The same file name is written for every case, so each write replaces the previous case's
        // bytes.
        ASSERT_TRUE(platform::text::readPlainText(write(QStringLiteral("f.txt"), c.bytes), document));
        EXPECT_EQ(document.toPlainText(), c.expected);
    }
}

TEST_F(PlainTextReaderTest, DetectsTheEncodingsPeopleWriteIn)
{
    for (const testsupport::EncodedText& c : testsupport::encodedTexts()) {
        SCOPED_TRACE(c.encoding.toStdString());
        EXPECT_EQ(platform::text::decodeText(c.bytes).toStdString(), c.text.toStdString());
        // Also far into a long file of plain ASCII.
        const QByteArray ascii = QByteArray(100000, 'a') + "\n";
        // An ASCII prefix in front of UTF-16 bytes does not form a UTF-16 file, so those encodings
        // get only the plain check above.
        if (c.encoding.startsWith("UTF-16"))
            continue;
        EXPECT_EQ(platform::text::decodeText(ascii + c.bytes).toStdString(),
                  (QString::fromLatin1(ascii) + c.text).toStdString());
    }
}

TEST_F(PlainTextReaderTest, OneWindows1252Table)
{
    // The five bytes the code page leaves out keep their value.
    const QByteArray bytes("\x80\x81\x8D\x8F\x90\x9D\x9F\xA0\xFF");
    // 0x80 becomes the euro sign and 0x9F becomes U+0178, while 0x81, 0x8D, 0x8F, 0x90 and 0x9D
    // map to the code points of the same value. 0xA0 and 0xFF map to themselves.
    EXPECT_EQ(platform::text::decodeWindows1252(bytes),
              QString::fromUtf16(u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00A0\u00FF"));
}

TEST_F(PlainTextReaderTest, UsesThePlainTextFontAndReplacesContent)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("old content"));
    // Reading into a document that already holds text must replace that text, not append to it.
    ASSERT_TRUE(platform::text::readPlainText(write(QStringLiteral("f.txt"), "new"), document));
    EXPECT_EQ(document.toPlainText(), QLatin1String("new"));
    // Pins the plain-text default font: Helvetica at 12 points.
    EXPECT_EQ(document.defaultFont().family(), QLatin1String("Helvetica"));
    EXPECT_EQ(document.defaultFont().pointSize(), 12);
}

TEST_F(PlainTextReaderTest, ReadsAMegabyte)
{
    const QByteArray line = "int main(int argc, char** argv) { return argc > 1 ? 0 : 1; } // comment\n";
    // Each line is 72 bytes, so 1048576 / 72 + 1 = 14564 lines, which makes the file just over a
    // mebibyte.
    const QString path = write(QStringLiteral("big.c"), line.repeated(1024 * 1024 / line.size() + 1));
    QTextDocument document;
    ASSERT_TRUE(platform::text::readPlainText(path, document));
    EXPECT_GT(document.blockCount(), 14000);
}

TEST_F(PlainTextReaderTest, RefusesWhatIsNoReadableFile)
{
    const QString huge = dir.filePath(QStringLiteral("huge.txt"));
    {
        // Sparse: costs no disk space, but is one byte over the bound.
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // resize extends the file without writing data, so the reader has to turn it down by its
        // size alone.
        ASSERT_TRUE(file.resize(platform::text::kMaxTextFileBytes + 1));
    }
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("missing.txt"))},
        {"folder", dir.path()},
        {"device", QStringLiteral("/dev/zero")},
        {"too large", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        EXPECT_FALSE(platform::text::readPlainText(c.path, document));
    }
}

} // namespace
