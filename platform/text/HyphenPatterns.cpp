#include "platform/text/HyphenPatterns_p.h"

#include "platform/text/TextLog_p.h"

#include <QFile>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

namespace {

// The largest pattern file of the system takes 1 MB; a file far larger is
// no pattern file.
constexpr qint64 kLargestPatternFile = 64 << 20;
// libhyphen reads its files in pieces of its buffers, less the terminating
// byte: a longer line is read as several. The same pieces give the same
// dictionary.
constexpr qsizetype kCharsetPiece = MAX_NAME - 1;
constexpr qsizetype kLinePiece = MAX_CHARS - 1;
// Hyphenation limits of a compound's parts that the file does not give.
constexpr char kCompoundHyphenMin = 3;

// The file's lines, in pieces as a C stream gives them (up to a size or
// through the line's end), each as a C string: up to its first zero byte.
class PatternLines {
public:
    explicit PatternLines(QByteArray bytes) : m_bytes(std::move(bytes)) { }

    std::optional<std::string> next(qsizetype piece)
    {
        if (m_at >= m_bytes.size())
            return std::nullopt;
        qsizetype end = m_at;
        while (end < m_bytes.size() && end - m_at < piece && m_bytes[end++] != '\n') { }
        std::string line(m_bytes.constData() + m_at, size_t(end - m_at));
        m_at = end;
        line.resize(std::strlen(line.c_str()));
        return line;
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

// The German patterns make some 280,000 states, four in five without a
// match: a state holds indexes only, its texts and transitions lie in
// lists of the level.
struct State {
    int match = -1;
    int replacement = -1;
    signed char replacementIndex = 0;
    signed char replacementCut = 0;
    int fallback = -1;
    int firstTransition = -1;
    int lastTransition = -1;
    int transitionCount = 0;
};

struct Transition {
    char letter;
    int target;
    int next = -1;
};

bool startsWith(const std::string& line, std::string_view word) { return std::string_view(line).starts_with(word); }

// A line end cut off the text after a replacement, as libhyphen cuts it.
void chomp(std::string& text)
{
    const size_t size = text.size();
    if (size > 1 && text[size - 2] == '\r')
        text.resize(size - 2);
    else if (size > 0 && (text[size - 1] == '\r' || text[size - 1] == '\n'))
        text.resize(size - 1);
}

// One level of patterns: a tree of states, one for each beginning of the
// patterns' letters, numbered in the order libhyphen numbers them.
class PatternLevel {
public:
    PatternLevel() : m_states(1) { }

    void addLine(const std::string& line, bool utf8);
    void setFallbacks();
    HyphenDict* dictionary(const std::string& charset, bool utf8) const;

    char m_leftMin = 0, m_rightMin = 0, m_compoundLeftMin = 0, m_compoundRightMin = 0;

private:
    // The state the letter leads to from a state; -1 for none.
    int next(int state, char letter) const
    {
        for (int at = m_states[size_t(state)].firstTransition; at >= 0; at = m_transitions[size_t(at)].next)
            if (m_transitions[size_t(at)].letter == letter)
                return m_transitions[size_t(at)].target;
        return -1;
    }
    void addTransition(int from, char letter, int to)
    {
        State& state = m_states[size_t(from)];
        const int added = int(m_transitions.size());
        m_transitions.push_back({letter, to});
        if (state.lastTransition >= 0)
            m_transitions[size_t(state.lastTransition)].next = added;
        else
            state.firstTransition = added;
        state.lastTransition = added;
        ++state.transitionCount;
    }
    int addText(std::string text)
    {
        m_texts.push_back(std::move(text));
        return int(m_texts.size() - 1);
    }
    int stateOf(const std::string& letters);
    void setNoHyphen(const std::string& line);
    void addPattern(std::string text, bool utf8);

    std::vector<State> m_states;
    std::vector<Transition> m_transitions;
    std::vector<std::string> m_texts;
    // The characters that are never broken at, separated by zero bytes.
    std::optional<std::string> m_noHyphen;
    int m_noHyphenCount = 0;
};

void PatternLevel::addLine(const std::string& line, bool utf8)
{
    if (startsWith(line, "LEFTHYPHENMIN"))
        m_leftMin = char(std::atoi(line.c_str() + 13));
    else if (startsWith(line, "RIGHTHYPHENMIN"))
        m_rightMin = char(std::atoi(line.c_str() + 14));
    else if (startsWith(line, "COMPOUNDLEFTHYPHENMIN"))
        m_compoundLeftMin = char(std::atoi(line.c_str() + 21));
    else if (startsWith(line, "COMPOUNDRIGHTHYPHENMIN"))
        m_compoundRightMin = char(std::atoi(line.c_str() + 22));
    else if (startsWith(line, "NOHYPHEN"))
        setNoHyphen(line);
    else
        addPattern(line, utf8);
}

// "NOHYPHEN ',-": the list's last character (the line's end) is dropped
// and its commas, after the first character, end its entries.
void PatternLevel::setNoHyphen(const std::string& line)
{
    size_t start = 8;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    std::string list = line.substr(start);
    if (!list.empty()) {
        list.back() = '\0';
        for (size_t at = list.size() - 1; at-- > 1;)
            if (list[at] == ',') {
                list[at] = '\0';
                ++m_noHyphenCount;
            }
    }
    m_noHyphen = std::move(list);
}

// "a1b2c" or a replacement "a1bc/ab=c,1,3": the letters name a state, the
// digits between them are its match; the state's prefixes lead to it.
void PatternLevel::addPattern(std::string text, bool utf8)
{
    std::optional<std::string> replacement;
    signed char index = 0;
    signed char cut = 0;
    if (const size_t slash = text.find('/'); slash != std::string::npos) {
        std::string after = text.substr(slash + 1);
        text.resize(slash);
        if (const size_t comma = after.find(','); comma != std::string::npos) {
            const std::string numbers = after.substr(comma + 1);
            after.resize(comma);
            if (const size_t second = numbers.find(','); second != std::string::npos) {
                index = static_cast<signed char>(static_cast<signed char>(std::atoi(numbers.c_str())) - 1);
                cut = static_cast<signed char>(std::atoi(numbers.c_str() + second + 1));
            }
        } else {
            chomp(after);
            cut = static_cast<signed char>(text.size());
        }
        replacement = std::move(after);
    }
    std::string letters;
    std::string digits(1, '0');
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ')
            break;
        if (c >= '0' && c <= '9') {
            digits.back() = c;
        } else {
            letters += c;
            digits += '0';
        }
    }
    const bool dotted = !letters.empty() && letters[0] == '.';
    size_t start = 0;
    if (!replacement) {
        while (start < digits.size() && digits[start] == '0')
            ++start;
    } else {
        start = dotted ? 1 : 0;
        // The replacement's place counts characters; the patterns count bytes.
        if (utf8) {
            int character = -1;
            int first = -1;
            for (size_t at = dotted ? 1 : 0; at <= letters.size(); ++at) {
                const unsigned char byte = at < letters.size() ? letters[at] : 0;
                if ((byte >> 6) != 2)
                    ++character;
                if (first < 0 && index == character) {
                    first = index;
                    index = static_cast<signed char>(at);
                }
                if (first >= 0 && character - first == cut) {
                    cut = static_cast<signed char>(at - index);
                    break;
                }
            }
            if (dotted)
                --index;
        }
    }

    const int state = stateOf(letters);
    const int match = addText(digits.substr(start));
    const int replacementText = replacement ? addText(std::move(*replacement)) : -1;
    State& pattern = m_states[size_t(state)];
    pattern.match = match;
    pattern.replacement = replacementText;
    pattern.replacementIndex = index;
    pattern.replacementCut = cut ? cut : static_cast<signed char>(letters.size());
}

// The state of the letters, made with those of their beginnings that are
// new: the whole first, then the beginnings from the longest.
int PatternLevel::stateOf(const std::string& letters)
{
    int known = 0;
    size_t length = 0;
    for (int state; length < letters.size() && (state = next(known, letters[length])) >= 0; ++length)
        known = state;
    if (length == letters.size())
        return known;
    const int whole = int(m_states.size());
    int following = whole;
    m_states.emplace_back();
    for (size_t prefix = letters.size() - 1; prefix > length; --prefix) {
        m_states.emplace_back();
        addTransition(int(m_states.size() - 1), letters[prefix], following);
        following = int(m_states.size() - 1);
    }
    addTransition(known, letters[length], following);
    return whole;
}

// Each state falls back to the state of its longest proper suffix: taken
// breadth first, a state's suffixes are those its parent's fallbacks lead
// to by the same letter.
void PatternLevel::setFallbacks()
{
    std::vector<int> queue{0};
    for (size_t at = 0; at < queue.size(); ++at) {
        const int parent = queue[at];
        for (int child = m_states[size_t(parent)].firstTransition; child >= 0;
             child = m_transitions[size_t(child)].next) {
            const Transition& transition = m_transitions[size_t(child)];
            int fallback = 0;
            for (int suffix = m_states[size_t(parent)].fallback; suffix >= 0;
                 suffix = m_states[size_t(suffix)].fallback)
                if (const int state = next(suffix, transition.letter); state >= 0) {
                    fallback = state;
                    break;
                }
            m_states[size_t(transition.target)].fallback = fallback;
            queue.push_back(transition.target);
        }
    }
}

// A copy of a text in memory libhyphen frees.
char* copied(const std::string& text, bool& ok)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) {
        ok = false;
        return nullptr;
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

HyphenDict* PatternLevel::dictionary(const std::string& charset, bool utf8) const
{
    auto* dict = static_cast<HyphenDict*>(std::calloc(1, sizeof(HyphenDict)));
    if (!dict)
        return nullptr;
    dict->lhmin = m_leftMin;
    dict->rhmin = m_rightMin;
    dict->clhmin = m_compoundLeftMin;
    dict->crhmin = m_compoundRightMin;
    std::memcpy(dict->cset, charset.data(), std::min(charset.size(), sizeof(dict->cset) - 1));
    dict->utf8 = utf8;
    dict->states = static_cast<HyphenState*>(std::calloc(m_states.size(), sizeof(HyphenState)));
    if (!dict->states) {
        std::free(dict);
        return nullptr;
    }
    dict->num_states = int(m_states.size());
    bool ok = true;
    for (size_t i = 0; i < m_states.size(); ++i) {
        const State& state = m_states[i];
        HyphenState& target = dict->states[i];
        target.match = state.match >= 0 ? copied(m_texts[size_t(state.match)], ok) : nullptr;
        target.repl = state.replacement >= 0 ? copied(m_texts[size_t(state.replacement)], ok) : nullptr;
        target.replindex = state.replacementIndex;
        target.replcut = state.replacementCut;
        target.fallback_state = state.fallback;
        if (state.transitionCount > 0) {
            target.trans = static_cast<HyphenTrans*>(std::malloc(size_t(state.transitionCount) * sizeof(HyphenTrans)));
            if (!target.trans) {
                ok = false;
                continue;
            }
            for (int at = state.firstTransition; at >= 0; at = m_transitions[size_t(at)].next)
                target.trans[target.num_trans++] = {m_transitions[size_t(at)].letter, m_transitions[size_t(at)].target};
        }
    }
    if (m_noHyphen) {
        dict->nohyphen = copied(*m_noHyphen, ok);
        dict->nohyphenl = m_noHyphenCount;
    }
    if (!ok) {
        hnj_hyphen_free(dict);
        return nullptr;
    }
    return dict;
}

// The level libhyphen makes of a file with one level only: compounds break
// at hyphens and apostrophes, where the words themselves are not broken.
void addCompoundLevel(PatternLevel& level, bool utf8)
{
    if (utf8) {
        level.addLine("NOHYPHEN ',\xe2\x80\x93,\xe2\x80\x99,-\n", utf8);
        level.addLine("1-1\n", utf8);
        level.addLine("1'1\n", utf8);
        level.addLine("1\xe2\x80\x93"
                      "1\n",
                      utf8);
        level.addLine("1\xe2\x80\x99"
                      "1\n",
                      utf8);
    } else {
        level.addLine("NOHYPHEN ',-\n", utf8);
        level.addLine("1-1\n", utf8);
        level.addLine("1'1\n", utf8);
    }
}

// Reads one level's lines up to the end or to a line starting NEXTLEVEL;
// true at NEXTLEVEL.
bool readLevel(PatternLines& lines, PatternLevel& level, bool utf8)
{
    while (const std::optional<std::string> line = lines.next(kLinePiece)) {
        if (startsWith(*line, "NEXTLEVEL"))
            return true;
        if (line->empty() || (*line)[0] != '%')
            level.addLine(*line, utf8);
    }
    return false;
}

} // namespace

HyphenDict* loadHyphenPatterns(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestPatternFile) {
        qCInfo(lcText) << "hyphenation patterns not read:" << path;
        return nullptr;
    }
    PatternLines lines(file.readAll());
    std::string charset = lines.next(kCharsetPiece).value_or(std::string());
    charset.resize(charset.find_first_of("\r\n") == std::string::npos ? charset.size() : charset.find_first_of("\r\n"));
    const bool utf8 = charset == "UTF-8";

    PatternLevel words;
    const bool nextLevel = readLevel(lines, words, utf8);
    PatternLevel compounds;
    if (nextLevel)
        readLevel(lines, compounds, utf8);
    else
        addCompoundLevel(compounds, utf8);
    words.setFallbacks();
    compounds.setFallbacks();

    // A file of two levels breaks its words by the first; a file of one
    // breaks compounds first, with the word's limits.
    if (!nextLevel) {
        compounds.m_leftMin = words.m_leftMin;
        compounds.m_rightMin = words.m_rightMin;
        compounds.m_compoundLeftMin = words.m_compoundLeftMin
            ? words.m_compoundLeftMin
            : (words.m_leftMin ? words.m_leftMin : kCompoundHyphenMin);
        compounds.m_compoundRightMin = words.m_compoundRightMin
            ? words.m_compoundRightMin
            : (words.m_rightMin ? words.m_rightMin : kCompoundHyphenMin);
    }
    HyphenDict* first = (nextLevel ? words : compounds).dictionary(charset, utf8);
    HyphenDict* second = (nextLevel ? compounds : words).dictionary(charset, utf8);
    if (!first || !second) {
        if (first)
            hnj_hyphen_free(first);
        if (second)
            hnj_hyphen_free(second);
        return nullptr;
    }
    first->nextlevel = second;
    return first;
}

} // namespace platform::text
