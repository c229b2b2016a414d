#include "platform/pdf/PdfFontName_p.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace platform::pdf {

namespace {

// Installed families by their name without spaces, in lower case; read once.
QString installedFamily(const QString& compact)
{
    static QMutex mutex;
    static QHash<QString, QString> families;
    static bool loaded = false;
    const QMutexLocker lock(&mutex);
    if (!loaded) {
        loaded = true;
        for (const QString& family : QFontDatabase::families())
            families.insert(QString(family).remove(QLatin1Char(' ')).toLower(), family);
    }
    return families.value(compact.toLower());
}

// "TimesNewRoman" -> "Times New Roman": a space before each capital that
// follows a lower-case letter.
QString spacedWords(const QString& compact)
{
    QString spaced;
    for (qsizetype i = 0; i < compact.size(); ++i) {
        if (i > 0 && compact[i].isUpper() && compact[i - 1].isLower())
            spaced.append(QLatin1Char(' '));
        spaced.append(compact[i]);
    }
    return spaced;
}

struct WeightWord {
    const char* word;
    int weight;
};

// Longest words first: "ExtraBold" must win over "Bold".
constexpr std::array kWeightWords{
    WeightWord{"extrabold", QFont::ExtraBold},
    WeightWord{"ultrabold", QFont::ExtraBold},
    WeightWord{"extralight", QFont::ExtraLight},
    WeightWord{"ultralight", QFont::ExtraLight},
    WeightWord{"semibold", QFont::DemiBold},
    WeightWord{"demibold", QFont::DemiBold},
    WeightWord{"black", QFont::Black},
    WeightWord{"heavy", QFont::Black},
    WeightWord{"bold", QFont::Bold},
    WeightWord{"demi", QFont::DemiBold},
    WeightWord{"medium", QFont::Medium},
    WeightWord{"light", QFont::Light},
    WeightWord{"thin", QFont::Thin},
};

// Names looked up once: a document names the same few fonts on every
// page. A document of more names than this is read without remembering
// the rest (each lookup parses the name again), so that no document makes
// the table grow without end.
constexpr qsizetype kRememberedLooks = 1024;

FontLook lookOfName(const QString& postScriptName)
{
    FontLook look;
    QString name = postScriptName.trimmed();
    // A subset's tag: six capitals and a plus sign.
    static const QRegularExpression subsetTag(QStringLiteral("^[A-Z]{6}\\+"));
    name.remove(subsetTag);
    if (name.isEmpty())
        return look;

    QString family = name;
    QString style;
    const auto isSeparator = [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char(','); };
    const qsizetype separator = std::find_if(name.cbegin(), name.cend(), isSeparator) - name.cbegin();
    if (separator > 0 && separator < name.size()) {
        family = name.left(separator);
        style = name.mid(separator + 1);
    }
    // Vendor marks that are no part of the family: "ArialMT", "TimesNewRomanPSMT".
    static const QRegularExpression vendorMark(QStringLiteral("(PSMT|PS|MT)$"));
    QString bare = family;
    bare.remove(vendorMark);
    if (bare.isEmpty())
        bare = family;

    // Without a separator the style may be glued to the family ("ArialBold").
    QString lowerStyle = style.toLower();
    if (style.isEmpty()) {
        static const QRegularExpression gluedStyle(QStringLiteral("(Bold|Italic|Oblique|BoldItalic|BoldOblique)$"));
        const QRegularExpressionMatch match = gluedStyle.match(bare);
        if (match.hasMatch() && match.capturedStart() > 0) {
            lowerStyle = match.captured(1).toLower();
            bare.truncate(match.capturedStart());
        }
    }
    for (const WeightWord& w : kWeightWords) {
        if (lowerStyle.contains(QLatin1StringView(w.word))) {
            look.weight = w.weight;
            break;
        }
    }
    static const QRegularExpression italicWords(QStringLiteral("ital|oblique|inclined|kursiv|(^|[a-z])it$"));
    look.italic = italicWords.match(lowerStyle).hasMatch();

    const QString installed = installedFamily(bare);
    look.family = installed.isEmpty() ? spacedWords(bare) : installed;
    return look;
}

} // namespace

FontLook fontLookFromName(const QString& postScriptName)
{
    static QMutex mutex;
    static QHash<QString, FontLook> looks;
    {
        const QMutexLocker lock(&mutex);
        const auto known = looks.constFind(postScriptName);
        if (known != looks.cend())
            return *known;
    }
    const FontLook look = lookOfName(postScriptName);
    const QMutexLocker lock(&mutex);
    if (looks.size() < kRememberedLooks)
        looks.insert(postScriptName, look);
    return look;
}

} // namespace platform::pdf
