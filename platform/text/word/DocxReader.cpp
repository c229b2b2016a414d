/*
 * Opens a DOCX package from a file or from bytes and fills a QTextDocument from it. readPackage
 * follows the package relationships to the main document part and reads that part's own
 * relationships. It then gathers the shared parts into DocxParts and builds the body with a
 * WordprocessingParser inside buildDocument. Each failure on this path is logged and refuses the
 * document. Headers, footers and the default tab interval are applied only after the body is
 * built, because the stories object learns of sections while the body is parsed.
 */
#include "platform/text/word/DocxReader.h"

#include "platform/text/RichTextBuilder.h"
#include "platform/text/TextLog_p.h"
#include "platform/text/ZipPackage.h"
#include "platform/text/word/DocxPackage_p.h"

#include "platform/text/DocumentXml_p.h"
#include "platform/text/TextDefaults.h"

#include <QTextDocument>
#include <QTextOption>
#include <QXmlStreamReader>

namespace platform::text {

namespace {

// Word's tab stops where a paragraph sets none: every half inch unless the
// settings say otherwise, in twips; closer than a point apart they would be
// no stops at all, and none lies past the widest page.
constexpr double kWordTabInterval = 720;
// In twips, 20 is one point and 31680 is 1584 points.
constexpr double kMinTabInterval = 20;
constexpr double kMaxTabInterval = 31680;

// Only the first defaultTabStop counts: the loop breaks after it whether or not its value is
// accepted, and a value that is not numeric or out of range keeps 720.
void setTabInterval(QTextDocument& document, const std::optional<QByteArray>& settings)
{
    double twips = kWordTabInterval;
    if (settings) {
        QXmlStreamReader xml(*settings);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"defaultTabStop")
                continue;
            bool ok = false;
            const double value = attr(xml, QLatin1StringView("val")).toDouble(&ok);
            if (ok && value >= kMinTabInterval && value <= kMaxTabInterval)
                twips = value;
            break;
        }
    }
    QTextOption option = document.defaultTextOption();
    // Twips over 20 are points, e.g. 720 twips are 36 points, then scaled to layout units.
    option.setTabStopDistance(twips / 20 * layoutUnitsPerPoint());
    document.setDefaultTextOption(option);
}

bool readPackage(ZipPackage& zip, QTextDocument& document)
{
    // A missing package relationships part gives an empty map, so the main part falls back to
    // word/document.xml; only damaged relationships refuse.
    const auto packageRels = readRelationships(zip, QStringLiteral("_rels/.rels"));
    if (!packageRels) {
        qCInfo(lcText) << "DOCX refused: the package's relationships are damaged";
        return false;
    }
    QString main = QStringLiteral("word/document.xml");
    if (const auto target = targetOfType(*packageRels, u"/officeDocument"))
        main = resolvePart(QString(), *target);
    if (!zip.contains(main)) {
        qCInfo(lcText) << "DOCX refused: no document part" << main;
        return false;
    }
    const std::optional<QByteArray> body = zip.read(main);
    if (!body) {
        qCInfo(lcText) << "DOCX refused: the document part" << main << "cannot be read whole";
        return false;
    }
    // The main part's relationships name its styles, numbering, theme, settings, notes, headers
    // and footers.
    const auto rels = readPartRelationships(zip, main);
    if (!rels) {
        qCInfo(lcText) << "DOCX refused: the relationships of" << main << "are damaged";
        return false;
    }
    const std::optional<DocxParts> parts = DocxParts::read(zip, main, *rels);
    if (!parts) {
        qCInfo(lcText) << "DOCX refused: its styles or numbering part cannot be read whole";
        return false;
    }
    // The body's picture names resolve against the main part's folder; boxes placed on pages reuse
    // them.
    const WordprocessingParser::PartName bodyParts = parts->partNames(main, *rels);
    // One budget for the pictures of the body and of every other story.
    DocumentPictures pictures;
    // stories keeps references to parts, document and pictures, all of which live until
    // readPackage returns.
    DocxStories stories(*parts, document, bodyParts, pictures);
    // Word's own defaults where the styles give none.
    const auto readBody = [&](RichTextBuilder& builder) {
        WordprocessingParser parser(builder, bodyParts, parts->partReader());
        if (!parts->prepare(parser)) {
            qCInfo(lcText) << "DOCX refused: its styles or numbering are damaged";
            return false;
        }
        // Must precede readDocument, so that the parser reports note references, section ends and
        // floating boxes to stories as it meets them.
        stories.attach(parser);
        if (!parser.readDocument(*body, QStringLiteral("document"))) {
            qCInfo(lcText) << "DOCX refused: the document part" << main << "is damaged";
            return false;
        }
        if (stories.tooManyNotes())
            qCInfo(lcText) << "the document has more notes than can be printed";
        // Too many notes refuses the document even though its body was read.
        return !stories.tooManyNotes();
    };
    const bool read = buildDocument(document, QStringLiteral("Times New Roman"), 10, readBody, &pictures);
    if (read) {
        // Sections are known only once the body is parsed, so headers and footers come after it.
        stories.readHeadersAndFooters();
        setTabInterval(document, parts->partOfType(u"/settings"));
    }
    return read;
}

} // namespace

bool readDocx(const QString& path, QTextDocument& document)
{
    const std::unique_ptr<ZipPackage> zip = ZipPackage::open(path);
    // A package that cannot be opened gives false without reading.
    return zip && readPackage(*zip, document);
}

bool readDocxData(const QByteArray& data, QTextDocument& document)
{
    const std::unique_ptr<ZipPackage> zip = ZipPackage::fromData(data);
    return zip && readPackage(*zip, document);
}

TextReader docxReader()
{
    // The format's name, its document and template type identifiers, and the file entry point.
    return {"Office Open XML",
            {QStringLiteral("org.openxmlformats.wordprocessingml.document"),
             QStringLiteral("org.openxmlformats.wordprocessingml.template")},
            &readDocx};
}

} // namespace platform::text
