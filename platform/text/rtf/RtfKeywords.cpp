/*
 * Maps RTF control word names to the Keyword entries the parser acts on. One static table is built
 * on first use from groups of names: destinations the reader skips whole, plain words, border
 * kinds, table line and cell words, page furniture, named characters, underline styles and font
 * families. The value field carries each group's extra datum, such as a character, a style or a
 * line index. findKeyword looks a name up and returns Kw::Unknown for any name not in the table.
 */
#include "platform/text/rtf/RtfKeywords_p.h"

#include <QFont>
#include <QTextCharFormat>

#include <unordered_map>

namespace platform::text::rtf {

namespace {

// Built only once, when first called; every later call returns the same table.
const std::unordered_map<std::string_view, Keyword>& keywords()
{
    // The keys are string_views over string literals, which live as long as the program, so the
    // keys stay valid for the table's whole life.
    static const std::unordered_map<std::string_view, Keyword> table = [] {
        std::unordered_map<std::string_view, Keyword> t;
        // Reserved ahead of time so the table is not rehashed while it is being filled; the groups
        // below together hold fewer than 256 names.
        t.reserve(256);
        // Every name in this list becomes Kw::SkipDest. The parser's destinationKeyword then sets
        // the group's destination to Skip, so everything up to the group's closing brace is
        // ignored, apart from \bin data, which is still stepped over.
        for (const char* name : {"info",
                                 "stylesheet",
                                 "nonshppict",
                                 "xe",
                                 "tc",
                                 "tcn",
                                 "txe",
                                 "pn",
                                 "pntxta",
                                 "pntxtb",
                                 "ftnsep",
                                 "ftnsepc",
                                 "ftncn",
                                 "aftnsep",
                                 "aftnsepc",
                                 "aftncn",
                                 "bkmkstart",
                                 "bkmkend",
                                 "objdata",
                                 "objclass",
                                 "objname",
                                 "objalias",
                                 "objsect",
                                 "objtime",
                                 "template",
                                 "revtbl",
                                 "listtable",
                                 "listoverridetable",
                                 "filetbl",
                                 "rsidtbl",
                                 "keycode",
                                 "do",
                                 "shpinst",
                                 "sp",
                                 "sn",
                                 "sv",
                                 "nonesttables",
                                 "atnid",
                                 "atnauthor",
                                 "annotation",
                                 "background",
                                 "datafield",
                                 "fname",
                                 "falt",
                                 "panose",
                                 "pgdsctbl",
                                 "listpicture",
                                 "themedata",
                                 "colorschememapping",
                                 "latentstyles",
                                 "datastore",
                                 "xmlnstbl",
                                 "generator",
                                 "expandedcolortbl",
                                 "picprop",
                                 "blipuid"})
            t.emplace(name, Keyword{Kw::SkipDest});
        // Words that need no extra value. Several names can share one Kw: sbkcol acts as sbkpage,
        // striked acts as strike, and highlight and chcbpat act as cb.
        const std::pair<const char*, Kw> plain[] = {
            {"fonttbl", Kw::FontTable},
            {"colortbl", Kw::ColorTable},
            {"pict", Kw::Pict},
            {"NeXTGraphic", Kw::Attachment},
            {"footnote", Kw::Footnote},
            {"upr", Kw::Upr},
            {"ud", Kw::Ud},
            {"shppict", Kw::ShpPict},
            {"ansi", Kw::Ansi},
            {"mac", Kw::Mac},
            {"pc", Kw::Pc},
            {"pca", Kw::Pca},
            {"ansicpg", Kw::AnsiCpg},
            {"deff", Kw::Deff},
            {"fcharset", Kw::Fcharset},
            {"cpg", Kw::Cpg},
            {"red", Kw::Red},
            {"green", Kw::Green},
            {"blue", Kw::Blue},
            {"u", Kw::U},
            {"uc", Kw::Uc},
            {"line", Kw::Line},
            {"tab", Kw::Tab},
            {"par", Kw::Par},
            {"sect", Kw::Sect},
            {"sectd", Kw::Sectd},
            {"sbkpage", Kw::SbkPage},
            {"sbkodd", Kw::SbkOdd},
            {"sbkeven", Kw::SbkEven},
            {"sbknone", Kw::SbkNone},
            {"sbkcol", Kw::SbkPage},
            {"page", Kw::Page},
            {"plain", Kw::Plain},
            {"f", Kw::F},
            {"fs", Kw::Fs},
            {"b", Kw::B},
            {"i", Kw::I},
            {"ulnone", Kw::UlNone},
            {"strike", Kw::Strike},
            {"striked", Kw::Strike},
            {"cf", Kw::Cf},
            {"cb", Kw::Cb},
            {"highlight", Kw::Cb},
            {"chcbpat", Kw::Cb},
            {"super", Kw::Super},
            {"sub", Kw::Sub},
            {"nosupersub", Kw::NoSuperSub},
            {"v", Kw::V},
            {"caps", Kw::Caps},
            {"scaps", Kw::Scaps},
            {"pard", Kw::Pard},
            {"ql", Kw::Ql},
            {"qc", Kw::Qc},
            {"qr", Kw::Qr},
            {"qj", Kw::Qj},
            {"li", Kw::Li},
            {"ri", Kw::Ri},
            {"fi", Kw::Fi},
            {"sb", Kw::Sb},
            {"sa", Kw::Sa},
            {"sl", Kw::Sl},
            {"slmult", Kw::SlMult},
            {"tx", Kw::Tx},
            {"tb", Kw::Tb},
            {"tqr", Kw::Tqr},
            {"tqc", Kw::Tqc},
            {"tqdec", Kw::Tqdec},
            {"pagebb", Kw::PageBb},
            {"keepn", Kw::KeepN},
            {"keep", Kw::Keep},
            {"widowctrl", Kw::WidowCtrl},
            {"intbl", Kw::Intbl},
            {"trowd", Kw::Trowd},
            {"cellx", Kw::Cellx},
            {"cell", Kw::Cell},
            {"row", Kw::Row},
            {"nestcell", Kw::NestCell},
            {"nestrow", Kw::NestRow},
            {"pngblip", Kw::PngBlip},
            {"jpegblip", Kw::JpegBlip},
            {"emfblip", Kw::OtherBlip},
            {"wmetafile", Kw::OtherBlip},
            {"macpict", Kw::OtherBlip},
            {"pmmetafile", Kw::OtherBlip},
            {"dibitmap", Kw::OtherBlip},
            {"wbitmap", Kw::OtherBlip},
            {"picwgoal", Kw::PicwGoal},
            {"pichgoal", Kw::PichGoal},
            {"picscalex", Kw::PicScaleX},
            {"picscaley", Kw::PicScaleY},
            {"bin", Kw::Bin},
            {"width", Kw::Width},
            {"height", Kw::Height},
        };
        // emplace leaves an existing key untouched, so if a name appeared in two groups, the first
        // group added would keep its entry.
        for (const auto& [name, kw] : plain)
            t.emplace(name, Keyword{kw});
        // The value is the border kind: 0 solid, 1 dotted, 2 dashed and 3 double. Each variant
        // here collapses onto one of those four.
        const std::pair<const char*, char16_t> borders[] = {
            {"brdrs", 0},      {"brdrth", 0},     {"brdrsh", 0},     {"brdrhair", 0}, {"brdrwavy", 0},
            {"brdrinset", 0},  {"brdroutset", 0}, {"brdrframe", 0},  {"brdrdot", 1},  {"brdrdash", 2},
            {"brdrdashsm", 2}, {"brdrdashd", 2},  {"brdrdashdd", 2}, {"brdrdb", 3},   {"brdrtriple", 3},
        };
        for (const auto& [name, style] : borders)
            t.emplace(name, Keyword{Kw::Border, style});
        // For ClBrdr and TrBrdr, the value says which line is meant: 0 top, 1 left, 2 bottom, 3
        // right, and for rows also 4 inside across and 5 inside down. For ClVertAl it is 0, 1 or 2
        // for the three vertical alignments. Entries written without a second value keep value 0.
        const std::pair<const char*, Keyword> lines[] = {
            {"clbrdrt", {Kw::ClBrdr, 0}},     {"clbrdrl", {Kw::ClBrdr, 1}},     {"clbrdrb", {Kw::ClBrdr, 2}},
            {"clbrdrr", {Kw::ClBrdr, 3}},     {"trbrdrt", {Kw::TrBrdr, 0}},     {"trbrdrl", {Kw::TrBrdr, 1}},
            {"trbrdrb", {Kw::TrBrdr, 2}},     {"trbrdrr", {Kw::TrBrdr, 3}},     {"trbrdrh", {Kw::TrBrdr, 4}},
            {"trbrdrv", {Kw::TrBrdr, 5}},     {"brdrnone", {Kw::BrdrNone}},     {"brdrnil", {Kw::BrdrNone}},
            {"brdrw", {Kw::BrdrW}},           {"brdrcf", {Kw::BrdrCf}},         {"clcbpat", {Kw::ClCbPat}},
            {"clvertalt", {Kw::ClVertAl, 0}}, {"clvertalc", {Kw::ClVertAl, 1}}, {"clvertalb", {Kw::ClVertAl, 2}},
            {"trgaph", {Kw::TrGaph}},         {"trkeep", {Kw::TrKeep}},
        };
        for (const auto& [name, keyword] : lines)
            t.emplace(name, keyword);
        // One Kw serves both words, and the value tells them apart: widctlpar gives 1 (on) and
        // nowidctlpar gives 0 (off).
        t.emplace("widctlpar", Keyword{Kw::WidCtlPar, 1});
        t.emplace("nowidctlpar", Keyword{Kw::WidCtlPar, 0});
        // A header's value is its page kind: 0 for header and headerr, 1 for headerf, 2 for
        // headerl. Footers add 0x10, so footerf is 0x11. Note numbering adds 8 for endnotes; for
        // example aftnnrlc is 8 plus 1, lower roman, giving 9.
        const std::pair<const char*, Keyword> furniture[] = {
            {"header", {Kw::HeaderFooter, 0}},
            {"headerr", {Kw::HeaderFooter, 0}},
            {"headerf", {Kw::HeaderFooter, 1}},
            {"headerl", {Kw::HeaderFooter, 2}},
            {"footer", {Kw::HeaderFooter, 0x10}},
            {"footerr", {Kw::HeaderFooter, 0x10}},
            {"footerf", {Kw::HeaderFooter, 0x11}},
            {"footerl", {Kw::HeaderFooter, 0x12}},
            {"ftnalt", {Kw::FtnAlt}},
            {"chftn", {Kw::Chftn}},
            {"chpgn", {Kw::Chpgn}},
            {"fldinst", {Kw::FldInst}},
            {"titlepg", {Kw::TitlePg}},
            {"facingp", {Kw::FacingP}},
            {"headery", {Kw::HeaderY}},
            {"footery", {Kw::FooterY}},
            {"pgnrestart", {Kw::PgnRestart}},
            {"pgnstarts", {Kw::PgnStarts}},
            {"ftnnar", {Kw::NoteNumbering, 0}},
            {"ftnnrlc", {Kw::NoteNumbering, 1}},
            {"ftnnruc", {Kw::NoteNumbering, 2}},
            {"ftnnalc", {Kw::NoteNumbering, 3}},
            {"ftnnauc", {Kw::NoteNumbering, 4}},
            {"aftnnar", {Kw::NoteNumbering, 8}},
            {"aftnnrlc", {Kw::NoteNumbering, 9}},
            {"aftnnruc", {Kw::NoteNumbering, 10}},
            {"aftnnalc", {Kw::NoteNumbering, 11}},
            {"aftnnauc", {Kw::NoteNumbering, 12}},
        };
        for (const auto& [name, keyword] : furniture)
            t.emplace(name, keyword);
        // Each name stands for a single character, given as a UTF-16 code unit. The parser's
        // characterKeyword inserts that character as text.
        const std::pair<const char*, char16_t> chars[] = {
            {"emdash", 0x2014},  {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},
            {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
            {"enspace", 0x2002}, {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C},
            {"ltrmark", 0x200E}, {"rtlmark", 0x200F},   {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},
        };
        for (const auto& [name, ch] : chars)
            t.emplace(name, Keyword{Kw::Char, ch});
        // Several RTF underline kinds share one QTextCharFormat style, for example uldb, ulw and
        // ulth all become a single underline. The parser casts the stored value back to
        // QTextCharFormat::UnderlineStyle.
        const std::pair<const char*, QTextCharFormat::UnderlineStyle> underlines[] = {
            {"ul", QTextCharFormat::SingleUnderline},
            {"uldb", QTextCharFormat::SingleUnderline},
            {"ulw", QTextCharFormat::SingleUnderline},
            {"ulth", QTextCharFormat::SingleUnderline},
            {"uld", QTextCharFormat::DotLine},
            {"ulthd", QTextCharFormat::DotLine},
            {"uldash", QTextCharFormat::DashUnderline},
            {"ulthdash", QTextCharFormat::DashUnderline},
            {"ulldash", QTextCharFormat::DashUnderline},
            {"ulthldash", QTextCharFormat::DashUnderline},
            {"uldashd", QTextCharFormat::DashDotLine},
            {"ulthdashd", QTextCharFormat::DashDotLine},
            {"uldashdd", QTextCharFormat::DashDotDotLine},
            {"ulthdashdd", QTextCharFormat::DashDotDotLine},
            {"ulwave", QTextCharFormat::WaveUnderline},
            {"ulhwave", QTextCharFormat::WaveUnderline},
            {"ululdbwave", QTextCharFormat::WaveUnderline},
        };
        // The enum values are stored in the char16_t value field; this relies on every style above
        // fitting in 16 bits.
        for (const auto& [name, style] : underlines)
            t.emplace(name, Keyword{Kw::Ul, static_cast<char16_t>(style)});
        // fnil, ftech and fbidi give AnyStyle. The parser's charFormat sets a style hint only when
        // it is not AnyStyle, so these three set no hint.
        const std::pair<const char*, QFont::StyleHint> families[] = {
            {"fnil", QFont::AnyStyle},     {"froman", QFont::Serif},    {"fswiss", QFont::SansSerif},
            {"fmodern", QFont::Monospace}, {"fscript", QFont::Cursive}, {"fdecor", QFont::Decorative},
            {"ftech", QFont::AnyStyle},    {"fbidi", QFont::AnyStyle},
        };
        // The parser's keyword casts this value back to QFont::StyleHint for the font being
        // defined.
        for (const auto& [name, hint] : families)
            t.emplace(name, Keyword{Kw::FontFamily, static_cast<char16_t>(hint)});
        return t;
    }();
    return table;
}

} // namespace

// The lookup compares characters, so the name may point into the input buffer and need not be
// null-terminated. Matching is case-sensitive: "NeXTGraphic" matches only with that exact case.
Keyword findKeyword(std::string_view name)
{
    const auto& table = keywords();
    const auto found = table.find(name);
    return found == table.end() ? Keyword{Kw::Unknown} : found->second;
}

} // namespace platform::text::rtf
