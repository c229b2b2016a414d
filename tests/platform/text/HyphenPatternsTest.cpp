// Pattern files read into the dictionary libhyphen's own loader makes of
// them: the same states, matches, replacements, transitions and fallbacks,
// level by level, for files of every feature and the system's patterns.
#include "platform/text/HyphenPatterns_p.h"
#include "tests/support/TemporaryFolderTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// libhyphen's loader loses the match of a pattern a file gives twice (the
// German patterns do): what it allocates is not ours to check.
HyphenDict* loadedByLibhyphen(const QString& file)
{
#if defined(__SANITIZE_ADDRESS__)
    // Leak reports are off only while this guard lives, which covers just the load call.
    const __lsan::ScopedDisabler notChecked;
#endif
    return hnj_hyphen_load(QFile::encodeName(file).constData());
}

// Both dictionaries are released with libhyphen's own free, so the one loadHyphenPatterns returns
// has to be one hnj_hyphen_free can release.
struct FreeDictionary {
    void operator()(HyphenDict* dictionary) const { hnj_hyphen_free(dictionary); }
};
using Dictionary = std::unique_ptr<HyphenDict, FreeDictionary>;

// Null becomes (none) so absent strings compare and print like any other; a real string (none)
// would compare equal to null.
std::string text(const char* value) { return value ? std::string(value) : std::string("(none)"); }

// The entries of a NOHYPHEN list, which zero bytes separate.
std::vector<std::string> noHyphen(const HyphenDict& dict)
{
    std::vector<std::string> entries;
    const char* at = dict.nohyphen;
    // Reads nohyphenl plus one entries, each step moving past the zero byte that ends the last,
    // and stops at once when the list is null.
    for (int i = 0; at && i <= dict.nohyphenl; ++i, at += std::strlen(at) + 1)
        entries.emplace_back(at);
    return entries;
}

// Sorted so that two states with the same transitions in a different order still compare equal.
std::vector<std::pair<char, int>> transitions(const HyphenState& state)
{
    std::vector<std::pair<char, int>> list;
    for (int i = 0; i < state.num_trans; ++i)
        list.emplace_back(state.trans[i].ch, state.trans[i].new_state);
    std::sort(list.begin(), list.end());
    return list;
}

void expectSameDictionary(const HyphenDict* ours, const HyphenDict* theirs, const QString& file)
{
    // Walks both level chains in step; when one chain ends before the other the assertion fails
    // and returns, so the next-level step never reads through a null.
    for (int level = 0; ours || theirs; ++level, ours = ours->nextlevel, theirs = theirs->nextlevel) {
        const std::string where = file.toStdString() + " level " + std::to_string(level);
        ASSERT_TRUE(ours && theirs) << where;
        EXPECT_EQ(std::string(ours->cset), std::string(theirs->cset)) << where;
        EXPECT_EQ(ours->utf8, theirs->utf8) << where;
        EXPECT_EQ(ours->lhmin, theirs->lhmin) << where;
        EXPECT_EQ(ours->rhmin, theirs->rhmin) << where;
        EXPECT_EQ(ours->clhmin, theirs->clhmin) << where;
        EXPECT_EQ(ours->crhmin, theirs->crhmin) << where;
        EXPECT_EQ(ours->nohyphenl, theirs->nohyphenl) << where;
        EXPECT_EQ(noHyphen(*ours), noHyphen(*theirs)) << where;
        // States are compared by index, so both loaders have to number them the same; reports stop
        // after five differing states per level.
        ASSERT_EQ(ours->num_states, theirs->num_states) << where;
        int differences = 0;
        for (int i = 0; i < ours->num_states && differences < 5; ++i) {
            const HyphenState& a = ours->states[i];
            const HyphenState& b = theirs->states[i];
            // Replacement index and cut are compared only when ours has a replacement, the only
            // case where they mean something.
            const bool same = text(a.match) == text(b.match) && text(a.repl) == text(b.repl)
                && (!a.repl || (a.replindex == b.replindex && a.replcut == b.replcut))
                && a.fallback_state == b.fallback_state && transitions(a) == transitions(b);
            if (!same) {
                ++differences;
                ADD_FAILURE() << where << " state " << i << ": match " << text(a.match) << " / " << text(b.match)
                              << ", replacement " << text(a.repl) << " / " << text(b.repl) << " at " << int(a.replindex)
                              << "+" << int(a.replcut) << " / " << int(b.replindex) << "+" << int(b.replcut)
                              << ", fallback " << a.fallback_state << " / " << b.fallback_state;
            }
        }
    }
}

class HyphenPatternsTest : public testsupport::TemporaryFolderTest {
protected:
    void expectAsLibhyphen(const QString& file)
    {
        const Dictionary ours(platform::text::loadHyphenPatterns(file));
        const Dictionary theirs(loadedByLibhyphen(file));
        // libhyphen's load is checked first so a file it rejects is reported as a bad test file
        // before our reader is judged.
        ASSERT_TRUE(theirs) << file.toStdString();
        ASSERT_TRUE(ours) << file.toStdString();
        expectSameDictionary(ours.get(), theirs.get(), file);
    }
};

} // namespace

TEST_F(HyphenPatternsTest, FilesOfEveryFeatureReadAsLibhyphenReadsThem)
{
    // A pattern line of sixty k1 pairs, 120 characters before its newline.
    const QByteArray longPattern = QByteArray("k1").repeated(60) + "\n";
    // The files cover a comment, repeated patterns, replacements with and without positions,
    // blank, ### and bare carriage-return lines, a pattern of digits and letters alternating, CRLF
    // endings, NOHYPHEN, compound minimums, three levels in one file, an overlong charset line, a
    // file with only a charset and an empty file.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"one-level.dic",
         "ISO8859-1\nLEFTHYPHENMIN 2\nRIGHTHYPHENMIN 3\n% a comment\n.ab1c\na1b\nb2c3d\n4de\nab1c\n"
         "a1b\nxy1z/x=y,1,2\n.zq1/z=q,1,1\nw1w/ww=\n\n###\n\r\n"
             + longPattern + "00a0b0\nab2c.\n"},
        {"two-levels.dic",
         "UTF-8\r\nNOHYPHEN -,',\xe2\x80\x93\nCOMPOUNDLEFTHYPHENMIN 4\n\xc3\xa9"
         "a1b\n\xc3\xb6"
         "1\xc3\xb6/\xc3\xb6\xc3\xb6=\xc3\xb6,1,2\n.\xc3\xa4"
         "1ss/\xc3\xa4s=s,1,3\na1\xc3\x9f\nNEXTLEVEL\nCOMPOUNDRIGHTHYPHENMIN 1\n1-1\n2s1\n"
         "NEXTLEVEL\nzz1z\n"},
        {"utf8-one-level.dic", "UTF-8\n\xc3\xa9t1\xc3\xa9\n1\xc3\xa8\n"},
        {"long-charset.dic", "ISO8859-1 with more words than the field holds\na1b\n"},
        {"charset-only.dic", "ISO8859-1"},
        {"empty.dic", ""},
    };
    for (const auto& file : files)
        expectAsLibhyphen(write(QString::fromLatin1(file.name), file.bytes));
}

// Every pattern file the system holds (setup installs them).
TEST_F(HyphenPatternsTest, SystemPatternsReadAsLibhyphenReadsThem)
{
    const QDir folder(QStringLiteral("/usr/share/hyphen"));
    QSet<QString> read;
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("hyph_*.dic")}, QDir::Files, QDir::Name)) {
        // Several names can lead to one file; the canonical path is checked so each real file is
        // compared once.
        const QString target = file.canonicalFilePath();
        if (!read.contains(target)) {
            read.insert(target);
            expectAsLibhyphen(target);
        }
    }
    // Finding no pattern files fails the test rather than passing with nothing compared.
    EXPECT_FALSE(read.isEmpty()) << "setup installs the hyphen-* patterns";
}

TEST_F(HyphenPatternsTest, MissingFileGivesNoDictionary)
{
    // A file that does not exist gives a null dictionary, not an empty one.
    EXPECT_EQ(platform::text::loadHyphenPatterns(path("none.dic")), nullptr);
}
