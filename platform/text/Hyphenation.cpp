#include "platform/text/Hyphenation_p.h"

#include "platform/text/HyphenPatterns_p.h"
#include "platform/text/TextLog_p.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>
#include <memory>

namespace platform::text {

namespace {

// Where the system keeps its hyphenation patterns.
constexpr const char* kPatternFolder = "/usr/share/hyphen";
// Words shorter than this are not broken; longer than the other, they are
// no words but strings of letters, left whole.
constexpr int kShortestWord = 5;
constexpr int kLongestWord = 64;
// Letters a break leaves at least before and after it, as word processors
// leave them.
constexpr int kLettersBefore = 2;
constexpr int kLettersAfter = 2;

struct FreeDictionary {
    void operator()(HyphenDict* dictionary) const { hnj_hyphen_free(dictionary); }
};

// The patterns of each language asked for, loaded once for the process
// (none where the system has none); the patterns are read only afterwards.
HyphenDict* patternsFor(const QString& tag)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<HyphenDict>> loaded;
    QString name = tag;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QMutexLocker lock(&mutex);
    const auto known = loaded.constFind(name);
    if (known != loaded.constEnd())
        return known->get();
    const QDir folder(QString::fromLatin1(kPatternFolder));
    const QString language = name.section(QLatin1Char('_'), 0, 0).toLower();
    QStringList candidates{QStringLiteral("hyph_%1.dic").arg(name), QStringLiteral("hyph_%1.dic").arg(language)};
    candidates += folder.entryList({QStringLiteral("hyph_%1_*.dic").arg(language)}, QDir::Files, QDir::Name);
    std::shared_ptr<HyphenDict> patterns;
    for (const QString& file : candidates) {
        const QString path = folder.filePath(file);
        if (!QFile::exists(path))
            continue;
        patterns.reset(loadHyphenPatterns(path), FreeDictionary());
        if (patterns)
            break;
    }
    if (!patterns)
        qCInfo(lcText) << "no hyphenation patterns for" << tag;
    loaded.insert(name, patterns);
    return patterns.get();
}

// The patterns' own encoding: UTF-8 or Latin-1; others are not read.
std::optional<QByteArray> encoded(const HyphenDict& patterns, const QString& word)
{
    if (patterns.utf8)
        return word.toUtf8();
    if (qstrcmp(patterns.cset, "ISO8859-1") != 0)
        return std::nullopt;
    for (QChar c : word)
        if (c.unicode() > 0xFF)
            return std::nullopt;
    return word.toLatin1();
}

// Positions in word after which it may break.
QList<int> breaksOf(HyphenDict& patterns, const QString& word)
{
    const QString lower = word.toLower();
    const std::optional<QByteArray> bytes = lower.size() == word.size() ? encoded(patterns, lower) : std::nullopt;
    if (!bytes)
        return {};
    QByteArray hyphens(bytes->size() + 5, '\0');
    char** replacements = nullptr;
    int* positions = nullptr;
    int* cuts = nullptr;
    hnj_hyphen_hyphenate3(&patterns, bytes->constData(), int(bytes->size()), hyphens.data(), nullptr, &replacements,
                          &positions, &cuts, kLettersBefore, kLettersAfter, kLettersBefore, kLettersAfter);
    QList<int> breaks;
    // The patterns mark breaks by characters; a break that changes the
    // word's letters (German "ck") is left out.
    for (int i = kLettersBefore - 1; i < word.size() - kLettersAfter; ++i)
        if ((hyphens[i] & 1) && !(replacements && replacements[i]))
            breaks.append(i);
    if (replacements) {
        for (int i = 0; i < bytes->size(); ++i)
            std::free(replacements[i]);
        std::free(replacements);
        std::free(positions);
        std::free(cuts);
    }
    return breaks;
}

} // namespace

void hyphenate(QTextDocument& document)
{
    QTextCursor cursor(&document);
    bool editing = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString language = block.blockFormat().stringProperty(kHyphenationProperty);
        if (language.isEmpty())
            continue;
        HyphenDict* patterns = patternsFor(language);
        if (!patterns)
            continue;
        const QString text = block.text();
        QList<int> places; // in the paragraph, before which a soft hyphen goes
        for (int start = 0; start < text.size();) {
            if (!text.at(start).isLetter()) {
                ++start;
                continue;
            }
            int end = start;
            while (end < text.size() && text.at(end).isLetter())
                ++end;
            const int length = end - start;
            if (length >= kShortestWord && length <= kLongestWord
                && (end == text.size() || text.at(end) != QChar::SoftHyphen))
                for (int at : breaksOf(*patterns, text.mid(start, length)))
                    places.append(start + at + 1);
            start = end;
        }
        if (places.isEmpty())
            continue;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        // From the end, so that the earlier places stay where they are.
        for (auto it = places.crbegin(); it != places.crend(); ++it) {
            cursor.setPosition(block.position() + *it);
            cursor.insertText(QString(QChar::SoftHyphen));
        }
    }
    if (editing)
        cursor.endEditBlock();
}

} // namespace platform::text
