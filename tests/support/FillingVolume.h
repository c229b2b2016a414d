#pragma once
// Tests of writing to a volume that fills up. The test program runs one of
// its own tests again in a child process in which a folder holds only a few
// hundred kilobytes: a small file system mounted over it, or a limit on the
// size of every file the child writes. The child does the export and checks
// it; the parent sees whether the child ended well, or died.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

enum class FillingVolume {
    SmallFilesystem, // a tmpfs over the folder, in a mount namespace of the child's own
    FileSizeLimit, // RLIMIT_FSIZE: a write past the limit fails with EFBIG
};

// What the child holds, in bytes: a PDF larger than this cannot be written.
constexpr qint64 kFillingVolumeBytes = 256 * 1024;

// The environment variable that tells the child which folder fills up.
constexpr const char* kFillingVolumeVariable = "SCRIBORA_TEST_FILLING_VOLUME";

struct ChildRun {
    bool skipped = false; // this user may not mount a file system
    bool crashed = false; // ended by a signal or never ran
    int exitCode = -1;
    QByteArray output; // its standard output and error
};

// Runs this program with arguments in a child whose folder fills up; the
// child finds folder in kFillingVolumeVariable.
ChildRun runWithFillingVolume(FillingVolume how, const QString& folder, const QStringList& arguments,
                              QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

// The arguments that run the current GoogleTest test alone.
QStringList thisGoogleTestAlone();
// Expects the child that ran it to have lived and passed it.
void expectGoogleTestPassed(const ChildRun& child);
// Names the test cases of each way.
const char* nameOf(FillingVolume how);

// In the child: the folder that fills up; empty in the parent.
QString fillingVolumeFolder();

// The files below folder, hidden ones too, relative to it, sorted; folders
// themselves are left out.
QStringList filesBelow(const QString& folder);

// A plain text of about bytes whose printed pages compress badly, so that
// its PDF is large.
QByteArray incompressibleText(qint64 bytes);

} // namespace testsupport
