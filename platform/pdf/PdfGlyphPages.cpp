#include "platform/pdf/PdfGlyphPages.h"

#include "platform/pdf/PdfDocument_p.h"
#include "platform/pdf/PdfLog_p.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

namespace platform::pdf {

namespace {

// Codes and glyph indexes are two bytes.
constexpr int kMaxCode = 0xFFFF;
// A glyph's advance where the font gives none, thousandths of the size.
constexpr int kDefaultWidth = 1000;
// zlib's default level, the painter's own: the faster levels make the pages
// a fifth larger or more. Each thread compresses the pages it writes.
constexpr int kContentCompression = 6;

// Decimals of the numbers content writes: positions in 64ths of a unit, a
// layout's steps, exactly; string adjustments, the difference between such
// a position and one of the font's widths, exactly at the usual sizes. The
// readers' own heuristics (where a word or column ends) then see the
// glyphs exactly where the layout put them.
constexpr int kDecimals = 6;
constexpr int kAdjustmentDecimals = 7;

// Numbers as content writes them: fixed point, no trailing zeros.
QByteArray numberText(double value, int decimals = kDecimals)
{
    QByteArray number = QByteArray::number(value, 'f', decimals);
    if (number.contains('.')) {
        while (number.endsWith('0'))
            number.chop(1);
        if (number.endsWith('.'))
            number.chop(1);
    }
    return number == "-0" ? QByteArray("0") : number;
}

void appendNumber(std::string& out, double value)
{
    const QByteArray number = numberText(value);
    out.append(number.constData(), size_t(number.size()));
}

void appendHex(std::string& out, int code)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[(code >> 12) & 0xF];
    out += digits[(code >> 8) & 0xF];
    out += digits[(code >> 4) & 0xF];
    out += digits[code & 0xF];
}

// A code a content stream shows with Tj, the font it is shown in and
// whether the text matrix is the upright, unstretched one.
struct ShownCode {
    QByteArray font;
    int code = 0;
    bool upright = true;
};

// What a content stream shows with Tj, in order, each code a string of four
// hex digits; nullopt when it shows text otherwise.
std::optional<std::vector<ShownCode>> shownCodes(const QByteArray& content)
{
    std::vector<ShownCode> shown;
    QList<QByteArray> operands;
    QByteArray font;
    bool upright = true;
    const qsizetype size = content.size();
    for (qsizetype at = 0; at < size;) {
        const char c = content.at(at);
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        if (c == '<' && content.mid(at, 2) != "<<") {
            end = content.indexOf('>', at);
            if (end < 0)
                return std::nullopt;
            ++end;
        } else {
            while (end < size && !std::isspace(static_cast<unsigned char>(content.at(end))) && content.at(end) != '<'
                   && content.at(end) != '/' && content.at(end) != '[')
                ++end;
        }
        const QByteArray token = content.mid(at, end - at);
        at = end;
        if (token.front() == '<' || token.front() == '/' || token.front() == '-' || token.front() == '.'
            || token.front() == '[' || std::isdigit(static_cast<unsigned char>(token.front()))) {
            operands << token;
            continue;
        }
        if (token == "Tf" && operands.size() >= 2) {
            font = operands[operands.size() - 2];
        } else if (token == "Tm") {
            static const QList<double> identity{1, 0, 0, -1};
            if (operands.size() < 6)
                return std::nullopt;
            upright = true;
            for (qsizetype i = 0; i < 4; ++i)
                upright = upright && operands[operands.size() - 6 + i].toDouble() == identity[i];
        } else if (token == "Tj") {
            bool ok = false;
            const QByteArray string = operands.isEmpty() ? QByteArray() : operands.back();
            const int code = string.mid(1, string.size() - 2).toInt(&ok, 16);
            if (string.size() != 6 || !string.startsWith('<') || !ok || font.isEmpty())
                return std::nullopt;
            shown.push_back({font, code, upright});
        } else if (token == "TJ" || token == "'" || token == "\"") {
            return std::nullopt;
        }
        operands.clear();
    }
    return shown;
}

// Whether a Type0 font holds one CIDFont with its font program embedded.
bool isEmbeddedType0(QPDFObjectHandle font)
{
    QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
    if (!font.getKey("/Subtype").isNameAndEquals("/Type0") || !descendants.isArray()
        || descendants.getArrayNItems() != 1)
        return false;
    QPDFObjectHandle descriptor = descendants.getArrayItem(0).getKey("/FontDescriptor");
    return descriptor.isDictionary()
        && (descriptor.getKey("/FontFile2").isStream() || descriptor.getKey("/FontFile3").isStream()
            || descriptor.getKey("/FontFile").isStream());
}

// The advances of a CIDFont's codes up to lastCode from its /W array, by
// code.
std::vector<double> fontWidths(QPDFObjectHandle cidFont, int lastCode)
{
    QPDFObjectHandle defaultWidth = cidFont.getKey("/DW");
    std::vector<double> widths(size_t(lastCode) + 1,
                               defaultWidth.isNumber() ? defaultWidth.getNumericValue() : kDefaultWidth);
    QPDFObjectHandle array = cidFont.getKey("/W");
    if (!array.isArray())
        return widths;
    std::vector<QPDFObjectHandle> items = array.getArrayAsVector();
    const auto setWidth = [&](long long code, QPDFObjectHandle width) {
        if (code >= 0 && code <= lastCode && width.isNumber())
            widths[size_t(code)] = width.getNumericValue();
    };
    for (size_t i = 0; i + 1 < items.size();) {
        if (!items[i].isInteger())
            break;
        const long long first = items[i].getIntValue();
        if (items[i + 1].isArray()) {
            std::vector<QPDFObjectHandle> run = items[i + 1].getArrayAsVector();
            for (size_t k = 0; k < run.size() && first + (long long)k <= lastCode; ++k)
                setWidth(first + (long long)k, run[k]);
            i += 2;
        } else if (i + 2 < items.size() && items[i + 1].isInteger()) {
            const long long last = std::min<long long>(items[i + 1].getIntValue(), lastCode);
            for (long long code = std::max(first, 0LL); code <= last; ++code)
                setWidth(code, items[i + 2]);
            i += 3;
        } else {
            break;
        }
    }
    return widths;
}

} // namespace

std::optional<std::vector<ShownFont>> shownFonts(const PdfDocument& document, const std::vector<QList<quint32>>& drawn)
{
    std::vector<QPDFObjectHandle> pages = document.impl().pages();
    if (pages.empty() || drawn.empty())
        return std::nullopt;
    try {
        QPDFPageObjectHelper page(pages.front());
        QPDFObjectHandle fonts = page.getAttribute("/Resources", false).getKey("/Font");
        if (!fonts.isDictionary())
            return std::nullopt;
        Pl_Buffer buffer("page content");
        page.pipeContents(&buffer);
        const std::unique_ptr<Buffer> data(buffer.getBuffer());
        const auto codes
            = shownCodes(QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize())));
        if (!codes)
            return std::nullopt;

        std::vector<ShownFont> result;
        size_t next = 0;
        for (const QList<quint32>& glyphs : drawn) {
            if (glyphs.isEmpty() || next + size_t(glyphs.size()) > codes->size())
                return std::nullopt;
            const QByteArray name = (*codes)[next].font;
            QPDFObjectHandle font = fonts.getKey(name.toStdString());
            if (!isEmbeddedType0(font))
                return std::nullopt;
            ShownFont shown;
            shown.resourceName = name;
            // A font drawn only to be embedded shows its first glyph however
            // the painter draws it (twice, for a bold it makes up).
            if (glyphs == QList<quint32>{0}) {
                while (next < codes->size() && (*codes)[next].font == name && (*codes)[next].code == 0)
                    ++next;
                result.push_back(std::move(shown));
                continue;
            }
            int lastCode = 0;
            for (const quint32 glyph : glyphs) {
                const ShownCode& code = (*codes)[next++];
                if (glyph > quint32(kMaxCode) || code.font != name || !code.upright)
                    return std::nullopt;
                if (shown.codes.size() <= glyph)
                    shown.codes.resize(size_t(glyph) + 1, -1);
                shown.codes[glyph] = code.code;
                lastCode = std::max(lastCode, code.code);
            }
            // Only the codes shown are looked up: a table of every possible
            // code would take half a megabyte a font.
            shown.widths = fontWidths(font.getKey("/DescendantFonts").getArrayItem(0), lastCode);
            result.push_back(std::move(shown));
        }
        if (next != codes->size())
            return std::nullopt;
        return result;
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "no glyph codes learnt:" << e.what();
        return std::nullopt;
    }
}

GlyphStrings::GlyphStrings(const ShownFont& font, double size, const std::vector<double>& advances)
    : m_resourceName(font.resourceName), m_size(size), m_advances(advances)
{
    m_fragments.resize(std::min(advances.size(), font.codes.size()));
    m_codes.resize(m_fragments.size());
    for (size_t glyph = 0; glyph < m_fragments.size(); ++glyph) {
        const int code = font.codes[glyph];
        if (code < 0 || !(size > 0) || !std::isfinite(advances[glyph]))
            continue;
        appendHex(m_codes[glyph], code);
        std::string& fragment = m_fragments[glyph];
        fragment = m_codes[glyph];
        // A string's number moves the next glyph back by thousandths of the
        // size.
        const QByteArray adjustment
            = numberText(font.widths[size_t(code)] - advances[glyph] * 1000 / size, kAdjustmentDecimals);
        if (adjustment != "0")
            fragment += "> " + adjustment.toStdString() + " <";
    }
}

GlyphPageContent::GlyphPageContent(const std::vector<GlyphStrings>& fonts, const QColor& color,
                                   const GlyphPageFrame& frame)
    : m_fonts(fonts)
{
    m_content = "q ";
    appendNumber(m_content, frame.pointsPerUnit);
    m_content += " 0 0 ";
    appendNumber(m_content, -frame.pointsPerUnit);
    m_content += ' ';
    appendNumber(m_content, frame.origin.x());
    m_content += ' ';
    appendNumber(m_content, frame.paperHeight - frame.origin.y());
    m_content += " cm\n";
    for (const double value : {frame.clip.x(), frame.clip.y(), frame.clip.width(), frame.clip.height()}) {
        appendNumber(m_content, value);
        m_content += ' ';
    }
    m_content += "re W n\n";
    for (const double value : {color.redF(), color.greenF(), color.blueF()}) {
        appendNumber(m_content, value);
        m_content += ' ';
    }
    m_content += "rg\nBT\n";
}

void GlyphPageContent::beginLine(double y)
{
    m_lineY = y;
    m_content += "1 0 0 -1 0 ";
    appendNumber(m_content, y);
    m_content += " Tm\n";
    m_pen = QPointF();
}

void GlyphPageContent::selectFont(int font)
{
    if (font == m_font)
        return;
    m_font = font;
    const GlyphStrings& strings = m_fonts[size_t(font)];
    m_content += strings.m_resourceName.toStdString() + ' ';
    appendNumber(m_content, strings.m_size);
    m_content += " Tf\n";
}

void GlyphPageContent::moveTo(const QPointF& place)
{
    // The text line matrix moves; text space is upright, the line's units
    // run downwards.
    appendNumber(m_content, place.x() - m_pen.x());
    m_content += ' ';
    appendNumber(m_content, m_pen.y() - place.y());
    m_content += " Td ";
    m_pen = place;
}

void GlyphPageContent::showRun(int font, const QPointF& start, const quint16* glyphs, qsizetype count)
{
    if (count <= 0)
        return;
    selectFont(font);
    moveTo(start);
    m_content += "[<";
    const GlyphStrings& strings = m_fonts[size_t(font)];
    for (qsizetype i = 0; i < count; ++i)
        m_content += strings.m_fragments[glyphs[i]];
    m_content += ">] TJ\n";
}

void GlyphPageContent::showPlacedGlyphs(int font, const QPointF* places, const quint16* glyphs, qsizetype count)
{
    if (count <= 0)
        return;
    selectFont(font);
    const GlyphStrings& strings = m_fonts[size_t(font)];
    for (qsizetype i = 0; i < count; ++i) {
        moveTo(places[i]);
        m_content += '<' + strings.m_codes[glyphs[i]] + "> Tj\n";
    }
}

void GlyphPageContent::fillOutline(const QPointF& place, const QPainterPath& outline)
{
    // Paths are drawn outside text; the font stays chosen, the line is
    // taken up again.
    m_content += "ET q 1 0 0 1 ";
    appendNumber(m_content, place.x());
    m_content += ' ';
    appendNumber(m_content, m_lineY + place.y());
    m_content += " cm\n";
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element element = outline.elementAt(i);
        const char* op = element.isMoveTo() ? " m\n" : element.isLineTo() ? " l\n" : nullptr;
        if (!op && i + 2 < outline.elementCount()) {
            for (int k = 0; k < 3; ++k) {
                appendNumber(m_content, outline.elementAt(i + k).x);
                m_content += ' ';
                appendNumber(m_content, outline.elementAt(i + k).y);
                m_content += ' ';
            }
            m_content += "c\n";
            i += 2;
            continue;
        }
        if (!op)
            break;
        appendNumber(m_content, element.x);
        m_content += ' ';
        appendNumber(m_content, element.y);
        m_content += op;
    }
    m_content += outline.fillRule() == Qt::WindingFill ? "f\nQ BT\n1 0 0 -1 0 " : "f*\nQ BT\n1 0 0 -1 0 ";
    appendNumber(m_content, m_lineY);
    m_content += " Tm\n";
    m_pen = QPointF();
}

struct PageContent::Data {
    std::shared_ptr<Buffer> bytes;
};

PageContent::PageContent() = default;
PageContent::~PageContent() = default;
PageContent::PageContent(PageContent&&) noexcept = default;
PageContent& PageContent::operator=(PageContent&&) noexcept = default;

PageContent GlyphPageContent::finish()
{
    m_content += "ET\nQ\n";
    // zlib's stream after Qt's four bytes of length.
    const QByteArray compressed
        = qCompress(reinterpret_cast<const uchar*>(m_content.data()), qsizetype(m_content.size()), kContentCompression);
    m_content.clear();
    PageContent result;
    if (compressed.size() < 4)
        return result;
    // Made here, on the thread that made the page, where the compressed bytes
    // it copies are let go again at once.
    result.m_data = std::make_unique<PageContent::Data>();
    result.m_data->bytes = std::make_shared<Buffer>(size_t(compressed.size() - 4));
    std::memcpy(result.m_data->bytes->getBuffer(), compressed.constData() + 4, size_t(compressed.size() - 4));
    return result;
}

bool replacePages(PdfDocument& document, const QSizeF& size, std::vector<PageContent> contents,
                  const QList<QByteArray>& fonts)
{
    PdfDocument::Impl& impl = document.impl();
    const std::vector<QPDFObjectHandle> old = impl.pages();
    if (old.empty() || contents.empty() || !(size.width() > 0 && size.height() > 0)
        || std::any_of(contents.begin(), contents.end(), [](const PageContent& c) { return c.isNull(); }))
        return false;
    try {
        QPDF& qpdf = *impl.qpdf;
        QPDFObjectHandle resources = QPDFPageObjectHelper(old.front()).getAttribute("/Resources", false).shallowCopy();
        QPDFObjectHandle kept = QPDFObjectHandle::newDictionary();
        for (const QByteArray& name : fonts)
            kept.replaceKey(name.toStdString(), resources.getKey("/Font").getKey(name.toStdString()));
        resources.replaceKey("/Font", kept);
        resources = qpdf.makeIndirectObject(resources);
        // Thousands of pages share one box and the names they all use: each
        // page then holds little more than its content. Boxes are replaced,
        // never changed in place.
        const QPDFObjectHandle mediaBox = qpdf.makeIndirectObject(
            QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, size.width(), size.height())));
        const QPDFObjectHandle flate = QPDFObjectHandle::newName("/FlateDecode");
        const QPDFObjectHandle pageType = QPDFObjectHandle::newName("/Page");
        const QPDFObjectHandle none = QPDFObjectHandle::newNull();
        QPDFPageDocumentHelper helper(qpdf);
        for (PageContent& content : contents) {
            QPDFObjectHandle stream = qpdf.newStream();
            stream.replaceStreamData(std::move(content.m_data->bytes), flate, none);
            content = PageContent();
            const QPDFObjectHandle page = QPDFObjectHandle::newDictionary(
                {{"/Type", pageType}, {"/MediaBox", mediaBox}, {"/Resources", resources}, {"/Contents", stream}});
            helper.addPage(QPDFPageObjectHelper(qpdf.makeIndirectObject(page)), false);
        }
        for (QPDFObjectHandle page : old)
            helper.removePage(QPDFPageObjectHelper(page));
    } catch (const std::exception& e) {
        qCInfo(lcPdf) << "pages not replaced:" << e.what();
        impl.markModified();
        return false;
    }
    impl.markModified();
    return true;
}

} // namespace platform::pdf
