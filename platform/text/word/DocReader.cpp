#include "platform/text/word/DocReader.h"

#include "platform/text/FontFamilies.h"
#include "platform/text/TextFileBytes.h"
#include "platform/text/TextLog_p.h"
#include "platform/text/word/CompoundFile.h"
#include "platform/text/word/DocParser_p.h"

#include <QTextDocument>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace platform::text {

namespace {

constexpr qint64 kMaxDocFileBytes = 256LL * 1024 * 1024;
// Word 97 and later number their file information blocks from here.
constexpr int kFirstWord97Fib = 0xC0;
// What a text stream starts with: Word 97 and later; Word 6 and 95; the
// Word 6 of the Macintosh. The version field, not the signature, says
// which reader takes the file.
constexpr quint16 kWord97Signature = 0xA5EC;
constexpr quint16 kWord6Signature = 0xA5DC;
constexpr quint16 kWord6MacSignature = 0xA699;

} // namespace

namespace doc {

bool DocParser::readPieces(quint32 fcClx, quint32 lcbClx, quint32 bodyLength, quint32 textLength)
{
    if (m_fib.legacy && lcbClx == 0) { // saved whole: no piece table, the text in one run
        addPiece(m_fib.textStart, textLength, true);
        return m_text.size() >= qsizetype(bodyLength);
    }
    if (!m_t.has(fcClx, lcbClx))
        return false;
    qint64 at = fcClx;
    const qint64 end = qint64(fcClx) + lcbClx;
    while (at < end && m_t.u8(at) == 0x01) { // property modifiers of pieces, not needed for text
        at += 3 + qint64(m_t.u16(at + 1));
    }
    if (at >= end || m_t.u8(at) != 0x02)
        return false;
    const quint32 lcb = m_t.u32(at + 1);
    at += 5;
    if (lcb < 4 || at + lcb > end || (lcb - 4) % 12 != 0)
        return false;
    const qint64 pieces = (lcb - 4) / 12;
    const qint64 descriptors = at + (pieces + 1) * 4;
    for (qint64 i = 0; i < pieces && m_text.size() < qsizetype(textLength); ++i) {
        const quint32 cpStart = m_t.u32(at + 4 * i);
        const quint32 cpEnd = m_t.u32(at + 4 * (i + 1));
        if (cpEnd < cpStart || cpStart != quint32(m_text.size()))
            break;
        // Word 6 and 95 text is all 8-bit.
        const quint32 raw = m_t.u32(descriptors + 8 * i + 2);
        const bool compressed = m_fib.legacy || (raw & 0x40000000);
        const quint32 fc = m_fib.legacy ? raw : compressed ? (raw & 0x3FFFFFFF) / 2 : raw;
        if (!addPiece(fc, std::min<qint64>(cpEnd - cpStart, qint64(textLength) - m_text.size()), compressed))
            break;
    }
    return m_text.size() >= qsizetype(bodyLength);
}

bool DocParser::addPiece(quint32 fc, qint64 count, bool eightBit)
{
    if (!m_w.has(fc, count * (eightBit ? 1 : 2)))
        return false;
    for (qint64 k = 0; k < count; ++k) {
        if (eightBit)
            m_text.append({m_eightBit[m_w.u8(fc + k)], quint32(fc + k)});
        else
            m_text.append({char16_t(m_w.u16(fc + 2 * k)), quint32(fc + 2 * k)});
    }
    return true;
}

QList<quint32> DocParser::binTablePages(quint32 fc, quint32 lcb, bool paragraphs) const
{
    // Character positions, then page numbers: 16-bit in Word 6 and 95,
    // whose files saved whole may list fewer pages than they have, the
    // others following the last one listed.
    const qint64 numberSize = m_fib.legacy ? 2 : 4;
    if (lcb < 4 || !m_t.has(fc, lcb) || (lcb - 4) % (4 + numberSize) != 0)
        return {};
    const qint64 count = (lcb - 4) / (4 + numberSize);
    const qint64 numbers = fc + 4 * (count + 1);
    const qint64 pagesInStream = m_word.size() / 512;
    QList<quint32> pages;
    for (qint64 i = 0; i < count; ++i)
        pages.append(m_fib.legacy ? m_t.u16(numbers + 2 * i) : m_t.u32(numbers + 4 * i) & 0x3FFFFF);
    const qint64 listed = paragraphs ? m_fib.papxPages : m_fib.chpxPages;
    if (count > 0)
        for (qint64 i = count; i < std::min(listed, pagesInStream); ++i)
            pages.append(pages.last() + 1);
    return pages;
}

void DocParser::readFkps(quint32 fc, quint32 lcb, bool paragraphs)
{
    const QList<quint32> pages = binTablePages(fc, lcb, paragraphs);
    QList<Run>& runs = paragraphs ? m_papx : m_chpx;
    // Only runs over the main text are kept, each page read once: a damaged
    // bin table naming one page many times cannot multiply the runs, and the
    // runs kept are at most one per character.
    if (m_sortedTextFcs.isEmpty()) {
        m_sortedTextFcs.reserve(m_text.size());
        for (const Character& ch : std::as_const(m_text))
            m_sortedTextFcs.append(ch.fc);
        std::sort(m_sortedTextFcs.begin(), m_sortedTextFcs.end());
    }
    const QList<quint32>& textFcs = m_sortedTextFcs;
    const auto coversText = [&](const Run& run) {
        const auto it = std::lower_bound(textFcs.cbegin(), textFcs.cend(), run.fcStart);
        return it != textFcs.cend() && *it < run.fcEnd;
    };
    QList<bool> pageRead(m_word.size() / 512 + 1, false);
    // A paragraph's entry holds its offset and height facts: 13 bytes, 7 in
    // Word 6 and 95.
    const int paragraphEntry = m_fib.legacy ? 7 : 13;
    for (qsizetype i = 0; i < pages.size() && runs.size() < m_text.size(); ++i) {
        const quint32 page = pages[i];
        const qint64 base = qint64(page) * 512;
        if (!m_w.has(base, 512) || pageRead[page])
            continue;
        pageRead[page] = true;
        const int n = m_w.u8(base + 511);
        if (n == 0 || (paragraphs ? 4 * (n + 1) + paragraphEntry * n : 4 * (n + 1) + n) > 511)
            continue;
        for (int k = 0; k < n && runs.size() < m_text.size(); ++k) {
            Run run{m_w.u32(base + 4 * k), m_w.u32(base + 4 * (k + 1)), 0, 0};
            if (paragraphs) {
                const qint64 offset = qint64(m_w.u8(base + 4 * (n + 1) + paragraphEntry * k)) * 2;
                if (offset == 0)
                    continue;
                qint64 at = base + offset;
                // A count of 16-bit words; Word 97's leaves out a padding byte.
                qint64 size = qint64(m_w.u8(at)) * 2 - (m_fib.legacy ? 0 : 1);
                ++at;
                if (size < 0) { // a zero count: the size follows in the next byte
                    size = qint64(m_w.u8(at)) * 2;
                    ++at;
                }
                if (size < 2 || at + size > base + 511)
                    continue;
                run.istd = m_w.u16(at);
                run.from = at + 2;
                run.to = at + size;
            } else {
                const qint64 offset = qint64(m_w.u8(base + 4 * (n + 1) + k)) * 2;
                if (offset == 0) {
                    run.from = run.to = 0; // no direct formatting
                } else {
                    const qint64 at = base + offset;
                    const qint64 size = m_w.u8(at);
                    if (at + 1 + size > base + 511)
                        continue;
                    run.from = at + 1;
                    run.to = at + 1 + size;
                }
            }
            if (run.fcEnd > run.fcStart && coversText(run))
                runs.append(run);
        }
    }
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.fcStart < b.fcStart; });
}

const Run* DocParser::find(const QList<Run>& runs, quint32 fc) const
{
    auto it = std::upper_bound(runs.begin(), runs.end(), fc, [](quint32 v, const Run& r) { return v < r.fcStart; });
    if (it == runs.begin())
        return nullptr;
    --it;
    return fc < it->fcEnd ? &*it : nullptr;
}

bool DocParser::parse()
{
    const auto fc = [&](int i) { return m_fib.fc[i]; };
    const auto lcb = [&](int i) { return m_fib.lcb[i]; };
    const qint64 ccpText = m_fib.ccpText;
    // A document longer than any document may be is refused, not cut.
    if (ccpText < 0 || ccpText > kMaxDocumentCharacters)
        return false;
    // The stories after the body, each as long as the file says; a count
    // out of bounds is damage and leaves the stories out.
    std::array<qint64, 7> stories = m_fib.stories;
    if (m_fib.storiesDamaged || std::any_of(stories.begin(), stories.end(), [](qint64 length) {
            return length < 0 || length > kMaxDocumentCharacters;
        }))
        stories = {};
    qint64 total = ccpText;
    for (qint64 length : stories)
        total += length;
    m_mainLength = ccpText;
    if (!readPieces(fc(33), lcb(33), quint32(ccpText), quint32(total)))
        return false;
    readFkps(fc(12), lcb(12), false);
    readFkps(fc(13), lcb(13), true);
    readSections(fc(6), lcb(6));
    readFonts(fc(15), lcb(15));
    readStyles(fc(1), lcb(1));
    readLists(fc(73), lcb(73), fc(74), lcb(74));
    if (!m_styles.isEmpty()) {
        // What no style sets: the style sheet's font at ten points.
        QFont font = m_builder->document().defaultFont();
        if (m_defaultFont >= 0 && m_defaultFont < m_fonts.size() && !m_fonts[m_defaultFont].isEmpty())
            font.setFamilies(documentFontFamilies(m_fonts[m_defaultFont]));
        font.setPointSizeF(10);
        m_builder->document().setDefaultFont(font);
    }

    // Stories the pieces do not hold whole are left out.
    const auto within = [&](qint64 start, qint64 length) { return start + length <= m_text.size(); };
    const qint64 footnotes = ccpText, headers = footnotes + stories[0],
                 endnotes = headers + stories[1] + stories[2] + stories[3];
    m_textBoxStart = endnotes + stories[4];
    m_headerTextBoxStart = m_textBoxStart + stories[5];
    if (within(headers, stories[1])) {
        m_headersStart = headers;
        m_headersLength = stories[1];
    }
    const auto location = [&](int pair) { return DocDrawings::Location{fc(pair), lcb(pair)}; };
    m_drawings.emplace(
        m_word, m_table, location(50),
        DocDrawings::Place{location(40), location(56), within(m_textBoxStart, stories[5]) ? stories[5] : 0},
        DocDrawings::Place{location(41), location(58), within(m_headerTextBoxStart, stories[6]) ? stories[6] : 0});
    if (within(headers, stories[1])) {
        readSectionFurniture(fc(6), lcb(6));
        readHeaders(fc(11), lcb(11), headers, stories[1]);
        if (lcb(31) >= 2 && m_t.has(fc(31), 2) && (m_t.u8(fc(31)) & 0x01)) // the document's fFacingPages
            PageFurniture::of(m_builder->document()).evenAndOddHeaders = true;
    }
    if (within(footnotes, stories[0])
        && !readNotes(Note::Kind::Footnote, fc(2), lcb(2), fc(3), lcb(3), footnotes, stories[0]))
        return false;
    if (within(endnotes, stories[4])
        && !readNotes(Note::Kind::Endnote, fc(46), lcb(46), fc(47), lcb(47), endnotes, stories[4]))
        return false;

    emitRange(0, m_mainLength);
    m_builder->finish();
    return true;
}

} // namespace doc

using doc::DocParser;

namespace {

// Word 97's block: a fixed base, then counted arrays of 16-bit values,
// 32-bit values and offset and size pairs.
std::optional<DocFib> readWord97Fib(const Bytes& w)
{
    qint64 at = 32;
    const qint64 csw = w.u16(at);
    at += 2 + csw * 2;
    const qint64 cslw = w.u16(at);
    const qint64 rgLw = at + 2;
    at = rgLw + cslw * 4;
    const qint64 cbRgFcLcb = w.u16(at);
    const qint64 rgFcLcb = at + 2;
    if (cslw < 4 || cbRgFcLcb < DocFib::kPairs || !w.has(rgFcLcb, cbRgFcLcb * 8))
        return std::nullopt;
    DocFib fib;
    for (int i = 0; i < DocFib::kPairs; ++i) {
        fib.fc[i] = w.u32(rgFcLcb + 8 * i);
        fib.lcb[i] = w.u32(rgFcLcb + 8 * i + 4);
    }
    fib.ccpText = qint32(w.u32(rgLw + 12));
    for (std::size_t i = 0; i < fib.stories.size(); ++i)
        fib.stories[i] = qint32(w.u32(rgLw + 16 + 4 * qint64(i)));
    fib.storiesDamaged = cslw < 4 + qint64(fib.stories.size());
    return fib;
}

// The file information block of the versions read, with why a file is refused.
std::optional<DocFib> readFib(const QByteArray& word)
{
    const Bytes w{word};
    const quint16 signature = w.u16(0);
    if (word.size() < 68
        || (signature != kWord97Signature && signature != kWord6Signature && signature != kWord6MacSignature)) {
        qCInfo(lcText) << "Word document refused: no Word text stream";
        return std::nullopt;
    }
    if (w.u16(10) & 0x0100) {
        qCInfo(lcText) << "Word document refused: it is encrypted";
        return std::nullopt;
    }
    const int version = w.u16(2);
    if (version > kLastWord95Fib && version < kFirstWord97Fib) {
        qCInfo(lcText) << "Word document refused: unknown version" << version;
        return std::nullopt;
    }
    if (version < kFirstWord6Fib) {
        qCInfo(lcText) << "Word document refused: version" << version << "is older than Word 6";
        return std::nullopt;
    }
    std::optional<DocFib> fib = version >= kFirstWord97Fib ? readWord97Fib(w) : readWord6Fib(w);
    if (!fib)
        qCInfo(lcText) << "Word document refused: damaged file information block";
    return fib;
}

} // namespace

bool readDocData(const QByteArray& bytes, QTextDocument& document)
{
    const std::optional<CompoundFile> file = CompoundFile::parse(bytes);
    if (!file)
        return false;
    const std::optional<QByteArray> word = file->stream(QStringLiteral("WordDocument"));
    if (!word)
        return false;
    const std::optional<DocFib> fib = readFib(*word);
    if (!fib)
        return false;
    // Word 6 and 95 keep their tables in the text stream.
    const bool oneTable = qFromLittleEndian<quint16>(word->constData() + 10) & 0x0200;
    const std::optional<QByteArray> table
        = fib->legacy ? word : file->stream(oneTable ? QStringLiteral("1Table") : QStringLiteral("0Table"));
    if (!table)
        return false;
    // The picture stream is optional, but a damaged one is a damaged file.
    QByteArray data;
    if (!fib->legacy && file->hasStream(QStringLiteral("Data"))) {
        const std::optional<QByteArray> stream = file->stream(QStringLiteral("Data"));
        if (!stream)
            return false;
        data = *stream;
    }

    if (!buildDocument(document, QStringLiteral("Times New Roman"), 12,
                       [&](RichTextBuilder& builder) { return DocParser(*word, *table, data, *fib, builder).parse(); }))
        return false;
    if (PageFurniture* furniture = PageFurniture::find(document))
        furniture->breakPagesAtSections();
    return true;
}

bool readDoc(const QString& path, QTextDocument& document)
{
    const std::optional<QByteArray> bytes = readBoundedFile(path, kMaxDocFileBytes);
    return bytes && readDocData(*bytes, document);
}

TextReader docReader() { return {"Word 97-2003", {QStringLiteral("com.microsoft.word.doc")}, &readDoc}; }

} // namespace platform::text
