// The desktop entry's MIME types: each one the desktop's MIME database
// knows (or the program's own MIME definition defines), and each type the
// file list accepts, by type identifier or by extension, offered.
#include "tests/app/AppTestSupport.h"

#include "app/FileKinds.h"
#include "platform/SystemInfo.h"
#include "platform/uti/TypeIdentifier.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

namespace {

QByteArray resource(const QString& name)
{
    QFile file(QStringLiteral(RESOURCES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of key in the desktop entry's main group.
QString entryValue(const QString& key)
{
    for (const QByteArray& line : resource(platform::bundleIdentifier() + QStringLiteral(".desktop")).split('\n'))
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1)).trimmed();
    return {};
}

QStringList listedTypes() { return entryValue(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// A MIME definition as shared-mime-info writes it: each type with its
// aliases, the types it is a subclass of and its extensions.
struct MimeType {
    QStringList aliases, parents, extensions;
};
using MimeTypes = QMap<QString, MimeType>;

MimeTypes readMimeTypes(const QByteArray& definition)
{
    MimeTypes types;
    QXmlStreamReader xml(definition);
    MimeType* current = nullptr;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString type = xml.attributes().value(QLatin1String("type")).toString();
        if (xml.name() == u"mime-type")
            current = &types[type];
        else if (current && xml.name() == u"alias")
            current->aliases << type;
        else if (current && xml.name() == u"sub-class-of")
            current->parents << type;
        else if (current && xml.name() == u"glob")
            current->extensions
                << xml.attributes().value(QLatin1String("pattern")).toString().remove(QStringLiteral("*."));
    }
    return types;
}

// shared-mime-info's own types, whatever other programs of the machine add.
MimeTypes sharedMimeTypes()
{
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("mime/packages/freedesktop.org.xml"));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? readMimeTypes(file.readAll()) : MimeTypes();
}

MimeTypes ownMimeTypes() { return readMimeTypes(resource(platform::bundleIdentifier() + QStringLiteral(".xml"))); }

// The types a type is a subclass of, through its parents; every text type
// is plain text.
QStringList ancestorsOf(const MimeTypes& types, const QString& name)
{
    QStringList ancestors, queue{name};
    while (!queue.isEmpty()) {
        const QString next = queue.takeFirst();
        QStringList parents = types.value(next).parents;
        if (next.startsWith(u"text/") && next != u"text/plain")
            parents << QStringLiteral("text/plain");
        for (const QString& parent : parents)
            if (!ancestors.contains(parent)) {
                ancestors << parent;
                queue << parent;
            }
    }
    return ancestors;
}

bool acceptedByType(const QString& mimeType)
{
    const QString type = platform::uti::typeForMimeType(mimeType);
    return !type.isEmpty() && !LookupDocumentKindByUTI(type, nullptr).isNull();
}

bool acceptedByExtension(const QStringList& extensions)
{
    return std::any_of(extensions.begin(), extensions.end(), [](const QString& extension) {
        return !LookupDocumentKindByExtension(extension.toLower(), nullptr).isNull();
    });
}

} // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT
private slots:
    void everyListedTypeIsKnown()
    {
        QStringList listed = listedTypes();
        QVERIFY(!listed.isEmpty());
        const MimeTypes shared = sharedMimeTypes(), own = ownMimeTypes();
        QVERIFY(!shared.isEmpty());
        QVERIFY(!own.isEmpty());
        QStringList unknown;
        for (const QString& name : listed)
            // Known by its own name, not by an alias.
            if (!shared.contains(name) && !own.contains(name))
                unknown << name;
        QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u' ')));
        for (auto type = own.begin(); type != own.end(); ++type)
            QVERIFY2(!shared.contains(type.key()), qPrintable(type.key()));
        QCOMPARE(listed.removeDuplicates(), 0);
    }

    // Offered: listed, or a subclass of a listed type, which the desktop
    // offers the program for too. And no type is listed that the file list
    // would pass over.
    void everyAcceptedTypeIsOfferedAndNoOther()
    {
        BuildDocumentKindsByUTI();
        BuildDocumentKindsByExtension();
        const QStringList listed = listedTypes();
        MimeTypes types = sharedMimeTypes();
        types.insert(ownMimeTypes());
        QStringList missing, refused = listed;
        for (auto type = types.begin(); type != types.end(); ++type) {
            const QStringList names = QStringList{type.key()} + type->aliases;
            if (std::none_of(names.begin(), names.end(), acceptedByType) && !acceptedByExtension(type->extensions))
                continue;
            refused.removeAll(type.key());
            const QStringList ancestors = ancestorsOf(types, type.key());
            if (!listed.contains(type.key())
                && std::none_of(ancestors.begin(), ancestors.end(),
                                [&](const QString& ancestor) { return listed.contains(ancestor); }))
                missing << type.key();
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not offered: ") + missing.join(u' ')));
        QVERIFY2(refused.isEmpty(), qPrintable(QStringLiteral("offered, not taken: ") + refused.join(u' ')));
    }
};

APP_TEST(DesktopEntryTest);
#include "DesktopEntryTest.moc"
