// System version, preference files, user defaults, notifications, Finder
// order and size texts.
#include "Common UI Code/KLVUtil.h"

#include "platform/MainThread.h"
#include "platform/PropertyList.h"
#include "platform/SystemInfo.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotification.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// Preference files may hold PDF passwords: owner access only.
constexpr int kPreferencesMode = 0600;

QString preferencesFilePath(const QString& fileNameFormat)
{
    QString name = fileNameFormat;
    // Only the first "%@" is replaced. Example: "%@-Pref.plist" with bundle identifier "x.y" gives
    // "x.y-Pref.plist".
    const qsizetype slot = name.indexOf(QStringLiteral("%@"));
    if (slot >= 0)
        name.replace(slot, 2, platform::bundleIdentifier());
    const QString path = platform::preferencesFile(name);
    // The Preferences folder is created when missing; failing that, an empty path makes the
    // callers answer false.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return {};
    return path;
}

QString formatSize(float value, float step)
{
    // Written with negations so that NaN, which fails both comparisons, prints in bytes. Example
    // with step 1024: 1536 gives "1.5 KB" and 1,572,864 gives "1.50 MB".
    if (!(value >= step) && !(value <= -step))
        return QString::asprintf("%.0f B", double(value));
    value /= step;
    if (value < step && value > -step)
        return QString::asprintf("%.1f KB", double(value));
    value /= step;
    if (value < step && value > -step)
        return QString::asprintf("%.2f MB", double(value));
    value /= step;
    if (value < step && value > -step)
        return QString::asprintf("%.3f GB", double(value));
    // Reaching here means at least step⁴ bytes, so a fourth division gives terabytes.
    return QString::asprintf("%.4f TB", double(value / step));
}

// Collator comparisons may return any magnitude; callers get exactly -1, 0 or 1.
int sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Collators are costly to set up and a list sort calls this many times.
QCollator& collatorFor(const QLocale& locale, Qt::CaseSensitivity sensitivity)
{
    // Each thread has its own pair, so sorts on different threads do not share collator state. A
    // collator is reconfigured only when the locale or settings differ from the last call.
    thread_local QCollator insensitive;
    thread_local QCollator sensitive;
    QCollator& collator = sensitivity == Qt::CaseInsensitive ? insensitive : sensitive;
    if (collator.locale() != locale || !collator.numericMode() || collator.caseSensitivity() != sensitivity) {
        collator.setLocale(locale);
        collator.setNumericMode(true);
        collator.setCaseSensitivity(sensitivity);
    }
    return collator;
}

} // namespace

int CompareSystemVersion(int major, int minor, int bugFix)
{
    // The difference of the first unequal part is answered. Example: running 10.9.5 against 10.8.0
    // gives 9 - 8 = 1.
    const platform::SystemVersion running = platform::systemVersion();
    if (running.major != major)
        return running.major - major;
    if (running.minor != minor)
        return running.minor - minor;
    return running.bugFix - bugFix;
}

bool LoadPreferencesPlist(std::optional<QVariantMap>& out, const QString& fileNameFormat)
{
    const QString path = preferencesFilePath(fileNameFormat);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A missing file leaves out as it was.
    if (!info.exists())
        return false;
    const auto value = platform::readPropertyListFile(path);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        // An unreadable file, or one whose root is not a dictionary, clears out.
        out.reset();
        return false;
    }
    out = value->toMap();
    return true;
}

bool SavePreferencesPlist(const QVariantMap& dictionary, const QString& fileNameFormat)
{
    const QString path = preferencesFilePath(fileNameFormat);
    if (path.isEmpty())
        return false;
    // A new file is first created empty and restricted to its owner, so the preferences are never
    // written into a file others can read.
    if (!QFileInfo::exists(path)) {
        QFile empty(path);
        if (!empty.open(QIODevice::WriteOnly))
            return false;
        empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return platform::writePropertyListFile(dictionary, path, platform::PropertyListFormat::Xml, kPreferencesMode);
}

void RemoveUserDefault(const QString& key) { platform::removeUserDefault(key); }

void SetUserDefault(const QVariant& value, const QString& key) { platform::setUserDefault(key, value); }

QVariant GetUserDefault(const QString& key) { return platform::userDefault(key); }

void PostUserNotification(const QString& title, const QString& informativeText)
{
    if (CompareSystemVersion(10, 8, 0) < 0)
        return;
    // When no application name is set, the bundle identifier names the sender.
    QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        application = platform::bundleIdentifier();
    platform::runOnMainThread([&] { platform::postUserNotification(application, title, informativeText); }, true);
}

int FinderCompare(const QString& string, const QString& other, const QLocale* locale)
{
    QLocale chosen = locale ? *locale : QLocale::system();
    // The C locale's collation knows neither numbers nor case folding.
    if (chosen.language() == QLocale::C)
        chosen = QLocale(QLocale::English, QLocale::UnitedStates);
    // Compatibility normalisation folds full-width forms onto their plain ones.
    const QString left = string.normalized(QString::NormalizationForm_KC);
    const QString right = other.normalized(QString::NormalizationForm_KC);
    // Case-insensitive numeric order decides first. Example: "File 2" sorts before "file 10".
    if (const int result = collatorFor(chosen, Qt::CaseInsensitive).compare(left, right))
        return sign(result);
    // Forced ordering: strings that differ never compare the same.
    if (const int result = collatorFor(chosen, Qt::CaseSensitive).compare(left, right))
        return sign(result);
    // Strings equal to both collators are ordered by code units.
    if (const int result = left.compare(right))
        return sign(result);
    // When normalisation alone made the two equal, the original strings decide.
    return sign(string.compare(other));
}

// The size is narrowed to float before formatting; binary uses steps of 1024 and decimal steps of
// 1000.
QString FormatFileSizeBinary(double size) { return formatSize(float(size), 1024.0f); }

QString FormatFileSizeDecimal(double size) { return formatSize(float(size), 1000.0f); }
