/*
 * Opens a document with Poppler's GLib interface from a path or from bytes, and turns one page at
 * a time into its UTF-8 text plus runs describing the look of each stretch of it. Poppler's GLib
 * messages are routed once to the area's log category. The document is held by a pointer that
 * drops its GObject reference when the reading goes.
 */
#include "platform/pdf/pagetext/PageTextReading.h"

#include "platform/pdf/PdfLog_p.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <poppler/glib/poppler.h>
#pragma pop_macro("signals")

#include <mutex>

namespace platform::pdf {

namespace {

// What Poppler says of a damaged document (GLib's log, its domain
// "Poppler") goes to the area's category, quiet by default, as the
// program's own Poppler does.
void logPopplerMessage(const gchar*, GLogLevelFlags level, const gchar* message, gpointer)
{
    // Errors and criticals go out as warnings, everything else as information.
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL))
        qCWarning(lcPdf).noquote() << "Poppler:" << message;
    else
        qCInfo(lcPdf).noquote() << "Poppler:" << message;
}

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};

} // namespace

struct PageTextReading::Document {
    std::unique_ptr<PopplerDocument, GObjectDeleter> poppler;
};

PageTextReading::PageTextReading(std::unique_ptr<Document> document) : d(std::move(document)) { }
PageTextReading::~PageTextReading() = default;

std::unique_ptr<PageTextReading> PageTextReading::open(const QByteArray& path, const QByteArray& data,
                                                       const QByteArray& password)
{
    static std::once_flag routed;
    std::call_once(routed, [] {
        // Fatal and recursive messages are included so that they too reach the area's category.
        g_log_set_handler("Poppler", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          logPopplerMessage, nullptr);
    });
    GError* error = nullptr;
    const char* secret = password.isEmpty() ? nullptr : password.constData();
    PopplerDocument* poppler = nullptr;
    if (!path.isEmpty()) {
        // poppler_document_new_from_file takes a URI, so the path is turned into one; a path that
        // cannot be turned leaves the document null.
        if (gchar* uri = g_filename_to_uri(path.constData(), nullptr, nullptr)) {
            poppler = poppler_document_new_from_file(uri, secret, &error);
            g_free(uri);
        }
    } else if (!data.isEmpty()) {
        // The bytes are not copied, which is why data must outlive the reading.
        GBytes* bytes = g_bytes_new_static(data.constData(), gsize(data.size()));
        poppler = poppler_document_new_from_bytes(bytes, secret, &error);
        g_bytes_unref(bytes);
    }
    // The error's text is not used; only the null document signals failure.
    if (error)
        g_error_free(error);
    if (!poppler)
        return nullptr;
    auto document = std::make_unique<Document>();
    document->poppler.reset(poppler);
    return std::unique_ptr<PageTextReading>(new PageTextReading(std::move(document)));
}

std::optional<PageRuns> PageTextReading::page(int index) const
{
    // Indexes outside the page count give nothing instead of reaching Poppler.
    if (index < 0 || index >= poppler_document_get_n_pages(d->poppler.get()))
        return std::nullopt;
    const std::unique_ptr<PopplerPage, GObjectDeleter> page(poppler_document_get_page(d->poppler.get(), index));
    if (!page)
        return std::nullopt;
    PageRuns runs;
    gchar* utf8 = poppler_page_get_text(page.get());
    runs.text = QByteArray(utf8);
    g_free(utf8);
    GList* attributes = poppler_page_get_text_attributes(page.get());
    for (GList* item = attributes; item; item = item->next) {
        const auto* range = static_cast<const PopplerTextAttributes*>(item->data);
        TextRun run;
        // Negative offsets are clamped to 0 before the unsigned cast.
        run.start = std::uint32_t(std::max(range->start_index, 0));
        run.end = std::uint32_t(std::max(range->end_index, 0));
        // A run without a font name gets an empty one.
        run.fontName = QByteArray(range->font_name ? range->font_name : "");
        run.size = range->font_size;
        run.underlined = range->is_underlined;
        run.red = range->color.red;
        run.green = range->color.green;
        run.blue = range->color.blue;
        runs.runs.append(run);
    }
    // The list and its entries are freed once copied into runs.
    poppler_page_free_text_attributes(attributes);
    return runs;
}

} // namespace platform::pdf
