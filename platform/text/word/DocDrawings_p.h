#pragma once
// What a Word 97 document draws beside its text: the shapes anchored in
// the main text and in the headers and footers, each with the text-box
// stories and pictures it shows (found through the anchor tables, the
// drawing records and the text-box story tables), and the inline pictures
// of the Data stream.
#include "platform/text/PageFurniture.h"
#include "platform/text/RichTextBuilder.h"
#include "platform/text/word/OfficeArtPictures_p.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <array>

#include <optional>

namespace platform::text {

// The two documents shapes are anchored in, each with its drawing, its
// anchors and its text-box document.
enum class DocDrawingPlace { MainText, Headers };

// One thing a shape shows, placed after its anchor's paragraph: a text box
// (its story's characters in the text-box document of its place) or a
// picture; set on the page instead where the text runs over it, or beside
// the text where the text wraps around it.
struct DocFloating {
    DocDrawingPlace place = DocDrawingPlace::MainText;
    bool isTextBox = false;
    qint64 storyFrom = 0, storyTo = 0;
    bool line = false; // around a text box
    int picture = 0; // the picture store entry, from 1
    QSizeF size; // points; empty: none known
    QMarginsF crop; // shares of the picture cut off at its edges
    std::optional<PagePlacement> placement;
    BoxFloat side = BoxFloat::None;
    QByteArray drawing; // a ShapeDrawing's bytes: shapes showing neither
};

class DocDrawings {
public:
    // Where a table lies in the table stream.
    struct Location {
        quint32 fc = 0, lcb = 0;
    };
    // Where the shapes of a place are anchored, and its text-box stories
    // with the characters of its text-box document.
    struct Place {
        Location anchors, stories;
        qint64 storyLength = 0;
    };
    // word is the WordDocument stream (where the store's pictures are
    // kept), table the table stream.
    DocDrawings(const QByteArray& word, const QByteArray& table, Location drawings, const Place& mainText,
                const Place& headers);

    // What the shape anchored at character cp of place's document shows,
    // the first time it is asked for: each shape and each story is placed
    // once.
    QList<DocFloating> take(DocDrawingPlace place, qint64 cp);
    // The image file of a picture store entry.
    std::optional<QByteArray> pictureFile(int picture) const;

private:
    // A shape's text box or picture, its size a share of the anchored
    // shape's (a member of a group is part of it).
    struct Shown {
        int story = -1;
        int picture = 0;
        bool line = true;
        QSizeF share{1, 1};
        QMarginsF crop;
    };
    struct Anchor {
        quint32 shape = 0;
        QPointF at; // the top-left corner, points from what flags name
        QSizeF size; // points
        quint16 flags = 0;
    };
    // Where the shapes anchored in the main text are set: the position
    // properties of each anchored shape, by its identifier.
    QHash<quint32, OfficeArtShape> m_positions;
    // Sets f on the page or beside the text as anchor and the shape's own
    // position properties say.
    void setPlace(DocFloating& f, const Anchor& anchor) const;
    struct Story {
        qint64 from = 0, to = 0;
    };
    // A shape drawn for what it is, within the anchored shape's box: where
    // it lies there, the box being a unit square.
    struct Drawn {
        OfficeArtShape shape;
        QRectF unit;
    };
    // What is read of each place.
    struct Shapes {
        QHash<qint64, Anchor> anchors; // by character position
        QList<Story> stories; // by place in the story table
        QHash<quint32, int> storyOfShape;
        QHash<quint32, QList<Shown>> shown; // by anchored shape
        QHash<quint32, QList<Drawn>> drawn; // by anchored shape
        QSet<int> placedStories;
    };
    void readAnchors(Location anchors, Shapes& place);
    void readStories(Location stories, qint64 storyLength, Shapes& place);
    void readDrawings(Location drawings);
    void readDrawing(const OfficeArtRecord& drawing, Shapes& place);
    // A group's members, its first shape being the group itself; answers
    // the group's own shape.
    // frame and unit: the bounds the group's own place is given in, and
    // where they lie in the anchored shape's box.
    OfficeArtShape readGroup(const OfficeArtRecord& group, const std::optional<QRectF>& frame, QSizeF share,
                             const QRectF& unit, int depth, const Shapes& place, QList<Shown>& shown,
                             QList<Drawn>& drawn) const;
    // What a shape shows (a text box, a picture) else the shape itself.
    void addShown(const OfficeArtShape& shape, QSizeF share, const QRectF& unit, const Shapes& place,
                  QList<Shown>& shown, QList<Drawn>& drawn) const;
    // The shapes drawn for what they are, as a drawing of size.
    static QByteArray drawingOf(const QList<Drawn>& drawn, QSizeF size);

    const QByteArray& m_word;
    const QByteArray& m_table;
    std::array<Shapes, 2> m_places; // by DocDrawingPlace
    QList<OfficeArtRecord> m_store; // the picture store's entries
    QSet<quint32> m_placedShapes;
};

// An inline picture: its picture record, display size in points and the
// shares of it cut off at its edges.
struct DocInlinePicture {
    OfficeArtPicture picture;
    QSizeF size;
    QMarginsF crop;
};

// The inline picture whose descriptor is at offset of the Data stream.
std::optional<DocInlinePicture> docInlinePicture(const QByteArray& data, qint64 offset);

} // namespace platform::text
