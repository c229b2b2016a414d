/*
 * Encodes frames in three ways: as a multi-page TIFF with libtiff, as an ICNS icon through Qt's
 * image writer, and as a PDF with one page per frame through QPdfWriter. For TIFF, each frame
 * becomes its own directory in a file inside a temporary folder, and that file is then read back
 * into memory. ICNS and PDF write into a QBuffer over the array that is returned. Each entry point
 * returns empty data on the failures it detects and sets job.error for them.
 */
#include "platform/image/ImageEncoders_p.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <tiffio.h>

#include <vector>

namespace platform::image {

namespace {

// Writes one frame as one TIFF directory: the tags first, then every row as a scanline, then
// TIFFWriteDirectory closes the page so the next call starts a new one. index and count go into
// the page-number tag. Returns false when the pixel buffer has the wrong size or any libtiff write
// fails.
bool writeTiffPage(TIFF* tiff, const Bitmap& frame, int compression, int index, int count)
{
    const bool cmyk = frame.colorModel() == ColorModel::CMYK;
    const bool gray = frame.colorModel() == ColorModel::Gray;
    const int samples = frame.samplesPerPixel();
    const int bits = frame.bitsPerSample();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(frame.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(frame.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT,
                 uint16_t(frame.sampleFormat() == SampleFormat::Float ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 uint16_t(cmyk       ? PHOTOMETRIC_SEPARATED
                              : gray ? PHOTOMETRIC_MINISBLACK
                                     : PHOTOMETRIC_RGB));
    // Alpha is declared as one extra sample: associated when the pixels are premultiplied,
    // unassociated otherwise, so a reader knows whether colour was already multiplied by it.
    if (frame.hasAlpha()) {
        const uint16_t extra = frame.isPremultiplied() ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(frame.dpiX()));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(frame.dpiY()));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Only the codes 5, 8 and 32773 select LZW, Deflate and PackBits. Any other value, including
    // none given, writes the page uncompressed.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                 uint16_t(compression == 5           ? COMPRESSION_LZW
                              : compression == 8     ? COMPRESSION_ADOBE_DEFLATE
                              : compression == 32773 ? COMPRESSION_PACKBITS
                                                     : COMPRESSION_NONE));
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(index), uint16_t(count));
    if (!frame.iccProfile().isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(frame.iccProfile().size()), frame.iccProfile().constData());
    const QByteArray pixels = frame.pixels();
    // Rows are packed with no padding. A 100-pixel RGBA frame at 16 bits gives 100 * 4 * 16 / 8 =
    // 800 bytes a row, and the buffer must be exactly 800 * height bytes or the page is refused.
    const qsizetype rowBytes = qsizetype(frame.width()) * samples * bits / 8;
    if (pixels.size() != rowBytes * frame.height())
        return false;
    // Each row is copied into a scratch buffer because TIFFWriteScanline takes a writable pointer,
    // while the frame's pixel data is const.
    std::vector<char> row(static_cast<size_t>(rowBytes));
    for (int y = 0; y < frame.height(); ++y) {
        std::memcpy(row.data(), pixels.constData() + rowBytes * y, size_t(rowBytes));
        if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0)
            return false;
    }
    return TIFFWriteDirectory(tiff) != 0;
}

} // namespace

QByteArray encodeTiffPages(const EncodeJob& job)
{
    // libtiff writes a file; it is read back into memory at once.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *job.error = QStringLiteral("no temporary folder");
        return {};
    }
    const QString path = folder.filePath(QStringLiteral("pages.tif"));
    // QFile::encodeName turns the path into the file system's byte encoding, which is what
    // libtiff's open takes.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff) {
        *job.error = QStringLiteral("the TIFF file cannot be made");
        return {};
    }
    bool ok = true;
    // Stops at the first page that fails. Each page takes its compression from the properties
    // entry of the same index, so properties needs at least one entry per frame.
    for (int i = 0; ok && i < job.frames.size(); ++i)
        ok = writeTiffPage(tiff, job.frames[i], tiffCompressionOf(job.properties[i]), i, int(job.frames.size()));
    // The TIFF is closed before the file is opened for reading, so libtiff has flushed everything.
    // The temporary folder and its file go away when folder leaves scope, after readAll has copied
    // them.
    TIFFClose(tiff);
    QFile file(path);
    if (!ok || !file.open(QIODevice::ReadOnly)) {
        *job.error = QStringLiteral("a page could not be written");
        return {};
    }
    return file.readAll();
}

QByteArray encodeIcns(const EncodeJob& job)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "icns");
    // Only the first frame becomes the icon, converted to ARGB32 first. A null image or a refused
    // write reports the writer's own message.
    const QImage image = job.frames.first().toQImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || !writer.write(image)) {
        *job.error = writer.errorString();
        return {};
    }
    return data;
}

QByteArray encodePdf(const EncodeJob& job)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // painter units are points
    writer.setPageMargins(QMarginsF());
    QPainter painter;
    for (int i = 0; i < job.frames.size(); ++i) {
        const Bitmap& frame = job.frames[i];
        const QSizeF points = frame.sizeInPoints();
        // The page size is set before begin or newPage, so each page takes the size in points of
        // its own frame. The first frame opens the painter; every later frame asks for a new page.
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        if (i == 0 ? !painter.begin(&writer) : !writer.newPage()) {
            *job.error = QStringLiteral("the PDF page cannot be made");
            return {};
        }
        const QImage image = frame.toQImage();
        if (image.isNull()) {
            *job.error = QStringLiteral("the image cannot be drawn");
            return {};
        }
        // The image is drawn over the whole page, from its corner to the frame's size in points.
        painter.drawImage(QRectF(QPointF(), points), image);
    }
    // Ending the painter finishes the PDF into data, and the array is returned only after that.
    painter.end();
    return data;
}

} // namespace platform::image
