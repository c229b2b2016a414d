/*
 * Produces list labels. formatListNumber writes a number in a named format, and
 * wordNumberFormatName turns numeric format codes into those names. ListCounters::next keeps the
 * counters of each list by its key and level, moves one level on, marks deeper levels to count
 * afresh, and fills the level's label text, where %1 to %9 stand for the numbers of levels 0 to 8.
 */
#include "platform/text/ListLabels.h"

#include <algorithm>

namespace platform::text {

namespace {

// Counters stop at this value instead of growing further.
constexpr int kMaxListNumber = 99999;
// Roman numerals past this are written in decimals, as word processors do.
constexpr int kMaxRoman = 3999;
// Letters are repeated past z ("aa", "bbb"); this many at most.
constexpr int kMaxLetterRepeats = 64;

// The steps take the largest value first, so 1994 gives "m", "cm", "xc", "iv", which is "mcmxciv".
QString romanNumber(int n)
{
    static const struct {
        int value;
        const char* digits;
    } steps[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString out;
    for (const auto& step : steps) {
        for (; n >= step.value; n -= step.value)
            out += QLatin1StringView(step.digits);
    }
    return out;
}

// Word processors write 27 as "aa" and 53 as "aaa".
QString letterNumber(int n)
{
    // 27 gives repeats 2 and letter 0, which is "aa". 52 gives "zz". Numbers past 64 × 26 = 1664
    // are written in decimals. n must be above 0.
    const int repeats = (n - 1) / 26 + 1;
    if (repeats > kMaxLetterRepeats)
        return QString::number(n);
    return QString(repeats, QChar(u'a' + (n - 1) % 26));
}

QString ordinalSuffix(int n)
{
    // 112 ends in 12 and takes "th", while 22 takes "nd".
    const int lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return QStringLiteral("th");
    switch (n % 10) {
    case 1:
        return QStringLiteral("st");
    case 2:
        return QStringLiteral("nd");
    case 3:
        return QStringLiteral("rd");
    default:
        return QStringLiteral("th");
    }
}

} // namespace

QString formatListNumber(QStringView format, int n)
{
    if (format == u"none" || format == u"bullet")
        return {};
    // Zero and negative numbers are not written as letters or Roman numerals; they fall through to
    // decimals.
    if (n > 0 && (format == u"lowerLetter" || format == u"upperLetter")) {
        const QString letters = letterNumber(n);
        return format == u"upperLetter" ? letters.toUpper() : letters;
    }
    if (n > 0 && n <= kMaxRoman && (format == u"lowerRoman" || format == u"upperRoman")) {
        const QString roman = romanNumber(n);
        return format == u"upperRoman" ? roman.toUpper() : roman;
    }
    // 7 gives "07", and 12 gives "12".
    if (format == u"decimalZero" && n >= 0 && n < 10)
        return QLatin1Char('0') + QString::number(n);
    if (format == u"ordinal" && n >= 0)
        return QString::number(n) + ordinalSuffix(n);
    return QString::number(n);
}

QStringView wordNumberFormatName(int code)
{
    switch (code) {
    case 1:
        return u"upperRoman";
    case 2:
        return u"lowerRoman";
    case 3:
        return u"upperLetter";
    case 4:
        return u"lowerLetter";
    case 5:
        return u"ordinal";
    case 22:
        return u"decimalZero";
    case 23:
        return u"bullet";
    case 255:
        return u"none";
    // Any code not listed here gives "decimal".
    default:
        return u"decimal";
    }
}

QString ListCounters::next(const QString& key, int level, const QList<ListLevelLook>& levels,
                           std::optional<int> startOverride)
{
    // Levels out of range are clamped, and levels the list does not describe use a default look.
    level = std::clamp(level, 0, kMaxListLevels - 1);
    const auto look = [&](int l) { return l < levels.size() ? levels[l] : ListLevelLook(); };
    // The first use of a key creates its counters.
    Counts& counts = m_counts[key];
    const ListLevelLook own = look(level);
    int& number = counts.numbers[level];
    // An override always wins. Otherwise the first item of a level takes the level's start, and
    // each later item adds one up to kMaxListNumber.
    if (startOverride)
        number = std::clamp(*startOverride, 0, kMaxListNumber);
    else if (!counts.used[level])
        number = std::clamp(own.start, 0, kMaxListNumber);
    else
        number = std::min(number + 1, kMaxListNumber);
    counts.used[level] = true;
    // Deeper levels count afresh after this item, unless they say otherwise.
    for (int deeper = level + 1; deeper < kMaxListLevels; ++deeper) {
        // Marking a deeper level unused makes its next item start again. A negative restartAfter
        // always restarts it. With restartAfter 0, only items at level 0 restart it, so items at
        // level 1 leave level 2 counting on.
        const int restartAfter = look(deeper).restartAfter;
        if (restartAfter < 0 || level <= restartAfter)
            counts.used[deeper] = false;
    }
    QString label;
    const QString& text = own.text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only % followed by 1 to 9 is a placeholder. A lone "%" or "%0" is copied as it stands.
        if (c == u'%' && i + 1 < text.size() && text[i + 1] >= u'1' && text[i + 1] <= u'9') {
            const int named = text[i + 1].unicode() - u'1';
            ++i;
            if (named > level)
                continue; // a level below this one has no number here
            const ListLevelLook other = look(named);
            // A level without items yet shows its start. "%1.%2." at level 1 with counts 3 and 2
            // gives "3.2." in decimals.
            const int value = counts.used[named] ? counts.numbers[named] : std::clamp(other.start, 0, kMaxListNumber);
            // Legal numbering writes the higher levels in decimals, so a level 0 count of 3 in
            // lowerRoman shows as "3", not "iii".
            const bool decimal = own.legal && named < level;
            label += formatListNumber(decimal ? QStringView(u"decimal") : QStringView(other.numberFormat), value);
        } else {
            label += c;
        }
    }
    return label;
}

} // namespace platform::text
