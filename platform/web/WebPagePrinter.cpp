/*
 * WebPagePrinter forwards every call to an implementation picked once per program. The first
 * printer made tries to load the browser engine module, readies the engine and keeps the module's
 * factory; later printers reuse that result. When either symbol lookup yields null, each printer
 * gets an EnginelessPrinter, which reports every load as a provisional failure and every print as
 * empty data. While the module loads and the engine is readied, a temporary message handler drops
 * the engine's known late-start notices. destroyLater deletes at once only on the main thread
 * outside a handler, and otherwise queues the deletion there.
 */
#include "platform/web/WebPagePrinter_p.h"

#include "platform/LoadableModule.h"
#include "platform/MainThread.h"
#include "platform/web/WebLog_p.h"

namespace platform::web {

namespace {

// Where no browser engine could be loaded: nothing loads, nothing prints.
class EnginelessPrinter final : public WebPagePrinter::Impl {
public:
    void load(const WebDocument&, WebPagePrinter::LoadHandlers handlers) override
    {
        // The handler may be empty, so it is checked first; this is the one handler of this load.
        if (handlers.didFailProvisional)
            handlers.didFailProvisional();
    }
    void stopLoading() override { }
    void detach() override { }
    void printToPdf(const QPageLayout&, std::function<void(const QByteArray&)> done) override
    {
        // An empty QByteArray is what the header defines as a failed print.
        if (done)
            done({});
    }
    void setTimeLimit(int) override { }
    // No handler ever runs from here, so destroyLater may delete such a printer at once.
    bool isDispatching() const override { return false; }
};

// Loaded and readied after the application object, as a program's plug-in,
// the engine says so: it shares its OpenGL context from then on (never with
// a window made before, since the program shows no web page).
constexpr const char* kLateStartNotices[] = {
    "Qt WebEngine seems to be initialized from a plugin.",
    "QtWebEngineQuick::initialize() called with QCoreApplication object already created",
    "Attribute Qt::AA_ShareOpenGLContexts must be set before QCoreApplication is created.",
};

// The handler that was installed before loadEngine; dropLateStartNotices passes everything else on
// to it.
QtMessageHandler g_handlerBeforeStart = nullptr;

// Matched by prefix, so a notice followed by further detail is dropped as well.
void dropLateStartNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    for (const char* notice : kLateStartNotices)
        if (message.startsWith(QLatin1String(notice)))
            return;
    // Qt answers its own handler when none was installed: never null.
    g_handlerBeforeStart(type, context, message);
}

NewEnginePrinter loadEngine()
{
    QString reason;
    g_handlerBeforeStart = qInstallMessageHandler(dropLateStartNotices);
    // The factory is looked up only if prepare was found, and prepare runs only if both were, so
    // the engine is never readied without a way to make printers; reason holds the text from the
    // lookup that failed.
    const auto prepare = reinterpret_cast<PrepareEngine>(
        moduleSymbol(kWebEngineModule, WEB_ENGINE_BUILD_PATH, kPrepareEngine, reason));
    const auto make = prepare ? reinterpret_cast<NewEnginePrinter>(
                          moduleSymbol(kWebEngineModule, WEB_ENGINE_BUILD_PATH, kNewEnginePrinter, reason))
                              : nullptr;
    if (make)
        prepare();
    qInstallMessageHandler(g_handlerBeforeStart);
    if (!make)
        qCWarning(lcWeb) << "no browser engine:" << reason;
    return make;
}

std::unique_ptr<WebPagePrinter::Impl> newPrinter()
{
    // Static: loadEngine runs once, for the first printer, and a failed load is never retried, so
    // every later printer is engineless too.
    static const NewEnginePrinter make = loadEngine();
    if (make)
        return std::unique_ptr<WebPagePrinter::Impl>(make());
    return std::make_unique<EnginelessPrinter>();
}

} // namespace

WebPagePrinter::WebPagePrinter() : d(newPrinter()) { }

WebPagePrinter::~WebPagePrinter() = default;

void WebPagePrinter::load(const WebDocument& document, LoadHandlers handlers)
{
    d->load(document, std::move(handlers));
}

void WebPagePrinter::stopLoading() { d->stopLoading(); }

void WebPagePrinter::detach() { d->detach(); }

void WebPagePrinter::printToPdf(const QPageLayout& layout, std::function<void(const QByteArray&)> done)
{
    d->printToPdf(layout, std::move(done));
}

void WebPagePrinter::setTimeLimit(int milliseconds) { d->setTimeLimit(milliseconds); }

void WebPagePrinter::destroyLater(WebPagePrinter* printer)
{
    if (!printer)
        return;
    // Deleting from inside a handler would destroy the implementation that is running it.
    if (isMainThread() && !printer->d->isDispatching()) {
        delete printer;
        return;
    }
    runOnMainThread([printer] { delete printer; }, false);
}

} // namespace platform::web
