/*
 * Tests PdfFileOutput, the buffered writer that qpdf feeds. createUnique makes a file with a name
 * prefix in a folder, write and finish push bytes through, and close reports whether everything
 * reached the file. The tests check the order of pieces, a missing folder, and a full volume.
 */
#include "platform/pdf/PdfFileOutput_p.h"

#include "tests/support/FillingVolume.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

using platform::pdf::PdfFileOutput;

namespace {

// The first test picks sizes around this value so pieces fall below, exactly at and beyond the
// buffer's size.
constexpr size_t kBuffer = 256 * 1024; // the output's own buffer

TEST(PdfFileOutput, PiecesOfEverySizeArriveInOrder)
{
    QTemporaryDir dir;
    std::error_code error;
    const auto output = PdfFileOutput::createUnique(dir.path(), ".out.pdf.", error);
    ASSERT_TRUE(output);
    EXPECT_TRUE(QFileInfo(output->path()).fileName().startsWith(".out.pdf."));
    std::string expected;
    // Small pieces, one that fills the buffer exactly, one larger than it,
    // and finish() between them as qpdf calls it after every stream.
    for (const size_t size :
         {size_t(1), size_t(7), kBuffer - 8, kBuffer, size_t(3), 2 * kBuffer + 5, size_t(0), size_t(11)}) {
        std::string piece(size, '\0');
        for (size_t i = 0; i < size; ++i)
            piece[i] = char('a' + (expected.size() + i) % 26);
        output->write(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
        output->finish();
        expected += piece;
    }
    ASSERT_TRUE(output->close());
    EXPECT_FALSE(output->error());
    EXPECT_EQ(testsupport::readFile(output->path()).toStdString(), expected);
}

TEST(PdfFileOutput, AFolderThatCannotHoldTheFileIsAnError)
{
    std::error_code error;
    EXPECT_EQ(PdfFileOutput::createUnique("/nonexistent-folder", "out.pdf.", error), nullptr);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

// qpdf finishes its pipelines from destructors: a write that fails must not
// throw, or the program ends. Run in a child whose folder fills up.
class PdfFileOutputOnFullVolume : public ::testing::TestWithParam<testsupport::FillingVolume> { };

// In the parent, with no filling folder, this reruns itself alone in a child with a filling volume
// and checks the child passed. In the child, it writes twice the volume's capacity.
TEST_P(PdfFileOutputOnFullVolume, TheFirstErrorIsKeptAndReportedByClose)
{
    const QString folder = testsupport::fillingVolumeFolder();
    if (folder.isEmpty()) {
        QTemporaryDir dir;
        const testsupport::ChildRun child
            = testsupport::runWithFillingVolume(GetParam(), dir.path(), testsupport::thisGoogleTestAlone());
        if (child.skipped)
            GTEST_SKIP() << "no small file system may be mounted here";
        testsupport::expectGoogleTestPassed(child);
        return;
    }
    std::error_code error;
    const auto output = PdfFileOutput::createUnique(folder, "out.pdf.", error);
    ASSERT_TRUE(output);
    const std::string piece(kBuffer / 4 + 1, 'x');
    for (qint64 written = 0; written < 2 * testsupport::kFillingVolumeBytes; written += qint64(piece.size())) {
        output->write(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
        output->finish();
    }
    EXPECT_FALSE(output->close());
    // Either out-of-space or file-too-large is accepted, one for each kind of filling volume.
    EXPECT_TRUE(output->error() == std::errc::no_space_on_device || output->error() == std::errc::file_too_large)
        << output->error().message();
}

INSTANTIATE_TEST_SUITE_P(Volumes, PdfFileOutputOnFullVolume,
                         ::testing::Values(testsupport::FillingVolume::SmallFilesystem,
                                           testsupport::FillingVolume::FileSizeLimit),
                         [](const auto& info) { return testsupport::nameOf(info.param); });

} // namespace
