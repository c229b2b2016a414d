/*
 * Read-only views over qpdf objects: PdfObject, PdfArray, PdfDictionary and PdfStream share one
 * handle pairing the qpdf object with an owner pointer, and wrap hands that owner to every child
 * reached. Every accessor runs through read, so a qpdf exception becomes an empty or none result
 * and a log line. Stream data goes into a BoundedBuffer that throws past a byte limit, and the
 * last filter picks the path: qpdf decodes ordinary filters, a JPEG or JPEG 2000 codec is left in
 * place, and fax or JBIG2 data goes to decodeFaxData or decodeJbig2Data once the filters before it
 * are undone. documentCatalog and pageResources make the first wrappers.
 */
#include "platform/pdf/PdfObject.h"

#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfImageFilters_p.h"
#include "platform/pdf/PdfLog_p.h"
#include "platform/pdf/PdfObject_p.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform::pdf {

// The end of a pipeline, with no next stage; with keep false it only counts, measuring data
// without storing it.
BoundedBuffer::BoundedBuffer(int64_t limit, bool keep)
    : Pipeline("bounded buffer", nullptr), m_limit(limit), m_keep(keep)
{
}

void BoundedBuffer::write(unsigned char const* data, size_t length)
{
    // Compared as m_limit - m_count so the sum cannot overflow: limit 10, count 8 and a write of 3
    // sees 3 > 2 and throws. Once over, each later write throws too.
    if (m_overflowed || int64_t(length) > m_limit - m_count) {
        m_overflowed = true;
        throw std::length_error("stream data above its limit");
    }
    m_count += int64_t(length);
    if (m_keep)
        m_bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
}

PdfObject wrapObject(QPDFObjectHandle object, std::shared_ptr<const void> owner)
{
    // A missing key and a null object both become an empty PdfObject, so callers see them alike.
    if (!object.isInitialized() || object.isNull())
        return {};
    // The owner travels with the handle, keeping what it points at alive as long as any wrapper
    // built from it.
    return PdfObject(std::make_shared<const PdfObject::Handle>(PdfObject::Handle{std::move(object), std::move(owner)}));
}

namespace {

using Handle = PdfObject::Handle;

// Children share their parent's owner.
PdfObject wrap(const Handle& parent, QPDFObjectHandle object) { return wrapObject(std::move(object), parent.owner); }

// Runs a read on the handle; any library exception gives the fallback.
template <typename Result, typename Read>
Result read(const std::shared_ptr<const Handle>& handle, Result fallback, Read readObject)
{
    // An empty wrapper gives the fallback without touching qpdf.
    if (!handle)
        return fallback;
    try {
        // qpdf may parse objects only when they are read, so damage can surface here as an
        // exception; it is logged and read as absent.
        return readObject(handle->object);
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "object unreadable, taken as absent:" << e.what();
        return fallback;
    }
}

// A value of one type: none for an object of another.
template <typename Is, typename Get> auto readScalar(const std::shared_ptr<const Handle>& handle, Is is, Get get)
{
    using Value = decltype(get(std::declval<QPDFObjectHandle&>()));
    // The type test runs first, so an object of another type gives none rather than being
    // converted.
    return read(handle, std::optional<Value>(), [&](QPDFObjectHandle object) -> std::optional<Value> {
        if (!is(object))
            return std::nullopt;
        return get(object);
    });
}

// PDF names and keys as qpdf spells them start with a slash.
QByteArray withoutSlash(const std::string& name)
{
    // "/Type" becomes "Type"; an empty name gives an empty array.
    return name.empty() ? QByteArray() : QByteArray(name.data() + 1, qsizetype(name.size()) - 1);
}

// The filter names of a stream, in the order they are applied. False when
// /Filter is neither a name nor an array of names.
bool filterNames(QPDFObjectHandle dictionary, std::vector<std::string>& names)
{
    QPDFObjectHandle filter = dictionary.getKey("/Filter");
    // No /Filter: true with nothing added, the data being stored unfiltered.
    if (filter.isNull())
        return true;
    if (filter.isName()) {
        names.push_back(filter.getName());
        return true;
    }
    if (!filter.isArray())
        return false;
    // Any item that is not a name rejects the whole list, though the names before it are already
    // appended.
    for (QPDFObjectHandle item : filter.aitems()) {
        if (!item.isName())
            return false;
        names.push_back(item.getName());
    }
    return true;
}

// Encoded image data (the bytes a fax or JBIG2 decoder reads) above this is
// no page's.
constexpr int64_t kMaxCodedImageBytes = 256 * 1024 * 1024;

std::optional<PdfDataFormat> imageCodecFormat(const std::string& filter)
{
    // /DCT is the abbreviation inline images use.
    if (filter == "/DCTDecode" || filter == "/DCT")
        return PdfDataFormat::JPEGEncoded;
    if (filter == "/JPXDecode")
        return PdfDataFormat::JPEG2000;
    return std::nullopt;
}

bool isFaxFilter(const std::string& filter) { return filter == "/CCITTFaxDecode" || filter == "/CCF"; }
bool isJbig2Filter(const std::string& filter) { return filter == "/JBIG2Decode"; }

// The stream's data through every filter qpdf applies without loss; none
// when a filter is left over (an image codec, CCITT, JBIG2) or fails.
std::optional<QByteArray> pipeDecoded(QPDFObjectHandle stream, int64_t maxBytes, qpdf_stream_decode_level_e level)
{
    BoundedBuffer buffer(maxBytes);
    bool filtered = false;
    // The overflow flag is checked as well, since a write past the limit is what ended the piping.
    if (!stream.pipeStreamData(&buffer, &filtered, 0, level, true) || buffer.overflowed())
        return std::nullopt;
    std::vector<std::string> names;
    // At a decoding level, qpdf reporting no filtering while the stream names filters means one it
    // does not decode; a stream with no filters passes.
    if (level != qpdf_dl_none && !filtered && (!filterNames(stream.getDict(), names) || !names.empty()))
        return std::nullopt;
    // Moved out, since the buffer goes with this call.
    return std::move(buffer.bytes());
}

// The filters before a last image codec, applied on a copy of the stream in
// a scratch document, so the document itself is never changed.
std::optional<QByteArray> decodeBeforeLastFilter(QPDFObjectHandle stream, int64_t maxBytes)
{
    // The stored bytes, with no filter applied.
    const std::optional<QByteArray> raw = pipeDecoded(stream, maxBytes, qpdf_dl_none);
    if (!raw)
        return std::nullopt;
    QPDFObjectHandle dictionary = stream.getDict();
    QPDFObjectHandle filters = dictionary.getKey("/Filter");
    QPDFObjectHandle parameters = dictionary.getKey("/DecodeParms");
    // Reached only with two or more filters, so /Filter is an array and kept is at least 1: for
    // [/ASCII85Decode /FlateDecode /DCTDecode] the first two are kept.
    const int kept = filters.getArrayNItems() - 1;
    QPDFObjectHandle keptFilters = QPDFObjectHandle::newArray();
    QPDFObjectHandle keptParameters = QPDFObjectHandle::newArray();
    for (int i = 0; i < kept; ++i) {
        keptFilters.appendItem(filters.getArrayItem(i));
        // DecodeParms lines up with the filters by position; without an array each kept filter
        // gets null parameters.
        keptParameters.appendItem(parameters.isArray() ? parameters.getArrayItem(i).unsafeShallowCopy()
                                                       : QPDFObjectHandle::newNull());
    }
    // The scratch document lives only for this call, so the original's streams stay as they were.
    QPDF scratch;
    scratch.emptyPDF();
    scratch.setSuppressWarnings(true);
    QPDFObjectHandle copy = scratch.newStream(std::string(raw->constData(), size_t(raw->size())));
    // The copy holds the raw bytes under just the kept filters, so piping it at the specialized
    // level undoes those and nothing more.
    copy.replaceStreamData(std::string(raw->constData(), size_t(raw->size())), keptFilters, keptParameters);
    return pipeDecoded(copy, maxBytes, qpdf_dl_specialized);
}

// The data before the last filter: as stored when it is the only one.
std::optional<QByteArray> dataBeforeLastFilter(QPDFObjectHandle stream, std::size_t filterCount, int64_t maxBytes)
{
    // With a single filter, the bytes as stored are that filter's input.
    if (filterCount == 1)
        return pipeDecoded(stream, maxBytes, qpdf_dl_none);
    return decodeBeforeLastFilter(stream, maxBytes);
}

// The DecodeParms of the last of filterCount filters; null without.
QPDFObjectHandle lastFilterParameters(QPDFObjectHandle dictionary, std::size_t filterCount)
{
    QPDFObjectHandle parameters = dictionary.getKey("/DecodeParms");
    // Inline images spell it /DP.
    if (parameters.isNull())
        parameters = dictionary.getKey("/DP"); // inline images
    if (parameters.isArray())
        parameters = parameters.getArrayItem(int(filterCount) - 1);
    return parameters.isDictionary() ? parameters : QPDFObjectHandle::newNull();
}

int64_t integerEntry(QPDFObjectHandle dictionary, const char* key, int64_t fallback)
{
    QPDFObjectHandle value = dictionary.isDictionary() ? dictionary.getKey(key) : QPDFObjectHandle::newNull();
    // A missing key, a value that is not an integer, or no dictionary at all gives the fallback.
    return value.isInteger() ? int64_t(value.getIntValue()) : fallback;
}

bool booleanEntry(QPDFObjectHandle dictionary, const char* key)
{
    QPDFObjectHandle value = dictionary.isDictionary() ? dictionary.getKey(key) : QPDFObjectHandle::newNull();
    // Only a boolean true counts; anything else reads as false.
    return value.isBool() && value.getBoolValue();
}

std::optional<QByteArray> faxDecoded(QPDFObjectHandle stream, std::size_t filterCount, int64_t maxBytes)
{
    // The coded bytes are bounded by kMaxCodedImageBytes, not maxBytes, which bounds only the
    // decoded samples.
    const std::optional<QByteArray> coded = dataBeforeLastFilter(stream, filterCount, kMaxCodedImageBytes);
    if (!coded)
        return std::nullopt;
    QPDFObjectHandle parameters = lastFilterParameters(stream.getDict(), filterCount);
    FaxParameters fax;
    fax.k = integerEntry(parameters, "/K", fax.k);
    fax.columns = integerEntry(parameters, "/Columns", fax.columns);
    // Without Rows the image's height (libtiff would go on past the data).
    QPDFObjectHandle dictionary = stream.getDict();
    // Rows falls back to /Height, then /H, then 0: with no Rows and a Height of 2200, 2200 rows
    // are decoded.
    const int64_t height = integerEntry(dictionary, "/Height", integerEntry(dictionary, "/H", fax.rows));
    fax.rows = integerEntry(parameters, "/Rows", height);
    fax.blackIs1 = booleanEntry(parameters, "/BlackIs1");
    fax.encodedByteAlign = booleanEntry(parameters, "/EncodedByteAlign");
    return decodeFaxData(*coded, fax, maxBytes);
}

std::optional<QByteArray> jbig2Decoded(QPDFObjectHandle stream, std::size_t filterCount, int64_t maxBytes)
{
    const std::optional<QByteArray> coded = dataBeforeLastFilter(stream, filterCount, kMaxCodedImageBytes);
    if (!coded)
        return std::nullopt;
    QPDFObjectHandle parameters = lastFilterParameters(stream.getDict(), filterCount);
    QPDFObjectHandle globalsStream
        = parameters.isDictionary() ? parameters.getKey("/JBIG2Globals") : QPDFObjectHandle::newNull();
    QByteArray globals;
    if (globalsStream.isStream()) {
        // The globals stream is decoded through its own filters; if that fails no page is given,
        // while absent globals leave an empty array.
        const std::optional<QByteArray> data = pipeDecoded(globalsStream, kMaxCodedImageBytes, qpdf_dl_specialized);
        if (!data)
            return std::nullopt;
        globals = *data;
    }
    return decodeJbig2Data(*coded, globals, maxBytes);
}

} // namespace

PdfObject::PdfObject(std::shared_ptr<const Handle> handle) : m_handle(std::move(handle)) { }

PdfObjectType PdfObject::type() const
{
    // Type codes not listed, and an empty or unreadable handle, give Null.
    return read(m_handle, PdfObjectType::Null, [](QPDFObjectHandle object) {
        switch (object.getTypeCode()) {
        case ::ot_boolean:
            return PdfObjectType::Boolean;
        case ::ot_integer:
            return PdfObjectType::Integer;
        case ::ot_real:
            return PdfObjectType::Real;
        case ::ot_name:
            return PdfObjectType::Name;
        case ::ot_string:
            return PdfObjectType::String;
        case ::ot_array:
            return PdfObjectType::Array;
        case ::ot_dictionary:
            return PdfObjectType::Dictionary;
        case ::ot_stream:
            return PdfObjectType::Stream;
        default:
            return PdfObjectType::Null;
        }
    });
}

PdfObjectId PdfObject::id() const
{
    return read(m_handle, PdfObjectId{}, [](QPDFObjectHandle object) {
        const QPDFObjGen objGen = object.getObjGen();
        return PdfObjectId{objGen.getObj(), objGen.getGen()};
    });
}

std::optional<bool> PdfObject::asBoolean() const
{
    return readScalar(
        m_handle, [](QPDFObjectHandle& o) { return o.isBool(); }, [](QPDFObjectHandle& o) { return o.getBoolValue(); });
}

std::optional<int64_t> PdfObject::asInteger() const
{
    return readScalar(
        m_handle, [](QPDFObjectHandle& o) { return o.isInteger(); },
        [](QPDFObjectHandle& o) { return int64_t(o.getIntValue()); });
}

std::optional<double> PdfObject::asNumber() const
{
    // Integers and reals alike, as a double.
    return readScalar(
        m_handle, [](QPDFObjectHandle& o) { return o.isNumber(); },
        [](QPDFObjectHandle& o) { return o.getNumericValue(); });
}

std::optional<QByteArray> PdfObject::asName() const
{
    return readScalar(
        m_handle, [](QPDFObjectHandle& o) { return o.isName(); },
        [](QPDFObjectHandle& o) { return withoutSlash(o.getName()); });
}

std::optional<QByteArray> PdfObject::asString() const
{
    return readScalar(
        m_handle, [](QPDFObjectHandle& o) { return o.isString(); },
        [](QPDFObjectHandle& o) {
            // The string's bytes as qpdf holds them, with no text conversion.
            const std::string value = o.getStringValue();
            return QByteArray(value.data(), qsizetype(value.size()));
        });
}

std::optional<PdfArray> PdfObject::asArray() const
{
    // An empty or unreadable object types as Null here and gives none; otherwise the same handle
    // is seen as an array.
    if (type() != PdfObjectType::Array)
        return std::nullopt;
    return PdfArray(*this);
}

std::optional<PdfDictionary> PdfObject::asDictionary() const
{
    if (type() != PdfObjectType::Dictionary)
        return std::nullopt;
    return PdfDictionary(*this);
}

std::optional<PdfStream> PdfObject::asStream() const
{
    if (type() != PdfObjectType::Stream)
        return std::nullopt;
    return PdfStream(*this);
}

int64_t PdfArray::count() const
{
    return read(m_handle, int64_t(0), [](QPDFObjectHandle object) {
        // Zero for anything that is not an array.
        return object.isArray() ? int64_t(object.getArrayNItems()) : int64_t(0);
    });
}

PdfObject PdfArray::object(int64_t index) const
{
    return read(m_handle, PdfObject(), [&](QPDFObjectHandle object) {
        // Bounds are checked in 64 bits before the index is narrowed to int.
        if (!object.isArray() || index < 0 || index >= int64_t(object.getArrayNItems()))
            return PdfObject();
        return wrap(*m_handle, object.getArrayItem(int(index)));
    });
}

std::optional<PdfArray> PdfArray::arrayAt(int64_t index) const { return object(index).asArray(); }
std::optional<PdfDictionary> PdfArray::dictionaryAt(int64_t index) const { return object(index).asDictionary(); }
std::optional<PdfStream> PdfArray::streamAt(int64_t index) const { return object(index).asStream(); }

QList<QByteArray> PdfDictionary::keys() const
{
    return read(m_handle, QList<QByteArray>(), [](QPDFObjectHandle object) {
        QList<QByteArray> keys;
        if (!object.isDictionary())
            return keys;
        // Each key loses its slash; the order is the one qpdf gives.
        for (const std::string& key : object.getKeys())
            keys.append(withoutSlash(key));
        return keys;
    });
}

PdfObject PdfDictionary::object(const char* key) const
{
    return read(m_handle, PdfObject(), [&](QPDFObjectHandle object) {
        if (!object.isDictionary())
            return PdfObject();
        // Keys are passed without the slash, which is added here: "Type" looks up "/Type". An
        // absent key gives an empty PdfObject.
        return wrap(*m_handle, object.getKey(std::string("/") + key));
    });
}

std::optional<PdfArray> PdfDictionary::array(const char* key) const { return object(key).asArray(); }
std::optional<PdfDictionary> PdfDictionary::dictionary(const char* key) const { return object(key).asDictionary(); }
std::optional<PdfStream> PdfDictionary::stream(const char* key) const { return object(key).asStream(); }

PdfDictionary PdfStream::dictionary() const
{
    return read(m_handle, PdfDictionary(), [&](QPDFObjectHandle object) {
        if (!object.isStream())
            return PdfDictionary();
        // The dictionary shares the stream's owner.
        return PdfDictionary(wrap(*m_handle, object.getDict()));
    });
}

std::optional<PdfStreamData> PdfStream::copyData(int64_t maxBytes) const
{
    return read(m_handle, std::optional<PdfStreamData>(), [&](QPDFObjectHandle object) -> std::optional<PdfStreamData> {
        std::vector<std::string> filters;
        if (!object.isStream() || !filterNames(object.getDict(), filters))
            return std::nullopt;
        // Only the last filter decides how the data is decoded.
        const std::string last = filters.empty() ? std::string() : filters.back();
        const std::optional<PdfDataFormat> codec = imageCodecFormat(last);
        std::optional<QByteArray> bytes;
        // For JPEG or JPEG 2000 the codec's input is returned with its format for the caller to
        // decode: [/FlateDecode /DCTDecode] gives the JPEG bytes marked JPEGEncoded.
        if (codec)
            bytes = dataBeforeLastFilter(object, filters.size(), maxBytes);
        else if (isFaxFilter(last))
            bytes = faxDecoded(object, filters.size(), maxBytes);
        else if (isJbig2Filter(last))
            bytes = jbig2Decoded(object, filters.size(), maxBytes);
        else
            bytes = pipeDecoded(object, maxBytes, qpdf_dl_specialized);
        if (!bytes)
            return std::nullopt;
        // Fax and JBIG2 samples and fully decoded data are all marked Raw.
        return PdfStreamData{std::move(*bytes), codec.value_or(PdfDataFormat::Raw)};
    });
}

std::optional<QByteArray> PdfStream::copyRawData(int64_t maxBytes) const
{
    return read(m_handle, std::optional<QByteArray>(), [&](QPDFObjectHandle object) -> std::optional<QByteArray> {
        if (!object.isStream())
            return std::nullopt;
        // The stored bytes, with their filters still applied.
        return pipeDecoded(object, maxBytes, qpdf_dl_none);
    });
}

PdfDictionary documentCatalog(const PdfDocument& document)
{
    const PdfDocument::Impl& impl = document.impl();
    if (!impl.qpdf)
        return {};
    try {
        // The document itself is the owner, so the catalogue and everything reached from it keep
        // the document alive.
        return wrapObject(impl.qpdf->getRoot(), document.shared_from_this()).asDictionary().value_or(PdfDictionary());
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "document catalogue unreadable:" << e.what();
        return {};
    }
}

PdfDictionary pageResources(const PdfPage& page)
{
    const std::shared_ptr<PdfDocument> document = page.document();
    if (!document)
        return {};
    try {
        QPDFObjectHandle object = document->impl().pageObject(page);
        if (!object.isInitialized())
            return {};
        // getAttribute also finds /Resources inherited from the page tree above the page.
        QPDFObjectHandle resources = QPDFPageObjectHelper(object).getAttribute("/Resources", false);
        return wrapObject(resources, document).asDictionary().value_or(PdfDictionary());
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "page resources unreadable:" << e.what();
        return {};
    }
}

} // namespace platform::pdf
