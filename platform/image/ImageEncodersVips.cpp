/*
 * Encodes frames with libvips's savers for the types in kVipsTypes, choosing the saver by file
 * suffix. Each frame is first converted to a model, alpha and depth the type keeps. It is then
 * copied into a VImage with its resolution in pixels per millimetre, the decoder's metadata
 * removed and its profile attached. Several frames are stacked into one tall image with a page
 * height; the fax type is thresholded to black and white. Save options come from the first image's
 * properties.
 */
#include "platform/image/Bitmap_p.h"
#include "platform/image/ImageEncoders_p.h"
#include "platform/image/ImageLibraries_p.h"
#include "platform/image/ImagePropertyKeys.h"

#include <cmath>
#include <cstring>

using vips::VImage;

namespace platform::image {

namespace {

struct VipsType {
    const char* uti;
    const char* suffix; // picks libvips's saver
};

// public.fax shares the .tif suffix with public.tiff, so it goes through the same TIFF saver. Only
// saveOptions and the threshold in encodeWithVips make it a fax.
const VipsType kVipsTypes[] = {
    {"public.jpeg", ".jpg"}, {"public.png", ".png"},       {"com.compuserve.gif", ".gif"},
    {"public.tiff", ".tif"}, {"public.jpeg-2000", ".jp2"}, {"org.webmproject.webp", ".webp"},
    {"public.fax", ".tif"},
};

// The models each type keeps; anything else is converted to the first.
bool keepsCMYK(const QString& type) { return type == u"public.jpeg" || type == u"public.tiff"; }

bool keepsAlpha(const QString& type) { return type != u"public.jpeg" && type != u"public.fax"; }

bool keeps16Bits(const QString& type)
{
    return type == u"public.png" || type == u"public.tiff" || type == u"public.jpeg-2000";
}

// The frame in a model and depth the saver takes.
Bitmap suited(const Bitmap& frame, const QString& type)
{
    // Fax bypasses the rules below: whatever the frame is, it becomes gray with no alpha, ready
    // for the threshold that makes it black and white.
    if (type == u"public.fax")
        return frame.withoutAlpha().convertedTo(ColorModel::Gray);
    ColorModel model = frame.colorModel();
    if (model == ColorModel::CMYK && !keepsCMYK(type))
        model = ColorModel::RGB;
    // GIF and WebP take gray in as RGB. Worked example: a 16-bit gray frame with alpha for WebP
    // comes out RGB with alpha at 8 bits, while the same frame for PNG stays gray with alpha at 16
    // bits.
    if (model == ColorModel::Gray && (type == u"com.compuserve.gif" || type == u"org.webmproject.webp"))
        model = ColorModel::RGB;
    const Bitmap ready = keepsAlpha(type) ? frame : frame.withoutAlpha();
    // Depth is tested on the original frame: a Float frame saved as TIFF becomes UInt16, and saved
    // as JPEG it becomes UInt8.
    const SampleFormat format
        = frame.sampleFormat() != SampleFormat::UInt8 && keeps16Bits(type) ? SampleFormat::UInt16 : SampleFormat::UInt8;
    return ready.convertedTo(model, format);
}

// The fields a decoder attached to the pixels (Exif and its entries, XMP,
// IPTC, orientation, comments) stay behind: the savers would write them,
// so a source's camera, place and orientation would reach a file whose
// properties say nothing of them. The profile stays, and so do libvips's own
// settings: the decoder's one thread above all (see ImageSource).
bool keptField(const char* name)
{
    return std::strcmp(name, VIPS_META_ICC_NAME) == 0 || std::strcmp(name, VIPS_META_CONCURRENCY) == 0
        || std::strncmp(name, "vips-", 5) == 0;
}

void dropDecodedMetadata(VImage& image)
{
    // vips_image_get_fields returns a null-terminated list that the caller owns; it is freed with
    // g_strfreev after every unwanted field has been removed.
    gchar** fields = vips_image_get_fields(image.get_image());
    for (gchar** field = fields; *field; ++field)
        if (!keptField(*field))
            vips_image_remove(image.get_image(), *field);
    g_strfreev(fields);
}

VImage vipsImageOf(const Bitmap& bitmap)
{
    // copy makes a new image, so the resolution set here and the fields removed below belong to
    // the encoded image and not to the bitmap's. Resolution goes in as pixels per millimetre: 300
    // dpi is 300 / 25.4, about 11.81.
    VImage image = bitmap.impl().readable().copy(VImage::option()
                                                     ->set("xres", bitmap.dpiX() / kMillimetresPerInch)
                                                     ->set("yres", bitmap.dpiY() / kMillimetresPerInch));
    dropDecodedMetadata(image);
    // The profile is set again from the bitmap, so a profile the bitmap holds replaces any the
    // decoder left on the pixels.
    if (!bitmap.iccProfile().isEmpty())
        vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, bitmap.iccProfile().constData(),
                                 static_cast<size_t>(bitmap.iccProfile().size()));
    return image;
}

// Maps TIFF compression codes to libvips's options: 8 and 32946 both mean Deflate, 7 means JPEG,
// and any unlisted code gives no compression.
VipsForeignTiffCompression vipsCompression(int code)
{
    switch (code) {
    case 5:
        return VIPS_FOREIGN_TIFF_COMPRESSION_LZW;
    case 7:
        return VIPS_FOREIGN_TIFF_COMPRESSION_JPEG;
    case 8:
    case 32946:
        return VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE;
    case 32773:
        return VIPS_FOREIGN_TIFF_COMPRESSION_PACKBITS;
    default:
        return VIPS_FOREIGN_TIFF_COMPRESSION_NONE;
    }
}

vips::VOption* saveOptions(const QString& type, const VImage& image, const QVariantMap& properties)
{
    auto options = VImage::option();
    // Quality goes only to the JPEG, JPEG 2000 and WebP savers; no other type gets a Q option.
    if (type == u"public.jpeg" || type == u"public.jpeg-2000" || type == u"org.webmproject.webp")
        options->set("Q", qualityOf(properties));
    // JPEG 2000 keeps the samples' own depth: its saver has no option for it.
    if (type == u"public.png")
        options->set("bitdepth", image.format() == VIPS_FORMAT_USHORT ? 16 : 8);
    if (type == u"public.tiff")
        options->set("compression", vipsCompression(tiffCompressionOf(properties)))
            ->set("resunit", VIPS_FOREIGN_TIFF_RESUNIT_INCH);
    // Fax is written as CCITT Group 4 at one bit a sample, which relies on the black-and-white
    // image made in encodeWithVips.
    if (type == u"public.fax")
        options->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_CCITTFAX4)
            ->set("bitdepth", 1)
            ->set("resunit", VIPS_FOREIGN_TIFF_RESUNIT_INCH);
    return options;
}

} // namespace

bool vipsWrites(const QString& type)
{
    for (const VipsType& entry : kVipsTypes)
        if (type == QLatin1StringView(entry.uti))
            return true;
    return false;
}

QByteArray encodeWithVips(const EncodeJob& job)
{
    const char* suffix = nullptr;
    for (const VipsType& entry : kVipsTypes)
        if (job.type == QLatin1StringView(entry.uti))
            suffix = entry.suffix;
    // An unknown type or no frames returns empty data without setting job.error.
    if (!suffix || job.frames.isEmpty())
        return {};
    try {
        QList<Bitmap> frames;
        for (const Bitmap& frame : job.frames) {
            const Bitmap ready = suited(frame, job.type);
            if (ready.isNull()) {
                *job.error = QStringLiteral("the image cannot be brought to a model the type takes");
                return {};
            }
            frames << ready;
        }
        VImage image = vipsImageOf(frames.first());
        // Worked example: three frames of 100 by 50 are joined one per row into a 100 by 150 image
        // with page-height 50, which the savers read as three pages.
        if (frames.size() > 1) {
            // Frames of an animation stand one under the other, all of one size.
            std::vector<VImage> pages;
            for (const Bitmap& frame : frames) {
                // Only size and colour model are checked, against the first frame and after
                // suited; any mismatch stops the whole encode.
                if (frame.width() != frames.first().width() || frame.height() != frames.first().height()
                    || frame.colorModel() != frames.first().colorModel()) {
                    *job.error = QStringLiteral("the frames differ in size or colour model");
                    return {};
                }
                pages.push_back(frame.impl().readable());
            }
            // The joined image takes the first frame's resolution, and its metadata is dropped
            // again because arrayjoin builds it from the frames' own images, not from the first
            // image made above.
            image = VImage::arrayjoin(pages, VImage::option()->set("across", 1))
                        .copy(VImage::option()
                                  ->set("xres", frames.first().dpiX() / kMillimetresPerInch)
                                  ->set("yres", frames.first().dpiY() / kMillimetresPerInch));
            dropDecodedMetadata(image);
            image.set("page-height", frames.first().height());
        }
        // Samples above 127 become 255 and the rest 0, so a gray of 128 turns white and 127 black.
        // The B_W interpretation marks the image as bilevel for the saver.
        if (job.type == u"public.fax")
            image = (image > 127).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
        void* buffer = nullptr;
        size_t size = 0;
        // The saver allocates the output with GLib. Its bytes are copied into the QByteArray and
        // the buffer is then freed with g_free.
        image.write_to_buffer(suffix, &buffer, &size, saveOptions(job.type, image, job.properties.first()));
        QByteArray data(static_cast<const char*>(buffer), static_cast<qsizetype>(size));
        g_free(buffer);
        return data;
    } catch (const vips::VError& error) {
        *job.error = QString::fromUtf8(error.what()) + u' ' + takeVipsError();
        return {};
    }
}

} // namespace platform::image
