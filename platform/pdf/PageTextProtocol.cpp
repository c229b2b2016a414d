/*
 * Turns a page's text and runs into bytes and back: values are copied raw in a fixed order, byte
 * strings carry a 32-bit length first, and decoding reads the same order through Reader, refusing
 * input that is cut short, too long or counts more runs than its size allows.
 */
#include "platform/pdf/PageTextProtocol_p.h"

#include <cstring>
#include <type_traits>

namespace platform::pdf {

namespace {

// Fixed-size values in the byte order of the machine: both ends run on it.
template <typename T> void put(QByteArray& out, T value)
{
    // The assertion keeps types that cannot be copied byte for byte out of the stream.
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putBytes(QByteArray& out, const QByteArray& bytes)
{
    put(out, std::uint32_t(bytes.size()));
    out.append(bytes);
}

// Reads values off the front of the bytes; every read checks what is left.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) { }

    template <typename T> bool get(T& value)
    {
        // Comparing what is left before copying makes a short input fail instead of reading past
        // its end.
        if (m_bytes.size() - m_at < qsizetype(sizeof value))
            return false;
        std::memcpy(&value, m_bytes.constData() + m_at, sizeof value);
        m_at += qsizetype(sizeof value);
        return true;
    }

    bool getBytes(QByteArray& bytes)
    {
        std::uint32_t size = 0;
        if (!get(size) || quint64(m_bytes.size() - m_at) < size)
            return false;
        bytes = m_bytes.mid(m_at, qsizetype(size));
        m_at += qsizetype(size);
        return true;
    }

    bool atEnd() const { return m_at == m_bytes.size(); }
    qsizetype left() const { return m_bytes.size() - m_at; }

private:
    // A reference: the bytes must outlive the Reader, as they do in decodePageRuns.
    const QByteArray& m_bytes;
    qsizetype m_at = 0;
};

// The bytes of a run besides its font name.
constexpr qsizetype kRunBytes = 4 + 4 + 4 + 8 + 1 + 3 * 2;

} // namespace

QByteArray encodePageRuns(const PageRuns& page)
{
    QByteArray out;
    putBytes(out, page.text);
    put(out, std::uint32_t(page.runs.size()));
    // The fields are written in the order decodePageRuns reads them.
    for (const TextRun& run : page.runs) {
        put(out, run.start);
        put(out, run.end);
        putBytes(out, run.fontName);
        put(out, run.size);
        put(out, std::uint8_t(run.underlined));
        put(out, run.red);
        put(out, run.green);
        put(out, run.blue);
    }
    return out;
}

std::optional<PageRuns> decodePageRuns(const QByteArray& bytes)
{
    Reader reader(bytes);
    PageRuns page;
    std::uint32_t count = 0;
    // A run takes at least kRunBytes (27) bytes, so a count the rest cannot hold is refused before
    // anything is reserved: 54 bytes left cannot hold 3 runs.
    if (!reader.getBytes(page.text) || !reader.get(count) || reader.left() / kRunBytes < qsizetype(count))
        return std::nullopt;
    page.runs.reserve(qsizetype(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        TextRun run;
        std::uint8_t underlined = 0;
        if (!reader.get(run.start) || !reader.get(run.end) || !reader.getBytes(run.fontName) || !reader.get(run.size)
            || !reader.get(underlined) || !reader.get(run.red) || !reader.get(run.green) || !reader.get(run.blue))
            return std::nullopt;
        run.underlined = underlined != 0;
        page.runs.append(run);
    }
    // Trailing bytes make the whole answer unreadable.
    if (!reader.atEnd())
        return std::nullopt;
    return page;
}

} // namespace platform::pdf
