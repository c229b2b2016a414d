/*
 * Opens OpenDocument text, either as a zip package or as one flat XML file, and fills a
 * QTextDocument through an OdtParser that writes into a RichTextBuilder. For a package, styles.xml
 * is parsed first without its body so its named styles exist, then content.xml with its body, and
 * last the master pages of styles.xml, which need the master-page names noted while the body was
 * read.
 */
#include "platform/text/odf/OdtReader.h"

#include "platform/text/TextFileBytes.h"
#include "platform/text/ZipPackage.h"
#include "platform/text/odf/OdtParser_p.h"

#include <QTextDocument>
#include <QXmlStreamReader>

#include <functional>

namespace platform::text {

namespace odt {

bool OdtParser::read(const QByteArray& bytes, bool body)
{
    // The first start element read is the root; the loop then walks only its direct children, and
    // each branch reads or skips its child to the end.
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement())
        return false;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == u"font-face-decls" || n == u"font-decls")
            readFontFaces(xml);
        else if (n == u"styles" || n == u"automatic-styles")
            readStyles(xml);
        else if (n == u"body" && body) {
            // OpenOffice.org 1 keeps the text right in the body.
            if (xml.namespaceUri() == u"http://openoffice.org/2000/office")
                m_sawBody = true;
            if (!readBody(xml))
                return false;
        } else
            xml.skipCurrentElement();
    }
    m_builder.finish();
    if (xml.hasError())
        return false;
    // With body false any well-formed file succeeds; with body true m_sawBody must also be set,
    // which this method does itself only for the older office namespace.
    return !body || m_sawBody;
}

} // namespace odt

using odt::OdtParser;

namespace {

bool parseInto(QTextDocument& document, const std::function<bool(RichTextBuilder&)>& parse)
{
    if (!buildDocument(document, QStringLiteral("Liberation Serif"), 12, parse))
        return false;
    // breakPagesAtSections runs only when find returns furniture for the document.
    if (PageFurniture* furniture = PageFurniture::find(document))
        furniture->breakPagesAtSections();
    return true;
}

bool readOdtPackage(ZipPackage& zip, QTextDocument& document)
{
    // content.xml is required; styles.xml may be absent, but if it is listed and cannot be read
    // the whole read fails.
    if (!zip.contains(QStringLiteral("content.xml")))
        return false;
    const std::optional<QByteArray> content = zip.read(QStringLiteral("content.xml"));
    if (!content)
        return false;
    std::optional<QByteArray> styles;
    if (zip.contains(QStringLiteral("styles.xml"))) {
        styles = zip.read(QStringLiteral("styles.xml"));
        if (!styles)
            return false;
    }
    return parseInto(document, [&](RichTextBuilder& builder) {
        // The part reader captures zip by reference, which holds because parsing ends before this
        // function returns.
        OdtParser parser(builder, [&](const QString& part) { return zip.read(part); });
        // A missing styles.xml skips both style steps, leaving only the content read.
        return (!styles || parser.read(*styles, false)) && parser.read(*content, true)
            && (!styles || parser.readPageFurniture(*styles));
    });
}

} // namespace

bool readOdt(const QString& path, QTextDocument& document)
{
    const std::unique_ptr<ZipPackage> zip = ZipPackage::open(path);
    return zip && readOdtPackage(*zip, document);
}

bool readOdtData(const QByteArray& data, QTextDocument& document)
{
    const std::unique_ptr<ZipPackage> zip = ZipPackage::fromData(data);
    return zip && readOdtPackage(*zip, document);
}

bool readFlatOdtData(const QByteArray& data, QTextDocument& document)
{
    return parseInto(document, [&](RichTextBuilder& builder) {
        // A flat file has no other parts, so the part reader is empty; the same bytes give both
        // the body and the master pages.
        OdtParser parser(builder, {});
        return parser.read(data, true) && parser.readPageFurniture(data);
    });
}

bool readFlatOdt(const QString& path, QTextDocument& document)
{
    const std::optional<QByteArray> bytes = readBoundedFile(path);
    // An empty optional from readBoundedFile ends the read with false.
    return bytes && readFlatOdtData(*bytes, document);
}

TextReader odtReader()
{
    return {"OpenDocument text",
            {QStringLiteral("org.oasis-open.opendocument.text"),
             QStringLiteral("org.oasis-open.opendocument.text-template"), QStringLiteral("org.openoffice.text"),
             QStringLiteral("org.openoffice.text-template")},
            &readOdt};
}

TextReader flatOdtReader()
{
    return {"flat OpenDocument text", {QStringLiteral("org.oasis-open.opendocument.text-flat-xml")}, &readFlatOdt};
}

} // namespace platform::text
