// Part of the browser engine module.
#include "platform/web/LocalFileScheme_p.h"

#include "platform/web/WebLog_p.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <array>

namespace platform::web {

namespace {

// What a request is for.
enum class Use { Document, Font, Resource, Refused };

// How the request filter tells the handler what a request is for.
constexpr char kUseHeader[] = "X-Local-File-Use";
constexpr char kDocumentUse[] = "document";
constexpr char kResourceUse[] = "resource";

Use useOf(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeObject:
        return Use::Document;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return Use::Font;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        return Use::Resource;
    default:
        // Scripts' own reads and workers would read the file; media loads
        // do not say whether scripts may read what they load.
        return Use::Refused;
    }
}

// Marks the file: addresses the handler hands pictures, style sheets and
// scripts on with, so that the filter lets them pass to the browser's file
// loader; made at random, so that no page can mark an address itself.
const QString& passMark()
{
    static const QString mark = [] {
        std::array<quint32, 4> words;
        QRandomGenerator::system()->fillRange(words.data(), words.size());
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof words).toHex());
    }();
    return mark;
}

// Only regular files are served: never a folder's listing, nor a device
// or pipe that would never end.
bool isServable(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isFile() && info.isReadable();
}

QUrl passedFileUrl(const QString& path)
{
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(passMark());
    return url;
}

void serve(QWebEngineUrlRequestJob* job, const QString& path)
{
    auto* file = new QFile(path, job); // read for as long as the job lives
    if (!file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(QMimeDatabase().mimeTypeForFile(path).name().toUtf8(), file);
}

class LocalFileSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        const QString path = url.path(QUrl::FullyDecoded);
        if (job->requestMethod() != "GET" || !isServable(path)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const QMap<QByteArray, QByteArray> headers = job->requestHeaders();
        const QByteArray use = headers.value(kUseHeader);
        if (use == kDocumentUse) {
            // A document is shown under its own host only.
            if (const QUrl own = localFileAddress(path); url.host() != own.host())
                job->redirect(own);
            else
                serve(job, path);
        } else if (use == kResourceUse && !headers.contains("Origin")) {
            job->redirect(passedFileUrl(path));
        } else {
            // A request that asks to be readable by the page's scripts (it
            // names the page's origin).
            qCInfo(lcWeb) << "local file refused to a page:" << path;
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
        }
    }
};

} // namespace

void registerLocalFileScheme()
{
    QWebEngineUrlScheme scheme(kLocalFileScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure as file: pages are; allowed to show what the browser's file
    // loader reads.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineUrlSchemeHandler* newLocalFileSchemeHandler(QObject* parent) { return new LocalFileSchemeHandler(parent); }

bool filterLocalFileRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    const bool isFile = url.scheme() == QLatin1String("file");
    if (!isFile && url.scheme() != QLatin1String(kLocalFileScheme))
        return false;
    const Use use = useOf(info.resourceType());
    const QString path = isFile ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    // Local files are for the document loaded and local pages only, never
    // for a web archive's.
    const QUrl initiator = info.initiator();
    const bool askedLocally = initiator.isEmpty() || initiator.scheme() == QLatin1String(kLocalFileScheme);
    if (use == Use::Refused || !askedLocally || !isServable(path)) {
        qCInfo(lcWeb) << "request for a local file blocked:" << url << info.resourceType();
        info.block(true);
    } else if (use == Use::Font) {
        // What a font holds never reaches a script: the browser's file
        // loader reads it.
        if (!isFile)
            info.redirect(QUrl::fromLocalFile(path));
    } else if (!isFile) {
        info.setHttpHeader(kUseHeader, use == Use::Document ? kDocumentUse : kResourceUse);
    } else if (use == Use::Document || url.query() != passMark()) {
        // Decided by the handler, under the file's own host.
        info.redirect(localFileAddress(path));
    }
    return true;
}

} // namespace platform::web
