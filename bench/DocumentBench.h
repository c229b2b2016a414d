#pragma once
// Shared by the long-document benchmarks: a made-up DOCX written whole, and
// a document printed by our engine on A4 with inch margins, timed, with the
// pages Poppler finds in the result.
#include "engine/TextDocumentPDFConverter.h"
#include "platform/text/ZipWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <poppler-qt6.h>

#include <cstdio>
#include <memory>

namespace bench {

// Writes the package of parts to path; says so and answers false if it cannot.
inline bool writeDocx(const QString& path, const QList<platform::text::ZipEntry>& parts)
{
    const std::optional<QByteArray> zip = platform::text::zipArchive(parts);
    QFile file(path);
    if (!zip || !file.open(QIODevice::WriteOnly) || file.write(*zip) != zip->size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Prints source to output and reports the time and pages; 0 when printed.
inline int printTimed(const QString& source, const QString& output)
{
    TextDocumentPDFConverter converter;
    converter.SetOptionsFromAllToPDFOptions(595.3, 841.9, 72, 72, 72, 72, 0, {}, {}, 0);
    QElapsedTimer timer;
    timer.start();
    const bool ok = converter.ConvertTextFileToPDF(QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()),
                                                   QUrl::fromLocalFile(QFileInfo(output).absoluteFilePath()));
    const double seconds = timer.nsecsElapsed() / 1e9;
    const std::unique_ptr<Poppler::Document> pdf = ok ? Poppler::Document::load(output) : nullptr;
    std::printf("%s: %s in %.2f s, %d pages\n", qPrintable(QFileInfo(source).fileName()), ok ? "printed" : "FAILED",
                seconds, pdf ? pdf->numPages() : 0);
    return ok ? 0 : 1;
}

} // namespace bench
