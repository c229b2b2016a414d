// Exports whose destination fills up while the PDF is written: the job
// answers for each input, the input that did not fit is reported as such,
// the file that stood at the output name stays, no temporary file is left,
// and the program lives on. Each case runs in a child process whose output
// folder holds only a few hundred kilobytes. Encrypted outputs are tried
// too: qpdf's encryption pipelines write their last block from destructors,
// where a failed write once ended the program.
#include "engine/AllToPDFConverter.h"
#include "platform/DictionaryKeys.h"

#include "tests/support/FillingVolume.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tuple>

using testsupport::FillingVolume;

namespace {

// Text enough for a PDF several times the volume's size.
constexpr qint64 kBigTextBytes = 400 * 1024;

enum class Run { Separate, Merged };
enum class Security { None, Password };

// The inputs, written by the parent beside the folder that fills up.
void writeInputs(const QString& folder)
{
    testsupport::writeFile(folder + "/big.txt", testsupport::incompressibleText(kBigTextBytes));
    testsupport::writeFile(folder + "/small.txt", "A short note.");
    testsupport::writeFile(folder + "/page.html", "<html><body><p>A small page.</p></body></html>");
}

SourceFileEntries entriesOf(const QString& folder, const QStringList& names)
{
    SourceFileEntries entries;
    for (const QString& name : names)
        entries << MakeSourceFileEntry(QUrl::fromLocalFile(folder + "/" + name),
                                       name.endsWith(".html") ? FileKindWeb : FileKindText);
    return entries;
}

AllToPDFConversionOptions a4Job(const SourceFileEntries& sources, const QUrl& destination, bool merged,
                                Security security)
{
    using namespace platform::keys;
    AllToPDFConversionOptions options;
    if (security == Security::Password)
        options.documentAttributes = {{QString(kCGPDFContextUserPassword), QStringLiteral("user")},
                                      {QString(kCGPDFContextOwnerPassword), QStringLiteral("owner")},
                                      {QString(kCGPDFContextEncryptionKeyLength), 128}};
    options.sources = sources;
    options.destination = destination;
    options.singlePDF = merged ? 1 : 0;
    options.outlinePerInput = 1;
    options.pageWidth = 595.28;
    options.pageHeight = 841.89;
    options.leftMargin = options.rightMargin = options.topMargin = options.bottomMargin = 72;
    return options;
}

class FullVolumeExport : public ::testing::TestWithParam<std::tuple<Run, FillingVolume, Security>> {
protected:
    // The browser engine's shared memory is made of files, which a limit on
    // the size of files binds too: web pages are tried on a small file
    // system only.
    QStringList withPage(QStringList names) const
    {
        if (std::get<1>(GetParam()) == FillingVolume::SmallFilesystem)
            names << "page.html";
        return names;
    }

    // In the child: the folder that fills up, its inputs beside it.
    QString out() const { return testsupport::fillingVolumeFolder(); }
    QString in() const { return QFileInfo(out()).dir().filePath("in"); }
    QString tmp() const { return QFileInfo(out()).dir().filePath("tmp"); }

    void separateRun()
    {
        ConversionOutcomes outcomes;
        const QStringList names = withPage({"big.txt", "small.txt"});
        auto options = a4Job(entriesOf(in(), names), QUrl::fromLocalFile(out()), false, std::get<2>(GetParam()));
        options.outcomes = &outcomes;
        bool result = false;
        testsupport::runOnWorker([&] { result = ConvertDocumentsToPDF(&options); });
        // The run answers for its last input; the first did not fit.
        EXPECT_TRUE(result);
        ASSERT_EQ(outcomes.size(), names.size());
        EXPECT_EQ(outcomes[0].failure, ConversionFailure::DiskFull);
        EXPECT_TRUE(outcomes[0].output.isEmpty());
        QStringList written;
        for (qsizetype i = 1; i < names.size(); ++i) {
            const QString pdf = QFileInfo(names[i]).completeBaseName() + ".pdf";
            EXPECT_EQ(outcomes[i].failure, ConversionFailure::None);
            EXPECT_EQ(outcomes[i].output, QUrl::fromLocalFile(out() + "/" + pdf));
            written << pdf;
        }
        written.sort();
        EXPECT_EQ(testsupport::filesBelow(out()), written);
    }

    void mergedRun()
    {
        const QString merged = out() + "/merged.pdf";
        testsupport::writeFile(merged, "the PDF exported yesterday");
        ConversionOutcomes outcomes;
        auto options = a4Job(entriesOf(in(), withPage({"small.txt", "big.txt"})), QUrl::fromLocalFile(merged), true,
                             std::get<2>(GetParam()));
        options.outcomes = &outcomes;
        bool result = true;
        testsupport::runOnWorker([&] { result = ConvertDocumentsToPDF(&options); });
        EXPECT_FALSE(result);
        ASSERT_EQ(outcomes.size(), options.sources.size());
        for (const ConversionOutcome& outcome : outcomes) {
            EXPECT_EQ(outcome.failure, ConversionFailure::DiskFull);
            EXPECT_TRUE(outcome.output.isEmpty());
        }
        EXPECT_EQ(testsupport::readFile(merged), QByteArray("the PDF exported yesterday"));
        EXPECT_EQ(testsupport::filesBelow(out()), QStringList{"merged.pdf"});
    }
};

TEST_P(FullVolumeExport, TheInputThatDidNotFitIsReportedAndNothingIsLost)
{
    const auto run = std::get<0>(GetParam());
    const FillingVolume how = std::get<1>(GetParam());
    if (out().isEmpty()) {
        QTemporaryDir dir;
        writeInputs(dir.filePath("in"));
        QDir().mkpath(dir.filePath("out"));
        QDir().mkpath(dir.filePath("tmp"));
        // The system's temporary folder is watched for leftovers too.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", dir.filePath("tmp"));
        const testsupport::ChildRun child = testsupport::runWithFillingVolume(
            how, dir.filePath("out"), testsupport::thisGoogleTestAlone(), environment);
        if (child.skipped)
            GTEST_SKIP() << "no small file system may be mounted here";
        testsupport::expectGoogleTestPassed(child);
        EXPECT_EQ(testsupport::filesBelow(dir.filePath("tmp")), QStringList());
        return;
    }
    if (run == Run::Separate)
        separateRun();
    else
        mergedRun();
}

INSTANTIATE_TEST_SUITE_P(Volumes, FullVolumeExport,
                         ::testing::Combine(::testing::Values(Run::Separate, Run::Merged),
                                            ::testing::Values(FillingVolume::SmallFilesystem,
                                                              FillingVolume::FileSizeLimit),
                                            ::testing::Values(Security::None, Security::Password)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Run::Separate ? "Separate" : "Merged")
                                 + testsupport::nameOf(std::get<1>(info.param))
                                 + (std::get<2>(info.param) == Security::Password ? "Encrypted" : "");
                         });

} // namespace
