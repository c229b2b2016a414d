#pragma once
// Private to platform/pdf: what the program and its page text process say to
// each other over their socket. The program opens a document there (its
// file, or its bytes, with a password), then asks for its pages one at a
// time; each answer is a page's text with the look of each run of it, or
// why there is none. Both ends are built from the same sources, so the
// format carries no version beyond its tag.
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace platform::pdf {

// The page text process's program, installed beside the application.
inline constexpr char kPageTextProgramName[] = "scribora-page-text";

inline constexpr std::uint32_t kPageTextTag = 0x53505431; // "SPT1"

// The memory the process may take: Poppler's view of a large document and
// the words of a page of some million characters, several times over.
inline constexpr std::uint64_t kPageTextMemoryBytes = 1024ULL * 1024 * 1024;

// The text of one page, in UTF-8 bytes; a page holding more (a page printed
// full of small type holds some ten thousand characters) is refused.
inline constexpr std::uint32_t kMaxPageTextBytes = 16U * 1024 * 1024;

// The largest answer: a page's text and the looks of its runs (a run of one
// character at worst).
inline constexpr std::uint64_t kMaxAnswerBytes = 256ULL * 1024 * 1024;

// The largest document sent as bytes (a document edited here, not read from
// its file).
inline constexpr std::uint64_t kMaxDocumentBytes = 2ULL * 1024 * 1024 * 1024;

enum class PageTextRequest : std::uint32_t { Open = 1, Page = 2 };

struct PageTextRequestHead {
    std::uint32_t tag = kPageTextTag;
    PageTextRequest kind = PageTextRequest::Page;
    std::uint32_t pageIndex = 0;
    std::uint32_t passwordBytes = 0; // Open: the password, path and data follow
    std::uint64_t pathBytes = 0;
    std::uint64_t dataBytes = 0;
};

enum class PageTextStatus : std::uint32_t {
    Read = 0, // Open: the document is open; Page: the page's runs follow
    Unreadable = 1, // no such document or page, or it stays locked
    TooLarge = 2, // a page of more text than a page may hold
};

struct PageTextAnswerHead {
    PageTextStatus status = PageTextStatus::Unreadable;
    std::uint32_t unused = 0;
    std::uint64_t bodyBytes = 0; // the encoded runs that follow
};

// A run of text of one look. Positions count characters (code points) of
// the page's text, its end included, as Poppler gives them.
struct TextRun {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    QByteArray fontName;
    double size = 0;
    bool underlined = false;
    std::uint16_t red = 0, green = 0, blue = 0; // 16 bits a channel
};

struct PageRuns {
    QByteArray text; // UTF-8
    QList<TextRun> runs;
};

QByteArray encodePageRuns(const PageRuns& page);
// Nothing when the bytes are no whole encoding of a page.
std::optional<PageRuns> decodePageRuns(const QByteArray& bytes);

} // namespace platform::pdf
