// The parser's pictures: embedded pictures of any type the image readers
// take (PNG, JPEG, metafiles, bitmaps...) and RTFD attachments.
#include "platform/text/rtf/RtfParser_p.h"

#include "platform/HexDigits.h"
#include "platform/text/TextFileBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace platform::text::rtf {

// Records the picture group's properties in m_picture; finishPicture reads them when the group
// closes.
void RtfParser::pictureKeyword(Kw kw, int param)
{
    switch (kw) {
    case Kw::PngBlip:
        m_picture.type = Picture::Png;
        break;
    case Kw::JpegBlip:
        m_picture.type = Picture::Jpeg;
        break;
    case Kw::OtherBlip:
        m_picture.type = Picture::Other;
        break;
    case Kw::PicwGoal:
        m_picture.goalWidth = param;
        break;
    case Kw::PichGoal:
        m_picture.goalHeight = param;
        break;
    case Kw::PicScaleX:
        m_picture.scaleX = param;
        break;
    case Kw::PicScaleY:
        m_picture.scaleY = param;
        break;
    case Kw::Bin: {
        // \binN takes the next N raw bytes of input. The count is clamped to what is left, so it
        // cannot run past m_end, and a negative count takes nothing. The bytes are skipped even
        // when they are not kept, so they are never parsed as RTF.
        const qint64 count = std::clamp<qint64>(param, 0, m_end - m_p);
        if (m_picture.data.size() + count > kMaxImageBytes)
            m_picture.tooLarge = true;
        else
            m_picture.data.append(m_p, count);
        m_p += count;
        break;
    }
    default:
        break;
    }
}

void RtfParser::pictureData()
{
    // Hex digits up to the next control word or brace; anything else between
    // them (line breaks, spaces) is no data.
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '\\' || c == '{' || c == '}')
            return;
        ++m_p;
        const int v = hexValue(c);
        // Once the picture is too large, digits are still read so the group's end is reached, but
        // they are thrown away.
        if (v < 0 || m_picture.tooLarge)
            continue;
        if (m_picture.highNibble < 0) {
            m_picture.highNibble = v;
        } else {
            // The limit is checked before appending; when it is hit, the whole picture is later
            // dropped rather than shown cut off.
            if (m_picture.data.size() >= kMaxImageBytes) {
                m_picture.tooLarge = true;
                continue;
            }
            m_picture.data.append(static_cast<char>(m_picture.highNibble * 16 + v));
            m_picture.highNibble = -1;
        }
    }
}

// Runs as the picture group closes, so the stack holds the picture group on top and its parent
// just below it. The picture is shown only when that parent is visible body or story text.
void RtfParser::finishPicture()
{
    const Group& parent = m_stack.at(m_stack.size() - 2);
    if ((parent.dest != Dest::Text && parent.dest != Dest::Story) || parent.chr.hidden)
        return;
    const Picture& p = m_picture;
    // Pictures of other types are told by their bytes.
    if (p.type == Picture::None || p.tooLarge || p.data.isEmpty())
        return;
    const QImage image = m_images.decode(p.data);
    if (image.isNull())
        return;
    // Goal sizes are twips, so dividing by 20 gives points; without them the pixel size is used.
    // With one goal, the other side keeps the image's aspect: \picwgoal2880 gives 144 pt, and a
    // 200×100 image then gets 72 pt of height.
    double width = p.goalWidth > 0 ? p.goalWidth / 20.0 : image.width();
    double height = p.goalHeight > 0 ? p.goalHeight / 20.0 : image.height();
    if (p.goalWidth > 0 && p.goalHeight <= 0)
        height = width * image.height() / image.width();
    else if (p.goalHeight > 0 && p.goalWidth <= 0)
        width = height * image.width() / image.height();
    // Scales are percentages capped at 10000, so \picscalex50 halves the width.
    if (p.scaleX > 0)
        width = width * std::min(p.scaleX, 10000) / 100.0;
    if (p.scaleY > 0)
        height = height * std::min(p.scaleY, 10000) / 100.0;
    insertImage(image, boundedPictureSize(QSizeF(width, height)));
}

// Shows an RTFD attachment file from m_folder as an image, following the same parent-group rule as
// finishPicture.
void RtfParser::finishAttachment()
{
    const Group& parent = m_stack.at(m_stack.size() - 2);
    const QString name = m_attachment.name.trimmed();
    if (m_folder.isEmpty() || name.isEmpty() || parent.chr.hidden
        || (parent.dest != Dest::Text && parent.dest != Dest::Story))
        return;
    // Only files inside the folder: the name comes from the document.
    const QString folder = QFileInfo(m_folder).canonicalFilePath();
    // Canonical paths resolve ".." and symbolic links and are empty for files that do not exist,
    // so names leading outside the folder fail the prefix test. The added '/' stops a sibling such
    // as "folder2" from matching "folder".
    const QFileInfo file(QDir(m_folder).filePath(name));
    const QString path = file.canonicalFilePath();
    if (folder.isEmpty() || path.isEmpty() || !path.startsWith(folder + QLatin1Char('/')) || !QFileInfo(path).isFile())
        return;
    const std::optional<QByteArray> bytes = readBoundedFile(path, kMaxImageBytes);
    if (!bytes)
        return;
    const QImage image = m_images.decode(*bytes);
    if (image.isNull())
        return;
    // Unlike embedded pictures, a single given side is not used to derive the other from the
    // aspect ratio.
    const double width = m_attachment.width > 0 ? m_attachment.width / 20.0 : image.width();
    const double height = m_attachment.height > 0 ? m_attachment.height / 20.0 : image.height();
    insertImage(image, boundedPictureSize(QSizeF(width, height)));
}

// Each image is added to the document as a resource under a URL numbered from m_imageCount, so two
// images never share a name. prepareInsert runs first so the image lands in the current table
// cell.
void RtfParser::insertImage(const QImage& image, QSizeF size)
{
    prepareInsert();
    const QString name = QStringLiteral("rtf-image:%1").arg(++m_imageCount);
    cursor().document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    // An empty size, with a zero or negative side, sets neither dimension and leaves the image's
    // own size.
    if (!size.isEmpty()) {
        format.setWidth(points(size.width()));
        format.setHeight(points(size.height()));
    }
    cursor().insertImage(format);
}

} // namespace platform::text::rtf
