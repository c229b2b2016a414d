/*
 * Checks PdfInputSource against qpdf's FileInputSource, for a source opened on a file and for one
 * built over bytes. The same scripted walk of seeks, reads, line skips, unreads and rewinds runs
 * on each source, and the transcripts are compared as strings. walk writes every step as text: the
 * answer, any exception and the position afterwards. So a mismatch in offsets shows as plainly as
 * a mismatch in bytes. Further tests cover a file shrunk after opening, paths that cannot be
 * opened, and a whole document parsed by qpdf through the source.
 */
#include "platform/pdf/PdfInputSource_p.h"

#include "tests/platform/pdf/PdfTestFixtures.h"
#include "tests/support/TestSupport.h"

#include <qpdf/FileInputSource.hh>
#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using platform::pdf::PdfInputSource;

namespace {

// One step of a reader's walk over a source, and what it saw.
struct Step {
    // Which call the step makes; only the fields marked for that kind are read.
    enum Kind { Seek, Read, NextLine, Unread, Rewind, ReadLine } kind;
    qpdf_offset_t offset = 0; // Seek
    int whence = SEEK_SET; // Seek
    size_t length = 0; // Read, ReadLine
};

// Replays the steps in order on one source and returns one text line per step: what the call
// answered, or "threw", then " at " and tell(). Two sources give equal strings only when every
// answer, failure and resulting position matches.
std::string walk(InputSource& source, const std::vector<Step>& steps, const std::function<void()>& beforeEachStep = {})
{
    std::string seen;
    // Kept across steps so that an Unread gives back the byte of the latest non-empty Read; before
    // any read it is 0.
    char lastRead = 0;
    for (const Step& step : steps) {
        if (beforeEachStep)
            beforeEachStep();
        try {
            switch (step.kind) {
            case Step::Seek:
                source.seek(step.offset, step.whence);
                break;
            case Step::Read: {
                std::string bytes(step.length, '\0');
                // The buffer is cut to the count read returns, so a short read near the end
                // records only the bytes delivered, e.g. 2 of 4 asked.
                bytes.resize(source.read(bytes.data(), step.length));
                if (!bytes.empty())
                    lastRead = bytes.back();
                // getLastOffset is recorded as well, so the offset each source reports for the
                // read must also match.
                seen += "read[" + bytes + "] last " + std::to_string(source.getLastOffset());
                break;
            }
            case Step::NextLine:
                seen += "eol " + std::to_string(source.findAndSkipNextEOL());
                break;
            case Step::Unread:
                // As qpdf does: the byte just read.
                source.unreadCh(lastRead);
                break;
            case Step::Rewind:
                source.rewind();
                break;
            case Step::ReadLine:
                seen += "line[" + source.readLine(step.length) + "]";
                break;
            }
        } catch (const std::exception&) {
            // A failure is part of the transcript, so both sources must throw on the same step;
            // the position is still appended after it.
            seen += "threw";
        }
        seen += " at " + std::to_string(source.tell()) + "\n";
    }
    return seen;
}

// Builders for the common steps; Unread, Rewind and ReadLine are written inline as aggregate
// Steps.
Step seekTo(qpdf_offset_t offset, int whence = SEEK_SET) { return {Step::Seek, offset, whence, 0}; }
Step readBytes(size_t length) { return {Step::Read, 0, SEEK_SET, length}; }
Step nextLine() { return {Step::NextLine}; }

// Bytes with line ends of every kind, one run of them straddling the edge
// of the source's window (16 KiB), and no line end after the last line.
QByteArray linesOfText()
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < 16370; ++line)
        bytes += "line " + QByteArray::number(line) + (line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r");
    // The 30000-byte run is longer than the 16 KiB window, so reads and line searches through it
    // cross more than one window.
    bytes += "edge\r\n\n\r\n\r\n" + QByteArray(30000, 'z') + "\n%%EOF";
    return bytes;
}

// Each test gets its own temporary directory; path names a file inside it.
class PdfInputSourceTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// qpdf's own file source, over the C library, is the reference: every
// answer, offset and failure must be the same, for a file and for data.
TEST_F(PdfInputSourceTest, AnswersAsQpdfsOwnFileSource)
{
    const QByteArray bytes = linesOfText();
    const QString file = testsupport::writeFile(path("lines.txt"), bytes).toLocalFile();
    // Used by "past the end" to seek a fixed distance beyond the last byte.
    const qpdf_offset_t size = bytes.size();
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"lines across the window's edge",
         {seekTo(16360), nextLine(), nextLine(), readBytes(6), seekTo(16370), nextLine(), readBytes(3)}},
        {"line after line from the start",
         {nextLine(),
          nextLine(),
          nextLine(),
          readBytes(4),
          {Step::ReadLine, 0, SEEK_SET, 20},
          {Step::ReadLine, 0, SEEK_SET, 3}}},
        {"reads larger than the window", {seekTo(100), readBytes(20000), readBytes(30000), readBytes(5), nextLine()}},
        {"the last line has no line end", {seekTo(-3, SEEK_END), nextLine(), readBytes(2)}},
        {"past the end", {seekTo(size + 1000), readBytes(4), seekTo(size + 10), nextLine(), readBytes(1)}},
        {"from the end and from here",
         {seekTo(-10, SEEK_END), readBytes(20), seekTo(-5, SEEK_CUR), readBytes(3), seekTo(2, SEEK_CUR), readBytes(1)}},
        {"a byte given back",
         {seekTo(16383), readBytes(1), {Step::Unread}, readBytes(2), {Step::Rewind}, readBytes(4)}},
        {"before the start", {seekTo(5), seekTo(-1), readBytes(2), seekTo(-10, SEEK_CUR), readBytes(1)}},
        {"nothing asked", {seekTo(7), readBytes(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh reference is made for each case, and the two sources below are fresh too, so
        // every walk starts at offset 0.
        const std::string expected = walk(*std::make_shared<FileInputSource>(file.toLocal8Bit().constData()), c.steps);
        const auto fromFile = PdfInputSource::open(file);
        ASSERT_TRUE(fromFile);
        EXPECT_EQ(walk(*fromFile, c.steps), expected) << "file";
        // The in-memory source over the same bytes must give the identical transcript.
        EXPECT_EQ(walk(*PdfInputSource::fromData(bytes), c.steps), expected) << "data";
    }
}

// Both sources are opened on the full file, and only then is it cut to 1000 bytes. The walk seeks
// past the new end and reads across it, and the two must agree.
TEST_F(PdfInputSourceTest, FileThatShrinksWhileOpenReadsAsShorter)
{
    const QByteArray bytes = linesOfText();
    const QString file = testsupport::writeFile(path("shrinks.txt"), bytes).toLocalFile();
    const auto ours = PdfInputSource::open(file);
    ASSERT_TRUE(ours);
    FileInputSource reference(file.toLocal8Bit().constData());
    // The cut must come after both opens; cutting first would only test a short file.
    ASSERT_TRUE(QFile::resize(file, 1000));
    const std::vector<Step> steps
        = {seekTo(20000), readBytes(100), seekTo(500), readBytes(1000), seekTo(990), nextLine(), readBytes(3)};
    EXPECT_EQ(walk(*ours, steps), walk(reference, steps));
}

// A missing path and a directory both give nullptr, while an empty file opens. On it a read
// returns nothing with last offset 0, and the line search answers 0, leaving the position at 0.
TEST_F(PdfInputSourceTest, OpensOnlyReadableFiles)
{
    EXPECT_EQ(PdfInputSource::open(path("missing.pdf")), nullptr);
    EXPECT_EQ(PdfInputSource::open(m_dir.path()), nullptr);
    const auto empty = PdfInputSource::open(testsupport::writeFile(path("empty.pdf"), {}).toLocalFile());
    ASSERT_TRUE(empty);
    EXPECT_EQ(walk(*empty, {readBytes(4), nextLine()}), "read[] last 0 at 0\neol 0 at 0\n");
}

// A whole document read through it, as qpdf reads one.
TEST_F(PdfInputSourceTest, QpdfReadsADocumentThroughIt)
{
    const QString file = testsupport::writeFile(path("doc.pdf"), pdftest::makeNumberedPdf(3)).toLocalFile();
    QPDF qpdf;
    // qpdf parses the whole document through the source alone. The page count and each page's
    // content stream size must then match qpdf reading the file itself.
    qpdf.processInputSource(PdfInputSource::open(file));
    ASSERT_EQ(qpdf.getAllPages().size(), 3u);
    QPDF reference;
    reference.processFile(file.toLocal8Bit().constData());
    for (size_t i = 0; i < 3; ++i) {
        const auto contents = [](QPDF& pdf, size_t page) {
            QPDFObjectHandle object = pdf.getAllPages().at(page);
            return object.getKey("/Contents").getStreamData()->getSize();
        };
        EXPECT_EQ(contents(qpdf, i), contents(reference, i)) << i;
    }
}

} // namespace
