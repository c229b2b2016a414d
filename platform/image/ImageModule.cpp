// The program's side of the image module: Bitmap, ImageSource and
// ImageDestination calls handed to the module's own functions.
#include "platform/image/ImageModule_p.h"

#include "platform/LoadableModule.h"
#include "platform/image/ImageLog_p.h"

#include <functional>
#include <type_traits>

namespace platform::image {

namespace {

// Finds the module's exported function by name, asks it for the table, and rejects a table whose
// size field differs from this program's sizeof(ImageModuleCalls), since with another layout the
// slots would sit at other offsets and calls would reach the wrong functions.
const ImageModuleCalls* loadModule()
{
    QString reason;
    // The symbol is cast to the entry's type; reason holds the text the warning below reports when
    // no table comes back.
    const auto entry = reinterpret_cast<ImageModuleEntry>(
        moduleSymbol(kImageModule, IMAGE_MODULE_BUILD_PATH, kImageModuleCalls, reason));
    const ImageModuleCalls* calls = entry ? entry() : nullptr;
    // The module fills size from its own build of the struct, so a slot added or removed on one
    // side only makes the two sizes differ and is caught here.
    if (calls && calls->size != sizeof(ImageModuleCalls)) {
        reason = QStringLiteral("%1 was built with another table of calls").arg(QLatin1String(kImageModule));
        calls = nullptr;
    }
    // This runs once, because imageModule keeps the result, so the warning is logged at most once
    // per process.
    if (!calls)
        qCWarning(lcImage) << "no image libraries:" << reason;
    return calls;
}

// The module's function in slot called with args; without the module, what
// a null image answers (nothing, zero, false, null).
template <typename Slot, typename... Args>
std::invoke_result_t<Slot, Args...> call(Slot ImageModuleCalls::*slot, Args&&... args)
{
    // std::invoke calls a plain function pointer (openSource, canWrite) with the arguments as
    // given, and a member function pointer with its first argument as the object, so Bitmap::width
    // passes *this and becomes (this->*width)().
    if (const ImageModuleCalls* calls = imageModule())
        return std::invoke(calls->*slot, std::forward<Args>(args)...);
    // Without the module the result is value-initialised: zero for int and double, false for bool,
    // and the default Bitmap, QString, QVariantMap or a null shared_ptr. A void slot such as
    // addImage just does nothing.
    if constexpr (!std::is_void_v<std::invoke_result_t<Slot, Args...>>)
        return {};
}

} // namespace

const ImageModuleCalls* imageModule()
{
    // A function-local static is initialised once even when threads call at the same time, so the
    // module is loaded on the first call from any thread. A failed load stays null and is not
    // tried again.
    static const ImageModuleCalls* const calls = loadModule();
    return calls;
}

// These definitions are the program's. Each hands its arguments to the slot of the same role, and
// that slot points at the module's own definition of the same member, because the module binds its
// names to itself.
Bitmap Bitmap::fromPixels(int width, int height, ColorModel model, Alpha alpha, SampleFormat format,
                          const QByteArray& samples)
{
    return call(&ImageModuleCalls::bitmapFromPixels, width, height, model, alpha, format, samples);
}
Bitmap Bitmap::fromQImage(const QImage& image) { return call(&ImageModuleCalls::bitmapFromQImage, image); }
int Bitmap::width() const { return call(&ImageModuleCalls::width, *this); }
int Bitmap::height() const { return call(&ImageModuleCalls::height, *this); }
ColorModel Bitmap::colorModel() const { return call(&ImageModuleCalls::colorModel, *this); }
Bitmap::Alpha Bitmap::alpha() const { return call(&ImageModuleCalls::alpha, *this); }
bool Bitmap::hasAlpha() const { return call(&ImageModuleCalls::hasAlpha, *this); }
bool Bitmap::isPremultiplied() const { return call(&ImageModuleCalls::isPremultiplied, *this); }
SampleFormat Bitmap::sampleFormat() const { return call(&ImageModuleCalls::sampleFormat, *this); }
int Bitmap::bitsPerSample() const { return call(&ImageModuleCalls::bitsPerSample, *this); }
int Bitmap::samplesPerPixel() const { return call(&ImageModuleCalls::samplesPerPixel, *this); }
double Bitmap::dpiX() const { return call(&ImageModuleCalls::dpiX, *this); }
double Bitmap::dpiY() const { return call(&ImageModuleCalls::dpiY, *this); }
Bitmap Bitmap::withResolution(double dpiX, double dpiY) const
{
    return call(&ImageModuleCalls::withResolution, *this, dpiX, dpiY);
}
QSizeF Bitmap::sizeInPoints() const { return call(&ImageModuleCalls::sizeInPoints, *this); }
QByteArray Bitmap::iccProfile() const { return call(&ImageModuleCalls::iccProfile, *this); }
Bitmap Bitmap::withIccProfile(const QByteArray& profile) const
{
    return call(&ImageModuleCalls::withIccProfile, *this, profile);
}
QByteArray Bitmap::pixels() const { return call(&ImageModuleCalls::pixels, *this); }
QImage Bitmap::toQImage() const { return call(&ImageModuleCalls::toQImage, *this); }
Bitmap Bitmap::inMemory() const { return call(&ImageModuleCalls::inMemory, *this); }
Bitmap Bitmap::computedOnOneThread() const { return call(&ImageModuleCalls::computedOnOneThread, *this); }
Bitmap Bitmap::convertedTo(ColorModel model, SampleFormat format) const
{
    return call(&ImageModuleCalls::convertedTo, *this, model, format);
}
// The two withAlpha overloads go to different slots: no mask means withOpaqueAlpha, and a mask
// means withAlphaMask.
Bitmap Bitmap::withAlpha() const { return call(&ImageModuleCalls::withOpaqueAlpha, *this); }
Bitmap Bitmap::withAlpha(const Bitmap& mask) const { return call(&ImageModuleCalls::withAlphaMask, *this, mask); }
Bitmap Bitmap::alphaMask() const { return call(&ImageModuleCalls::alphaMask, *this); }
Bitmap Bitmap::withoutAlpha(const QColor& background) const
{
    return call(&ImageModuleCalls::withoutAlpha, *this, background);
}
Bitmap Bitmap::unpremultiplied() const { return call(&ImageModuleCalls::unpremultiplied, *this); }
Bitmap Bitmap::premultiplied() const { return call(&ImageModuleCalls::premultiplied, *this); }
// In the same way, composited with one QImage goes to compositedImage, and composited with a list
// of layers goes to compositedLayers.
Bitmap Bitmap::composited(const QImage& layer) const { return call(&ImageModuleCalls::compositedImage, *this, layer); }
Bitmap Bitmap::composited(const QList<Layer>& layers) const
{
    return call(&ImageModuleCalls::compositedLayers, *this, layers);
}
Bitmap Bitmap::resized(int width, int height) const { return call(&ImageModuleCalls::resized, *this, width, height); }
Bitmap Bitmap::transformed(const QTransform& transform, const QSize& canvas) const
{
    return call(&ImageModuleCalls::transformed, *this, transform, canvas);
}
Bitmap Bitmap::embedded(const QPoint& offset, const QSize& canvas, const QColor& background) const
{
    return call(&ImageModuleCalls::embedded, *this, offset, canvas, background);
}
Bitmap Bitmap::cropped(const QRect& rect) const { return call(&ImageModuleCalls::cropped, *this, rect); }
Bitmap Bitmap::blurred(double sigma) const { return call(&ImageModuleCalls::blurred, *this, sigma); }
Bitmap Bitmap::sharpenedLuminance(double amount, double radius) const
{
    return call(&ImageModuleCalls::sharpenedLuminance, *this, amount, radius);
}

std::shared_ptr<ImageSource> ImageSource::open(const QString& path, const ImageSourceOptions& options)
{
    return call(&ImageModuleCalls::openSource, path, options);
}
std::shared_ptr<ImageSource> ImageSource::fromData(const QByteArray& data, const ImageSourceOptions& options)
{
    return call(&ImageModuleCalls::sourceFromData, data, options);
}
QString ImageSource::typeIdentifier() const { return call(&ImageModuleCalls::typeIdentifier, *this); }
int ImageSource::count() const { return call(&ImageModuleCalls::count, *this); }
QVariantMap ImageSource::properties(int index) const { return call(&ImageModuleCalls::properties, *this, index); }
Bitmap ImageSource::image(int index) const { return call(&ImageModuleCalls::image, *this, index); }
Bitmap ImageSource::imageOnDemand(int index, int shrink) const
{
    return call(&ImageModuleCalls::imageOnDemand, *this, index, shrink);
}

bool ImageDestination::canWrite(const QString& type) { return call(&ImageModuleCalls::canWrite, type); }
QStringList ImageDestination::writableTypes() { return call(&ImageModuleCalls::writableTypes); }
void ImageDestination::addImage(const Bitmap& image, const QVariantMap& properties)
{
    call(&ImageModuleCalls::addImage, *this, image, properties);
}
bool ImageDestination::finalize()
{
    // The check is made here so that m_error says why. Through call alone, finalize would only
    // answer false and leave m_error as it was.
    if (!imageModule()) {
        m_error = QStringLiteral("the image libraries cannot be loaded");
        return false;
    }
    return call(&ImageModuleCalls::finalize, *this);
}

} // namespace platform::image
