/*
 * Checks the file helpers from KLVUtil.h against the real filesystem. These cover whole-file
 * writing and reading with errno-style return codes, chunked copying, replacing one file with
 * another even across filesystems, summing a folder's visible sizes, finding the
 * application-support folder, and the daily marker file. Each test works inside its own
 * QTemporaryDir. The exception is the daily marker, which lives in the platform temporary folder,
 * so that test removes it before and after. The anonymous helpers turn QString paths into local
 * 8-bit paths, read permission bits through stat, and build deterministic byte patterns for
 * comparing copies.
 */
#include "Common UI Code/KLVUtil.h"
#include "platform/SystemInfo.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Encodes with the local filesystem encoding, the form the C-string functions under test take.
QByteArray path8(const QString& path) { return QFile::encodeName(path); }

int modeOf(const QString& path)
{
    struct stat info { };
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits. A stat failure gives -1, so a missing file can never match an expected mode
    // such as 0600.
    return ::stat(path8(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Each byte depends on its index, so a chunk written at the wrong offset, or written twice,
// changes the contents. For example, index 1 gives 131 and index 7 gives (917 + 1) & 0xFF = 150.
QByteArray patterned(qsizetype size)
{
    // Qt::Uninitialized skips zero-filling because the loop below overwrites every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xFF);
    return bytes;
}

} // namespace

TEST(KLVUtilFiles, WriteAndReadFile)
{
    QTemporaryDir dir;
    // The embedded NUL shows that the length comes from the size argument, not from a terminator.
    // The empty array shows that a zero-length file round-trips.
    for (const QByteArray& bytes : {QByteArray("hello\0world", 11), QByteArray()}) {
        const QByteArray path = path8(dir.filePath("data.bin"));
        ASSERT_EQ(writeFile(path.constData(), bytes.constData(), std::size_t(bytes.size())), 0);
        // The test expects a new file to be readable and writable by its owner only.
        EXPECT_EQ(modeOf(dir.filePath("data.bin")), 0600);

        void* buffer = nullptr;
        // Seeding the length with 99 makes the empty case prove that readFile sets it to 0 rather
        // than leaving it alone.
        std::size_t length = 99;
        ASSERT_EQ(readFile(path.constData(), &buffer, &length), 0);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(QByteArray(static_cast<const char*>(buffer), qsizetype(length)), bytes);
        // The buffer handed back belongs to the caller, who releases it with free.
        std::free(buffer);
    }
    // Writing again truncates.
    const QByteArray path = path8(dir.filePath("data.bin"));
    ASSERT_EQ(writeFile(path.constData(), "long contents", 13), 0);
    // Without truncation the earlier write's tail would remain after "ab", and the comparison
    // below would fail.
    ASSERT_EQ(writeFile(path.constData(), "ab", 2), 0);
    EXPECT_EQ(testsupport::readFile(dir.filePath("data.bin")), "ab");
}

TEST(KLVUtilFiles, ErrorCodes)
{
    QTemporaryDir dir;
    const QByteArray missing = path8(dir.filePath("missing/file"));
    const QByteArray folder = path8(dir.path());

    // The raw errno values come back: a missing parent folder gives ENOENT, and a folder used as a
    // file path gives EISDIR.
    EXPECT_EQ(writeFile(missing.constData(), "x", 1), ENOENT);
    EXPECT_EQ(writeFile(folder.constData(), "x", 1), EISDIR);

    // A non-null sentinel and a non-zero length let the next checks see that both outputs are
    // reset even when the call fails.
    void* buffer = reinterpret_cast<void*>(0x1);
    std::size_t length = 7;
    EXPECT_EQ(readFile(missing.constData(), &buffer, &length), ENOENT);
    EXPECT_EQ(buffer, nullptr) << "outputs are cleared first";
    EXPECT_EQ(length, 0u);

    // A failing read call: code 5, no message.
    testing::internal::CaptureStdout();
    // Opening a folder for reading can succeed while reading it fails. The test expects that
    // failure to come back as EIO with nothing printed.
    EXPECT_EQ(readFile(folder.constData(), &buffer, &length), EIO);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(buffer, nullptr);

    testsupport::writeFile(dir.filePath("source"), "abc");
    const QByteArray source = path8(dir.filePath("source"));
    // A missing source and a missing destination folder both give ENOENT. The check at 292 makes
    // sure no partial copy is left behind.
    EXPECT_EQ(copyFile(missing.constData(), path8(dir.filePath("copy")).constData()), ENOENT);
    EXPECT_EQ(copyFile(source.constData(), missing.constData()), ENOENT);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy")));

    // Seeded with 123 so the successful call below must overwrite it with the 3 bytes of "abc".
    std::uint64_t size = 123;
    EXPECT_EQ(GetFileSizeOfURL(QUrl::fromLocalFile(dir.filePath("missing/file")), &size), ENOENT);
    EXPECT_EQ(GetFileSizeOfURL(QUrl::fromLocalFile(dir.filePath("source")), &size), 0);
    EXPECT_EQ(size, 3u);
}

TEST(KLVUtilFiles, ShortReadIsReported)
{
    // Kernel attribute files claim a page of size and deliver a few bytes.
    const char* path = "/sys/kernel/profiling";
    struct stat info { };
    // The test only means something when the reported size exceeds what a read actually delivers,
    // so it skips when stat fails or the size is 64 or less.
    if (::stat(path, &info) != 0 || info.st_size <= 64)
        GTEST_SKIP() << "no sysfs file whose size exceeds its contents";
    void* buffer = nullptr;
    std::size_t length = 0;
    testing::internal::CaptureStdout();
    // The short read is reported as EIO with one line on stdout, and both outputs are cleared.
    EXPECT_EQ(readFile(path, &buffer, &length), EIO);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "readFile: short read\n");
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(KLVUtilFiles, CopyFileInChunks)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        qsizetype size;
    } cases[] = {
        {"empty", 0},
        {"small", 1000},
        // Just past one chunk: the second chunk must land at its own offset.
        {"two chunks", 20000000 + 4097},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = patterned(c.size);
        testsupport::writeFile(dir.filePath("source"), bytes);
        // The destination is prefilled to be longer than the source, with an extra tail, so a copy
        // that does not truncate fails the size check at 335.
        testsupport::writeFile(dir.filePath("copy"), patterned(c.size + 500) + "stale tail");
        ASSERT_EQ(copyFile(path8(dir.filePath("source")).constData(), path8(dir.filePath("copy")).constData()), 0)
            << c.name;
        // Comparing inside EXPECT_TRUE means a failure reports only the boolean, not arrays tens
        // of megabytes long.
        EXPECT_TRUE(testsupport::readFile(dir.filePath("copy")) == bytes) << c.name;
        EXPECT_EQ(QFileInfo(dir.filePath("copy")).size(), c.size) << c.name;
    }
}

TEST(KLVUtilFiles, ReplaceFile)
{
    QTemporaryDir dir;
    const QUrl source = QUrl::fromLocalFile(dir.filePath("new.pdf"));
    const QUrl destination = QUrl::fromLocalFile(dir.filePath("out.pdf"));

    testsupport::writeFile(source.toLocalFile(), "new");
    testsupport::writeFile(destination.toLocalFile(), "old");
    // The destination takes the new contents and the source disappears, so the replacement is a
    // move, not a copy.
    EXPECT_TRUE(ReplaceFileAtURL(source, destination));
    EXPECT_EQ(testsupport::readFile(destination.toLocalFile()), "new");
    EXPECT_FALSE(QFileInfo::exists(source.toLocalFile()));

    // Nothing to do for the same file or a missing URL.
    EXPECT_TRUE(ReplaceFileAtURL(destination, QUrl::fromLocalFile(dir.filePath("out.pdf") + "/")));
    EXPECT_TRUE(ReplaceFileAtURL(QUrl(), destination));
    EXPECT_EQ(testsupport::readFile(destination.toLocalFile()), "new");

    // A missing source fails and leaves the destination alone.
    EXPECT_FALSE(ReplaceFileAtURL(source, destination));
    // The first replacement already removed new.pdf, so this source is missing.
    EXPECT_EQ(testsupport::readFile(destination.toLocalFile()), "new");

    // Across filesystems the contents are copied and the source removed.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir())
        GTEST_SKIP() << "no /dev/shm for a second filesystem";
    // /dev/shm is normally a separate tmpfs mount, so a plain rename cannot move the file and the
    // copy-then-remove path runs instead.
    QTemporaryDir other(QStringLiteral("/dev/shm/klvutil-XXXXXX"));
    const QUrl remote = QUrl::fromLocalFile(other.filePath("remote.pdf"));
    testsupport::writeFile(remote.toLocalFile(), "from afar");
    EXPECT_TRUE(ReplaceFileAtURL(remote, destination));
    EXPECT_EQ(testsupport::readFile(destination.toLocalFile()), "from afar");
    EXPECT_FALSE(QFileInfo::exists(remote.toLocalFile()));
}

TEST(KLVUtilFiles, FolderSizeSkipsHiddenItems)
{
    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath("a.txt"), QByteArray(100, 'a'));
    testsupport::writeFile(dir.filePath("sub/deeper/b.txt"), QByteArray(20, 'b'));
    testsupport::writeFile(dir.filePath(".hidden"), QByteArray(1000, 'h'));
    testsupport::writeFile(dir.filePath(".cache/c.txt"), QByteArray(5000, 'c'));
    QFile::link(dir.filePath("a.txt"), dir.filePath("link"));
    // 100 + 20 = 120. The hidden file and everything under the hidden folder are skipped, and the
    // symlink to a.txt is not counted a second time. A missing folder gives 0.
    EXPECT_EQ(GetFolderSize(QUrl::fromLocalFile(dir.path())), 120u);
    EXPECT_EQ(GetFolderSize(QUrl::fromLocalFile(dir.filePath("missing"))), 0u);
}

TEST(KLVUtilFiles, ApplicationSupportFolder)
{
    QTemporaryDir data;
    // isNull tells an unset variable from one set to empty, so the restore below puts back exactly
    // the earlier state.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const QString named = GetApplicationSupportFolder("Scribora");
    // An empty name falls back to a KLVApplication subfolder. The test expects both folders to be
    // created, not just named.
    const QString fallback = GetApplicationSupportFolder(QString());
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);

    EXPECT_EQ(named, data.filePath("Scribora"));
    EXPECT_TRUE(QFileInfo(named).isDir());
    EXPECT_EQ(fallback, data.filePath("KLVApplication"));
    EXPECT_TRUE(QFileInfo(fallback).isDir());
}

TEST(KLVUtilFiles, DailyMarker)
{
    // The marker sits in the shared temporary folder, so it is removed first to avoid state from
    // an earlier run.
    const QString marker = QDir(platform::temporaryFolder()).filePath(".KLVStore");
    QFile::remove(marker);
    // A missing marker counts as stale.
    EXPECT_TRUE(IsDailyMarkerStale()) << "missing";

    TouchDailyMarker();
    ASSERT_TRUE(QFileInfo::exists(marker));
    EXPECT_EQ(QFileInfo(marker).size(), 0);
    EXPECT_FALSE(IsDailyMarkerStale()) << "made today";
    // Asking whether the marker is stale does not remove it.
    EXPECT_TRUE(QFileInfo::exists(marker));

    testsupport::writeFile(marker, "content");
    // Touching a marker that already has contents recreates it empty rather than only updating its
    // time.
    TouchDailyMarker();
    EXPECT_EQ(QFileInfo(marker).size(), 0) << "made again, empty";
    QFile::remove(marker);
}
