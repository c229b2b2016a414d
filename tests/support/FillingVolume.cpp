/*
 * Lets a test run itself again in a child process of the same program, in which a named folder
 * holds only kFillingVolumeBytes, through either a private tmpfs or a file-size limit.
 * runWithFillingVolume passes the folder in an environment variable, sets up the limit in the
 * child before exec and sums up in a ChildRun how the child ended. thisGoogleTestAlone supplies
 * its arguments and expectGoogleTestPassed judges the run. The other helpers serve the child:
 * finding the folder, listing what was written and making text that compresses badly.
 */
#include "tests/support/FillingVolume.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The child's answer when it could not be given its small file system.
constexpr int kCannotMount = 77;
// A child that does not end in this time hangs.
constexpr int kChildTimeoutMs = 240000;

} // namespace

ChildRun runWithFillingVolume(FillingVolume how, const QString& folder, const QStringList& arguments,
                              QProcessEnvironment environment)
{
    environment.insert(QString::fromLatin1(kFillingVolumeVariable), folder);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs between fork and exec: system calls only.
    const QByteArray target = QFile::encodeName(folder);
    const QByteArray options = "size=" + QByteArray::number(kFillingVolumeBytes) + ",mode=0777";
    child.setChildProcessModifier([how, target, options] {
        if (how == FillingVolume::SmallFilesystem) {
            // Making / recursively private keeps the tmpfs inside the child's new namespace, so
            // the parent never sees it. The folder must already exist for the tmpfs to be mounted
            // on it.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
                ::_exit(kCannotMount);
            return;
        }
        // A write past the limit fails with EFBIG instead of ending the child.
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {rlim_t(kFillingVolumeBytes), rlim_t(kFillingVolumeBytes)};
        // The soft and hard limits are the same, so the child cannot raise its limit again.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(kCannotMount);
    });
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildRun run;
    // A child still running after 240 seconds is killed and counted as crashed.
    if (!child.waitForFinished(kChildTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        run.crashed = true;
    }
    run.output = child.readAll();
    run.crashed = run.crashed || child.exitStatus() != QProcess::NormalExit;
    run.exitCode = child.exitCode();
    // A child test that itself exits with 77 also reads as skipped.
    run.skipped = !run.crashed && run.exitCode == kCannotMount;
    return run;
}

QStringList thisGoogleTestAlone()
{
    // Valid only while a test runs; outside a test there is no current test info.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return {QStringLiteral("--gtest_filter=%1.%2")
                .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))};
}

void expectGoogleTestPassed(const ChildRun& child)
{
    EXPECT_FALSE(child.crashed) << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test.")) << child.output.toStdString();
}

const char* nameOf(FillingVolume how)
{
    return how == FillingVolume::SmallFilesystem ? "SmallFilesystem" : "FileSizeLimit";
}

QString fillingVolumeFolder() { return qEnvironmentVariable(kFillingVolumeVariable); }

QStringList filesBelow(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// The fixed seed gives the same text on every run. Words of 1 to 9 letters follow each other, and
// a newline takes the place of the space whenever the size falls within the first nine of each 80,
// so lines come out near 80 characters. The last word and its separator can take the result up to
// nine bytes past bytes.
QByteArray incompressibleText(qint64 bytes)
{
    std::mt19937 random(26);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(1, 9);
    QByteArray text;
    text.reserve(bytes);
    while (text.size() < bytes) {
        for (int n = length(random); n > 0; --n)
            text += char(letter(random));
        text += text.size() % 80 < 9 ? '\n' : ' ';
    }
    return text;
}

} // namespace testsupport
