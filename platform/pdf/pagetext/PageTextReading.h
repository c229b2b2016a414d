#pragma once
// The page text process's reading: a document opened through Poppler's GLib
// interface, the one that reports the look of each run of a page's text.
#include "platform/pdf/PageTextProtocol_p.h"

#include <QByteArray>

#include <memory>

namespace platform::pdf {

class PageTextReading {
public:
    // Null when Poppler cannot read the document or it stays locked. data
    // is read when path is empty; it must outlive the reading.
    static std::unique_ptr<PageTextReading> open(const QByteArray& path, const QByteArray& data,
                                                 const QByteArray& password);
    ~PageTextReading();
    PageTextReading(const PageTextReading&) = delete;
    PageTextReading& operator=(const PageTextReading&) = delete;

    // The page's text in reading order and the look of its runs; nothing
    // when there is no such page.
    std::optional<PageRuns> page(int index) const;

private:
    struct Document;
    explicit PageTextReading(std::unique_ptr<Document> document);
    std::unique_ptr<Document> d;
};

} // namespace platform::pdf
