// Pages that show one picture: a JPEG stream embedded as it is (DCTDecode),
// or samples compressed with Flate, with their alpha as a soft mask.
#include "platform/pdf/PdfDocument.h"

#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfLog_p.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QUtil.hh>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace platform::pdf {

namespace {

// Larger pictures are no page a reader could show (and no sizes we multiply).
constexpr int kMaxImageSide = 1 << 16;

// Filled by jpegFacts from the frame header and an APP14 marker; jpegImage turns it into the image
// dictionary's size, colour space and, for Adobe CMYK, an inverted /Decode.
struct JpegFacts {
    int width = 0;
    int height = 0;
    int components = 0;
    bool adobe = false; // an Adobe marker: CMYK stored inverted
};

// The frame header and the Adobe marker, read from the markers before the
// scan; nullopt when the stream is no 8-bit JPEG with a known height.
std::optional<JpegFacts> jpegFacts(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return std::nullopt;
    JpegFacts facts;
    bool frame = false;
    qsizetype at = 2;
    // Each pass needs the two marker bytes and a two-byte length; the length counts itself, so a
    // segment spans 2 + length bytes from its 0xFF.
    while (at + 4 <= size) {
        if (bytes[at] != 0xFF)
            return std::nullopt;
        const unsigned char marker = bytes[at + 1];
        // Moving one byte lets the next pass read this 0xFF as the start of the marker.
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // TEM and the restart markers stand alone with no length field, so only their two bytes
        // are stepped over.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const int length = bytes[at + 2] << 8 | bytes[at + 3];
        // A length under 2, or one running past the end of the data, means the header cannot be
        // walked.
        if (length < 2 || at + 2 + length > size)
            return std::nullopt;
        const unsigned char* body = bytes + at + 4;
        const int bodyLength = length - 2;
        // Every frame-header marker from 0xC0 to 0xCF except DHT (C4), JPG (C8) and DAC (CC), so
        // baseline, progressive and lossless frames all count.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            // The body is precision, height and width (two bytes each, big-endian) and the
            // component count; only 8-bit precision is taken. For FF C0 00 11 08 01 E0 02 80 03
            // the height is 480, the width 640, components 3.
            if (bodyLength < 6 || body[0] != 8)
                return std::nullopt;
            facts.height = body[1] << 8 | body[2];
            facts.width = body[3] << 8 | body[4];
            facts.components = body[5];
            frame = true;
        } else if (marker == 0xEE && bodyLength >= 5 && std::equal(body, body + 5, "Adobe")) {
            facts.adobe = true;
        } else if (marker == 0xDA) {
            break;
        }
        at += 2 + length;
    }
    // A height of 0 (one given only later in the stream) and component counts other than 1, 3 or 4
    // give none.
    if (!frame || facts.width <= 0 || facts.height <= 0
        || (facts.components != 1 && facts.components != 3 && facts.components != 4))
        return std::nullopt;
    return facts;
}

QPDFObjectHandle deviceSpace(int colours)
{
    // Any count other than 1 or 4 is taken as RGB.
    return QPDFObjectHandle::newName(colours == 1 ? "/DeviceGray" : colours == 4 ? "/DeviceCMYK" : "/DeviceRGB");
}

QPDFObjectHandle colourSpace(QPDF& pdf, int colours, const QByteArray& profile)
{
    if (profile.isEmpty())
        return deviceSpace(colours);
    // The profile bytes go in unchecked; /N must match the picture's colour count, and /Alternate
    // names the device space to fall back on.
    QPDFObjectHandle icc = pdf.newStream(profile.toStdString());
    icc.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(colours));
    icc.getDict().replaceKey("/Alternate", deviceSpace(colours));
    return QPDFObjectHandle::newArray({QPDFObjectHandle::newName("/ICCBased"), icc});
}

QPDFObjectHandle imageDictionary(int width, int height, int bits, QPDFObjectHandle space)
{
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bits));
    dict.replaceKey("/ColorSpace", space);
    return dict;
}

// dict gets /Filter set, then each of its keys is copied onto the stream's own dictionary, leaving
// what newStream put there unless dict replaces it.
QPDFObjectHandle streamWith(QPDF& pdf, std::shared_ptr<Buffer> data, QPDFObjectHandle dict, const char* filter)
{
    QPDFObjectHandle stream = pdf.newStream(std::move(data));
    dict.replaceKey("/Filter", QPDFObjectHandle::newName(filter));
    for (const std::string& key : dict.getKeys())
        stream.getDict().replaceKey(key, dict.getKey(key));
    return stream;
}

QPDFObjectHandle jpegImage(QPDF& pdf, const PdfPageImage& image)
{
    const std::optional<JpegFacts> facts = jpegFacts(image.data);
    if (!facts)
        return {};
    QPDFObjectHandle dict
        = imageDictionary(facts->width, facts->height, 8, colourSpace(pdf, facts->components, image.iccProfile));
    // Adobe CMYK JPEGs store each ink inverted; a /Decode of [1 0 1 0 1 0 1 0] maps each component
    // back.
    if (facts->components == 4 && facts->adobe) {
        QPDFObjectHandle decode = QPDFObjectHandle::newArray();
        for (int i = 0; i < 4; ++i) {
            decode.appendItem(QPDFObjectHandle::newInteger(1));
            decode.appendItem(QPDFObjectHandle::newInteger(0));
        }
        dict.replaceKey("/Decode", decode);
    }
    // The JPEG bytes are copied unchanged; /DCTDecode leaves decoding them to the viewer.
    auto buffer = std::make_shared<Buffer>(size_t(image.data.size()));
    std::copy(image.data.cbegin(), image.data.cend(), reinterpret_cast<char*>(buffer->getBuffer()));
    return streamWith(pdf, std::move(buffer), dict, "/DCTDecode");
}

// Samples compressed as they are split: the colours and, when there is one,
// the alpha, each row by row, 16-bit samples made big-endian.
QPDFObjectHandle sampledImage(QPDF& pdf, const PdfPageImage& image)
{
    const int width = image.width, height = image.height, colours = image.colours, bytes = image.bits / 8;
    // The side limit keeps rowBytes * height within 64 bits: at most 65536 * 5 * 2 * 65536 bytes.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide
        || (colours != 1 && colours != 3 && colours != 4) || (image.bits != 8 && image.bits != 16))
        return {};
    const int samples = colours + (image.alpha ? 1 : 0);
    const qsizetype rowBytes = qsizetype(width) * samples * bytes;
    // The samples must be interleaved and tightly packed with no row padding, so the size is
    // exactly rowBytes times height: RGBA at 8 bits and width 100 needs 400 bytes a row.
    if (image.data.size() != rowBytes * height)
        return {};
    Pl_Buffer colourBuffer("image colours");
    Pl_Flate colourFlate("image colours", &colourBuffer, Pl_Flate::a_deflate);
    Pl_Buffer alphaBuffer("image alpha");
    Pl_Flate alphaFlate("image alpha", &alphaBuffer, Pl_Flate::a_deflate);
    // One row of each plane is built at a time, so beyond the compressed output only a row is
    // held.
    std::vector<unsigned char> colourRow(size_t(width) * colours * bytes), alphaRow(size_t(width) * bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(image.data.constData());
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + qsizetype(y) * rowBytes;
        unsigned char* colour = colourRow.data();
        unsigned char* alpha = alphaRow.data();
        for (int x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s, row += bytes) {
                // A pixel's colour samples go to the colour row and its last (alpha) sample to the
                // alpha row; the reference makes the matching cursor advance. For RGBA 8-bit, R G
                // B A R G B A becomes RGBRGB and AA.
                unsigned char*& to = s < colours ? colour : alpha;
                // A 16-bit sample is read in host order from an unaligned place and written
                // big-endian, the order PDF sample data is stored in.
                if (bytes == 2)
                    qToBigEndian(qFromUnaligned<quint16>(row), to);
                else
                    *to = *row;
                to += bytes;
            }
        colourFlate.write(colourRow.data(), colourRow.size());
        if (image.alpha)
            alphaFlate.write(alphaRow.data(), alphaRow.size());
    }
    colourFlate.finish();
    // Finished even when no alpha was written; its buffer is then not used.
    alphaFlate.finish();
    QPDFObjectHandle dict = imageDictionary(width, height, image.bits, colourSpace(pdf, colours, image.iccProfile));
    // The alpha becomes a gray soft mask of the same size and depth, compressed the same way.
    if (image.alpha)
        dict.replaceKey("/SMask",
                        streamWith(pdf, alphaBuffer.getBufferSharedPointer(),
                                   imageDictionary(width, height, image.bits, deviceSpace(1)), "/FlateDecode"));
    return streamWith(pdf, colourBuffer.getBufferSharedPointer(), dict, "/FlateDecode");
}

// The matrix that draws the unit square of the stored picture into rect as
// shown after the EXIF orientation (rect's sides already exchanged for 5-8).
std::string placement(const QRectF& rect, int orientation)
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    double m[6];
    // Each matrix sends the corners of the image's unit square to corners of rect; orientation 1
    // and any value outside 2 to 8 draw the picture as stored.
    switch (orientation) {
    case 2:
        m[0] = -w, m[1] = 0, m[2] = 0, m[3] = h, m[4] = x + w, m[5] = y;
        break;
    case 3:
        // Orientation 3 turns it half round: unit point (0, 0) lands at (x + w, y + h) and (1, 1)
        // at (x, y).
        m[0] = -w, m[1] = 0, m[2] = 0, m[3] = -h, m[4] = x + w, m[5] = y + h;
        break;
    case 4:
        m[0] = w, m[1] = 0, m[2] = 0, m[3] = -h, m[4] = x, m[5] = y + h;
        break;
    case 5:
        m[0] = 0, m[1] = -h, m[2] = -w, m[3] = 0, m[4] = x + w, m[5] = y + h;
        break;
    case 6:
        // Orientation 6 sends (u, v) to (x + w·v, y + h − h·u): (0, 0) lands at (x, y + h) and (1,
        // 0) at (x, y).
        m[0] = 0, m[1] = -h, m[2] = w, m[3] = 0, m[4] = x, m[5] = y + h;
        break;
    case 7:
        m[0] = 0, m[1] = h, m[2] = w, m[3] = 0, m[4] = x, m[5] = y;
        break;
    case 8:
        m[0] = 0, m[1] = h, m[2] = -w, m[3] = 0, m[4] = x + w, m[5] = y;
        break;
    default:
        m[0] = w, m[1] = 0, m[2] = 0, m[3] = h, m[4] = x, m[5] = y;
        break;
    }
    std::string content = "q";
    for (const double value : m)
        content += " " + QUtil::double_to_string(value, 4);
    // The content draws only /Im0, the name insertImagePage gives the picture in the page's
    // resources.
    return content + " cm /Im0 Do Q\n";
}

bool soundBox(const QRectF& box)
{
    // width() > 0 is false for NaN, so a NaN size is refused as well; infinite values fail the
    // isfinite checks.
    return box.width() > 0 && box.height() > 0 && std::isfinite(box.x()) && std::isfinite(box.y())
        && std::isfinite(box.width()) && std::isfinite(box.height());
}

QPDFObjectHandle boxArray(const QRectF& box)
{
    // QRectF's top is its smaller y, which becomes the lower-left y of the PDF rectangle; bottom
    // becomes the upper-right y.
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(box.left(), box.top(), box.right(), box.bottom()));
}

} // namespace

PdfPage PdfDocument::insertImagePage(int index, const PdfPageImage& image, const QRectF& rect, int orientation,
                                     const QRectF& mediaBox, const QRectF& cropBox)
{
    // The document must be open and every box must have a positive, finite size before anything is
    // added.
    if (!d->qpdf || !soundBox(rect) || !soundBox(mediaBox) || !soundBox(cropBox))
        return PdfPage();
    const int count = pageCount();
    // Out-of-range indexes are clamped: -3 inserts first, count + 5 appends.
    index = std::clamp(index, 0, count);
    QPDF& pdf = *d->qpdf;
    try {
        QPDFObjectHandle picture
            = image.kind == PdfPageImage::Kind::JPEG ? jpegImage(pdf, image) : sampledImage(pdf, image);
        if (!picture.isInitialized()) {
            qCInfo(lcPdf) << "picture not placed on a page: its data is not sound";
            return PdfPage();
        }
        QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", boxArray(mediaBox));
        // Without its own /CropBox a page crops to its media box, so the key is written only when
        // the two differ.
        if (cropBox != mediaBox)
            page.replaceKey("/CropBox", boxArray(cropBox));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", picture);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", pdf.newStream(placement(rect, orientation)));
        QPDFPageDocumentHelper helper(pdf);
        // Appending reports the page qpdf now lists last through markPageAppended; inserting goes
        // before the page now at index, so either way the new page ends up at index.
        if (index == count) {
            helper.addPage(QPDFPageObjectHelper(page), false);
            d->markPageAppended(pdf.getAllPages().back());
        } else {
            helper.addPageAt(QPDFPageObjectHelper(page), true, QPDFPageObjectHelper(d->pages()[size_t(index)]));
            d->markModified(true, false);
        }
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "picture page not made:" << e.what();
        // Streams made before the failure are already in the document, so it is marked modified
        // all the same.
        d->markModified();
        return PdfPage();
    }
    // The new page, looked up again through the document at the index it now holds.
    return page(index);
}

} // namespace platform::pdf
