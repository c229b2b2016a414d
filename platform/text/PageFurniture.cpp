/*
 * Keeps a body document's sections, headers, footers, notes and placed stories in a QObject child
 * of that body, which is made on first use and found again by type. Headers and footers are made
 * only when asked for, in the last section's slots by page kind, and storiesOf walks the sections
 * in order so that one without its own story can take the one before's. Each note and placed story
 * gets its own document with undo off and the body's default font. Each add method answers an
 * index, which the body's format properties carry, and breakPagesAtSections reads the section
 * property from each paragraph to put page breaks in.
 */
#include "platform/text/PageFurniture.h"

#include "platform/text/ShapeDrawing.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

namespace platform::text {

// Starting with one section keeps lastSection and front from ever meeting an empty vector.
PageFurniture::PageFurniture(QTextDocument& body) : QObject(&body), m_body(&body), m_sections(1) { }

PageFurniture::~PageFurniture() = default;

PageFurniture& PageFurniture::of(QTextDocument& body)
{
    if (PageFurniture* furniture = find(body))
        return *furniture;
    // Parented to body, so the body deletes it and find answers it on later calls.
    return *new PageFurniture(body);
}

PageFurniture* PageFurniture::find(const QTextDocument& body)
{
    return body.findChild<PageFurniture*>(QString(), Qt::FindDirectChildrenOnly);
}

int PageFurniture::addSection()
{
    // At the limit nothing is added and the caller keeps the text in the last section.
    if (m_sections.size() >= std::size_t(kMaxSections))
        return -1;
    m_sections.emplace_back();
    return int(m_sections.size()) - 1;
}

std::unique_ptr<QTextDocument> PageFurniture::makeDocument() const
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(m_body->defaultFont());
    return document;
}

// The unique_ptr converts to a shared_ptr so that sections may share one story.
std::shared_ptr<QTextDocument> PageFurniture::makeStory() const { return makeDocument(); }

QTextDocument& PageFurniture::makeHeader(PageKind kind)
{
    auto& slot = lastSection().headers[index(kind)];
    // Made only when the slot is empty; later calls answer the same document.
    if (!slot)
        slot = makeStory();
    return *slot;
}

QTextDocument& PageFurniture::makeFooter(PageKind kind)
{
    auto& slot = lastSection().footers[index(kind)];
    if (!slot)
        slot = makeStory();
    return *slot;
}

std::vector<QTextDocument*> PageFurniture::storiesOf(bool footers, PageKind kind) const
{
    std::vector<QTextDocument*> stories;
    stories.reserve(m_sections.size());
    for (const PageSection& section : m_sections) {
        QTextDocument* own = (footers ? section.footers : section.headers)[index(kind)].get();
        // Only an earlier section's story is taken, so the first never inherits; with A own, B
        // inheriting and C not, the result is A, A, null.
        const bool inherited = !own && section.inheritsStories && !stories.empty();
        stories.push_back(inherited ? stories.back() : own);
    }
    return stories;
}

PageKind PageFurniture::kindOf(const PagePlace& place) const
{
    // The first-page rule wins over even pages; for page 4 with evenAndOddHeaders and no title
    // page the kind is Even.
    if (place.first && section(place.section).titlePage)
        return PageKind::First;
    if (place.number % 2 == 0 && evenAndOddHeaders)
        return PageKind::Even;
    return PageKind::Default;
}

void PageFurniture::breakPagesAtSections()
{
    if (m_sections.size() < 2)
        return;
    QTextFrame* root = m_body->rootFrame();
    for (QTextBlock block = m_body->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const int index = format.intProperty(kSectionProperty);
        // Index 0 starts with the body itself, out-of-range indices are ignored, and continuous
        // sections need no break.
        if (index <= 0 || index >= sectionCount() || section(index).start == SectionStart::Continuous)
            continue;
        // A section starting with a table starts the table on the new page.
        QTextFrame* frame = m_body->frameAt(block.position());
        // Climbs to the frame right under root, so a nested table's paragraph breaks its outermost
        // table.
        while (frame && frame != root && frame->parentFrame() != root)
            frame = frame->parentFrame();
        if (frame && frame != root) {
            QTextFrameFormat frameFormat = frame->frameFormat();
            frameFormat.setPageBreakPolicy(frameFormat.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            frame->setFrameFormat(frameFormat);
        } else {
            QTextBlockFormat broken = format;
            broken.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(broken);
        }
    }
}

int PageFurniture::addNote(Note::Kind kind, const QString& mark)
{
    m_notes.push_back({kind, mark, makeDocument()});
    return static_cast<int>(m_notes.size()) - 1;
}

double placedAlong(PlacedAlign align, double offset, double start, double room, double size)
{
    switch (align) {
    case PlacedAlign::Start:
        return start;
    case PlacedAlign::Center:
        // With start 10, room 100 and size 20 this gives 50.
        return start + (room - size) / 2;
    case PlacedAlign::End:
        return start + room - size;
    case PlacedAlign::Offset:
        break;
    }
    // Offset, and any value outside the enum, ends here.
    return start + offset;
}

PagePosition pagePositionOf(const PagePlacement& placement)
{
    PagePosition position;
    position.horizontal = placement.horizontalAlign;
    position.vertical = placement.verticalAlign;
    position.horizontalFromMargin = placement.horizontalFromMargin;
    position.verticalFromMargin = placement.verticalFromMargin || placement.verticalFromParagraph;
    position.offset = placement.offset;
    position.behindText = placement.behindText;
    return position;
}

int PageFurniture::addPlacedStory(const PagePlacement& placement)
{
    if (m_placed.size() >= std::size_t(kMaxPlacedStories))
        return -1;
    m_placed.push_back({placement, makeDocument()});
    return int(m_placed.size()) - 1;
}

void PageFurniture::moveTo(QTextDocument& body)
{
    // Reparenting makes the new body own and find it, so deleting the old body leaves it alive.
    setParent(&body);
    m_body = &body;
}

bool PageFurniture::isEmpty() const
{
    const auto none = [](const auto& documents) {
        return std::none_of(documents.begin(), documents.end(), [](const auto& slot) { return slot != nullptr; });
    };
    const PageSection& first = m_sections.front();
    // A first section with a firstPageNumber counts as content.
    return m_sections.size() == 1 && !first.firstPageNumber && none(first.headers) && none(first.footers)
        && m_notes.empty() && m_placed.empty();
}

} // namespace platform::text
