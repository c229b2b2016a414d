/*
 * Keeps the user defaults in a property-list file through QSettings, using a registered format
 * whose read and write callbacks parse or emit the whole file as one map. Each change opens the
 * store, applies the one key, syncs and reports the resulting status. Reads open a fresh QSettings
 * each time, so no state is held between calls.
 */
#include "platform/UserDefaults.h"

#include "platform/PropertyList.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QIODevice>
#include <QSettings>

namespace platform {

namespace {

bool readStore(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    // An empty or whitespace-only file counts as an empty store rather than a parse failure, so a
    // newly created file reads cleanly.
    if (bytes.trimmed().isEmpty())
        return true;
    const auto value = readPropertyList(bytes);
    // Only a dictionary at the root is accepted; any other root makes QSettings report a format
    // error.
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return false;
    map = value->toMap();
    return true;
}

bool writeStore(QIODevice& device, const QSettings::SettingsMap& map)
{
    const QByteArray bytes = writePropertyList(QVariant(map), PropertyListFormat::Xml);
    return !bytes.isEmpty() && device.write(bytes) == bytes.size();
}

QSettings::Format storeFormat()
{
    // Registered once, on first use; the function-local static makes that registration happen a
    // single time even when first calls race.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("plist"), readStore, writeStore);
    return format;
}

bool change(const QString& key, const QVariant* value)
{
    if (key.isEmpty())
        return false;
    // QSettings keeps a value it failed to write in its cache; refuse it first.
    if (value && value->isValid() && writePropertyList(*value, PropertyListFormat::Binary).isEmpty())
        return false;
    // The store cannot be written into a folder that does not exist yet.
    QDir().mkpath(preferencesFolder());
    QSettings settings(userDefaultsPath(), storeFormat());
    if (value && value->isValid())
        settings.setValue(key, *value);
    else
        settings.remove(key);
    // Forces the write now, so the status checked next reflects this very change.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

QString userDefaultsPath() { return preferencesFile(bundleIdentifier() + QStringLiteral(".plist")); }

QVariant userDefault(const QString& key)
{
    if (key.isEmpty())
        return {};
    QSettings settings(userDefaultsPath(), storeFormat());
    return settings.value(key);
}

bool setUserDefault(const QString& key, const QVariant& value) { return change(key, &value); }

bool removeUserDefault(const QString& key) { return change(key, nullptr); }

} // namespace platform
