/*
 * Tests PdfOutline trees in memory and as written to and read from files. Trees are built with
 * item and add, and shape flattens them into one line of text. popplerShape flattens what Poppler
 * reads from a written file the same way, so one expected string checks both readers. qpdfItems
 * lists each written item's raw entries to check actions, /Count, /C and /F. Other helpers build
 * outline dictionaries straight into qpdf documents through editedPdf, to test how destination
 * forms, title encodings and malformed or cyclic outlines are read.
 */
#include "platform/pdf/PdfOutline.h"
#include "platform/pdf/PdfDocument.h"
#include "tests/platform/pdf/PdfTestFixtures.h"
#include "tests/platform/pdf/QpdfEdit.h"
#include "tests/support/TestSupport.h"

#include <qpdf/QPDF.hh>

#include <poppler/qt6/poppler-qt6.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

using pdftest::editedPdf;
using pdftest::parseWithPages;
using platform::pdf::PdfDocument;
using platform::pdf::PdfOutline;
using platform::pdf::PdfPage;

namespace {

// Makes a detached node. The default PdfPage is null, so leaving page out gives an item with no
// destination and the point is ignored.
std::shared_ptr<PdfOutline> item(const QString& label, const PdfPage& page = {}, QPointF point = {})
{
    auto outline = PdfOutline::create();
    outline->setLabel(label);
    if (!page.isNull())
        outline->setDestination(page, point);
    return outline;
}

// Appends at childCount(), the end, and returns the child so that further adds can nest under it.
std::shared_ptr<PdfOutline> add(const std::shared_ptr<PdfOutline>& parent, const std::shared_ptr<PdfOutline>& child)
{
    parent->insertChild(child, parent->childCount());
    return child;
}

// "label@pageIndex[children]": the shape of a tree in one line.
QString shape(const PdfOutline& node)
{
    // Only the children are printed, not node itself. A root holding b (which holds a) and then c
    // gives "b[a], c", and an item with no destination gets no @ part.
    QStringList parts;
    for (int i = 0; i < node.childCount(); ++i) {
        const auto child = node.child(i);
        QString s = child->label();
        if (child->hasDestination())
            s += QStringLiteral("@%1").arg(child->destinationPage().index());
        if (child->childCount() > 0)
            s += QLatin1Char('[') + shape(*child) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QStringLiteral(", "));
}

// The same shape as Poppler reads it from the file (1-based pages, 0 for none).
QString popplerShape(const QVector<Poppler::OutlineItem>& items)
{
    QStringList parts;
    for (const auto& outlineItem : items) {
        QString s = outlineItem.name();
        const auto dest = outlineItem.destination();
        // Poppler counts pages from 1, so 1 is subtracted to match shape's indexes. A page number
        // of 0, or no destination, adds nothing, just as shape does for an item without one.
        if (dest && dest->pageNumber() > 0)
            s += QStringLiteral("@%1").arg(dest->pageNumber() - 1);
        if (outlineItem.hasChildren())
            s += QLatin1Char('[') + popplerShape(outlineItem.children()) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QStringLiteral(", "));
}

QString popplerShape(const QString& path)
{
    const auto doc = Poppler::Document::load(path);
    // A file Poppler cannot load gives "<unreadable>", which matches no expected shape.
    return doc ? popplerShape(doc->outline()) : QStringLiteral("<unreadable>");
}

// Counts every descendant below node, not node itself: a root holding a[a1] gives 2.
int totalItems(const PdfOutline& node)
{
    int n = 0;
    for (int i = 0; i < node.childCount(); ++i)
        n += 1 + totalItems(*node.child(i));
    return n;
}

// Levels of items below node: 0 with no children, 1 with children only, 2 for a[a1] under a root.
int depth(const PdfOutline& node)
{
    int d = 0;
    for (int i = 0; i < node.childCount(); ++i)
        d = std::max(d, 1 + depth(*node.child(i)));
    return d;
}

// An indirect dictionary holding only /Title; it joins an outline only once link places it.
QPDFObjectHandle newItem(QPDF& qpdf, const std::string& title)
{
    auto node = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    node.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
    return node;
}

// Links kids under parent as a well-formed sibling chain.
void link(QPDFObjectHandle parent, std::vector<QPDFObjectHandle> kids)
{
    // kids must not be empty, since its front and back are taken below. /Prev and /Next join
    // neighbours, so the first kid has no /Prev and the last has no /Next.
    for (size_t i = 0; i < kids.size(); ++i) {
        kids[i].replaceKey("/Parent", parent);
        if (i > 0)
            kids[i].replaceKey("/Prev", kids[i - 1]);
        if (i + 1 < kids.size())
            kids[i].replaceKey("/Next", kids[i + 1]);
    }
    parent.replaceKey("/First", kids.front());
    parent.replaceKey("/Last", kids.back());
    // A positive /Count, the number of direct kids, marks parent as open. A second link on the
    // same parent overwrites /First, /Last and /Count.
    parent.replaceKey("/Count", QPDFObjectHandle::newInteger(int(kids.size())));
}

QPDFObjectHandle installOutlines(QPDF& qpdf)
{
    auto outlines = qpdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    // Replaces any /Outlines already in the catalog with a fresh, empty one.
    qpdf.getRoot().replaceKey("/Outlines", outlines);
    return outlines;
}

class PdfOutlineTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Writes a numbered PDF with the given page count under name and opens it.
    std::shared_ptr<PdfDocument> openNumbered(const QString& name, int pages)
    {
        return PdfDocument::open(testsupport::writeFile(path(name), pdftest::makeNumberedPdf(pages)));
    }
    QTemporaryDir m_dir;
};

TEST(PdfOutlineTree, InsertMoveAndRemove)
{
    auto root = PdfOutline::create();
    auto a = item("a"), b = item("b"), c = item("c");
    // Trace: a stands alone; b, clamped to 0, gives b, a; c at 1 gives b, c, a.
    root->insertChild(a, 5); // clamped to the end
    root->insertChild(b, -3); // clamped to the front
    root->insertChild(c, 1);
    EXPECT_EQ(shape(*root), "b, c, a");
    EXPECT_EQ(a->parent(), root);

    // Moving takes the item out of its former parent.
    b->insertChild(a, 0);
    EXPECT_EQ(shape(*root), "b[a], c");
    EXPECT_EQ(a->parent(), b);

    c->removeFromParent();
    EXPECT_EQ(shape(*root), "b[a]");
    EXPECT_EQ(c->parent(), nullptr);
    c->removeFromParent(); // no parent: nothing happens
    // Indexes outside 0..childCount()-1 give nullptr; root holds only b at this point.
    EXPECT_EQ(root->child(1), nullptr);
    EXPECT_EQ(root->child(-1), nullptr);
    // A null child is ignored, so the count stays 1.
    root->insertChild(nullptr, 0);
    EXPECT_EQ(root->childCount(), 1);
}

TEST(PdfOutlineTree, RefusesToMakeACycle)
{
    auto root = PdfOutline::create();
    auto a = add(root, item("a"));
    auto a1 = add(a, item("a1"));
    // Each insert would make a node its own ancestor: a into itself, the root into its grandchild,
    // a into its own child. All three are refused and leave the tree as it was.
    a->insertChild(a, 0);
    a1->insertChild(root, 0);
    a1->insertChild(a, 0);
    EXPECT_EQ(shape(*root), "a[a1]");
    EXPECT_EQ(root->parent(), nullptr);
}

TEST_F(PdfOutlineTest, RoundTripKeepsLabelsNestingAndDestinations)
{
    auto doc = openNumbered("three.pdf", 3);
    ASSERT_TRUE(doc);
    // Letters outside Latin-1 and a character beyond the Basic Multilingual Plane test how titles
    // are encoded on write.
    const QString unicode = QStringLiteral(u"Überblick – 日本語 😀");
    auto root = PdfOutline::create();
    auto first = add(root, item("First", doc->page(0), QPointF(10, 290)));
    add(first, item("Nested", doc->page(2), QPointF(0, 300)));
    auto deeper = add(first, item(unicode, doc->page(1), QPointF(25.5, 100.25)));
    add(deeper, item("Deepest"));
    // Parentheses and a backslash are the characters a PDF literal string must escape.
    add(root, item("Plain Ascii (parens) \\ back", doc->page(1), QPointF(0, 300)));
    // An empty label must survive as an item; this is why the expected shape ends with ", ".
    add(root, item(QString()));
    doc->setOutlineRoot(root);
    ASSERT_TRUE(doc->write(QUrl::fromLocalFile(path("out.pdf"))));

    const QString expected
        = QStringLiteral("First@0[Nested@2, %1@1[Deepest]], Plain Ascii (parens) \\ back@1, ").arg(unicode);
    EXPECT_EQ(popplerShape(path("out.pdf")), expected);

    auto reopened = PdfDocument::open(QUrl::fromLocalFile(path("out.pdf")));
    ASSERT_TRUE(reopened);
    auto read = reopened->outlineRoot();
    ASSERT_TRUE(read);
    // The library's own reader must give the same shape as Poppler, and the points must come back
    // exactly, fractional ones included.
    EXPECT_EQ(shape(*read), expected);
    EXPECT_EQ(read->child(0)->destinationPoint(), QPointF(10, 290));
    EXPECT_EQ(read->child(0)->child(1)->destinationPoint(), QPointF(25.5, 100.25));
    // Pages in the reopened outline belong to the reopened document, not to the one that wrote it.
    EXPECT_EQ(read->child(0)->destinationPage().document(), reopened);
}

TEST_F(PdfOutlineTest, MergedDocumentPointsAtTheInsertedCopies)
{
    auto source = openNumbered("source.pdf", 3);
    auto other = openNumbered("other.pdf", 2);
    ASSERT_TRUE(source && other);
    auto merged = PdfDocument::create();
    // The merged pages are source 2, other 1 and source 0, at indexes 0, 1 and 2. Source page 1
    // and other page 0 are not copied.
    ASSERT_FALSE(merged->insertPage(source->page(2), 0).isNull());
    ASSERT_FALSE(merged->insertPage(other->page(1), 1).isNull());
    ASSERT_FALSE(merged->insertPage(source->page(0), 2).isNull());

    auto root = PdfOutline::create();
    auto src = add(root, item("source", source->page(0), QPointF(0, 300)));
    add(src, item("third", source->page(2), QPointF(0, 300)));
    add(src, item("not taken", source->page(1), QPointF(0, 300)));
    add(root, item("other", other->page(1), QPointF(0, 300)));
    add(root, item("other first", other->page(0), QPointF(0, 300)));
    merged->setOutlineRoot(root);
    ASSERT_TRUE(merged->write(QUrl::fromLocalFile(path("merged.pdf"))));

    // Destinations follow the copies: source page 0 is now 2, source 2 is now 0, and other 1 is 1.
    // Items pointing at pages that were not copied keep their place and label but lose their
    // destination.
    const QString expected = QStringLiteral("source@2[third@0, not taken], other@1, other first");
    EXPECT_EQ(popplerShape(path("merged.pdf")), expected);
    auto reopened = PdfDocument::open(QUrl::fromLocalFile(path("merged.pdf")));
    ASSERT_TRUE(reopened && reopened->outlineRoot());
    EXPECT_EQ(shape(*reopened->outlineRoot()), expected);
    // Index 2 holds the copy of source page 0, whose text is "Page 1".
    EXPECT_EQ(reopened->page(2).text().trimmed(), "Page 1");
}

TEST_F(PdfOutlineTest, InputOutlineNestedUnderItsItemInAMergedDocument)
{
    auto input = openNumbered("input.pdf", 2);
    ASSERT_TRUE(input);
    auto own = PdfOutline::create();
    add(own, item("Chapter 2", input->page(1), QPointF(0, 300)));
    input->setOutlineRoot(own);
    ASSERT_TRUE(input->write(QUrl::fromLocalFile(path("with-outline.pdf"))));

    auto opened = PdfDocument::open(QUrl::fromLocalFile(path("with-outline.pdf")));
    ASSERT_TRUE(opened);
    auto merged = PdfDocument::create();
    ASSERT_FALSE(merged->insertPage(openNumbered("cover.pdf", 1)->page(0), 0).isNull());
    // The opened document's outline root, which holds Chapter 2, becomes an ordinary item. It is
    // given a label and a destination and is then appended to the merged root.
    auto inputItem = opened->outlineRoot();
    ASSERT_TRUE(inputItem);
    inputItem->setLabel("with-outline");
    inputItem->setDestination(opened->page(0), QPointF(0, 300));
    for (int i = 0; i < opened->pageCount(); ++i)
        merged->insertPage(opened->page(i), merged->pageCount());
    auto root = PdfOutline::create();
    add(root, inputItem);
    merged->setOutlineRoot(root);
    ASSERT_TRUE(merged->write(QUrl::fromLocalFile(path("merged.pdf"))));
    // The cover takes index 0, so the input's pages land at 1 and 2, and both destinations shift
    // by one.
    EXPECT_EQ(popplerShape(path("merged.pdf")), "with-outline@1[Chapter 2@2]");
}

// Each item of a written file as qpdf reads it, one line each: indent by
// depth, title, what it leads to, /Count, /C and /F when present.
QStringList qpdfItems(const QString& file)
{
    QStringList lines;
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.processFile(file.toLocal8Bit().constData());
    // Follows /Next across siblings and /First into children. The guard stops a sibling chain
    // after 100 items, so a /Next cycle cannot loop forever.
    const std::function<void(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle node, int depth) {
        for (int guard = 0; node.isDictionary() && guard < 100; node = node.getKey("/Next"), ++guard) {
            QString line
                = QString(depth * 2, QLatin1Char(' ')) + QString::fromStdString(node.getKey("/Title").getUTF8Value());
            if (node.getKey("/Dest").isArray())
                line += " dest";
            QPDFObjectHandle action = node.getKey("/A");
            if (action.isDictionary()) {
                // An action's chained /Next is left out of the printed text, so the expected lines
                // do not depend on whether a written file keeps it.
                action.removeKey("/Next");
                // Objects of the action's own shown as they are, not by number.
                for (const std::string& key : action.getKeys())
                    if (action.getKey(key).isIndirect())
                        action.replaceKey(key, action.getKey(key).shallowCopy());
                line += " " + QString::fromStdString(action.unparseResolved());
            }
            // Keys an item lacks print nothing, so a leaf shows no /Count.
            for (const char* key : {"/Count", "/C", "/F"})
                if (node.hasKey(key))
                    line += QStringLiteral(" %1 %2").arg(key, QString::fromStdString(node.getKey(key).unparse()));
            lines << line;
            walk(node.getKey("/First"), depth + 1);
        }
    };
    walk(qpdf.getRoot().getKey("/Outlines").getKey("/First"), 0);
    return lines;
}

TEST_F(PdfOutlineTest, ItemsKeepTheirActionsStateColourAndStyle)
{
    const QByteArray input = editedPdf(2, [](QPDF& qpdf, std::vector<QPDFObjectHandle>& pages) {
        const auto withKey = [&](const std::string& title, const std::string& key, const std::string& value) {
            QPDFObjectHandle node = newItem(qpdf, title);
            node.replaceKey(key, parseWithPages(qpdf, pages, value));
            return node;
        };
        // The URI action carries a chained /Next, and the item has a colour /C and flags /F; the
        // colour and flags must appear in the written item.
        QPDFObjectHandle web
            = withKey("Web", "/A", "<< /S /URI /URI (https://example.org/) /Next << /S /Named /N /LastPage >> >>");
        web.replaceKey("/C", QPDFObjectHandle::parse("[1 0 0]"));
        web.replaceKey("/F", QPDFObjectHandle::newInteger(3));
        QPDFObjectHandle closed = withKey("Closed", "/Dest", "[{0} /Fit]");
        QPDFObjectHandle inner = withKey("Inner", "/Dest", "[{1} /Fit]");
        QPDFObjectHandle innermost = withKey("Innermost", "/Dest", "[{1} /Fit]");
        QPDFObjectHandle open = withKey("Open", "/Dest", "[{1} /Fit]");
        QPDFObjectHandle leaf = withKey("Leaf", "/Dest", "[{0} /Fit]");
        QPDFObjectHandle remote = withKey("Remote", "/A", "<< /S /GoToR /F (other.pdf) /D [0 /Fit] >>");
        // An action with an object of its own, which must be copied with it.
        remote.getKey("/A").replaceKey(
            "/F", qpdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Filespec /F (other.pdf) >>")));
        QPDFObjectHandle named = withKey("Named", "/A", "<< /S /Named /N /NextPage >>");
        QPDFObjectHandle script = withKey("Script", "/A", "<< /S /JavaScript /JS (app.alert(1)) >>");
        QPDFObjectHandle outlines = installOutlines(qpdf);
        link(outlines, {web, closed, open, remote, named, script});
        link(closed, {inner});
        link(inner, {innermost});
        // A negative /Count marks Closed as closed. On writing it becomes -2, since two items,
        // Inner and Innermost, would show if it were opened.
        closed.replaceKey("/Count", QPDFObjectHandle::newInteger(-1));
        link(open, {leaf});
    });
    // Script shows nothing after its title: its JavaScript action is not written, while the URI,
    // GoToR and Named actions are.
    const QStringList expected = {
        R"(Web << /S /URI /URI (https://example.org/) >> /C [ 1 0 0 ] /F 3)",
        "Closed dest /Count -2",
        "  Inner dest /Count 1",
        "    Innermost dest",
        "Open dest /Count 1",
        "  Leaf dest",
        "Remote << /D [ 0 /Fit ] /F << /F (other.pdf) /Type /Filespec >> /S /GoToR >>",
        "Named << /N /NextPage /S /Named >>",
        "Script",
    };

    // Written again into the document itself.
    auto own = PdfDocument::open(testsupport::writeFile(path("in.pdf"), input));
    ASSERT_TRUE(own && own->outlineRoot());
    // The outline read from the document is set back on it, so the written file carries the tree
    // as it was read.
    own->setOutlineRoot(own->outlineRoot());
    ASSERT_TRUE(own->write(QUrl::fromLocalFile(path("own.pdf"))));
    EXPECT_EQ(qpdfItems(path("own.pdf")).join('\n').toStdString(), expected.join('\n').toStdString());

    // Nested under an item of a merged document.
    auto merged = PdfDocument::create();
    auto root = PdfOutline::create();
    auto opened = PdfDocument::open(QUrl::fromLocalFile(path("in.pdf")));
    ASSERT_TRUE(opened);
    auto inputItem = opened->outlineRoot();
    ASSERT_TRUE(inputItem);
    inputItem->setLabel("in");
    for (int i = 0; i < opened->pageCount(); ++i)
        merged->insertPage(opened->page(i), i);
    inputItem->setDestination(opened->page(0), QPointF(0, 300));
    add(root, inputItem);
    merged->setOutlineRoot(root);
    // The input is gone before the merged document is written, as in a
    // merge that lets each input go once its pages are copied.
    opened.reset();
    ASSERT_TRUE(merged->write(QUrl::fromLocalFile(path("merged.pdf"))));
    // The wrapper item is open and has 7 visible items below it: the 6 top-level items plus Leaf
    // under Open. The two under Closed stay hidden.
    QStringList nested = {"in dest /Count 7"};
    for (const QString& line : expected)
        nested << "  " + line;
    EXPECT_EQ(qpdfItems(path("merged.pdf")).join('\n').toStdString(), nested.join('\n').toStdString());
    // qpdf --check must exit 0 on the merged file, whose copied actions include the indirect
    // /Filespec.
    EXPECT_EQ(testsupport::runQpdf({"--check", path("merged.pdf")}), 0);
}

TEST_F(PdfOutlineTest, DestinationOnARemovedPageIsLeftOut)
{
    auto doc = openNumbered("doc.pdf", 3);
    ASSERT_TRUE(doc);
    auto root = PdfOutline::create();
    add(root, item("gone", doc->page(1), QPointF(0, 300)));
    add(root, item("stays", doc->page(2), QPointF(0, 300)));
    // Page 1 is removed before the outline is set. "gone" loses its destination, and "stays", on
    // former page 2, now points at index 1.
    ASSERT_TRUE(doc->removePage(1));
    doc->setOutlineRoot(root);
    ASSERT_TRUE(doc->write(QUrl::fromLocalFile(path("out.pdf"))));
    EXPECT_EQ(popplerShape(path("out.pdf")), "gone, stays@1");
}

TEST_F(PdfOutlineTest, NullOrEmptyRootRemovesTheOutline)
{
    // Both forms of an absent outline must remove the one a written file already has.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty root" : "null root");
        auto doc = openNumbered("doc.pdf", 2);
        auto root = PdfOutline::create();
        add(root, item("one", doc->page(0), QPointF(0, 300)));
        doc->setOutlineRoot(root);
        ASSERT_TRUE(doc->write(QUrl::fromLocalFile(path("with.pdf"))));
        auto reopened = PdfDocument::open(QUrl::fromLocalFile(path("with.pdf")));
        ASSERT_TRUE(reopened && reopened->outlineRoot());
        // A null root and a root with no children are treated alike.
        reopened->setOutlineRoot(empty ? PdfOutline::create() : nullptr);
        ASSERT_TRUE(reopened->write(QUrl::fromLocalFile(path("without.pdf"))));
        auto again = PdfDocument::open(QUrl::fromLocalFile(path("without.pdf")));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->outlineRoot(), nullptr);
        EXPECT_EQ(popplerShape(path("without.pdf")), "");
    }
}

TEST_F(PdfOutlineTest, DocumentWithoutOutlineHasNullRoot)
{
    auto doc = openNumbered("plain.pdf", 1);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->outlineRoot(), nullptr);
    // A newly created document has no outline either.
    EXPECT_EQ(PdfDocument::create()->outlineRoot(), nullptr);
}

struct DestinationCase {
    const char* name;
    const char* dest; // the item's /Dest, or empty
    const char* action; // the item's /A, or empty
    int page; // -1: no destination
    QPointF point;
};

// Each case becomes a top-level item with its /Dest or /A and is read back by position; page is a
// 0-based index, or -1 for none. Traces: /XYZ 30 null 2 keeps x 30 and takes the missing top, 220,
// from the crop box. /FitR 5 6 50 60 reads as left 5 and top 60. A bare integer 1 is taken as page
// index 1. 1e400 is not finite, so x reads as 0 while y keeps 5.
TEST(PdfOutlineReading, DestinationForms)
{
    // Page 1 has a crop box, so a missing point reads as its top-left corner.
    const DestinationCase cases[] = {
        {"explicit XYZ", "[{1} /XYZ 15 250 0]", "", 1, {15, 250}},
        {"XYZ without point", "[{1} /XYZ null null null]", "", 1, {10, 220}},
        {"XYZ without top", "[{1} /XYZ 30 null 2]", "", 1, {30, 220}},
        {"Fit", "[{2} /Fit]", "", 2, {0, 300}},
        {"FitH", "[{0} /FitH 123]", "", 0, {0, 123}},
        {"FitR", "[{0} /FitR 5 6 50 60]", "", 0, {5, 60}},
        {"name in /Dests", "/Chap2", "", 2, {1, 2}},
        {"name in /Dests with /D", "/Chap3", "", 0, {3, 4}},
        {"string in name tree", "(sec1)", "", 1, {7, 8}},
        {"GoTo action", "", "<< /S /GoTo /D [{2} /XYZ 9 10 null] >>", 2, {9, 10}},
        {"GoTo action by name", "", "<< /S /GoTo /D (sec1) >>", 1, {7, 8}},
        {"URI action", "", "<< /S /URI /URI (http://example.invalid/) >>", -1, {}},
        {"page index", "[1 /XYZ 11 12 null]", "", 1, {11, 12}},
        {"page index out of range", "[7 /XYZ 11 12 null]", "", -1, {}},
        {"unknown name", "/Nope", "", -1, {}},
        {"not a page", "[<< /Type /Page >> /XYZ 0 0 null]", "", -1, {}},
        {"empty array", "[]", "", -1, {}},
        {"names pointing at each other", "/Loop1", "", -1, {}},
        {"non-finite point", "[{0} /XYZ 1e400 5 null]", "", 0, {0, 5}},
    };
    // Page 1 gets the crop box [10 20 110 220], whose top-left corner is (10, 220). /Dests holds a
    // bare destination, one wrapped in a dictionary under /D, and two names that name each other.
    // The name tree holds (sec1).
    const QByteArray bytes = editedPdf(3, [&](QPDF& qpdf, std::vector<QPDFObjectHandle>& pages) {
        pages[1].replaceKey("/CropBox", parseWithPages(qpdf, pages, "[10 20 110 220]"));
        qpdf.getRoot().replaceKey(
            "/Dests",
            parseWithPages(
                qpdf, pages,
                "<< /Chap2 [{2} /XYZ 1 2 null] /Chap3 << /D [{0} /XYZ 3 4 null] >> /Loop1 /Loop2 /Loop2 /Loop1 >>"));
        qpdf.getRoot().replaceKey(
            "/Names", parseWithPages(qpdf, pages, "<< /Dests << /Names [(sec1) [{1} /XYZ 7 8 null]] >> >>"));
        std::vector<QPDFObjectHandle> items;
        for (const auto& c : cases) {
            auto node = newItem(qpdf, c.name);
            // An empty string in the case leaves that key out.
            if (*c.dest)
                node.replaceKey("/Dest", parseWithPages(qpdf, pages, c.dest));
            if (*c.action)
                node.replaceKey("/A", parseWithPages(qpdf, pages, c.action));
            items.push_back(node);
        }
        link(installOutlines(qpdf), items);
    });
    auto doc = PdfDocument::fromData(bytes);
    ASSERT_TRUE(doc);
    auto root = doc->outlineRoot();
    ASSERT_TRUE(root);
    // Every case must appear as an item, so child i of the root matches cases[i].
    ASSERT_EQ(root->childCount(), int(std::size(cases)));
    for (int i = 0; i < root->childCount(); ++i) {
        const DestinationCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto read = root->child(i);
        EXPECT_EQ(read->label(), QString::fromLatin1(c.name));
        // Cases without a destination compare as -1 and skip the point check.
        EXPECT_EQ(read->hasDestination() ? read->destinationPage().index() : -1, c.page);
        if (c.page >= 0) {
            EXPECT_EQ(read->destinationPoint(), c.point);
        }
    }
}

TEST(PdfOutlineReading, TitleEncodings)
{
    // Three titles are tested: bytes in PDFDocEncoding, UTF-16 text with a byte-order mark, and an
    // integer where a string belongs. The integer reads as an empty label, hence the trailing ",
    // ".
    const QByteArray bytes = editedPdf(1, [](QPDF& qpdf, std::vector<QPDFObjectHandle>&) {
        auto doc = newItem(qpdf, "");
        // PDFDocEncoding: 0x80 is a bullet, 0xE9 is é.
        doc.replaceKey("/Title", QPDFObjectHandle::newString(std::string("\x80 caf\xE9", 6)));
        auto utf16 = newItem(qpdf, "");
        utf16.replaceKey("/Title", QPDFObjectHandle::newString(std::string("\xFE\xFF\x00\x41\x26\x3A", 6)));
        auto number = newItem(qpdf, "");
        number.replaceKey("/Title", QPDFObjectHandle::newInteger(5));
        link(installOutlines(qpdf), {doc, utf16, number});
    });
    auto doc = PdfDocument::fromData(bytes);
    ASSERT_TRUE(doc && doc->outlineRoot());
    EXPECT_EQ(shape(*doc->outlineRoot()), QStringLiteral(u"\u2022 café, A\u263A, "));
}

// items and depth are compared with totalItems and depth of the root that is read back.
struct MalformedCase {
    const char* name;
    std::function<void(QPDF&, QPDFObjectHandle outlines)> build;
    int items; // items read; 0: no outline at all
    int depth;
};

// Each case builds an outline with one fault. A /Next cycle reads 2 items. A child pointing back
// at its parent reads 2 items at depth 2. Nesting stops at 64 of 5000 levels. A broken /Next ends
// the chain where it breaks. An outline with no readable item gives no root. The document must
// open in every case, with its one page and its data.
TEST(PdfOutlineReading, MalformedOutlinesOpenWithoutHanging)
{
    const MalformedCase cases[] = {
        {"cycle through /Next",
         [](QPDF& q, QPDFObjectHandle outlines) {
             auto a = newItem(q, "a"), b = newItem(q, "b");
             link(outlines, {a, b});
             // b's /Next leads back to a, closing the sibling chain into a loop.
             b.replaceKey("/Next", a);
         },
         2, 1},
        {"child pointing back at its parent",
         [](QPDF& q, QPDFObjectHandle outlines) {
             auto a = newItem(q, "a"), a1 = newItem(q, "a1");
             link(outlines, {a});
             link(a, {a1});
             // a1's first child is its own parent a, and its next sibling is itself.
             a1.replaceKey("/First", a);
             a1.replaceKey("/Next", a1);
         },
         2, 2},
        {"first pointing at the outline dictionary",
         [](QPDF&, QPDFObjectHandle outlines) { outlines.replaceKey("/First", outlines); }, 0, 0},
        {"very deep nesting",
         [](QPDF& q, QPDFObjectHandle outlines) {
             QPDFObjectHandle parent = outlines;
             // 5000 levels, each one the only child of the level above; only the first 64 are
             // expected to be read.
             for (int i = 0; i < 5000; ++i) {
                 auto node = newItem(q, "level");
                 link(parent, {node});
                 parent = node;
             }
         },
         64, 64},
        {"next is not a dictionary",
         [](QPDF& q, QPDFObjectHandle outlines) {
             auto a = newItem(q, "a");
             link(outlines, {a});
             a.replaceKey("/Next", QPDFObjectHandle::newInteger(3));
         },
         1, 1},
        {"item is not a dictionary",
         [](QPDF&, QPDFObjectHandle outlines) { outlines.replaceKey("/First", QPDFObjectHandle::newArray()); }, 0, 0},
        {"outlines is not a dictionary",
         [](QPDF& q, QPDFObjectHandle) { q.getRoot().replaceKey("/Outlines", QPDFObjectHandle::newInteger(1)); }, 0, 0},
        {"missing reference",
         [](QPDF& q, QPDFObjectHandle outlines) {
             auto a = newItem(q, "a");
             link(outlines, {a});
             // Object 9999 is not in the document, so /Next refers to nothing.
             a.replaceKey("/Next", q.getObject(9999, 0));
         },
         1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes
            = editedPdf(1, [&](QPDF& qpdf, std::vector<QPDFObjectHandle>&) { c.build(qpdf, installOutlines(qpdf)); });
        auto doc = PdfDocument::fromData(bytes);
        ASSERT_TRUE(doc);
        auto root = doc->outlineRoot();
        EXPECT_EQ(root ? totalItems(*root) : 0, c.items);
        EXPECT_EQ(root ? depth(*root) : 0, c.depth);
        EXPECT_EQ(doc->pageCount(), 1);
        // The whole document must still serialise, not only open.
        EXPECT_FALSE(doc->dataRepresentation().isEmpty());
    }
}

} // namespace
