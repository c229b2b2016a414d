#pragma once
// A page's content read as a scanner reads it: each operand is pushed on a
// stack, each operator that has a callback calls it, the callback pops the
// operands it wants, and the stack is emptied after every operator. An
// inline image comes as one stream operand of the operator "EI": its
// dictionary rebuilt from the operands between "BI" and "ID" (the filter
// keys and names written out in full, the other short keys as they stand),
// its data as found.
#include "platform/pdf/PdfObject.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace platform::pdf {

class PdfPage;

class PdfContentScanner {
public:
    using OperatorCallback = void (*)(PdfContentScanner& scanner, void* info);

    // A scanner of the page's content streams, taken as one; info is handed
    // to every callback.
    PdfContentScanner(const PdfPage& page, void* info);
    ~PdfContentScanner();
    PdfContentScanner(const PdfContentScanner&) = delete;
    PdfContentScanner& operator=(const PdfContentScanner&) = delete;

    // Calls callback for each operator named name (without its operands).
    void setOperatorCallback(const QByteArray& name, OperatorCallback callback);

    // Reads the content through: true when it was read to its end, false
    // when it is damaged past reading on, or larger than kMaxContentBytes
    // (what was read before counts).
    bool scan();

    // The operand on top of the stack, removed from it; none on an empty
    // stack, or (removed all the same) when it is of another type.
    std::optional<PdfObject> popObject();
    std::optional<PdfDictionary> popDictionary();
    std::optional<PdfStream> popStream();

    // The decoded content of a page above this is no real page's.
    static constexpr int64_t kMaxContentBytes = int64_t(256) << 20;
    // Whether the page's content, decoded, is larger than that (it is
    // counted, not kept).
    static bool holdsTooMuchContent(const PdfPage& page);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform::pdf
