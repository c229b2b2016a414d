/*
 * Checks the system facts and folders the platform layer gives: the system version and bundle
 * identifier with their test overrides and resets, the preferences and temporary folders, and the
 * folder for staging a file that will replace a destination, which must share the destination's
 * filesystem.
 */
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Device number of the filesystem holding path, or dev_t(-1) when stat fails, so two failing paths
// compare equal.
dev_t deviceOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(-1);
}

} // namespace

TEST(SystemInfo, InjectedFactsAndTheirDefaults)
{
    const platform::SystemVersion provided = platform::systemVersion();
    EXPECT_EQ(provided.major, platform::kProvidedSystemVersion.major);
    EXPECT_EQ(provided.minor, platform::kProvidedSystemVersion.minor);

    // The override holds until it is cleared with nullopt, after which the provided version
    // returns.
    platform::setSystemVersionForTesting(platform::SystemVersion{10, 7, 2});
    EXPECT_EQ(platform::systemVersion().minor, 7);
    EXPECT_EQ(platform::systemVersion().bugFix, 2);
    platform::setSystemVersionForTesting(std::nullopt);
    EXPECT_EQ(platform::systemVersion().minor, platform::kProvidedSystemVersion.minor);

    EXPECT_EQ(platform::bundleIdentifier(), "com.klv.Scribora");
    platform::setBundleIdentifierForTesting("com.example.Other");
    EXPECT_EQ(platform::bundleIdentifier(), "com.example.Other");
    // An empty identifier restores the default.
    platform::setBundleIdentifierForTesting({});
    EXPECT_EQ(platform::bundleIdentifier(), "com.klv.Scribora");
}

TEST(SystemInfo, Folders)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty()) << "the test main sets a temporary configuration folder";
    // Preferences live in a folder named after the application under the configuration home.
    EXPECT_EQ(platform::preferencesFolder(), QDir(config).filePath(QCoreApplication::applicationName()));
    EXPECT_EQ(platform::preferencesFile("a.plist"),
              QDir(config).filePath(QCoreApplication::applicationName() + "/a.plist"));
    // A name that climbs out of the folder gives an empty path.
    EXPECT_EQ(platform::preferencesFile("../a.plist"), QString());
    EXPECT_TRUE(QFileInfo(platform::temporaryFolder()).isDir());
    EXPECT_FALSE(platform::temporaryFolder().endsWith('/'));
}

TEST(SystemInfo, ItemReplacementFolder)
{
    const QString temp = platform::temporaryFolder();
    QTemporaryDir local;
    // A destination on the temporary folder's filesystem uses the temporary folder itself, even
    // under folders that do not exist.
    EXPECT_EQ(platform::itemReplacementFolder(QUrl::fromLocalFile(local.filePath("a.pdf"))), temp);
    EXPECT_EQ(platform::itemReplacementFolder(QUrl::fromLocalFile(local.filePath("x/y/a.pdf"))), temp);
    // Non-local and empty URLs give no folder.
    EXPECT_TRUE(platform::itemReplacementFolder(QUrl("https://example.com/a.pdf")).isEmpty());
    EXPECT_TRUE(platform::itemReplacementFolder(QUrl()).isEmpty());

    // Needs /dev/shm on another device; if both stat calls fail, the devices compare equal and the
    // test is skipped as well.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir() || deviceOf("/dev/shm") == deviceOf(temp))
        GTEST_SKIP() << "no second filesystem at /dev/shm";
    QTemporaryDir other(QStringLiteral("/dev/shm/systeminfo-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    // An existing file, a file under missing folders and the folder itself must each give a folder
    // on the destination's device.
    for (const QString& destination : {other.filePath("a.pdf"), other.filePath("missing/deeper/a.pdf"), other.path()}) {
        const QString folder = platform::itemReplacementFolder(QUrl::fromLocalFile(destination));
        ASSERT_FALSE(folder.isEmpty()) << destination.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(deviceOf(folder), deviceOf(other.path())) << folder.toStdString();
        // Staged files must be renamable onto the destination.
        QFile probe(QDir(folder).filePath("probe-" + QFileInfo(other.path()).fileName()));
        ASSERT_TRUE(probe.open(QIODevice::WriteOnly)) << folder.toStdString();
        probe.close();
        // rename only works within one filesystem, so success shows that staged files can replace
        // the destination.
        EXPECT_TRUE(QFile::rename(probe.fileName(), other.filePath("renamed")));
        QFile::remove(other.filePath("renamed"));
    }
}
