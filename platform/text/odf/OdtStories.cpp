/*
 * Turns master pages and notes into page furniture. While the body is read, noteMasterPage records
 * which master page each section uses and opens new sections, readNote adds footnotes and endnotes
 * with their text in separate documents, and addField inserts page-number placeholders. After the
 * body, readPageFurniture walks the master pages twice: first listing each page's name, layout and
 * child parts, then reading through readMasterStories only the header and footer stories the
 * sections use, and it assigns those to each section by page kind. Every story is read by
 * readStory in a nested parser over its own QTextDocument.
 */
#include "platform/text/odf/OdtParser_p.h"

#include "platform/text/DocumentXml_p.h"

#include <QXmlStreamReader>

namespace platform::text::odt {

// The page style of the body's first paragraph or table, when its style
// names one: the master page whose headers the document prints first. A
// later paragraph or table whose style names one starts a section on a new
// page with that master page's headers and footers.
void OdtParser::noteMasterPage(const QString& family, const QString& styleName)
{
    // Nothing is noted inside a nested story, a table or a box, so only top-level body paragraphs
    // and tables can start a section.
    if (!m_readsStories || !m_tables.isEmpty() || m_boxDepth > 0)
        return;
    const Style style = m_styles.value(family + QLatin1Char(':') + styleName);
    // The first call always records an entry, even an empty name; later calls only when the style
    // names a master page. Example: a first paragraph naming Standard gives [Standard]; a later
    // one naming Landscape adds section 1 and gives [Standard, Landscape], so entry i names
    // section i's master page.
    if (!m_masterPages.isEmpty() && style.masterPage.isEmpty())
        return;
    int index = 0;
    if (!m_masterPages.isEmpty()) {
        index = PageFurniture::of(m_builder.document()).addSection();
        // A negative index means no section was added, so nothing is recorded.
        if (index < 0)
            return;
        m_builder.startSection(index);
    }
    m_masterPages.append(style.masterPage);
    // Section 0 is touched only when the style carries a page number; every later section gets its
    // own stories and starting number.
    if (index > 0 || style.pageNumber) {
        PageSection& section = PageFurniture::of(m_builder.document()).lastSection();
        section.inheritsStories = false; // a master page gives all it has
        section.firstPageNumber = style.pageNumber;
    }
}

void OdtParser::readPageLayout(QXmlStreamReader& xml)
{
    // The name is taken before the loop moves the reader off the start element. The margins later
    // become header and footer distances; if several property elements appear, the last one wins.
    const QString name = attr(xml, QLatin1StringView("name")).toString();
    PageLayout layout;
    while (xml.readNextStartElement()) {
        // properties: OpenOffice.org 1
        if (xml.name() == u"page-layout-properties" || xml.name() == u"properties") {
            layout.top = lengthPoints(attr(xml, QLatin1StringView("margin-top")));
            layout.bottom = lengthPoints(attr(xml, QLatin1StringView("margin-bottom")));
        }
        xml.skipCurrentElement();
    }
    m_pageLayouts.insert(name, layout);
}

// Reads the element the reader stands on into document; false when it
// outgrew the document's budget or the XML is damaged.
bool OdtParser::readStory(QXmlStreamReader& xml, QTextDocument& document, bool furniture)
{
    // The story's builder shares the main builder's pictures, and the nested parser, made from
    // this one, writes only into document.
    RichTextBuilder builder(document, &m_builder.pictures());
    OdtParser story(*this, builder);
    story.m_furniture = furniture;
    const bool read = story.readBody(xml);
    builder.finish();
    return read && builder.isComplete();
}

// A footnote or endnote: its citation as the mark in the text, its body as
// the note's text. False when the document is refused.
bool OdtParser::readNote(QXmlStreamReader& xml)
{
    if (!m_readsStories) {
        xml.skipCurrentElement(); // notes in headers or notes are not printed
        return true;
    }
    PageFurniture& furniture = PageFurniture::of(m_builder.document());
    // Past kMaxNotes the whole document is refused, not only this note.
    if (furniture.notes().size() >= std::size_t(kMaxNotes))
        return false;
    const bool endnote = xml.name() == u"endnote" || attr(xml, QLatin1StringView("note-class")) == u"endnote";
    const Note::Kind kind = endnote ? Note::Kind::Endnote : Note::Kind::Footnote;
    QString mark;
    int index = -1;
    bool read = true;
    // Only the first body is read, and a citation counts as the mark only when it comes before
    // that body. Each branch reads or skips its element itself.
    walkElement(xml, [&](QXmlStreamReader& x) {
        const QStringView n = x.name();
        if (n.endsWith(u"-citation") && index < 0)
            mark = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (n.endsWith(u"-body") && index < 0) {
            index = furniture.addNote(kind, mark);
            read = readStory(x, furniture.noteText(index));
        } else
            x.skipCurrentElement();
        return true;
    });
    if (!read)
        return false;
    // A note with no body still gets an entry, so the reference has an index.
    if (index < 0)
        index = furniture.addNote(kind, mark);
    QTextCharFormat format = currentFormat();
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    format.setProperty(kNoteReferenceProperty, index);
    ensureParagraph();
    // The mark is superscript text carrying the note's index; an empty citation shows as an
    // asterisk. m_lastWasSpace is cleared because text was just added.
    m_builder.addText(mark.isEmpty() ? QStringLiteral("*") : mark, format);
    m_lastWasSpace = false;
    return true;
}

// Page number and count: the text the file holds stands for the value the
// printer puts on each page.
void OdtParser::addField(const QString& text, PageField field)
{
    QTextCharFormat format = currentFormat();
    format.setProperty(kPageFieldProperty, static_cast<int>(field));
    const QString shown = text.trimmed();
    ensureParagraph();
    // A blank placeholder becomes 1, so the field always has a character to carry its property.
    m_builder.addText(shown.isEmpty() ? QStringLiteral("1") : shown, format);
    m_lastWasSpace = false;
}

bool OdtParser::walkMasterPages(const QByteArray& bytes, const std::function<void(QXmlStreamReader&)>& visit)
{
    QXmlStreamReader xml(bytes);
    // automatic-styles is parsed on each walk so page layouts declared there reach m_pageLayouts.
    // visit must read or skip the whole master-page element, or this loop loses its place.
    if (!xml.readNextStartElement())
        return false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"automatic-styles") {
            readStyles(xml);
        } else if (xml.name() == u"master-styles") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"master-page")
                    visit(xml);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return !xml.hasError();
}

bool OdtParser::readMasterStories(const QByteArray& bytes, QHash<QString, MasterStories>& stories)
{
    const PageFurniture& furniture = PageFurniture::of(m_builder.document());
    bool read = true;
    int seen = 0;
    const bool walked = walkMasterPages(bytes, [&](QXmlStreamReader& xml) {
        const QString name = attr(xml, QLatin1StringView("name")).toString();
        const auto wanted = stories.find(name);
        // seen counts every master page, so the cap applies by position in the file. Only names
        // already keyed in stories and still empty are read, so a second master page with the same
        // name is skipped.
        if (seen++ >= kMaxMasterPages || wanted == stories.end() || !wanted->isEmpty()) {
            xml.skipCurrentElement();
            return;
        }
        while (xml.readNextStartElement()) {
            const QString n = xml.name().toString();
            // A story switched off prints nothing on its pages.
            const bool shown = attr(xml, QLatin1StringView("display")) != u"false";
            const bool story = n.startsWith(QLatin1StringView("header")) || n.startsWith(QLatin1StringView("footer"));
            // After a failed story every later one is skipped, but the walk goes on and false is
            // returned. Stories are keyed by element name, such as header or footer-first; a
            // repeated element is skipped.
            if (read && shown && story && !wanted->contains(n)) {
                const std::shared_ptr<QTextDocument> document = furniture.makeStory();
                read = readStory(xml, *document, true);
                wanted->insert(n, document);
            } else {
                xml.skipCurrentElement();
            }
        }
    });
    return walked && read;
}

bool OdtParser::readPageFurniture(const QByteArray& bytes)
{
    QList<MasterPage> pages;
    const bool walked = walkMasterPages(bytes, [&](QXmlStreamReader& xml) {
        // Master pages past kMaxMasterPages are not listed, so sections naming them fall back as
        // for an unknown name.
        if (pages.size() >= kMaxMasterPages) {
            xml.skipCurrentElement();
            return;
        }
        MasterPage page{attr(xml, QLatin1StringView("name")).toString(),
                        attr(xml, QLatin1StringView("page-layout-name")).toString(),
                        {}};
        if (page.layout.isEmpty())
            page.layout = attr(xml, QLatin1StringView("page-master-name")).toString(); // OpenOffice.org 1
        while (xml.readNextStartElement()) {
            // Only child element names are kept here; the stories themselves are read later, and
            // only for pages in use.
            page.parts.append(xml.name().toString());
            xml.skipCurrentElement();
        }
        pages.append(page);
    });
    if (!walked)
        return false;
    // Each section's own master page, else the default one, else the first.
    const auto pageOf = [&](const QString& name) -> const MasterPage* {
        // A section with no recorded name or an unknown one gets the page named Standard, else the
        // first listed; null only when no page was listed.
        for (const QString& candidate : {name, QStringLiteral("Standard")})
            for (const MasterPage& page : pages)
                if (page.name == candidate)
                    return &page;
        return pages.isEmpty() ? nullptr : &pages.first();
    };
    const auto hasStories = [](const MasterPage* page) {
        return page && std::any_of(page->parts.cbegin(), page->parts.cend(), [](const QString& part) {
                   return part.startsWith(QLatin1StringView("header")) || part.startsWith(QLatin1StringView("footer"));
               });
    };
    PageFurniture* existing = PageFurniture::find(m_builder.document());
    // Without furniture the document counts as one section; m_masterPages.value gives an empty
    // name past its end, which pageOf resolves by fallback.
    const int sections = existing ? existing->sectionCount() : 1;
    QList<const MasterPage*> used;
    QHash<QString, MasterStories> stories;
    for (int index = 0; index < sections; ++index) {
        used.append(pageOf(m_masterPages.value(index)));
        if (hasStories(used.last()))
            stories.insert(used.last()->name, {});
    }
    // With no furniture and no stories to print there is nothing to attach, and of is never
    // called.
    if (!existing && stories.isEmpty())
        return true;
    PageFurniture& furniture = PageFurniture::of(m_builder.document());
    if (!readMasterStories(bytes, stories))
        return false;
    if (used.first()) {
        const PageLayout layout = m_pageLayouts.value(used.first()->layout);
        // The first section's layout margins set the header and footer distances; -1 stands when a
        // margin is missing or the layout is unknown.
        furniture.headerDistance = layout.top.value_or(-1);
        furniture.footerDistance = layout.bottom.value_or(-1);
    }
    for (int index = 0; index < sections; ++index) {
        const MasterPage* page = used[index];
        if (!hasStories(page))
            continue;
        const auto has = [&](const QString& part) { return page->parts.contains(part); };
        PageSection& section = furniture.section(index);
        section.titlePage = has(QStringLiteral("header-first")) || has(QStringLiteral("footer-first"));
        // evenAndOddHeaders is one switch for the whole document: any section whose master page
        // has a left header or footer turns it on, and none turns it off.
        furniture.evenAndOddHeaders
            = furniture.evenAndOddHeaders || has(QStringLiteral("header-left")) || has(QStringLiteral("footer-left"));
        // A kind of page without a story of its own prints the default one.
        const MasterStories& read = stories.value(page->name);
        // Example: a page with header and header-first but no header-left gives header-first on
        // First pages and header on Default and Even ones. A part listed but switched off was
        // never read, so its lookup gives a null story, not the default one.
        for (PageKind kind : {PageKind::Default, PageKind::First, PageKind::Even}) {
            const QString suffix = kind == PageKind::First ? QStringLiteral("-first")
                : kind == PageKind::Even                   ? QStringLiteral("-left")
                                                           : QString();
            const auto story
                = [&](const QString& base) { return read.value(has(base + suffix) ? base + suffix : base); };
            section.headers[std::size_t(kind)] = story(QStringLiteral("header"));
            section.footers[std::size_t(kind)] = story(QStringLiteral("footer"));
        }
    }
    return true;
}

} // namespace platform::text::odt
