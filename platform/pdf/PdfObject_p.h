#pragma once
// Private to platform/pdf: what a PdfObject handle holds, so that the files
// of this folder can hand out objects of their own.
#include "platform/pdf/PdfObject.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QByteArray>

#include <memory>

namespace platform::pdf {

struct PdfObject::Handle {
    QPDFObjectHandle object;
    // Keeps the objects' document alive while a handle exists.
    std::shared_ptr<const void> owner;
};

// The object in a handle that keeps owner alive; the null object for an
// uninitialised or null one.
PdfObject wrapObject(QPDFObjectHandle object, std::shared_ptr<const void> owner);

// Collects stream data (or only counts it, without keep), refusing (by
// throwing) more than its limit. qpdf may catch the refusal and go on with
// the next stream: overflowed() tells.
class BoundedBuffer : public Pipeline {
public:
    explicit BoundedBuffer(int64_t limit, bool keep = true);
    void write(unsigned char const* data, size_t length) override;
    void finish() override { }
    QByteArray& bytes() { return m_bytes; }
    bool overflowed() const { return m_overflowed; }
    int64_t count() const { return m_count; }

private:
    int64_t m_limit;
    bool m_keep;
    int64_t m_count = 0;
    QByteArray m_bytes;
    bool m_overflowed = false;
};

} // namespace platform::pdf
