// The parser's formatting: character and paragraph keywords set the state of
// the group they appear in.
#include "platform/text/rtf/RtfParser_p.h"

#include <algorithm>

namespace platform::text::rtf {

namespace {

// Indents and line spacing keep their sign but are held within ±kMaxTwips, so a huge parameter
// such as \li99999999 cannot reach the layout; space before and after is clamped separately and
// may not go negative.
int clampTwips(int value) { return std::clamp(value, -kMaxTwips, kMaxTwips); }

} // namespace

// Changes only the top group's CharState, so a change ends when that group is popped. Returns true
// when the keyword is a character keyword and was applied, false so the caller can try the other
// keyword families.
bool RtfParser::characterFormatKeyword(const Keyword& entry, bool hasParam, int param)
{
    CharState& chr = cur().chr;
    // A toggle with no parameter or a nonzero one is on; only an explicit 0, as in \b0, turns it
    // off.
    const bool on = !hasParam || param != 0;
    switch (entry.kw) {
    case Kw::Plain:
        chr = CharState{};
        return true;
    case Kw::F:
        // \f without a number falls back to font 0.
        chr.font = hasParam ? param : 0;
        return true;
    case Kw::Fs:
        // Sizes are in half points: a missing, zero or negative parameter gives 24 (12 pt), and
        // large values are capped, so \fs9000 stores 3276.
        chr.halfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24;
        return true;
    case Kw::B:
        chr.bold = on;
        return true;
    case Kw::I:
        chr.italic = on;
        return true;
    case Kw::Ul:
        chr.underline = on ? static_cast<uint8_t>(entry.value) : static_cast<uint8_t>(QTextCharFormat::NoUnderline);
        return true;
    case Kw::UlNone:
        chr.underline = QTextCharFormat::NoUnderline;
        return true;
    case Kw::Strike:
        chr.strike = on;
        return true;
    case Kw::Cf:
        // The raw colour-table index is stored, not a colour.
        chr.foreground = param;
        return true;
    case Kw::Cb:
        chr.background = param;
        return true;
    case Kw::Super:
        // valign 1 is superscript, 2 subscript, 0 baseline; \super0 resets to baseline even when
        // subscript was set.
        chr.valign = on ? 1 : 0;
        return true;
    case Kw::Sub:
        chr.valign = on ? 2 : 0;
        return true;
    case Kw::NoSuperSub:
        chr.valign = 0;
        return true;
    case Kw::V:
        chr.hidden = on;
        return true;
    case Kw::Caps:
        // caps 1 is all capitals and 2 small capitals; either keyword with 0 clears both.
        chr.caps = on ? 1 : 0;
        return true;
    case Kw::Scaps:
        chr.caps = on ? 2 : 0;
        return true;
    default:
        return false;
    }
}

// Paragraph counterpart of characterFormatKeyword: edits the top group's ParaState, and \pard
// restores every paragraph property, tab stops included.
bool RtfParser::paragraphFormatKeyword(const Keyword& entry, bool hasParam, int param)
{
    ParaState& para = cur().para;
    const bool on = !hasParam || param != 0;
    switch (entry.kw) {
    case Kw::Pard:
        para = ParaState{};
        return true;
    case Kw::Ql:
        para.alignment = Qt::AlignLeft;
        return true;
    case Kw::Qc:
        para.alignment = Qt::AlignHCenter;
        return true;
    case Kw::Qr:
        para.alignment = Qt::AlignRight;
        return true;
    case Kw::Qj:
        para.alignment = Qt::AlignJustify;
        return true;
    case Kw::Li:
        para.left = clampTwips(param);
        return true;
    case Kw::Ri:
        para.right = clampTwips(param);
        return true;
    case Kw::Fi:
        para.first = clampTwips(param);
        return true;
    case Kw::Sb:
        para.before = std::clamp(param, 0, kMaxTwips);
        return true;
    case Kw::Sa:
        para.after = std::clamp(param, 0, kMaxTwips);
        return true;
    case Kw::Sl:
        para.line = clampTwips(param);
        return true;
    case Kw::SlMult:
        para.lineMultiple = on;
        return true;
    case Kw::Tqr:
        // These only set the kind for the next \tx, which consumes it, so \tqr\tx5000\tx6000 gives
        // a right tab at 5000 and a left tab at 6000.
        para.nextTab = QTextOption::RightTab;
        return true;
    case Kw::Tqc:
        para.nextTab = QTextOption::CenterTab;
        return true;
    case Kw::Tqdec:
        para.nextTab = QTextOption::DelimiterTab;
        return true;
    case Kw::Tx:
    case Kw::Tb:
        // \tb is always stored as a left tab whatever kind is pending. Stops past kMaxTabStops are
        // dropped, but the pending kind is still reset.
        if (para.tabs.size() < kMaxTabStops)
            para.tabs.append(
                TabStop{std::clamp(param, 0, kMaxTwips), entry.kw == Kw::Tb ? QTextOption::LeftTab : para.nextTab});
        para.nextTab = QTextOption::LeftTab;
        return true;
    case Kw::PageBb:
        para.pageBreakBefore = on;
        return true;
    case Kw::KeepN:
        para.keepNext = on;
        return true;
    case Kw::Keep:
        para.keepLines = on;
        return true;
    case Kw::WidCtlPar:
        // The state comes from the keyword's table value, not from its parameter.
        para.widowControl = entry.value;
        return true;
    case Kw::Intbl:
        para.inTable = on;
        return true;
    default:
        return false;
    }
}

} // namespace platform::text::rtf
