#include "platform/image/ImageLibraries_p.h"

#include "platform/image/ImageLog_p.h"

#include <Magick++.h>
#include <exiv2/exiv2.hpp>
#include <tiffio.h>
#include <vips/vips8>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace platform::image {

namespace {

constexpr double kDefaultResolution = 72;
constexpr double kLowestResolution = 1;
constexpr double kHighestResolution = 1e6;
// libvips's own value for a file without a resolution: one pixel per millimetre.
constexpr double kLibraryDefaultResolution = 25.4;

bool g_started = false;

void logTiffMessage(const char* module, const char* format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    qCInfo(lcImage) << "libtiff:" << (module ? module : "") << text;
}

// ImageMagick's TIFF coder makes its handlers libtiff's handlers for the
// whole process, and they report into a record of ImageMagick's own that
// exists only while ImageMagick itself reads a TIFF: any other reader's
// error (libvips's, Qt's) then made it assert on a record already gone and
// abort the program. Its coder is loaded now and the handlers taken back.
void takeBackTiffHandlers()
{
    try {
        Magick::CoderInfo tiff("TIFF");
        (void)tiff;
    } catch (const std::exception& error) {
        qCInfo(lcImage) << "no TIFF coder in ImageMagick:" << error.what();
    }
    TIFFSetErrorHandler(logTiffMessage);
    TIFFSetWarningHandler(nullptr);
}

// libvips's warnings (GLib's log, its domain "VIPS"), mostly of a damaged
// picture the caller hears of anyway, go to the area's category like
// libtiff's instead of straight to standard error.
void logVipsMessage(const gchar*, GLogLevelFlags level, const gchar* message, gpointer)
{
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL))
        qCWarning(lcImage).noquote() << "libvips:" << message;
    else
        qCInfo(lcImage).noquote() << "libvips:" << message;
}

} // namespace

bool ensureImageLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_log_set_handler("VIPS", GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          logVipsMessage, nullptr);
        g_started = vips_init("scribora") == 0;
        if (g_started) {
            // Files are replaced in place by our own writes: a cached load
            // of a path could answer the old contents.
            vips_cache_set_max(0);
            vips_leak_set(FALSE);
        }
        Magick::InitializeMagick(nullptr);
        takeBackTiffHandlers();
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
    return g_started;
}

QString takeVipsError()
{
    const QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
    vips_error_clear();
    return text;
}

double sensibleResolution(double dpi)
{
    if (!std::isfinite(dpi) || dpi < kLowestResolution || dpi > kHighestResolution
        || std::abs(dpi - kLibraryDefaultResolution) < 1e-9)
        return kDefaultResolution;
    return dpi;
}

double dpiOfVipsResolution(double pixelsPerMillimetre)
{
    return std::round(pixelsPerMillimetre * kMillimetresPerInch * 1000) / 1000;
}

} // namespace platform::image
