/*
 * Finds the parts of a word-processing package by following its relationships, and loads the
 * shared parts that every story is read with. A relationships part is read into a hash keyed by
 * Id. targetOfType picks an internal target whose type ends in a given suffix, and resolvePart
 * turns that target into a part name relative to a folder. DocxParts::read collects the theme
 * fonts, the hyphenation setting and the raw styles and numbering bytes once, so that prepare can
 * hand them to each new parser. partNames and partReader give parsers lookups bound to a folder
 * and to the zip, which must outlive the DocxParts since only its pointer is kept.
 */
#include "platform/text/word/DocxPackage_p.h"

#include "platform/text/ZipPackage.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace platform::text {

namespace {

// Caps how many relationships one .rels part stores; elements past the cap are still skipped over,
// so reading goes on to the end.
constexpr int kMaxRelationships = 10000;

// Gives the relationships part of a part, e.g. "word/document.xml" becomes
// "word/_rels/document.xml.rels". With no slash, lastIndexOf gives -1, so "x.xml" becomes
// "_rels/x.xml.rels".
QString relationshipsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // With no slash the folder is empty, so relative targets resolve from the package root.
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString resolvePart(const QString& base, const QString& target)
{
    // A leading slash makes the target absolute from the package root; otherwise it is appended to
    // base. Doubled slashes give empty pieces, which the split drops.
    QString path = target.startsWith(QLatin1Char('/')) ? target.mid(1) : base + target;
    QStringList out;
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == u".")
            continue;
        // A ".." with nothing left to remove is dropped, e.g. base "word/" with target
        // "../../a.xml" gives "a.xml".
        if (piece == u"..") {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(piece);
    }
    return out.join(QLatin1Char('/'));
}

std::optional<Relationships> readRelationships(ZipPackage& zip, const QString& relsPart)
{
    Relationships map;
    // A missing relationships part is not damage: the part simply relates to nothing.
    if (!zip.contains(relsPart))
        return map;
    const std::optional<QByteArray> bytes = zip.read(relsPart);
    if (!bytes)
        return std::nullopt;
    QXmlStreamReader xml(*bytes);
    // The first start element is the root; the loop below walks its children.
    if (!xml.readNextStartElement())
        return std::nullopt;
    while (xml.readNextStartElement()) {
        // insert replaces, so a repeated Id keeps the last Relationship read with it.
        if (xml.name() == u"Relationship" && map.size() < kMaxRelationships) {
            const QXmlStreamAttributes a = xml.attributes();
            map.insert(a.value(QLatin1StringView("Id")).toString(),
                       {a.value(QLatin1StringView("Type")).toString(), a.value(QLatin1StringView("Target")).toString(),
                        a.value(QLatin1StringView("TargetMode")) == u"External"});
        }
        // Skips each child's content, so the next call lands on the following sibling, whatever
        // element this one was.
        xml.skipCurrentElement();
    }
    // Any XML error discards the whole map rather than keeping what was read before it.
    if (xml.hasError())
        return std::nullopt;
    return map;
}

std::optional<Relationships> readPartRelationships(ZipPackage& zip, const QString& part)
{
    return readRelationships(zip, relationshipsOf(part));
}

std::optional<QString> targetOfType(const Relationships& rels, QStringView typeSuffix)
{
    // Relationships is a QHash, so when several internal targets share a type suffix, the one
    // returned follows hash order, not the order in the file.
    for (const Relationship& r : rels) {
        if (!r.external && r.type.endsWith(typeSuffix))
            return r.target;
    }
    return std::nullopt;
}

std::optional<DocxParts> DocxParts::read(ZipPackage& zip, const QString& mainPart, const Relationships& rels)
{
    DocxParts parts;
    parts.m_zip = &zip;
    parts.m_base = folderOf(mainPart);
    parts.m_rels = rels;
    // The theme only names fonts: a damaged one is left out.
    if (const std::optional<QByteArray> bytes = parts.partOfType(u"/theme"))
        parts.m_theme = readThemeFonts(*bytes);
    // The whole settings part is scanned and each autoHyphenation element overwrites the flag, so
    // the last one counts.
    if (const std::optional<QByteArray> settings = parts.partOfType(u"/settings")) {
        QXmlStreamReader xml(*settings);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"autoHyphenation")
                parts.m_autoHyphenation = onOff(xml);
    }
    // Optional parts: absent is fine, damaged is not.
    for (const auto& [suffix, slot] :
         {std::pair{u"/styles", &parts.m_styles}, std::pair{u"/numbering", &parts.m_numbering}}) {
        // A missing relationship or part leaves the slot empty; only a part that exists but cannot
        // be read fails the read.
        const auto target = targetOfType(rels, suffix);
        if (!target)
            continue;
        const QString part = resolvePart(parts.m_base, *target);
        if (!zip.contains(part))
            continue;
        *slot = zip.read(part);
        if (!*slot)
            return std::nullopt;
    }
    return parts;
}

std::optional<QByteArray> DocxParts::partOfType(QStringView typeSuffix, QString* name) const
{
    const auto target = targetOfType(m_rels, typeSuffix);
    if (!target)
        return std::nullopt;
    const QString part = resolvePart(m_base, *target);
    if (name)
        *name = part;
    // Gives nullopt alike for a missing relationship, a missing part and a failed read.
    return m_zip->contains(part) ? m_zip->read(part) : std::nullopt;
}

bool DocxParts::prepare(WordprocessingParser& parser) const
{
    if (m_theme)
        parser.setThemeFonts(*m_theme);
    parser.setAutoHyphenation(m_autoHyphenation);
    // Absent styles or numbering count as success; numbering is not read once styles fail.
    return (!m_styles || parser.readStyles(*m_styles)) && (!m_numbering || parser.readNumbering(*m_numbering));
}

WordprocessingParser::PartName DocxParts::partNames(const QString& part, const Relationships& rels) const
{
    const QString base = folderOf(part);
    // Captures rels and base by value, so the lookup outlives this call; unknown or external ids
    // give an empty name.
    return [rels, base](const QString& id) {
        const auto it = rels.constFind(id);
        return it == rels.constEnd() || it->external ? QString() : resolvePart(base, it->target);
    };
}

WordprocessingParser::PartReader DocxParts::partReader() const
{
    // Only the zip pointer is captured, so the reader depends on the zip, not on this DocxParts.
    ZipPackage* zip = m_zip;
    return [zip](const QString& part) { return zip->read(part); };
}

} // namespace platform::text
