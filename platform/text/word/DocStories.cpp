#include "platform/text/word/DocParser_p.h"

#include "platform/text/TextLog_p.h"

#include <QTextDocument>

#include <bit>

namespace platform::text::doc {

namespace {

// Calls f with each property modifier of a section: the section table
// holds n + 1 character positions, then n section descriptors of 12 bytes.
template <typename F>
void forEachSectionSprm(bool legacy, const Bytes& table, const Bytes& word, quint32 fc, qint64 count, qint64 section,
                        F&& f)
{
    const quint32 sepx = table.u32(fc + 4 * (count + 1) + 12 * section + 2);
    if (sepx != 0xFFFFFFFF && word.has(sepx, 2))
        forEachSprm(legacy, word, qint64(sepx) + 2, qint64(sepx) + 2 + word.u16(sepx), f);
}

} // namespace

// Each section's mark ends its last paragraph, and the next section starts
// after it as its properties say: how (unless they say otherwise, on a new
// page), with a title page or not, and whether its page numbers start anew.
void DocParser::readSections(quint32 fc, quint32 lcb)
{
    if (!m_t.has(fc, lcb) || lcb < 4 + 12)
        return;
    const qint64 count = (qint64(lcb) - 4) / 16;
    for (qint64 i = 0; i < std::min<qint64>(count, kMaxSections); ++i) {
        PageSection read;
        bool restart = false;
        int firstNumber = 1;
        quint8 stories = 0;
        forEachSectionSprm(m_fib.legacy, m_t, m_w, fc, count, i, [&](const Sprm& sprm) {
            switch (sprm.code) {
            case 0x3009: { // sprmSBkc: continuous, new column, new page, even page, odd page
                // A new column is a new page: the text is laid out in one.
                const quint8 kind = m_w.u8(sprm.operand);
                read.start = kind == 3 ? SectionStart::EvenPage
                    : kind == 4        ? SectionStart::OddPage
                    : kind >= 1        ? SectionStart::NewPage
                                       : SectionStart::Continuous;
                break;
            }
            case 0x300A: // sprmSFTitlePage
                read.titlePage = m_w.u8(sprm.operand) != 0;
                break;
            case 0x3011: // sprmSFPgnRestart
                restart = m_w.u8(sprm.operand) != 0;
                break;
            case 0x501C: // sprmSPgnStart97
                firstNumber = m_w.u16(sprm.operand);
                break;
            case 0x3014: // the header stories of a Word 6 or 95 section
                stories = m_w.u8(sprm.operand);
                break;
            case 0x7044: // sprmSPgnStart
                firstNumber = int(std::min<quint32>(m_w.u32(sprm.operand), std::numeric_limits<int>::max()));
                break;
            default:
                break;
            }
        });
        m_sectionStories.append(stories);
        if (restart)
            read.firstPageNumber = firstNumber;
        if (i > 0 || read.titlePage || read.firstPageNumber) {
            PageFurniture& furniture = PageFurniture::of(m_builder->document());
            if (i > 0 && furniture.addSection() < 0)
                break;
            furniture.lastSection() = read;
        }
        const qint64 mark = qint64(m_t.u32(fc + 4 * (i + 1))) - 1;
        if (mark >= 0 && mark < m_text.size() && m_text[mark].c == 0x0C)
            m_sectionMarks.insert(mark, i + 1 < count ? int(i + 1) : 0);
    }
}

// The first section's header and footer distances serve every page.
void DocParser::readSectionFurniture(quint32 fc, quint32 lcb)
{
    if (!m_t.has(fc, lcb) || lcb < 4 + 12)
        return;
    const qint64 count = (qint64(lcb) - 4) / 16;
    PageFurniture& furniture = PageFurniture::of(m_builder->document());
    forEachSectionSprm(m_fib.legacy, m_t, m_w, fc, count, 0, [&](const Sprm& sprm) {
        if (sprm.code == 0xB017) // sprmSDyaHdrTop
            furniture.headerDistance = std::clamp(int(m_w.u16(sprm.operand)), 0, 31680) / 20.0;
        else if (sprm.code == 0xB018) // sprmSDyaHdrBottom
            furniture.footerDistance = std::clamp(int(m_w.u16(sprm.operand)), 0, 31680) / 20.0;
    });
}

void DocParser::placeFloating()
{
    const QList<DocFloating> floating = std::exchange(m_floating, {});
    for (const DocFloating& f : floating) {
        if (!m_builder->isComplete())
            return;
        if (!f.placement || !placeOnPage(f))
            placeInText(f);
    }
}

// Text boxes as framed one-cell tables, pictures and drawings in paragraphs
// of their own, those the text wraps around in a box beside it.
void DocParser::placeInText(const DocFloating& f)
{
    if (f.isTextBox) {
        m_builder->beginTextBox(f.size.width(), f.line, f.side, f.size.height());
        const qsizetype start = f.place == DocDrawingPlace::Headers ? m_headerTextBoxStart : m_textBoxStart;
        emitInner(start + f.storyFrom, start + f.storyTo);
        m_builder->endTextBox();
        return;
    }
    const bool beside = f.side != BoxFloat::None && !m_builder->inTable();
    if (beside)
        m_builder->beginTextBox(f.size.width(), false, f.side);
    m_builder->startParagraph(QTextBlockFormat());
    // A header's or footer's drawing set on the page takes no room in its story.
    const bool onPage = f.place == DocDrawingPlace::Headers && f.placement && !beside;
    if (!f.drawing.isEmpty())
        m_builder->addDrawing(ShapeDrawing::fromBytes(f.drawing),
                              onPage ? std::optional(pagePositionOf(*f.placement)) : std::nullopt);
    else
        m_builder->addImage(
            QStringLiteral("store:%1").arg(f.picture), [&] { return m_drawings->pictureFile(f.picture); }, f.size,
            f.crop);
    if (beside)
        m_builder->endTextBox();
}

// A box or picture the text runs over, as a placed story of the body's page
// furniture anchored in the paragraph just ended; false to leave it in the
// text.
bool DocParser::placeOnPage(const DocFloating& f)
{
    if (m_inNote || f.place != DocDrawingPlace::MainText)
        return false;
    PageFurniture& furniture = PageFurniture::of(m_builder->document());
    const int index = furniture.addPlacedStory(*f.placement);
    if (index < 0)
        return false;
    RichTextBuilder builder(furniture.placedText(index), &m_builder->pictures());
    RichTextBuilder* const body = std::exchange(m_builder, &builder);
    DocFloating inText = f;
    inText.placement.reset();
    placeInText(inText);
    builder.finish();
    m_builder = body;
    m_builder->anchorPlacedStory(index);
    return true;
}

// The header stories of each section (six a section in Word 97), from the header
// document that starts at start. An empty story is the section before's; a
// lone paragraph mark prints nothing.
void DocParser::readHeaders(quint32 fc, quint32 lcb, qsizetype start, qsizetype length)
{
    const qint64 positions = lcb / 4;
    if (!m_t.has(fc, lcb))
        return;
    // Word 97 lists all stories; Word 6 and 95 only the separators the
    // document properties name and the stories each section has, in the
    // same order.
    const quint8 separators = m_fib.legacy && m_fib.lcb[31] >= 2 ? m_t.u8(m_fib.fc[31] + 1) : kAllStories;
    qint64 index = std::popcount(quint8(separators & kAllStories));
    PageFurniture& furniture = PageFurniture::of(m_builder->document());
    const struct {
        bool footer;
        PageKind kind;
    } stories[kStoriesPerSection] = {{false, PageKind::Even},   {false, PageKind::Default}, {true, PageKind::Even},
                                     {true, PageKind::Default}, {false, PageKind::First},   {true, PageKind::First}};
    for (int s = 0; s < furniture.sectionCount(); ++s) {
        PageSection& section = furniture.section(s);
        const quint8 has = m_fib.legacy ? m_sectionStories.value(s) : kAllStories;
        for (int i = 0; i < kStoriesPerSection; ++i) {
            if (!(has & (1 << i)))
                continue;
            if (index + 1 >= positions)
                return;
            const qint64 at = fc + 4 * index++;
            const quint32 from = m_t.u32(at), to = m_t.u32(at + 4);
            if (to <= from || to > length || (s == 0 && to == from + 1)) // inherited, none, or damage
                continue;
            auto& slot = (stories[i].footer ? section.footers : section.headers)[std::size_t(stories[i].kind)];
            slot = furniture.makeStory();
            emitStory(start + from, start + to, *slot, false);
        }
    }
}

// Footnotes or endnotes: their references' positions in the body (with
// whether each is numbered automatically), and their texts' bounds in the
// note document that starts at start. Entries out of bounds are left out;
// false when the document has more notes than it may.
bool DocParser::readNotes(Note::Kind kind, quint32 fcRef, quint32 lcbRef, quint32 fcTxt, quint32 lcbTxt,
                          qsizetype start, qsizetype length)
{
    if (length <= 0 || lcbRef < 4 + 2 || !m_t.has(fcRef, lcbRef))
        return true;
    const qint64 count = (qint64(lcbRef) - 4) / 6;
    const qint64 texts = m_t.has(fcTxt, lcbTxt) ? qint64(lcbTxt) / 4 : 0;
    PageFurniture& furniture = PageFurniture::of(m_builder->document());
    int numbered = 0;
    for (qint64 i = 0; i < count; ++i) {
        const quint32 reference = m_t.u32(fcRef + 4 * i);
        if (reference >= quint32(m_mainLength) || m_noteReferences.contains(reference))
            continue;
        if (furniture.notes().size() >= std::size_t(kMaxNotes))
            return false;
        const bool automatic = m_t.u16(fcRef + 4 * (count + 1) + 2 * i) != 0;
        const QString mark = automatic
            ? formatListNumber(kind == Note::Kind::Endnote ? u"lowerRoman" : u"decimal", ++numbered)
            : QString(QChar(m_text[reference].c));
        const int index = furniture.addNote(kind, mark);
        m_noteReferences.insert(reference, index);
        const quint32 from = i + 1 < texts ? m_t.u32(fcTxt + 4 * i) : 0;
        const quint32 to = i + 1 < texts ? m_t.u32(fcTxt + 4 * (i + 1)) : 0;
        if (from < to && to <= length && !emitStory(start + from, start + to, furniture.noteText(index), true))
            return false;
    }
    return true;
}

} // namespace platform::text::doc
