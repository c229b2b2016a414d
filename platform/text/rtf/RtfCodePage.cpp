/*
 * Turns RTF charset numbers and Windows code page numbers into decoded text. codePageForCharset
 * maps a charset number to a code page number, namesForCodePage lists the converter names to try
 * for that number, and CodePageDecoder builds one QStringDecoder per code page on first use and
 * keeps it, keeping a failed lookup as a null entry as well. decode falls back first to code page
 * 1252 and then to decodeWindows1252, so every call returns text for any code page number.
 */
#include "platform/text/rtf/RtfCodePage_p.h"

#include "platform/text/Windows1252.h"

#include <QList>
#include <QStringDecoder>

namespace platform::text {

// A charset without its own case gives 0, and callers treat 0 as "no code page of its own, use the
// document's". For example, 204 gives 1251, and 178, 179 and 180 all give 1256.
int codePageForCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000; // Mac Roman
    case 78:
        return 10001; // Mac Japanese
    case 79:
        return 10003; // Mac Korean
    case 80:
        return 10008; // Mac Simplified Chinese
    case 81:
        return 10002; // Mac Traditional Chinese
    case 83:
        return 10005; // Mac Hebrew
    case 84:
        return 10004; // Mac Arabic
    case 85:
        return 10006; // Mac Greek
    case 86:
        return 10081; // Mac Turkish
    case 87:
        return 10021; // Mac Thai
    case 88:
        return 10029; // Mac Central European
    case 89:
        return 10007; // Mac Cyrillic
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
    case 179:
    case 180:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0; // 0 ANSI, 1 default, 2 symbol and unknown sets
    }
}

namespace {

// Names the converter knows for a code page, most specific first.
QList<QByteArray> namesForCodePage(int codePage)
{
    // The returned names are tried in order, and the first one the converter accepts is used.
    // Numbers without a case fall through to the range check and then to generated names.
    switch (codePage) {
    case 10000:
        return {"macintosh"};
    case 10001:
        return {"x-mac-japanese", "Shift_JIS"};
    case 10002:
        return {"x-mac-trad-chinese", "Big5"};
    case 10003:
        return {"x-mac-korean", "EUC-KR"};
    case 10004:
        return {"x-mac-arabic"};
    case 10005:
        return {"x-mac-hebrew"};
    case 10006:
        return {"x-mac-greek"};
    case 10007:
        return {"x-mac-cyrillic"};
    case 10008:
        return {"x-mac-simp-chinese", "GB2312"};
    case 10021:
        return {"x-mac-thai", "windows-874"};
    case 10029:
        return {"x-mac-ce"};
    case 10079:
        return {"x-mac-icelandic"};
    case 10081:
        return {"x-mac-turkish"};
    case 932:
        return {"windows-31j", "Shift_JIS"};
    case 936:
        return {"GBK"};
    case 949:
        return {"windows-949", "EUC-KR"};
    case 950:
        return {"windows-950", "Big5"};
    case 1361:
        return {"windows-1361", "ibm-1361"};
    case 20127:
        return {"US-ASCII"};
    case 20866:
        return {"KOI8-R"};
    case 21866:
        return {"KOI8-U"};
    case 51932:
        return {"EUC-JP"};
    case 51949:
        return {"EUC-KR"};
    case 54936:
        return {"GB18030"};
    case 65001:
        return {"UTF-8"};
    default:
        break;
    }
    // Maps the 28591 to 28606 range onto ISO-8859 part numbers by subtracting 28590; for example
    // 28595 gives "ISO-8859-5".
    if (codePage >= 28591 && codePage <= 28606)
        return {"ISO-8859-" + QByteArray::number(codePage - 28590)};
    // Any other number yields three spellings built from its digits; for example 1251 gives
    // "windows-1251", "cp1251" and "ibm-1251".
    const QByteArray n = QByteArray::number(codePage);
    return {"windows-" + n, "cp" + n, "ibm-" + n};
}

} // namespace

CodePageDecoder::CodePageDecoder() = default;
CodePageDecoder::~CodePageDecoder() = default;

// Returns a pointer owned by m_decoders, or null when no name is accepted or codePage is zero or
// negative. Later calls with the same number return the same entry without trying the names again.
QStringDecoder* CodePageDecoder::decoderFor(int codePage)
{
    auto found = m_decoders.find(codePage);
    if (found != m_decoders.end())
        return found->second.get();
    std::unique_ptr<QStringDecoder> decoder;
    if (codePage > 0) {
        for (const QByteArray& name : namesForCodePage(codePage)) {
            // Stateless, so each decode call starts afresh and a byte sequence cut off at the end
            // of one call is not joined to the next call.
            auto candidate = std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
            if (candidate->isValid()) {
                decoder = std::move(candidate);
                break;
            }
        }
    }
    QStringDecoder* result = decoder.get();
    // A null decoder is stored as well, so a code page no name fits is looked up only once.
    m_decoders.emplace(codePage, std::move(decoder));
    return result;
}

// Tries the requested code page, then 1252, then the fixed 1252 table. Example: code page 0 has no
// decoder, so 1252 is tried next.
QString CodePageDecoder::decode(int codePage, QByteArrayView bytes)
{
    QStringDecoder* decoder = decoderFor(codePage);
    if (!decoder && codePage != 1252)
        decoder = decoderFor(1252);
    if (decoder)
        return decoder->decode(bytes);
    // No converter at all: the code page's own table.
    return decodeWindows1252(bytes);
}

} // namespace platform::text
