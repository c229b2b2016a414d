#pragma once
// Private to platform/pdf: where Poppler reads a document from.
#include <QByteArray>
#include <QString>

#include <memory>

namespace Poppler {
class Document;
}

namespace platform::pdf {

// A file path, or else the document's bytes, with the password that opens it.
struct PopplerSource {
    QString path;
    QByteArray data;
    QByteArray password;

    // Loaded and set up for drawing on white paper: without antialiasing by
    // default, so that a blank page stays exactly white; antialiased as a
    // viewer shows pages. Null when Poppler cannot read it or it stays locked.
    std::unique_ptr<Poppler::Document> load(bool antialiased = false) const;
};

} // namespace platform::pdf
