/*
 * Lays out and draws what a printed body has around it: headers, footers, footnotes, endnotes and
 * stories placed on the page. The constructor finds the body's furniture and lays out each story
 * once; frameBody then shrinks the body's area for headers and footers, placeNotes moves body text
 * so that each page's footnotes fit below it and sends the rest after the text, and planPages maps
 * printed pages to body pages, sections and page numbers. The drawing methods and charactersOn
 * read the maps those steps leave (notes and stories by body page, places by printed page), so
 * placeNotes and planPages must run first. All positions on paper are in points; page heights
 * passed in are in layout units.
 */
#include "platform/text/PrintedFurniture_p.h"

#include "platform/text/PageFurniture.h"
#include "platform/text/ParagraphDecorations.h"
#include "platform/text/PrintLayout_p.h"
#include "platform/text/ShapeDrawing.h"
#include "platform/text/TextWidthFit_p.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace platform::text {

namespace {

// Where a document names no distance from the paper's edge to its header
// or footer: half an inch, as word processors default to, within the margin.
constexpr double kDefaultFurnitureDistance = 36.0;
// Space between a header or footer and the body, in points.
constexpr double kFurnitureGap = 6.0;
// The body keeps at least this share of its text area whatever the size of
// the header and footer.
constexpr double kMinBodyShare = 0.5;
// Footnotes take at most this share of a page; the rest go after the text.
constexpr double kMaxFootnoteShare = 0.5;
// The rule above a page's footnotes: space it takes, and its length as a
// share of the text width.
constexpr double kSeparatorSpace = 9.0;
// With a text width of 468 points the rule is 117 points long.
constexpr double kSeparatorLength = 0.25;
// Layout units by which positions may differ after rounding.
constexpr double kTolerance = 0.1;
// Page numbers a section may start from; more is damage.
constexpr int kMaxPageNumber = 1000000;

// At a layout resolution of 96 dots per inch a unit is 0.75 points; point sizes are divided by
// this to become layout units.
double pointsPerUnitOf(const QTextDocument& document) { return kPointsPerInch / layoutDpi(document); }

// objectWidth: the room a story's tables and pictures may take, where more
// than its width.
void layOut(QTextDocument& document, double width, double objectWidth = 0)
{
    // Widths come in points. The story is prepared and fitted in layout units before its text
    // width is set, which is what lays it out.
    const double pointsPerUnit = pointsPerUnitOf(document);
    prepareLayout(document, pointsPerUnit);
    fitToTextWidth(document, width / pointsPerUnit, objectWidth / pointsPerUnit);
    document.setTextWidth(width / pointsPerUnit);
}

double heightOf(const QTextDocument& document)
{
    // An empty document counts as 0 points, not the height of its one empty paragraph, so an empty
    // story takes no room in frameBody.
    if (document.isEmpty())
        return 0;
    return document.documentLayout()->documentSize().height() * pointsPerUnitOf(document);
}

int visibleCharacters(const QTextDocument& document)
{
    // Spaces and object replacement characters are not counted, so embedded objects and blank
    // lines add nothing to a page's count.
    const QString text = document.toPlainText();
    return int(std::count_if(text.begin(), text.end(),
                             [](QChar c) { return !c.isSpace() && c != QChar::ObjectReplacementCharacter; }));
}

bool hasPageFields(const QTextDocument& document)
{
    for (const QTextFormat& format : document.allFormats())
        if (format.hasProperty(kPageFieldProperty))
            return true;
    return false;
}

// Puts the page's number and the page count in the field texts.
void fillPageFields(QTextDocument& document, int number, int pageCount)
{
    struct Field {
        int start, length;
        QTextCharFormat format;
    };
    // The fields are collected first, because inserting text while walking the fragments would
    // change the blocks being walked.
    std::vector<Field> fields;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(kPageFieldProperty))
                fields.push_back({it.fragment().position(), it.fragment().length(), it.fragment().charFormat()});
    // From the end, so that earlier positions stay valid.
    for (auto field = fields.rbegin(); field != fields.rend(); ++field) {
        // A PageCount field gets the number of printed pages and any other page field the page's
        // number. The new text keeps the field's format, property included, so the next page's
        // fill finds the same field again.
        const bool count = field->format.intProperty(kPageFieldProperty) == int(PageField::PageCount);
        QTextCursor cursor(&document);
        cursor.setPosition(field->start);
        cursor.setPosition(field->start + field->length, QTextCursor::KeepAnchor);
        cursor.insertText(QString::number(count ? pageCount : number), field->format);
    }
}

void drawDocument(QPainter& painter, QTextDocument& document, QPointF at, double devicePerPoint)
{
    painter.save();
    // The transform is rebuilt so that one layout unit maps to devicePerPoint × pointsPerUnit
    // device units: at 0.75 points per unit and 4 device units per point, the scale is 3.
    painter.resetTransform();
    painter.translate(at * devicePerPoint);
    const double scale = devicePerPoint * pointsPerUnitOf(document);
    painter.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    // Borders and tab leaders, as the body's paragraphs have them.
    ParagraphDecorations(document).draw(painter, 0, document.size().height(), 1 / pointsPerUnitOf(document));
    painter.restore();
}

// The page (pages pageHeight layout units apart) that holds the middle of a
// line of block.
int pageOfLine(const QTextBlock& block, const QTextLine& line, double pageHeight)
{
    // The line's middle decides, so a straddling line belongs to the page holding most of it: with
    // 1000-unit pages, a line from 990 to 1010 has its middle at 1000 and falls on page 1.
    const double top = block.document()->documentLayout()->blockBoundingRect(block).top();
    return int(std::floor((top + line.y() + line.height() / 2) / pageHeight));
}

// Where a placed story's area begins on the paper, moved onto the paper
// where it would fall off it.
// anchorTop: where the anchor paragraph's first line lies below the body's
// top, in points.
QPointF placedAt(const PagePlacement& placement, const PageFrame& frame, double anchorTop)
{
    // Horizontally the story sits within the text column or the whole paper; vertically below the
    // anchor's first line, between the margins or on the whole paper. The clamp keeps its box on
    // the paper where it fits and pins it at 0 where it is wider or taller than the paper.
    const QSizeF size = placement.size;
    const double x = placement.horizontalFromMargin
        ? placedAlong(placement.horizontalAlign, placement.offset.x(), frame.left, frame.width, size.width())
        : placedAlong(placement.horizontalAlign, placement.offset.x(), 0, frame.paperWidth, size.width());
    double y = 0;
    if (placement.verticalFromParagraph)
        y = frame.bodyTop + anchorTop + placement.offset.y();
    else if (placement.verticalFromMargin)
        y = placedAlong(placement.verticalAlign, placement.offset.y(), frame.topMargin,
                        frame.paperHeight - frame.topMargin - frame.bottomMargin, size.height());
    else
        y = placedAlong(placement.verticalAlign, placement.offset.y(), 0, frame.paperHeight, size.height());
    return {std::clamp(x, 0.0, std::max(0.0, frame.paperWidth - placement.size.width())),
            std::clamp(y, 0.0, std::max(0.0, frame.paperHeight - placement.size.height()))};
}

// The kinds index m_headers and m_footers by their value.
constexpr PageKind kPageKinds[] = {PageKind::Default, PageKind::First, PageKind::Even};

// The stories that sections print, each once.
std::vector<QTextDocument*> eachOnce(const std::array<std::vector<QTextDocument*>, 3>& bySection)
{
    // The set drops stories shared by several sections or page kinds, so each is laid out and
    // measured once; the result is ordered by pointer, not by section.
    std::set<QTextDocument*> seen;
    for (const auto& stories : bySection)
        for (QTextDocument* story : stories)
            if (story)
                seen.insert(story);
    return {seen.begin(), seen.end()};
}

double tallest(const std::vector<QTextDocument*>& documents)
{
    // 0 for no stories, which frameBody takes as no header or footer.
    double height = 0;
    for (const QTextDocument* document : documents)
        height = std::max(height, heightOf(*document));
    return height;
}

// A footnote as printed: its mark raised before its text.
std::unique_ptr<QTextDocument> printedNote(const Note& note)
{
    // The note's text is cloned so that the mark put at its start leaves the note itself
    // unchanged; images are copied so the clone can still resolve them. The mark takes the start's
    // format raised to superscript, the space after it the default format.
    std::unique_ptr<QTextDocument> printed(note.text->clone());
    copyImages(*printed, *note.text);
    QTextCursor cursor(printed.get());
    QTextCharFormat mark = cursor.charFormat();
    mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    cursor.insertText(note.mark, mark);
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
    return printed;
}

} // namespace

PrintedFurniture::PrintedFurniture(QTextDocument& body, double textWidth, double paperRoom)
    : m_body(body), m_furniture(PageFurniture::find(body)), m_textWidth(textWidth)
{
    // Empty furniture counts as none; the members then stay empty, and frameBody, placeNotes,
    // planPages, drawPage, drawBehindText and charactersOn do nothing.
    if (m_furniture && m_furniture->isEmpty())
        m_furniture = nullptr;
    if (!m_furniture)
        return;
    // Stories are kept by page kind, then by section index, as storyOf looks them up.
    for (PageKind kind : kPageKinds) {
        m_headers[std::size_t(kind)] = m_furniture->storiesOf(false, kind);
        m_footers[std::size_t(kind)] = m_furniture->storiesOf(true, kind);
    }
    m_allHeaders = eachOnce(m_headers);
    m_allFooters = eachOnce(m_footers);
    // A header's logo or table may reach into the right margin, as far as
    // the paper goes.
    for (const auto* stories : {&m_allHeaders, &m_allFooters})
        for (QTextDocument* document : *stories)
            layOut(*document, textWidth, paperRoom);
    // A placed story with no width of its own takes the body's text width.
    for (const PlacedStory& story : m_furniture->placedStories())
        layOut(*story.text, story.placement.size.width() > 0 ? story.placement.size.width() : textWidth);
    // m_atFoot and m_printedNotes stay parallel to the furniture's notes: a note that is not a
    // footnote holds false and a null document, so one index serves all three.
    for (const Note& note : m_furniture->notes()) {
        m_atFoot.push_back(note.kind == Note::Kind::Footnote);
        if (note.kind != Note::Kind::Footnote) {
            m_printedNotes.push_back(nullptr);
            continue;
        }
        m_printedNotes.push_back(printedNote(note));
        layOut(*m_printedNotes.back(), textWidth);
    }
}

PrintedFurniture::~PrintedFurniture() = default;

// The body starts between the margins; its top moves below the tallest header and its bottom above
// the tallest footer, so the tallest story of any section sets every page's body. Example: a
// 20-point header with no distance given and a 72-point top margin sits 36 points down, and the
// body top stays at max(72, 36 + 20 + 6) = 72.
void PrintedFurniture::frameBody(PageFrame& frame, double topMargin, double bottomMargin) const
{
    frame.topMargin = topMargin;
    frame.bottomMargin = bottomMargin;
    frame.bodyTop = topMargin;
    frame.bodyBottom = frame.paperHeight - bottomMargin;
    if (!m_furniture)
        return;
    const double area = frame.bodyBottom - frame.bodyTop;
    const double header = tallest(m_allHeaders);
    if (header > 0) {
        // A negative distance means the document names none: half an inch, but at most half the
        // margin.
        const double distance = m_furniture->headerDistance >= 0 ? m_furniture->headerDistance
                                                                 : std::min(kDefaultFurnitureDistance, topMargin / 2);
        frame.bodyTop = std::max(frame.bodyTop, distance + header + kFurnitureGap);
    }
    const double footer = tallest(m_allFooters);
    if (footer > 0) {
        const double distance = m_furniture->footerDistance >= 0
            ? m_furniture->footerDistance
            : std::min(kDefaultFurnitureDistance, bottomMargin / 2);
        frame.bodyBottom = std::min(frame.bodyBottom, frame.paperHeight - distance - footer - kFurnitureGap);
    }
    // Furniture too tall for the page is drawn over the margin rather than
    // leaving the body no room.
    const double least = area * kMinBodyShare;
    // When the furniture leaves the body less than half the margin box, the shortfall goes back to
    // top and bottom in proportion to how far each moved in. Example: a 700-point area with the
    // top pushed in 300 and the bottom 100 leaves 300 < 350; the missing 50 points go 37.5 to the
    // top and 12.5 to the bottom.
    if (frame.bodyBottom - frame.bodyTop < least) {
        const double lost = least - (frame.bodyBottom - frame.bodyTop);
        const double grownTop = frame.bodyTop - topMargin;
        const double grownBottom = (frame.paperHeight - bottomMargin) - frame.bodyBottom;
        const double total = grownTop + grownBottom;
        frame.bodyTop -= lost * grownTop / total;
        frame.bodyBottom += lost * grownBottom / total;
    }
}

// The footnotes whose marks each page shows, in the order of the marks.
std::map<int, std::vector<int>> PrintedFurniture::footnotesByPage(double pageHeight) const
{
    std::map<int, std::vector<int>> pages;
    std::set<int> seen;
    for (QTextBlock block = m_body.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || !block.isVisible())
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.hasProperty(kNoteReferenceProperty))
                continue;
            const int note = format.intProperty(kNoteReferenceProperty);
            // Only indexes in range that are still footnotes count, and only a note's first
            // reference places it.
            if (note < 0 || std::size_t(note) >= m_atFoot.size() || !m_atFoot[note] || !seen.insert(note).second)
                continue;
            // A reference is on the page of the line that holds its fragment's start.
            const QTextLine line = lines->lineForTextPosition(it.fragment().position() - block.position());
            if (!line.isValid())
                continue;
            pages[pageOfLine(block, line, pageHeight)].push_back(note);
        }
    }
    return pages;
}

double PrintedFurniture::notesHeight(const std::vector<int>& notes) const
{
    // In points: the 9-point separator plus each note's height, or 0 for no notes; notes of 20 and
    // 30 points take 59.
    double height = notes.empty() ? 0 : kSeparatorSpace;
    for (int note : notes)
        height += heightOf(*m_printedNotes[note]);
    return height;
}

// Moves the first top-level paragraph or table reaching into the page's
// footnote area to the next page. False when nothing moved: the page was
// fine, or what reaches in starts the page, whose notes are then deferred.
bool PrintedFurniture::makeRoom(int page, const std::vector<int>& notes, double pageHeight, double pointsPerUnit,
                                std::vector<int>& deferred)
{
    std::vector<int> kept = notes;
    // Notes are dropped from the end into deferred until the rest take at most half the page: with
    // 1000-unit pages at 0.75 points a unit, at most 375 points.
    while (!kept.empty() && notesHeight(kept) / pointsPerUnit > pageHeight * kMaxFootnoteShare) {
        deferred.push_back(kept.back());
        kept.pop_back();
    }
    // limit is the top of the page's footnote area, in layout units from the document's top.
    const double top = page * pageHeight;
    const double limit = top + pageHeight - notesHeight(kept) / pointsPerUnit;
    const QAbstractTextDocumentLayout* layout = m_body.documentLayout();
    // Only the root frame's top-level items are tried, so a table moves whole; items wholly above
    // the footnote area, or starting at the page's foot or below it, are skipped.
    for (auto item = m_body.rootFrame()->begin(); !item.atEnd(); ++item) {
        QTextFrame* frame = item.currentFrame();
        const QRectF rect = frame ? layout->frameBoundingRect(frame) : layout->blockBoundingRect(item.currentBlock());
        if (rect.bottom() <= limit + kTolerance || rect.top() >= top + pageHeight - kTolerance)
            continue;
        // An item that starts the page gains nothing by moving, and with no notes kept nothing
        // needs room; either way the kept notes are deferred as well.
        if (rect.top() <= top + kTolerance || kept.empty()) {
            deferred.insert(deferred.end(), kept.begin(), kept.end());
            return false;
        }
        // A break before the item makes the layout start it on the next page; placeNotes then
        // reads the new layout and checks the same page again.
        if (frame) {
            QTextFrameFormat format = frame->frameFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            frame->setFrameFormat(format);
        } else {
            QTextBlockFormat format = item.currentBlock().blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(item.currentBlock()).setBlockFormat(format);
        }
        return true;
    }
    return false;
}

void PrintedFurniture::appendAfterText(const std::vector<int>& notes)
{
    QTextCursor cursor(&m_body);
    cursor.movePosition(QTextCursor::End);
    // The note's images are copied into the body before its fragment is inserted, so that the
    // fragment's images resolve there.
    for (int index : notes) {
        const Note& note = m_furniture->notes()[index];
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        QTextCharFormat mark;
        mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        cursor.insertText(note.mark, mark);
        cursor.insertText(QStringLiteral(" "), QTextCharFormat());
        copyImages(m_body, *note.text);
        cursor.insertFragment(QTextDocumentFragment(note.text.get()));
    }
}

void PrintedFurniture::placeNotes(double pageHeight, double pointsPerUnit)
{
    if (!m_furniture)
        return;
    std::vector<int> deferred;
    // Each move pushes text down by at most a page; pages are visited in order.
    int moves = 0;
    // The bound stops the loop: a 10-page body with 4 footnotes allows 2·10 + 4 + 8 = 32 moves.
    const int maxMoves = m_body.pageCount() * 2 + int(m_atFoot.size()) + 8;
    for (int page = 0; moves < maxMoves;) {
        const auto pages = footnotesByPage(pageHeight);
        // The first page at or after page that has footnotes; pages with none are skipped.
        const auto next = pages.lower_bound(page);
        if (next == pages.end())
            break;
        std::vector<int> notes = next->second;
        // Notes already deferred stay deferred even if their reference moves to another page.
        notes.erase(
            std::remove_if(notes.begin(), notes.end(),
                           [&](int n) { return std::find(deferred.begin(), deferred.end(), n) != deferred.end(); }),
            notes.end());
        page = next->first;
        std::vector<int> late;
        if (makeRoom(page, notes, pageHeight, pointsPerUnit, late)) {
            ++moves;
            continue;
        }
        deferred.insert(deferred.end(), late.begin(), late.end());
        ++page;
    }
    // Deferred notes stop counting as footnotes, so footnotesByPage no longer finds them; they are
    // printed after the text in index order, then every endnote.
    for (int note : deferred)
        m_atFoot[note] = false;
    std::sort(deferred.begin(), deferred.end());
    std::vector<int> after = deferred;
    for (std::size_t index = 0; index < m_atFoot.size(); ++index)
        if (m_furniture->notes()[index].kind == Note::Kind::Endnote)
            after.push_back(int(index));
    appendAfterText(after);
    // What was added may reach into the last page's footnotes.
    if (!after.empty()) {
        // Only the last page with footnotes is checked again, for the text just appended.
        const auto pages = footnotesByPage(pageHeight);
        if (!pages.empty()) {
            std::vector<int> late;
            makeRoom(pages.rbegin()->first, pages.rbegin()->second, pageHeight, pointsPerUnit, late);
        }
    }
    // The final map, by body page, is the one drawFootnotes and charactersOn read.
    m_notesOnPage = footnotesByPage(pageHeight);
}

// Each page shows the furniture of the section it starts in: a section
// starting on a page that the text before it goes on on prints from the
// next page.
std::vector<int> PrintedFurniture::sectionsOfPages(double pageHeight, int bodyPages) const
{
    // Every page starts in section 0; with fewer than two sections all stay there.
    std::vector<int> sections(std::size_t(std::max(bodyPages, 0)), 0);
    const int count = m_furniture->sectionCount();
    if (count < 2)
        return sections;
    std::vector<std::pair<int, int>> starts; // page, section
    int reached = -1; // the last page the text so far reaches
    int pending = 0; // a section starting at a paragraph that prints no line
    for (QTextBlock block = m_body.begin(); block.isValid(); block = block.next()) {
        const int index = block.blockFormat().intProperty(kSectionProperty);
        // Only indexes from 1 to count − 1 start a section. The index waits in pending until a
        // paragraph prints a line, so a section starting at an empty or hidden paragraph starts at
        // the next visible line.
        if (index > 0 && index < count)
            pending = index;
        const QTextLayout* lines = block.layout();
        if (!lines || !block.isVisible() || lines->lineCount() == 0)
            continue;
        if (pending > 0) {
            const int page = pageOfLine(block, lines->lineAt(0), pageHeight);
            // If the text before already reaches that page, the section begins on the next one:
            // text ending on page 3 and a section whose first line is on page 3 gives the section
            // page 4.
            starts.emplace_back(page > reached ? page : page + 1, pending);
            pending = 0;
        }
        reached = std::max(reached, pageOfLine(block, lines->lineAt(lines->lineCount() - 1), pageHeight));
    }
    // The stable sort keeps document order among starts on the same page, so the last of them sets
    // the page's section.
    std::stable_sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t next = 0;
    int current = 0;
    for (int page = 0; page < bodyPages; ++page) {
        while (next < starts.size() && starts[next].first <= page)
            current = starts[next++].second;
        sections[std::size_t(page)] = current;
    }
    return sections;
}

// A story is placed on the page where its anchor paragraph starts; where
// that paragraph's first line lies on it is kept for stories placed from it.
std::map<int, std::vector<int>> PrintedFurniture::placedStoriesByPage(double pageHeight)
{
    // Paragraphs list the placed stories they anchor in a property; a story goes on the page of
    // its anchor's first line, or of the block's top where it has none. Example: with 1000-unit
    // pages at 0.75 points a unit, a first line at 2300 is on page 2, and its anchor top is 300 ×
    // 0.75 = 225 points.
    std::map<int, std::vector<int>> pages;
    const std::size_t count = m_furniture->placedStories().size();
    m_anchorTops.assign(count, 0);
    const double pointsPerUnit = pointsPerUnitOf(m_body);
    for (QTextBlock block = m_body.begin(); block.isValid() && count > 0; block = block.next()) {
        const QVariant anchored = block.blockFormat().property(kPlacedStoriesProperty);
        if (!anchored.isValid())
            continue;
        const QTextLayout* lines = block.layout();
        const double blockTop = m_body.documentLayout()->blockBoundingRect(block).top();
        const int page = lines && lines->lineCount() > 0 ? pageOfLine(block, lines->lineAt(0), pageHeight)
                                                         : int(std::floor(blockTop / pageHeight));
        const double firstLine = blockTop + (lines && lines->lineCount() > 0 ? lines->lineAt(0).y() : 0);
        for (int index : anchored.value<QList<int>>()) {
            if (index < 0 || std::size_t(index) >= count)
                continue;
            pages[page].push_back(index);
            m_anchorTops[std::size_t(index)] = std::max(0.0, firstLine - page * pageHeight) * pointsPerUnit;
        }
    }
    return pages;
}

int PrintedFurniture::planPages(double pageHeight, int bodyPages)
{
    // Gives each printed page its section, number and whether it starts its section; m_bodyPages
    // maps printed pages to body pages, with -1 for an inserted blank. Without furniture the count
    // is the body's and bodyPageOf maps each page to itself.
    m_places.clear();
    m_bodyPages.clear();
    if (!m_furniture)
        return bodyPages;
    m_placedOnPage = placedStoriesByPage(pageHeight);
    const std::vector<int> sections = sectionsOfPages(pageHeight, bodyPages);
    int number = 0;
    for (int page = 0; page < bodyPages; ++page) {
        const int index = sections[std::size_t(page)];
        const PageSection& section = m_furniture->section(index);
        const bool first = page == 0 || sections[std::size_t(page) - 1] != index;
        std::optional<int> restart;
        // A restart number is kept between 0 and kMaxPageNumber.
        if (first && section.firstPageNumber)
            restart = std::clamp(*section.firstPageNumber, 0, kMaxPageNumber);
        // A section starting on an odd (or even) page whose number would
        // not be one has a blank page of the section before put before it.
        const bool odd = section.start == SectionStart::OddPage;
        // Example: an odd-page section following printed page 4 would be 5 and needs no blank;
        // following page 5 it would be 6, so a blank page 6 of the previous section goes in and
        // the section starts at 7. A restart decides instead: restarting an odd-page section at 2
        // inserts a blank before it.
        if (first && page > 0 && (odd || section.start == SectionStart::EvenPage)
            && (restart.value_or(number + 1) % 2 != 0) != odd) {
            m_places.push_back({sections[std::size_t(page) - 1], ++number, false});
            m_bodyPages.push_back(-1);
        }
        number = restart.value_or(number + 1);
        m_places.push_back({index, number, first});
        m_bodyPages.push_back(page);
    }
    return int(m_places.size());
}

int PrintedFurniture::bodyPageOf(int page) const
{
    // Without a plan the printed page is the body page.
    return m_bodyPages.empty() ? page : m_bodyPages.at(std::size_t(page));
}

QTextDocument* PrintedFurniture::storyOf(int page, bool footer) const
{
    // m_places must hold the page, so planPages must have run; the story is null where the section
    // has none of that kind.
    const PagePlace& place = m_places.at(std::size_t(page));
    const auto kind = std::size_t(m_furniture->kindOf(place));
    return (footer ? m_footers : m_headers)[kind][std::size_t(place.section)];
}

void PrintedFurniture::drawPage(QPainter& painter, int page, const PageFrame& frame, double devicePerPoint)
{
    if (!m_furniture)
        return;
    // Drawn over the body: header and footer with their front shapes, footnotes, then stories set
    // in front of the text; drawBehindText draws the shapes and stories set behind it.
    drawHeaderAndFooter(painter, page, frame, devicePerPoint);
    drawFootnotes(painter, page, frame, devicePerPoint);
    drawPlacedStories(painter, page, frame, devicePerPoint, false);
}

void PrintedFurniture::drawBehindText(QPainter& painter, int page, const PageFrame& frame, double devicePerPoint)
{
    if (!m_furniture)
        return;
    drawSetShapes(painter, page, frame, devicePerPoint, true);
    drawPlacedStories(painter, page, frame, devicePerPoint, true);
}

void PrintedFurniture::drawSetShapes(QPainter& painter, int page, const PageFrame& frame, double devicePerPoint,
                                     bool behindText)
{
    const QSizeF paper(frame.paperWidth, frame.paperHeight);
    const QRectF textArea(frame.left, frame.topMargin, frame.width,
                          frame.paperHeight - frame.topMargin - frame.bottomMargin);
    for (const bool footer : {false, true})
        if (const QTextDocument* story = storyOf(page, footer))
            drawPositionedShapes(painter, *story, behindText, paper, textArea, devicePerPoint);
}

void PrintedFurniture::drawHeaderAndFooter(QPainter& painter, int page, const PageFrame& frame, double devicePerPoint)
{
    const int number = m_places.at(std::size_t(page)).number;
    const int pageCount = int(m_places.size());
    if (QTextDocument* header = storyOf(page, false)) {
        // Page fields are filled for each page drawn with its own number and the printed page
        // count.
        if (hasPageFields(*header))
            fillPageFields(*header, number, pageCount);
        // Without a set distance a header sits just above the body's 6-point gap, never above the
        // paper's edge: a body top of 72 and a 20-point header put it at 46. A footer without one
        // sits 6 points below the body.
        const double distance = m_furniture->headerDistance >= 0 ? m_furniture->headerDistance
                                                                 : frame.bodyTop - kFurnitureGap - heightOf(*header);
        drawDocument(painter, *header, QPointF(frame.left, std::max(0.0, distance)), devicePerPoint);
    }
    if (QTextDocument* footer = storyOf(page, true)) {
        if (hasPageFields(*footer))
            fillPageFields(*footer, number, pageCount);
        const double top = m_furniture->footerDistance >= 0
            ? frame.paperHeight - m_furniture->footerDistance - heightOf(*footer)
            : frame.bodyBottom + kFurnitureGap;
        drawDocument(painter, *footer, QPointF(frame.left, top), devicePerPoint);
    }
    drawSetShapes(painter, page, frame, devicePerPoint, false);
}

void PrintedFurniture::drawFootnotes(QPainter& painter, int page, const PageFrame& frame, double devicePerPoint)
{
    const auto notes = m_notesOnPage.find(bodyPageOf(page));
    if (notes == m_notesOnPage.end() || notes->second.empty())
        return;
    // The notes fill the bottom of the body: with a body bottom of 720 and notes of 20 and 30
    // points, they start at 720 − 59 = 661, the rule lies at 665.5, and the first note at 670.
    double y = frame.bodyBottom - notesHeight(notes->second);
    painter.save();
    painter.resetTransform();
    // The pen is half a point wide in device units.
    painter.setPen(QPen(Qt::black, 0.5 * devicePerPoint));
    const double rule = (y + kSeparatorSpace / 2) * devicePerPoint;
    painter.drawLine(QPointF(frame.left * devicePerPoint, rule),
                     QPointF((frame.left + frame.width * kSeparatorLength) * devicePerPoint, rule));
    painter.restore();
    y += kSeparatorSpace;
    for (int note : notes->second) {
        drawDocument(painter, *m_printedNotes[note], QPointF(frame.left, y), devicePerPoint);
        y += heightOf(*m_printedNotes[note]);
    }
}

void PrintedFurniture::drawPlacedStories(QPainter& painter, int page, const PageFrame& frame, double devicePerPoint,
                                         bool behindText)
{
    const auto placed = m_placedOnPage.find(bodyPageOf(page));
    if (placed == m_placedOnPage.end())
        return;
    for (int index : placed->second) {
        const PlacedStory& story = m_furniture->placedStories()[std::size_t(index)];
        // Each pass draws only the stories on its own side of the text.
        if (story.placement.behindText != behindText)
            continue;
        drawDocument(painter, *story.text, placedAt(story.placement, frame, m_anchorTops[std::size_t(index)]),
                     devicePerPoint);
    }
}

int PrintedFurniture::charactersOn(int page) const
{
    // Counts the page's header, footer, footnotes and placed stories only; the body's characters
    // are not included.
    if (!m_furniture)
        return 0;
    int count = 0;
    if (const QTextDocument* header = storyOf(page, false))
        count += visibleCharacters(*header);
    if (const QTextDocument* footer = storyOf(page, true))
        count += visibleCharacters(*footer);
    const auto notes = m_notesOnPage.find(bodyPageOf(page));
    if (notes != m_notesOnPage.end())
        for (int note : notes->second)
            count += visibleCharacters(*m_printedNotes[note]);
    const auto placed = m_placedOnPage.find(bodyPageOf(page));
    if (placed != m_placedOnPage.end())
        for (int index : placed->second)
            count += visibleCharacters(*m_furniture->placedStories()[std::size_t(index)].text);
    return count;
}

} // namespace platform::text
