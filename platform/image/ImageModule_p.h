#pragma once
// Private to platform/image: the part of the area over libvips, ImageMagick
// and Exiv2 (bitmaps, image sources and destinations) is a module of its own
// (libscribora-image.so), loaded with a program's first image, so that a
// program that meets none starts without those libraries and the sixty more
// they bring. The program's Bitmap, ImageSource and ImageDestination calls
// go through this table of the module's own functions; the module binds
// its names to itself alone.
#include "platform/image/Bitmap.h"
#include "platform/image/ImageDestination.h"
#include "platform/image/ImageSource.h"

#include <cstddef>

namespace platform::image {

struct ImageModuleCalls {
    // A module built with another table is not used.
    std::size_t size = sizeof(ImageModuleCalls);

    Bitmap (*bitmapFromPixels)(int, int, ColorModel, Bitmap::Alpha, SampleFormat, const QByteArray&);
    Bitmap (*bitmapFromQImage)(const QImage&);
    int (Bitmap::*width)() const;
    int (Bitmap::*height)() const;
    ColorModel (Bitmap::*colorModel)() const;
    Bitmap::Alpha (Bitmap::*alpha)() const;
    bool (Bitmap::*hasAlpha)() const;
    bool (Bitmap::*isPremultiplied)() const;
    SampleFormat (Bitmap::*sampleFormat)() const;
    int (Bitmap::*bitsPerSample)() const;
    int (Bitmap::*samplesPerPixel)() const;
    double (Bitmap::*dpiX)() const;
    double (Bitmap::*dpiY)() const;
    Bitmap (Bitmap::*withResolution)(double, double) const;
    QSizeF (Bitmap::*sizeInPoints)() const;
    QByteArray (Bitmap::*iccProfile)() const;
    Bitmap (Bitmap::*withIccProfile)(const QByteArray&) const;
    QByteArray (Bitmap::*pixels)() const;
    QImage (Bitmap::*toQImage)() const;
    Bitmap (Bitmap::*inMemory)() const;
    Bitmap (Bitmap::*computedOnOneThread)() const;
    Bitmap (Bitmap::*convertedTo)(ColorModel, SampleFormat) const;
    Bitmap (Bitmap::*withOpaqueAlpha)() const;
    Bitmap (Bitmap::*withAlphaMask)(const Bitmap&) const;
    Bitmap (Bitmap::*alphaMask)() const;
    Bitmap (Bitmap::*withoutAlpha)(const QColor&) const;
    Bitmap (Bitmap::*unpremultiplied)() const;
    Bitmap (Bitmap::*premultiplied)() const;
    Bitmap (Bitmap::*compositedImage)(const QImage&) const;
    Bitmap (Bitmap::*compositedLayers)(const QList<Bitmap::Layer>&) const;
    Bitmap (Bitmap::*resized)(int, int) const;
    Bitmap (Bitmap::*transformed)(const QTransform&, const QSize&) const;
    Bitmap (Bitmap::*embedded)(const QPoint&, const QSize&, const QColor&) const;
    Bitmap (Bitmap::*cropped)(const QRect&) const;
    Bitmap (Bitmap::*blurred)(double) const;
    Bitmap (Bitmap::*sharpenedLuminance)(double, double) const;

    std::shared_ptr<ImageSource> (*openSource)(const QString&, const ImageSourceOptions&);
    std::shared_ptr<ImageSource> (*sourceFromData)(const QByteArray&, const ImageSourceOptions&);
    QString (ImageSource::*typeIdentifier)() const;
    int (ImageSource::*count)() const;
    QVariantMap (ImageSource::*properties)(int) const;
    Bitmap (ImageSource::*image)(int) const;
    Bitmap (ImageSource::*imageOnDemand)(int, int) const;

    bool (*canWrite)(const QString&);
    QStringList (*writableTypes)();
    void (ImageDestination::*addImage)(const Bitmap&, const QVariantMap&);
    bool (ImageDestination::*finalize)();
};

// The module, and its function that answers the table.
inline constexpr char kImageModule[] = "libscribora-image.so";
inline constexpr char kImageModuleCalls[] = "scribora_image_module_calls";
using ImageModuleEntry = const ImageModuleCalls* (*)();

// The module's table, the module loaded on the first call (any thread); null
// when it cannot be (the reason logged once), and every call then fails as
// a call on a null image would.
const ImageModuleCalls* imageModule();

} // namespace platform::image
