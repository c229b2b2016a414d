/*
 * Tests the remaining KLVUtil helpers. These choose unique file, folder and temporary names,
 * compare URLs and turn them into strings, compare against the system version, read and write
 * preference property lists and user defaults, post notifications, order names naturally, and
 * format file sizes. Platform facts are injected through platform setters: the system version, the
 * bundle identifier and the notification poster. The KLVUtilSystem fixture clears all three after
 * each of its tests, so one test's values do not leak into the next. Filesystem cases build a
 * fresh folder with populate and then check the returned URL together with the folder's listing,
 * covering both results and side effects.
 */
#include "Common UI Code/KLVUtil.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "platform/SystemInfo.h"
#include "platform/UserNotification.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace {

// Returns the last path component of a local URL, extension included.
QString nameOf(const QUrl& url) { return QFileInfo(url.toLocalFile()).fileName(); }

// A folder with the given items: names ending in "/" are folders (each with
// one file inside, so that no file removal can take them away).
void populate(const QTemporaryDir& dir, const QStringList& items)
{
    for (const QString& item : items) {
        // For "Out/" the file written is "Out/inside.txt", so the entry that exists is a non-empty
        // folder named Out.
        if (item.endsWith('/'))
            testsupport::writeFile(dir.filePath(item + "inside.txt"), "x");
        else
            testsupport::writeFile(dir.filePath(item), "old");
    }
}

bool isUuidName(const QString& name)
{
    // The canonical hyphenated form is 32 hex digits plus 4 hyphens, 36 characters. The name must
    // also be upper case and parse as a UUID.
    return name.size() == 36 && name == name.toUpper() && !QUuid::fromString(name).isNull();
}

dev_t deviceOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : dev_t(-1);
}

// Restores the injected platform facts whatever a test did.
class KLVUtilSystem : public ::testing::Test {
protected:
    // TearDown runs after each test even when an assertion ended it early, so injected values
    // never outlive their test.
    void TearDown() override
    {
        platform::setSystemVersionForTesting(std::nullopt);
        platform::setBundleIdentifierForTesting({});
        platform::setUserNotificationPosterForTesting({});
    }
};

} // namespace

TEST(KLVUtilNames, UniqueFileNames)
{
    // Cases: taken names are counted past, so Report.pdf and Report 1.pdf lead to Report 2.pdf.
    // With overwrite, the first removable candidate is deleted and its name returned. A folder
    // cannot be removed, so it is passed over. Null and empty extensions both give a name without
    // a dot. Percent signs in the base are kept literally.
    const struct {
        const char* name;
        QStringList existing;
        const char* base;
        QString extension;
        bool overwrite;
        const char* expected;
        QStringList remaining; // of existing, what is still there afterwards
    } cases[] = {
        {"free name", {}, "Report", "pdf", false, "Report.pdf", {}},
        {"counts past taken names",
         {"Report.pdf", "Report 1.pdf"},
         "Report",
         "pdf",
         false,
         "Report 2.pdf",
         {"Report.pdf", "Report 1.pdf"}},
        {"overwrite removes the first",
         {"Report.pdf", "Report 1.pdf"},
         "Report",
         "pdf",
         true,
         "Report.pdf",
         {"Report 1.pdf"}},
        {"empty extension", {"Notes", "Notes 1"}, "Notes", "", false, "Notes 2", {"Notes", "Notes 1"}},
        {"null extension", {"Notes"}, "Notes", QString(), false, "Notes 1", {"Notes"}},
        {"dotted base name", {}, "Scan.2014", "pdf", false, "Scan.2014.pdf", {}},
        {"dotted base name taken", {"Scan.2014.pdf"}, "Scan.2014", "pdf", false, "Scan.2014 1.pdf", {"Scan.2014.pdf"}},
        {"unremovable candidate is passed over",
         {"Report.pdf/", "Report 1.pdf"},
         "Report",
         "pdf",
         true,
         "Report 1.pdf",
         {"Report.pdf"}},
        {"every unremovable one is passed over",
         {"Report.pdf/", "Report 1.pdf/"},
         "Report",
         "pdf",
         true,
         "Report 2.pdf",
         {"Report.pdf", "Report 1.pdf"}},
        {"a folder counts as taken", {"Report.pdf/"}, "Report", "pdf", false, "Report 1.pdf", {"Report.pdf"}},
        {"percent signs stay literal", {"50%2 off.pdf"}, "50%2 off", "pdf", false, "50%2 off 1.pdf", {"50%2 off.pdf"}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        populate(dir, c.existing);
        // Each case checks that the URL lies in the folder and that nothing exists at it. It also
        // checks the folder's remaining entries, which shows what overwrite removed.
        const QUrl url = GetUniqueFileURL(QUrl::fromLocalFile(dir.path()), c.base, c.extension, c.overwrite);
        EXPECT_EQ(nameOf(url), c.expected) << c.name;
        EXPECT_EQ(QFileInfo(url.toLocalFile()).path(), dir.path()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(url.toLocalFile())) << c.name << ": nothing is created";
        QStringList remaining = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QStringList expected = c.remaining;
        // Both lists are sorted because entryList's order need not match the order the cases were
        // written in.
        remaining.sort();
        expected.sort();
        EXPECT_EQ(remaining, expected) << c.name;
    }
}

TEST(KLVUtilNames, UniqueFileNameTreatsDanglingLinkAsTaken)
{
    QTemporaryDir dir;
    // The link's target does not exist, so QFileInfo::exists on it is false. The name must still
    // count as taken.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/target"), dir.filePath("Report.pdf")));
    const QUrl url = GetUniqueFileURL(QUrl::fromLocalFile(dir.path()), "Report", "pdf", false);
    EXPECT_EQ(nameOf(url), "Report 1.pdf");
}

TEST(KLVUtilNames, UniqueFileNameFromSourceFile)
{
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"/elsewhere/Scan.2014.jpeg", "Scan.2014.pdf"},
        {"/elsewhere/plain", "plain.pdf"},
        {"/elsewhere/.hidden", ".hidden.pdf"},
        {"/elsewhere/folder.d/", "folder.pdf"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // The base name is the source's last component without its last extension:
        // "Scan.2014.jpeg" gives "Scan.2014" and "folder.d/" gives "folder". A leading-dot name
        // such as ".hidden" is kept whole.
        const QUrl url
            = GetUniqueFileURLForFile(QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile(c.source), "pdf", false);
        EXPECT_EQ(nameOf(url), c.expected) << c.source;
    }
}

TEST(KLVUtilNames, UniqueFolderNames)
{
    // Existing folders are counted past. A plain file with the candidate name ends the search:
    // without create that name is returned, and with create the result is an empty URL because a
    // file cannot become a folder.
    const struct {
        const char* name;
        QStringList existing;
        bool create;
        const char* expected; // empty: no URL
    } cases[] = {
        {"free", {}, false, "Out"},
        {"free, created", {}, true, "Out"},
        {"folders taken", {"Out/", "Out 1/"}, true, "Out 2"},
        {"a plain file ends the search", {"Out"}, false, "Out"},
        {"a plain file cannot become a folder", {"Out"}, true, ""},
        {"a plain file after folders", {"Out/", "Out 1"}, false, "Out 1"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        populate(dir, c.existing);
        const QUrl url = GetUniqueFolderURL(QUrl::fromLocalFile(dir.path()), "Out", c.create);
        // An empty expected name marks the cases in which no URL should come back.
        if (QByteArray(c.expected).isEmpty()) {
            EXPECT_TRUE(url.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(nameOf(url), c.expected) << c.name;
        if (c.create) {
            EXPECT_TRUE(QFileInfo(url.toLocalFile()).isDir()) << c.name;
        }
    }

    QTemporaryDir dir;
    const QUrl url
        = GetUniqueFolderURLForFile(QUrl::fromLocalFile(dir.path()), QUrl::fromLocalFile("/x/photo.2.jpg"), true);
    EXPECT_EQ(nameOf(url), "photo.2");
    EXPECT_TRUE(QFileInfo(url.toLocalFile()).isDir());
}

TEST(KLVUtilNames, TemporaryNames)
{
    const QString temp = platform::temporaryFolder();
    // Two calls give different UUID names in the temporary folder, and neither file is created.
    const QUrl first = GetTemporaryFileURL();
    const QUrl second = GetTemporaryFileURL();
    EXPECT_NE(first, second);
    for (const QUrl& url : {first, second}) {
        EXPECT_EQ(QFileInfo(url.toLocalFile()).path(), temp);
        EXPECT_TRUE(isUuidName(nameOf(url))) << nameOf(url).toStdString();
        EXPECT_FALSE(QFileInfo::exists(url.toLocalFile()));
    }

    QTemporaryDir dir;
    const QString named = nameOf(GetTemporaryURLInDirectory(dir.path(), "scan-", "png"));
    EXPECT_TRUE(named.startsWith("scan-") && named.endsWith(".png")) << named.toStdString();
    // The prefix is used as given, with no separator added: mid(5, 36) skips the 5 characters of
    // "scan-" and reads the 36-character UUID. The extension gains its dot.
    EXPECT_TRUE(isUuidName(named.mid(5, 36)));
    // An empty directory falls back to the temporary folder. An empty prefix and extension leave a
    // bare UUID name.
    EXPECT_EQ(QFileInfo(GetTemporaryURLInDirectory(dir.path(), {}, {}).toLocalFile()).path(), dir.path());
    const QUrl bare = GetTemporaryURLInDirectory({}, {}, {});
    EXPECT_EQ(QFileInfo(bare.toLocalFile()).path(), temp);
    EXPECT_TRUE(isUuidName(nameOf(bare)));

    const QString prefixed = nameOf(GetTemporaryURLWithPrefix("job"));
    EXPECT_TRUE(prefixed.startsWith("job-"));
    // Here a "-" is added after the prefix, so mid(4) skips "job-".
    EXPECT_TRUE(isUuidName(prefixed.mid(4)));
}

TEST(KLVUtilNames, TemporaryURLBesideDestination)
{
    const QString temp = platform::temporaryFolder();
    QTemporaryDir local;
    auto folderFor = [](const QString& destination) {
        const QUrl url = GetTemporaryURLAppropriateForURL(QUrl::fromLocalFile(destination));
        EXPECT_TRUE(isUuidName(nameOf(url)));
        EXPECT_FALSE(QFileInfo::exists(url.toLocalFile()));
        return QFileInfo(url.toLocalFile()).path();
    };
    // A destination on the temporary folder's own filesystem, or a non-file URL, gets a name in
    // the temporary folder itself.
    EXPECT_EQ(folderFor(local.filePath("out.pdf")), temp);
    EXPECT_EQ(QFileInfo(GetTemporaryURLAppropriateForURL(QUrl("https://example.com/a.pdf")).toLocalFile()).path(),
              temp);

    if (!QFileInfo(QStringLiteral("/dev/shm")).isDir())
        GTEST_SKIP() << "no /dev/shm to stand for another volume";
    // The remaining checks need a destination on another device, so they skip when /dev/shm shares
    // the temporary folder's filesystem.
    if (deviceOf("/dev/shm") == deviceOf(temp))
        GTEST_SKIP() << "/dev/shm shares the temporary folder's filesystem";
    QTemporaryDir other(QStringLiteral("/dev/shm/klvutil-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    // The second destination's folders do not exist yet. A temporary folder on the destination's
    // device must still be found or made, so a later move stays on one filesystem.
    for (const QString& destination : {other.filePath("out.pdf"), other.filePath("not/yet/made/out.pdf")}) {
        const QString folder = folderFor(destination);
        EXPECT_NE(folder, temp) << destination.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(deviceOf(folder), deviceOf(other.path())) << folder.toStdString();
    }
}

TEST(KLVUtilNames, UrlEquality)
{
    const struct {
        QUrl a, b;
        bool equal;
    } cases[] = {
        {QUrl("file:///tmp/a.pdf"), QUrl::fromLocalFile("/tmp/a.pdf"), true},
        {QUrl("file:///tmp/a%20b.pdf"), QUrl::fromLocalFile("/tmp/a b.pdf"), true},
        {QUrl("file:///tmp/folder/"), QUrl("file:///tmp/folder"), true},
        {QUrl("file:///tmp/a.pdf"), QUrl("file:///tmp/b.pdf"), false},
        {QUrl("https://x.org/a"), QUrl("https://x.org/a"), true},
        {QUrl("https://x.org/a"), QUrl("https://x.org/a/"), false},
        {QUrl("https://x.org/tmp/a.pdf"), QUrl::fromLocalFile("/tmp/a.pdf"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isEqualToURL(c.a, c.b), c.equal)
            << c.a.toString().toStdString() << " " << c.b.toString().toStdString();
        EXPECT_EQ(isEqualToURL(c.b, c.a), c.equal);
    }
}

TEST(KLVUtilNames, StringConversions)
{
    const struct {
        QUrl url;
        const char* name;
        const char* path;
        int flag;
    } cases[] = {
        {QUrl::fromLocalFile("/data/Report.final.pdf"), "Report.final", "/data/Report.final.pdf", 1},
        {QUrl::fromLocalFile("/data/Übersicht.txt"), "Übersicht", "/data/Übersicht.txt", 1},
        {QUrl::fromLocalFile("/data/README"), "README", "/data/README", 1},
        {QUrl(), "", "", 0},
    };
    // The flag is seeded with -1 so each call must set it: 1 for a usable URL, 0 for an empty one.
    // Only the last extension is removed: "Report.final.pdf" gives "Report.final".
    for (const auto& c : cases) {
        int flag = -1;
        EXPECT_EQ(GetFileNameWithoutExtension(c.url, &flag), c.name) << c.path;
        EXPECT_EQ(flag, c.flag);
        flag = -1;
        EXPECT_EQ(GetFilePathString(c.url, &flag), c.path);
        EXPECT_EQ(flag, c.flag);
        // CopyFilePathCString returns a copy the caller frees, or null for an empty URL.
        char* copy = CopyFilePathCString(c.url);
        if (c.flag == 0) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy, c.path);
        }
        // free on a null pointer does nothing, so the call needs no condition.
        std::free(copy);
    }
    // The flag pointer may be left out.
    EXPECT_EQ(GetFileNameWithoutExtension(QUrl::fromLocalFile("/data/x.pdf")), "x");
    EXPECT_EQ(GetStdString(QString("Grüße")), "Grüße");
    EXPECT_EQ(GetStdString(QString()), "");
    // A null and an empty QString both give no C string rather than an empty one.
    EXPECT_EQ(CopyCString(QString()), nullptr);
    EXPECT_EQ(CopyCString(QString("")), nullptr);
    char* copy = CopyCString("naïve");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "naïve");
    std::free(copy);
}

TEST_F(KLVUtilSystem, CompareSystemVersionWithInjectedVersions)
{
    // For these cases the result is the difference of the first component that differs. For
    // example, 10.8.5 against 10.8.0 gives 5 − 0 = 5, and 10.7.9 against 10.8.0 gives 7 − 8 = −1.
    const struct {
        platform::SystemVersion running;
        int major, minor, bugFix;
        int expected;
    } cases[] = {
        {{10, 8, 5}, 10, 8, 0, 5}, {{10, 7, 9}, 10, 8, 0, -1}, {{11, 0, 0}, 10, 8, 0, 1},
        {{10, 8, 0}, 10, 8, 0, 0}, {{10, 6, 0}, 10, 7, 0, -1}, {{9, 9, 9}, 10, 0, 0, -1},
    };
    for (const auto& c : cases) {
        platform::setSystemVersionForTesting(c.running);
        EXPECT_EQ(CompareSystemVersion(c.major, c.minor, c.bugFix), c.expected)
            << c.running.major << "." << c.running.minor << "." << c.running.bugFix;
    }
    platform::setSystemVersionForTesting(std::nullopt);
    // With no injected version the real system version is used, and the test expects it to be at
    // least 10.8.
    EXPECT_GE(CompareSystemVersion(10, 8, 0), 0);
    EXPECT_GE(CompareSystemVersion(10, 7, 0), 0);
}

TEST_F(KLVUtilSystem, PreferenceFiles)
{
    // The injected identifier replaces "%@" in each file-name format, so "%@-Pref.plist" becomes
    // the identifier followed by "-Pref.plist".
    platform::setBundleIdentifierForTesting("com.klv.PrefTest");
    const QString folder = platform::preferencesFolder();
    const QString path = folder + "/com.klv.PrefTest-Pref.plist";
    QDir(folder).removeRecursively();

    // Missing file: the caller's value stays.
    std::optional<QVariantMap> out = QVariantMap{{"Kept", true}};
    // A missing file returns false and leaves the caller's value as it was.
    EXPECT_FALSE(LoadPreferencesPlist(out, "%@-Pref.plist"));
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE((*out)["Kept"].toBool());

    // Saving creates the folder and the file, readable by the owner only.
    const QVariantMap settings{{"PageWidth", 612.0},
                               {"kCGPDFContextUserPassword", "secret"},
                               {"Presets", QVariantList{"A4", "Letter"}},
                               {"Count", 3}};
    ASSERT_TRUE(SavePreferencesPlist(settings, "%@-Pref.plist"));
    ASSERT_TRUE(QFileInfo::exists(path));
    // The saved file must not be readable by group or others.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // Resetting first means a successful load must produce the value itself.
    out.reset();
    ASSERT_TRUE(LoadPreferencesPlist(out, "%@-Pref.plist"));
    ASSERT_TRUE(out.has_value());
    // A string, a list, an integer and a double all come back with their values.
    EXPECT_EQ((*out)["kCGPDFContextUserPassword"].toString(), "secret");
    EXPECT_EQ((*out)["Presets"].toList(), (QVariantList{"A4", "Letter"}));
    EXPECT_EQ((*out)["Count"].toInt(), 3);
    EXPECT_DOUBLE_EQ((*out)["PageWidth"].toDouble(), 612.0);

    // Another format names another file.
    EXPECT_FALSE(QFileInfo::exists(folder + "/com.klv.PrefTest-PresetPref.plist"));
    // An empty map still writes a file of its own name.
    ASSERT_TRUE(SavePreferencesPlist({}, "%@-PresetPref.plist"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/com.klv.PrefTest-PresetPref.plist"));

    // A file that is no dictionary property list resets the value.
    for (const QByteArray& bytes : {QByteArray("not a plist"), QByteArray(),
                                    QByteArray("<plist version=\"1.0\"><array><string>x</string></array></plist>")}) {
        testsupport::writeFile(path, bytes);
        out = QVariantMap{{"Kept", true}};
        // Unparsable bytes, an empty file and a property list whose root is an array all return
        // false and clear the caller's value.
        EXPECT_FALSE(LoadPreferencesPlist(out, "%@-Pref.plist")) << bytes.toStdString();
        EXPECT_FALSE(out.has_value()) << bytes.toStdString();
    }
}

TEST_F(KLVUtilSystem, PreferenceFilesOfTheEarlierFolderCarryOver)
{
    platform::setBundleIdentifierForTesting("com.klv.MovedTest");
    const QString folder = platform::preferencesFolder();
    // The earlier folder is Preferences under XDG_CONFIG_HOME.
    const QString earlier = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Preferences");
    QDir(folder).removeRecursively();
    QDir(earlier).removeRecursively();
    const auto writeEarlier = [&](const QString& name, const QVariantMap& values) {
        const QString path = earlier + '/' + name;
        // Each earlier file is written as an XML property list with owner-only permissions, like
        // the program's own files.
        testsupport::writeFile(path, platform::writePropertyList(QVariant(values), platform::PropertyListFormat::Xml));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    };
    // An earlier version's settings, presets and defaults.
    writeEarlier("com.klv.MovedTest-Pref.plist", {{"PageWidth", 500}});
    writeEarlier("com.klv.MovedTest-PresetPref.plist", {{"Presets", QVariantList{"Mine"}}});
    writeEarlier("com.klv.MovedTest.plist", {{"Answer", 42}});

    std::optional<QVariantMap> settings, presets;
    ASSERT_TRUE(LoadPreferencesPlist(settings, "%@-Pref.plist"));
    ASSERT_TRUE(LoadPreferencesPlist(presets, "%@-PresetPref.plist"));
    EXPECT_EQ((*settings)["PageWidth"].toInt(), 500);
    EXPECT_EQ((*presets)["Presets"].toList(), QVariantList{"Mine"});
    // Loading preferences and reading a default bring the earlier files over. Afterwards each file
    // is in the current folder with owner-only permissions and is gone from the earlier one.
    EXPECT_EQ(GetUserDefault("Answer").toInt(), 42);
    for (const char* name :
         {"com.klv.MovedTest-Pref.plist", "com.klv.MovedTest-PresetPref.plist", "com.klv.MovedTest.plist"}) {
        const QString moved = folder + '/' + name;
        EXPECT_TRUE(QFileInfo::exists(moved)) << name;
        EXPECT_EQ(QFileInfo(moved).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0) << name;
        EXPECT_FALSE(QFileInfo::exists(earlier + '/' + name)) << name;
    }

    // Once moved, the program's own file is read: a later one in the earlier
    // folder is left alone.
    writeEarlier("com.klv.MovedTest-Pref.plist", {{"PageWidth", 1}});
    settings.reset();
    // Once the current folder holds the file, the earlier folder is no longer read, so the new
    // value of 1 is ignored and left in place.
    ASSERT_TRUE(LoadPreferencesPlist(settings, "%@-Pref.plist"));
    EXPECT_EQ((*settings)["PageWidth"].toInt(), 500);
    EXPECT_TRUE(QFileInfo::exists(earlier + "/com.klv.MovedTest-Pref.plist"));
}

TEST_F(KLVUtilSystem, UserDefaults)
{
    platform::setBundleIdentifierForTesting("com.klv.DefaultsTest");
    // A missing key gives an invalid QVariant.
    EXPECT_FALSE(GetUserDefault("Missing").isValid());

    SetUserDefault(42, "Answer");
    SetUserDefault(QVariantList{"a", 2}, "List");
    SetUserDefault(QString("text"), "Text");
    EXPECT_EQ(GetUserDefault("Answer").toLongLong(), 42);
    EXPECT_NE(GetUserDefault("Answer").typeId(), QMetaType::QString) << "numbers stay numbers";
    // Integers inside a list come back as qlonglong.
    EXPECT_EQ(GetUserDefault("List").toList(), (QVariantList{"a", qlonglong(2)}));

    // A value with no stored form changes nothing and does not break the store.
    SetUserDefault(QPoint(1, 2), "Text");
    // QPoint has no stored form, so the earlier "text" remains and later writes still work.
    EXPECT_EQ(GetUserDefault("Text").toString(), "text");
    SetUserDefault(true, "Flag");
    EXPECT_TRUE(GetUserDefault("Flag").toBool());

    RemoveUserDefault("Answer");
    EXPECT_FALSE(GetUserDefault("Answer").isValid());
    // Setting an invalid QVariant removes the key as RemoveUserDefault does, and leaves other keys
    // untouched.
    SetUserDefault(QVariant(), "Text");
    EXPECT_FALSE(GetUserDefault("Text").isValid());
    EXPECT_TRUE(GetUserDefault("Flag").toBool());
}

TEST_F(KLVUtilSystem, NotificationsFollowTheSystemVersion)
{
    // Each record keeps the title, the body, and whether the poster ran on the main thread.
    struct Posted {
        QString title, body;
        bool onMainThread;
    };
    QList<Posted> posted;
    // The first argument is ignored. The poster reports success so that callers go on normally.
    platform::setUserNotificationPosterForTesting([&](const QString&, const QString& title, const QString& body) {
        posted.append({title, body, platform::isMainThread()});
        return true;
    });

    platform::setSystemVersionForTesting(platform::SystemVersion{10, 7, 5});
    PostUserNotification("Done", "Nothing to see");
    testsupport::runOnWorker([] { PostUserNotification("Done", "From a worker"); });
    // Below 10.8 nothing is posted, whether the call comes from the main thread or a worker.
    EXPECT_TRUE(posted.isEmpty());

    platform::setSystemVersionForTesting(platform::SystemVersion{10, 8, 0});
    PostUserNotification("Export finished", "3 files");
    testsupport::runOnWorker([] { PostUserNotification("Worker", "delivered on main"); });
    // From 10.8 both calls post, and the worker's notification is delivered on the main thread.
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[0].title, "Export finished");
    EXPECT_EQ(posted[0].body, "3 files");
    EXPECT_EQ(posted[1].title, "Worker");
    EXPECT_TRUE(posted[0].onMainThread);
    EXPECT_TRUE(posted[1].onMainThread);
}

TEST(KLVUtilCompare, FinderOrder)
{
    // A fixed locale keeps the expected order independent of the machine running the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"File 2", "File 10", -1},
        {"File 10", "File 2", 1},
        {"file 2", "File 10", -1},
        {"a", "B", -1},
        {"same", "same", 0},
        {"", "", 0},
        {"", "a", -1},
        {"Photo 007", "Photo 8", -1},
    };
    // Digit runs compare by value, so "File 2" comes before "File 10" and "Photo 007" before
    // "Photo 8" because 7 < 8. Case is ignored first, so "a" comes before "B". An empty string
    // comes first.
    for (const auto& c : cases)
        EXPECT_EQ(FinderCompare(c.a, c.b, &english), c.expected) << c.a << " / " << c.b;

    // Differences in case or width only still give a definite, consistent order.
    const QStringList pairs[] = {{"abc", "ABC"}, {"Ｆｉｌｅ", "File"}, {"File 2", "File 02"}};
    for (const QStringList& pair : pairs) {
        // Names that differ only in case, width or leading zeros still get a non-zero result, and
        // reversing the arguments negates it.
        const int forward = FinderCompare(pair[0], pair[1], &english);
        EXPECT_NE(forward, 0) << pair[0].toStdString();
        EXPECT_EQ(FinderCompare(pair[1], pair[0], &english), -forward);
    }
    // Width does not change the order against other names.
    EXPECT_EQ(FinderCompare("Ｆｉｌｅ 2", "File 10", &english), -1);

    // The locale decides: Swedish sorts ö after z.
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    EXPECT_EQ(FinderCompare("ö", "z", &english), -1);
    // The same pair orders differently under the Swedish locale's collation.
    EXPECT_EQ(FinderCompare("ö", "z", &swedish), 1);
    // Leaving out the locale uses the system locale.
    EXPECT_EQ(FinderCompare("File 2", "File 10"), -1) << "system locale";
    const QLocale c(QLocale::C);
    // Even the C locale compares digit runs by value.
    EXPECT_EQ(FinderCompare("File 2", "File 10", &c), -1) << "the C locale still orders numbers";
    EXPECT_EQ(FinderCompare("a", "B", &c), -1);
}

TEST(KLVUtilFormat, FileSizes)
{
    const struct {
        double size;
        const char* binary;
        const char* decimal;
    } cases[] = {
        {0, "0 B", "0 B"},
        {999, "999 B", "999 B"},
        {1000, "1000 B", "1.0 KB"},
        {1023, "1023 B", "1.0 KB"},
        {1024, "1.0 KB", "1.0 KB"},
        {1500, "1.5 KB", "1.5 KB"},
        {1536, "1.5 KB", "1.5 KB"},
        {1048576, "1.00 MB", "1.05 MB"},
        {1073741824.0, "1.000 GB", "1.074 GB"},
        {1099511627776.0, "1.0000 TB", "1.0995 TB"},
        {5.0e15, "4547.4736 TB", "5000.0000 TB"},
    };
    // Binary divides by 1024 and decimal by 1000. Bytes are shown until the next unit is reached,
    // so 1000 is "1000 B" in binary. Decimal places grow with the unit: one for KB, two for MB,
    // three for GB and four for TB. TB is the largest unit, so 5e15 / 1024^4 gives "4547.4736 TB".
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFileSizeBinary(c.size), c.binary) << c.size;
        EXPECT_EQ(FormatFileSizeDecimal(c.size), c.decimal) << c.size;
    }
}
