// The image module's one exported function: the table of its own functions
// that a program's Bitmap, ImageSource and ImageDestination calls reach.
#include "platform/image/ImageModule_p.h"

using namespace platform::image;

// The function is declared extern "C" so its name is not mangled and the program can look it up by
// the plain string kImageModuleCalls. The table is a function-local static, built on the first
// call and at the same address for every later one.
extern "C" const ImageModuleCalls* scribora_image_module_calls()
{
    // size keeps its default, this build's sizeof(ImageModuleCalls), which the program compares
    // with its own. Designated initialisers must follow the struct's order. Where a name is
    // overloaded, as withAlpha and composited are, the slot's pointer type picks the overload
    // whose signature it declares. A slot left out here would be null.
    static const ImageModuleCalls calls{
        .bitmapFromPixels = &Bitmap::fromPixels,
        .bitmapFromQImage = &Bitmap::fromQImage,
        .width = &Bitmap::width,
        .height = &Bitmap::height,
        .colorModel = &Bitmap::colorModel,
        .alpha = &Bitmap::alpha,
        .hasAlpha = &Bitmap::hasAlpha,
        .isPremultiplied = &Bitmap::isPremultiplied,
        .sampleFormat = &Bitmap::sampleFormat,
        .bitsPerSample = &Bitmap::bitsPerSample,
        .samplesPerPixel = &Bitmap::samplesPerPixel,
        .dpiX = &Bitmap::dpiX,
        .dpiY = &Bitmap::dpiY,
        .withResolution = &Bitmap::withResolution,
        .sizeInPoints = &Bitmap::sizeInPoints,
        .iccProfile = &Bitmap::iccProfile,
        .withIccProfile = &Bitmap::withIccProfile,
        .pixels = &Bitmap::pixels,
        .toQImage = &Bitmap::toQImage,
        .inMemory = &Bitmap::inMemory,
        .computedOnOneThread = &Bitmap::computedOnOneThread,
        .convertedTo = &Bitmap::convertedTo,
        .withOpaqueAlpha = &Bitmap::withAlpha,
        .withAlphaMask = &Bitmap::withAlpha,
        .alphaMask = &Bitmap::alphaMask,
        .withoutAlpha = &Bitmap::withoutAlpha,
        .unpremultiplied = &Bitmap::unpremultiplied,
        .premultiplied = &Bitmap::premultiplied,
        .compositedImage = &Bitmap::composited,
        .compositedLayers = &Bitmap::composited,
        .resized = &Bitmap::resized,
        .transformed = &Bitmap::transformed,
        .embedded = &Bitmap::embedded,
        .cropped = &Bitmap::cropped,
        .blurred = &Bitmap::blurred,
        .sharpenedLuminance = &Bitmap::sharpenedLuminance,
        .openSource = &ImageSource::open,
        .sourceFromData = &ImageSource::fromData,
        .typeIdentifier = &ImageSource::typeIdentifier,
        .count = &ImageSource::count,
        .properties = &ImageSource::properties,
        .image = &ImageSource::image,
        .imageOnDemand = &ImageSource::imageOnDemand,
        .canWrite = &ImageDestination::canWrite,
        .writableTypes = &ImageDestination::writableTypes,
        .addImage = &ImageDestination::addImage,
        .finalize = &ImageDestination::finalize,
    };
    // The pointer points into the module's static storage and stays valid while the module is
    // loaded.
    return &calls;
}
