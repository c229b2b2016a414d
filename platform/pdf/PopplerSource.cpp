#include "platform/pdf/PopplerSource_p.h"

#include "platform/pdf/PdfLog_p.h"

#include <poppler/qt6/poppler-qt6.h>

#include <mutex>

namespace platform::pdf {

namespace {

// What Poppler says of a damaged document ("Error: Unknown operator") goes
// to the area's category, quiet by default, instead of Qt's default one.
void logPopplerMessage(const QString& message, const QVariant&) { qCInfo(lcPdf).noquote() << "Poppler:" << message; }

} // namespace

std::unique_ptr<Poppler::Document> PopplerSource::load(bool antialiased) const
{
    static std::once_flag routed;
    std::call_once(routed, [] { Poppler::setDebugErrorFunction(logPopplerMessage, QVariant()); });
    std::unique_ptr<Poppler::Document> document = path.isEmpty()
        ? Poppler::Document::loadFromData(data, password, password)
        : Poppler::Document::load(path, password, password);
    if (!document || document->isLocked())
        return nullptr;
    document->setPaperColor(Qt::white);
    document->setRenderHint(Poppler::Document::Antialiasing, antialiased);
    document->setRenderHint(Poppler::Document::TextAntialiasing, antialiased);
    return document;
}

} // namespace platform::pdf
