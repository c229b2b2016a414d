/*
 * Reads list definitions from an Office Open XML numbering part or a Word 2003 XML lists element,
 * and answers which list item a numbered paragraph becomes. read dispatches abstract lists to
 * readAbstract and list instances to readInstance; both build levels with readLevel, which hands
 * pPr and rPr to the caller's Readers. item resolves a paragraph's numId through its instance to
 * the abstract list's levels, applying the instance's replacement levels and start overrides.
 * m_overridesUsed is shared state across item calls: a start override is handed out once per numId
 * and level, so item must be called in the paragraphs' document order.
 */
#include "platform/text/word/WordNumbering.h"

#include "platform/text/DocumentXml_p.h"

#include <algorithm>

namespace platform::text {

namespace {

// Lists and instances a document may define; past them, definitions are
// left out.
constexpr int kMaxListDefinitions = 10000;
// A label text is cut to this many UTF-16 units, and start values are clamped to 0 to kMaxStart.
constexpr int kMaxLabelLength = 256;
constexpr int kMaxStart = 99999;

// A missing or non-numeric ilvl reads as 0, because toInt gives 0 on failure; anything else is
// clamped into the valid level range.
int levelOf(const QXmlStreamReader& xml)
{
    return std::clamp(attr(xml, QLatin1StringView("ilvl")).toInt(), 0, kMaxListLevels - 1);
}

// Callers continue their loop after this without skipping again, so a set reader must consume the
// whole element.
void skipOrRead(QXmlStreamReader& xml, const auto& reader, auto& into)
{
    if (reader)
        reader(xml, into);
    else
        xml.skipCurrentElement();
}

} // namespace

// Reads one lvl element's children; unknown children are skipped. The default label comes from the
// level's own ilvl, e.g. ilvl 2 gives "%3.".
WordNumbering::Level WordNumbering::readLevel(QXmlStreamReader& xml, const Readers& readers) const
{
    Level level;
    // Without a label text, a level shows its own number.
    level.look.text = QLatin1Char('%') + QString::number(levelOf(xml) + 1) + QLatin1Char('.');
    // Records an explicit lvlText, so that only a bullet level without one is given the bullet
    // character, while an empty lvlText stays empty.
    bool hasText = false;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        const QStringView val = attr(xml, QLatin1StringView("val"));
        if (n == u"numFmt") {
            level.look.numberFormat = val.toString();
        } else if (n == u"nfc") { // Word 2003 XML's numeric code
            level.look.numberFormat = wordNumberFormatName(val.toInt()).toString();
        } else if (n == u"start") {
            level.look.start = std::clamp(val.toInt(), 0, kMaxStart);
        } else if (n == u"lvlText") {
            level.look.text = val.left(kMaxLabelLength).toString();
            hasText = true;
        } else if (n == u"isLgl") {
            // An isLgl element without val counts as on.
            level.look.legal = val.isEmpty() || val == u"1" || val == u"true" || val == u"on";
        } else if (n == u"lvlRestart") {
            // lvlRestart is 1-based and stored 0-based: val 2 gives restartAfter 1. Values above
            // kMaxListLevels clamp to kMaxListLevels - 1, and 0, a negative or a non-numeric value
            // gives -1 before the check below.
            level.look.restartAfter = std::clamp(val.toInt(), 0, kMaxListLevels) - 1;
            if (level.look.restartAfter < 0)
                level.look.restartAfter = kMaxListLevels; // 0: never restarts
        } else if (n == u"suff") {
            // Any other value, tab included, gives a tab.
            level.look.separator = val == u"space" ? QStringLiteral(" ")
                : val == u"nothing"                ? QString()
                                                   : QStringLiteral("\t");
        } else if (n == u"pPr") {
            // skipOrRead consumes pPr and rPr, so the loop continues rather than skipping a second
            // time.
            skipOrRead(xml, readers.paragraph, level.block);
            continue;
        } else if (n == u"rPr") {
            skipOrRead(xml, readers.run, level.look.chars);
            continue;
        }
        xml.skipCurrentElement();
    }
    if (!hasText && level.look.numberFormat == u"bullet")
        level.look.text = QStringLiteral("\u2022");
    return level;
}

// Every level starts as a decimal default, and each lvl child replaces the one at its clamped
// ilvl; a repeated ilvl replaces the earlier one. Once the cap is reached, any further id is
// dropped, even one already stored; below the cap, a repeated id replaces its earlier list.
void WordNumbering::readAbstract(QXmlStreamReader& xml, const QString& id, const Readers& readers)
{
    QList<Level> levels(kMaxListLevels);
    // Levels not defined count in decimals, as word processors do.
    for (int i = 0; i < kMaxListLevels; ++i)
        levels[i].look.text = QStringLiteral("%") + QString::number(i + 1) + QLatin1Char('.');
    while (xml.readNextStartElement()) {
        if (xml.name() == u"lvl") {
            const int index = levelOf(xml);
            levels[index] = readLevel(xml, readers);
        } else {
            xml.skipCurrentElement();
        }
    }
    if (m_abstracts.size() < kMaxListDefinitions)
        m_abstracts.insert(id, levels);
}

// abstractNumId, or Word 2003's ilst, names the abstract list. Each lvlOverride can give a start
// value for its ilvl and a whole replacement level. The replacement is keyed by the nested lvl's
// own ilvl, not by the override's.
void WordNumbering::readInstance(QXmlStreamReader& xml, const QString& id, const Readers& readers)
{
    Instance instance;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"abstractNumId" || n == u"ilst") {
            instance.abstractId = attr(xml, QLatin1StringView("val")).toString();
        } else if (n == u"lvlOverride") {
            const int index = levelOf(xml);
            while (xml.readNextStartElement()) {
                if (xml.name() == u"startOverride") {
                    instance.startOverrides.insert(
                        index, std::clamp(attr(xml, QLatin1StringView("val")).toInt(), 0, kMaxStart));
                } else if (xml.name() == u"lvl") {
                    const int level = levelOf(xml);
                    instance.levels.insert(level, readLevel(xml, readers));
                    // readLevel has consumed the lvl element.
                    continue;
                }
                xml.skipCurrentElement();
            }
            // The inner loop has already reached the lvlOverride's end.
            continue;
        }
        xml.skipCurrentElement();
    }
    if (m_instances.size() < kMaxListDefinitions)
        m_instances.insert(id, instance);
}

// The id attribute's name follows the dialect: abstractNumId and numId for Office Open XML,
// listDefId and ilfo for Word 2003 XML.
void WordNumbering::read(QXmlStreamReader& xml, const Readers& readers)
{
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"abstractNum" || n == u"listDef") {
            const QString id
                = attr(xml, n == u"abstractNum" ? QLatin1StringView("abstractNumId") : QLatin1StringView("listDefId"))
                      .toString();
            readAbstract(xml, id, readers);
        } else if (n == u"num" || n == u"list") {
            const QString id
                = attr(xml, n == u"num" ? QLatin1StringView("numId") : QLatin1StringView("ilfo")).toString();
            readInstance(xml, id, readers);
        } else {
            xml.skipCurrentElement();
        }
    }
}

// The root is opened whatever its name. Definitions read before an XML error stay stored even when
// false is returned.
bool WordNumbering::read(const QByteArray& bytes, const Readers& readers)
{
    QXmlStreamReader xml(bytes);
    if (xml.readNextStartElement())
        read(xml, readers);
    return !xml.hasError();
}

// A numId with no instance is tried directly as an abstract list's id.
std::optional<WordNumbering::Item> WordNumbering::item(const QString& numId, int level)
{
    if (numId.isEmpty() || numId == u"0")
        return std::nullopt;
    level = std::clamp(level, 0, kMaxListLevels - 1);
    const auto instance = m_instances.constFind(numId);
    const QString abstractId = instance == m_instances.constEnd() ? numId : instance->abstractId;
    const auto abstract = m_abstracts.constFind(abstractId);
    if (abstract == m_abstracts.constEnd())
        return std::nullopt;
    // The levels are copied, so an instance's replacements never change the stored abstract list.
    QList<Level> levels = *abstract;
    Item item;
    // An instance that changes its list counts on its own.
    item.key = abstractId;
    if (instance != m_instances.constEnd() && (!instance->levels.isEmpty() || !instance->startOverrides.isEmpty())) {
        item.key = QStringLiteral("num:") + numId;
        for (auto it = instance->levels.cbegin(); it != instance->levels.cend(); ++it)
            levels[it.key()] = it.value();
        const auto start = instance->startOverrides.constFind(level);
        // The start override is given only on the first call for this numId and level. Later
        // paragraphs at that level get none and continue counting from it.
        const QString used = numId + QLatin1Char('/') + QString::number(level);
        if (start != instance->startOverrides.constEnd() && !m_overridesUsed.contains(used)) {
            item.startOverride = *start;
            m_overridesUsed.insert(used);
        }
    }
    // A level whose format is none and whose label text is empty gives no item.
    if (levels[level].look.numberFormat == u"none" && !levels[level].look.text.contains(u'%')
        && levels[level].look.text.isEmpty())
        return std::nullopt;
    // The item carries every level's look, with the instance's replacements applied, but only the
    // paragraph's own level's block format.
    for (const Level& l : levels)
        item.levels.append(l.look);
    item.block = levels[level].block;
    return item;
}

} // namespace platform::text
