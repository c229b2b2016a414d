/*
 * Builds the bytes of Word 97 drawings for tests. Each record is a header (version and instance in
 * one little-endian 16-bit word, then type, then body length) followed by a body, and containers
 * nest shapes, groups, picture records and picture store entries. officeArtContent puts a drawing
 * group holding the picture store before the main text's drawing and, optionally, the headers'
 * drawing. docShapeAnchors and docTextBoxStories lay out the tables that tie shapes to character
 * positions and to text-box stories. DocDrawingsFile::build passes all of these to DocBuilder to
 * write the whole document.
 */
#include "tests/support/OfficeArtFixtures.h"

#include "tests/support/ImageFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WordDocumentFixtures.h"

namespace testsupport {

namespace {

// Written as left, top, right, bottom: QRect(10, 20, 30, 40) gives 10, 20, 40, 60.
QByteArray rectangle(QRect r)
{
    return le32(quint32(r.left())) + le32(quint32(r.top())) + le32(quint32(r.left() + r.width()))
        + le32(quint32(r.top() + r.height()));
}

// One identifier, two for the odd instances.
QByteArray identifiers(quint16 instance) { return QByteArray(instance & 1 ? 32 : 16, '\x5A'); }

// A store entry's fixed part: a PNG of size bytes, at offset of the delay
// stream when it is not inside.
QByteArray storeEntry(quint32 size, quint32 offset)
{
    // The entry is 36 bytes. Bytes 0 and 1 hold 6, the size goes at 20, the value 1 at 24 and the
    // offset at 28, and everything else is zero.
    QByteArray entry(36, '\0');
    entry[0] = entry[1] = 6;
    entry.replace(20, 4, le32(size));
    entry.replace(24, 4, le32(1));
    entry.replace(28, 4, le32(offset));
    return entry;
}

} // namespace

QByteArray officeArtRecord(quint16 type, const QByteArray& body, quint16 instance, quint8 version)
{
    // The instance fills the top 12 bits and the version the low 4: instance 3 with version 3
    // gives 0x0033. The 16-bit cast drops any instance bits above 0xFFF.
    return le16(quint16(instance << 4 | (version & 0xF))) + le16(type) + le32(quint32(body.size())) + body;
}

QByteArray officeArtContainer(quint16 type, const QByteArray& children)
{
    return officeArtRecord(type, children, 0, 0xF);
}

QByteArray officeArtShape(const OfficeArtShapeSpec& shape)
{
    // The shape record carries kind as its instance and version 2, and its body is the id followed
    // by the flags.
    QByteArray body = officeArtRecord(kOfficeArtShape, le32(shape.id) + le32(shape.flags), shape.kind, 2);
    // It is prepended, so the group frame comes before the shape record in the container.
    if (shape.groupFrame)
        body.prepend(officeArtRecord(kOfficeArtGroupFrame, rectangle(*shape.groupFrame), 0, 1));
    if (!shape.properties.isEmpty()) {
        QByteArray table;
        for (const OfficeArtProperty& p : shape.properties)
            table += le16(p.id) + le32(p.value);
        // The property count goes in the instance. complexData follows the 6-byte entries in the
        // same body, so the record's length includes it.
        body += officeArtRecord(kOfficeArtProperties, table + shape.complexData, quint16(shape.properties.size()), 3);
    }
    if (shape.childAnchor)
        body += officeArtRecord(kOfficeArtChildAnchor, rectangle(*shape.childAnchor));
    if (shape.textId)
        body += officeArtRecord(kOfficeArtClientTextBox, le32(shape.textId));
    return officeArtContainer(kOfficeArtShapeContainer, body);
}

QByteArray officeArtTextBox(quint32 id, const QList<OfficeArtProperty>& properties, quint32 textId)
{
    // Kind 202 is a text box, and textId becomes its client text box record.
    return officeArtShape({.id = id, .kind = 202, .properties = properties, .textId = textId});
}

QByteArray officeArtPictureFrame(quint32 id, quint32 picture)
{
    // Kind 75 is a picture frame, and its one property selects the store entry; 1 is the first.
    return officeArtShape({.id = id, .kind = 75, .properties = {{kPictureProperty, picture}}});
}

QByteArray officeArtGroup(OfficeArtShapeSpec group, const QList<QByteArray>& members)
{
    // Flag 0x0001 marks the shape as a group, and its own shape is written before its members.
    group.flags |= 0x0001;
    QByteArray body = officeArtShape(group);
    for (const QByteArray& member : members)
        body += member;
    return officeArtContainer(kOfficeArtGroup, body);
}

QByteArray officeArtBitmap(quint16 type, quint16 instance, const QByteArray& image)
{
    // Instance 0x6E0 is even, so it gets one 16-byte identifier, then the tag byte 0xFF, then the
    // image.
    return officeArtRecord(type, identifiers(instance) + char(0xFF) + image, instance);
}

QByteArray officeArtMetafile(quint16 type, quint16 instance, const QByteArray& metafile, QRect bounds, QSize emus,
                             bool deflate, quint32 declaredSize)
{
    // qCompress writes a zlib stream behind a four-byte length.
    const QByteArray stored = deflate ? qCompress(metafile).mid(4) : metafile;
    // A nonzero declaredSize replaces the metafile's real size in the header, so tests can state a
    // size that does not match.
    QByteArray header = le32(declaredSize ? declaredSize : quint32(metafile.size())) + rectangle(bounds);
    header += le32(quint32(emus.width())) + le32(quint32(emus.height())) + le32(quint32(stored.size()));
    // This byte is 0x00 when the data is deflated and 0xFE when it is stored as it is; another
    // 0xFE byte always follows it.
    header += char(deflate ? 0x00 : 0xFE);
    header += char(0xFE);
    return officeArtRecord(type, identifiers(instance) + header + stored, instance);
}

QByteArray officeArtStoreEntry(const QByteArray& picture)
{
    // Offset 0, with the picture record inside this same record.
    return officeArtRecord(kOfficeArtStoreEntry, storeEntry(quint32(picture.size()), 0) + picture, 6, 2);
}

QByteArray officeArtDelayedStoreEntry(quint32 offset, quint32 size)
{
    // Only the fixed part is written; size and offset point to bytes in the delay stream.
    return officeArtRecord(kOfficeArtStoreEntry, storeEntry(size, offset), 6, 2);
}

namespace {

// A drawing whose top group holds shapes after the shape standing for the
// page (its identifier first).
QByteArray officeArtDrawing(quint32 first, const QList<QByteArray>& shapes)
{
    // The first shape of each drawing stands for the page: kind 0, flags 0x0005, and a group frame
    // from QRect() that writes four zeros.
    OfficeArtShapeSpec page;
    page.id = first;
    page.kind = 0;
    page.flags = 0x0005; // the group of the page's shapes
    page.groupFrame = QRect();
    QByteArray members = officeArtShape(page);
    for (const QByteArray& shape : shapes)
        members += shape;
    // The drawing facts hold the shape count including the page's shape, then the first
    // identifier: two shapes with first 1024 write 3 and 1024.
    return officeArtContainer(kOfficeArtDrawing,
                              officeArtRecord(kOfficeArtDrawingFacts, le32(quint32(shapes.size() + 1)) + le32(first), 1)
                                  + officeArtContainer(kOfficeArtGroup, members));
}

} // namespace

QByteArray officeArtContent(const QList<QByteArray>& storeEntries, const QList<QByteArray>& shapes,
                            const QList<QByteArray>& headerShapes)
{
    QByteArray entries;
    for (const QByteArray& entry : storeEntries)
        entries += entry;
    const QByteArray group
        = officeArtContainer(kOfficeArtDrawingGroup,
                             officeArtRecord(kOfficeArtDrawingGroupFacts, QByteArray(16, '\0'))
                                 + officeArtRecord(kOfficeArtPictureStore, entries, quint16(storeEntries.size()), 0xF));
    // A byte before each drawing tells them apart, 0 for the main text and 1 for the headers. Main
    // shapes count from 1024 and header shapes from 2048.
    QByteArray content = group + char(0) + officeArtDrawing(1024, shapes);
    if (!headerShapes.isEmpty())
        content += char(1) + officeArtDrawing(2048, headerShapes);
    return content;
}

QByteArray docShapeAnchors(const QList<DocShapeAnchor>& anchors)
{
    QByteArray positions, spas;
    for (const DocShapeAnchor& a : anchors) {
        // The anchors' character positions come first, then one 26-byte entry per anchor: shape,
        // left, top, right, bottom, flags, and a zero. An anchor at x 0, y 0, 2880 by 1440 gives
        // 0, 0, 2880, 1440.
        positions += le32(a.cp);
        spas += le32(a.shape) + le32(quint32(a.x)) + le32(quint32(a.y)) + le32(quint32(a.x + a.width))
            + le32(quint32(a.y + a.height)) + le16(a.flags) + le32(0);
    }
    // The closing position is the last anchor's cp + 1, which is past every anchor only when
    // anchors are given in cp order; with no anchors it is 0.
    return positions + le32(anchors.isEmpty() ? 0 : anchors.last().cp + 1) + spas;
}

QByteArray docTextBoxStories(const QList<DocTextBoxStory>& stories)
{
    // Positions are running sums starting at 0, then one past the end: lengths 10 and 5 give 0,
    // 10, 15, 16.
    QByteArray positions = le32(0), entries;
    quint32 at = 0;
    for (const DocTextBoxStory& story : stories) {
        at += story.length;
        positions += le32(at);
        entries += le32(1) + le32(0) + le16(0) + le32(0) + le32(story.shape) + le32(0);
    }
    positions += le32(at + 1);
    // The last entry, with 1 in its 16-bit field and no shape, covers the closing mark.
    entries += le32(0) + le32(0) + le16(1) + le32(0) + le32(0) + le32(0);
    return positions + entries;
}

QByteArray DocDrawingsFile::build() const
{
    DocBuilder b;
    // "Anchor words " is 13 characters, so the two character-8 marks, each formatted with sprm
    // 0x0855 = 1, sit at cp 13 and 14, where the default anchor and the sample's second anchor
    // point.
    const QString marks = QString(QChar(8)) + QChar(8);
    b.paragraph({{"Anchor words ", {}}, {marks, sprm8(0x0855, 1)}, {" anchor end\r", {}}});
    b.paragraph(closing);
    if (!header.isEmpty()) {
        // Six separators, then a section's even and default header and the
        // rest empty; the body is one section.
        QByteArray starts;
        // For the 9-character "Header \b\r" this writes seven 0s, then 0, 9, 9, 9, 9, 9, so only
        // the range from 0 to 9 holds text.
        for (int i = 0; i < 7; ++i)
            starts += le32(0);
        for (int i = 0; i < 6; ++i)
            starts += le32(quint32(i == 0 ? 0 : header.size()));
        // Anchors are special characters.
        QList<DocBuilder::Run> runs;
        // Splitting on character 8 and putting it back between the parts keeps the text unchanged
        // while each mark gets its own formatted run: "Header \b\r" becomes "Header ", a mark,
        // then "\r".
        for (const QString& part : header.split(QChar(8))) {
            if (!runs.isEmpty())
                runs.append({QString(QChar(8)), sprm8(0x0855, 1)});
            runs.append({part, {}});
        }
        b.paragraph(runs);
        b.addTablePart(11, starts);
        b.addTablePart(41, docShapeAnchors(headerAnchors));
        qsizetype body = 0;
        for (const DocBuilder::Run& run : closing)
            body += run.text.size();
        // One section covering the main text: 13 + 2 marks + 12 for " anchor end\r" + the closing
        // runs, which is 41 with the default closing.
        b.setSections({{quint32(QString("Anchor words ").size() + 2 + QString(" anchor end\r").size() + body), 2}});
    }
    // Each non-empty story becomes a paragraph ending in \r, and a lone \r paragraph then adds the
    // text-box document's closing mark.
    const auto addStories = [&](const QString& text) {
        for (const QString& story : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts))
            b.paragraph({{story + "\r", {}}});
        b.paragraph({{"\r", {}}});
    };
    addStories(stories);
    if (!headerStories.isEmpty()) {
        addStories(headerStories);
        b.addTablePart(58, headerStoryTable);
    }
    // The +1 counts that closing mark, so the default "Box words\r" of 10 characters gives 11.
    b.setStoryLengths(0, quint32(header.size()), 0, quint32(stories.size() + 1),
                      headerStories.isEmpty() ? 0 : quint32(headerStories.size() + 1));
    b.setDelayBytes(delay);
    b.addTablePart(40, docShapeAnchors(anchors));
    b.addTablePart(56, storyTable);
    // drawings runs only after setDelayBytes, so a delayed store entry can name the offset of the
    // bytes just placed; with no callback this table part is empty.
    b.addTablePart(50, drawings ? drawings(b.delayOffset()) : QByteArray());
    return b.build(data);
}

QByteArray sampleDocWithDrawings()
{
    const QByteArray png = officeArtBitmap(kOfficeArtPng, 0x6E0, pngBytes(QSize(8, 8), Qt::blue));
    const QByteArray wmf = officeArtMetafile(kOfficeArtWmf, 0x216, wmfBytes(QSize(30, 20), Qt::green, std::nullopt),
                                             QRect(0, 0, 30, 20), QSize(381000, 254000));
    DocDrawingsFile file;
    file.anchors.append({14, kDocShapeId + 1, 1440, 1440});
    file.delay = png;
    // The PNG lives in the delay stream and is store entry 1, named by offset; the WMF is stored
    // inline as entry 2, which the header's picture frame shows.
    file.drawings = [size = png.size(), wmf](quint32 offset) {
        return officeArtContent({officeArtDelayedStoreEntry(offset, quint32(size)), officeArtStoreEntry(wmf)},
                                {officeArtTextBox(kDocShapeId), officeArtPictureFrame(kDocShapeId + 1)},
                                {officeArtPictureFrame(3000, 2)});
    };
    file.header = QString("Header ") + QChar(8) + "\r";
    // Position 7 is the mark after "Header ", where shape 3000 is anchored at 1 by 0.5 inches.
    file.headerAnchors = {{7, 3000, 1440, 720}};
    // Character 1, formatted with sprm 0x0855 = 1 and sprm 0x6A03 = 0, is the inline metafile,
    // whose picture is in the Data stream set below.
    file.closing = {{"Closing words ", {}}, {QString(QChar(1)), sprm8(0x0855, 1) + sprm32(0x6A03, 0)}, {"\r", {}}};
    file.data = docPictureData(officeArtStoreEntry(wmf), 1440, 720);
    return file.build();
}

} // namespace testsupport
