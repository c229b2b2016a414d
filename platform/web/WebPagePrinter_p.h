#pragma once
// Private to platform/web: what a web page printer does, made by the browser
// engine module (scribora-web-engine), which the program loads when it
// first prints a web document, so that a program that never does starts
// without the browser engine and the OpenGL context it shares.
#include "platform/web/WebPagePrinter.h"

namespace platform::web {

struct WebPagePrinter::Impl {
    virtual ~Impl() = default;
    virtual void load(const WebDocument& document, LoadHandlers handlers) = 0;
    virtual void stopLoading() = 0;
    virtual void detach() = 0;
    virtual void printToPdf(const QPageLayout& layout, std::function<void(const QByteArray&)> done) = 0;
    virtual void setTimeLimit(int milliseconds) = 0;
    // Whether one of its handlers is running: the printer may not be
    // deleted from inside it.
    virtual bool isDispatching() const = 0;
};

// The module, and its functions (main thread): the one that readies the
// engine, called once before the first printer is made, and the one that
// makes a page's printer.
inline constexpr char kWebEngineModule[] = "libscribora-web-engine.so";
inline constexpr char kPrepareEngine[] = "scribora_prepare_web_engine";
inline constexpr char kNewEnginePrinter[] = "scribora_new_web_page_printer";
using PrepareEngine = void (*)();
using NewEnginePrinter = WebPagePrinter::Impl* (*)();

} // namespace platform::web
