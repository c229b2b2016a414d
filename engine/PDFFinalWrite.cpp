/*
 * Writes a finished PDF in one of two ways: through a temporary file renamed over the destination,
 * or straight to the destination through QSaveFile. WriteFinalPDF tries the rename road first and
 * falls back to the direct one only when no temporary name can be made. A failed write or move
 * ends the attempt with no fallback. Every entry point clears the caller's error first, so it
 * holds a value only after a failure that set one.
 */
#include "engine/PDFFinalWrite.h"

#include "Common UI Code/KLVUtil.h"
#include "platform/pdf/PdfDocument.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <filesystem>

namespace {

// A null pointer means the caller does not want the error.
void report(std::error_code* error, const std::error_code& value)
{
    if (error)
        *error = value;
}

// What a failed QSaveFile met: the system's error of its last call, which Qt
// leaves in errno.
std::error_code saveFileError() { return std::error_code(errno ? errno : EIO, std::generic_category()); }

} // namespace

FinalWriteResult WritePDFThenMove(const platform::pdf::PdfDocument& document, const QUrl& destination,
                                  const QVariantMap& attributes, std::error_code* error)
{
    report(error, {});
    const QUrl temporary = GetTemporaryURLAppropriateForURL(destination);
    if (temporary.isEmpty())
        return FinalWriteResult::NoTemporaryURL;
    const QString temporaryPath = temporary.toLocalFile();
    std::error_code written;
    if (!document.write(temporary, attributes, &written)) {
        // The partial temporary file is removed, and the destination is never touched.
        QFile::remove(temporaryPath);
        report(error, written);
        return FinalWriteResult::WriteFailed;
    }
    // One rename replaces the destination: the old file stays until the
    // new one takes its place.
    std::error_code moved;
    std::filesystem::rename(QFile::encodeName(temporaryPath).toStdString(),
                            QFile::encodeName(destination.toLocalFile()).toStdString(), moved);
    if (moved) {
        // The rename failed, so the destination still holds its old file; only the temporary file
        // is removed.
        QFile::remove(temporaryPath);
        report(error, moved);
        return FinalWriteResult::MoveFailed;
    }
    return FinalWriteResult::Done;
}

bool WritePDFDataToURL(const platform::pdf::PdfDocument& document, const QUrl& destination,
                       const QVariantMap& attributes, std::error_code* error)
{
    report(error, {});
    // Encrypting attributes are refused before any data is built. The answer is false while the
    // error stays clear.
    if (platform::pdf::PdfDocument::optionsEncrypt(attributes))
        return false;
    const QByteArray data = document.dataRepresentation();
    // Empty data answers false with the error still clear.
    if (data.isEmpty())
        return false;
    QSaveFile file(destination.toLocalFile());
    // errno is zeroed so that saveFileError reports this call's error, or EIO when the system left
    // none.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        report(error, saveFileError());
        return false;
    }
    // Without a commit, QSaveFile discards its temporary file, so a short write or a failed commit
    // leaves the destination as it was.
    if (file.write(data) != data.size() || !file.commit()) {
        report(error, saveFileError());
        return false;
    }
    return true;
}

bool WriteFinalPDF(const platform::pdf::PdfDocument& document, const QUrl& destination, const QVariantMap& attributes,
                   std::error_code* error)
{
    switch (WritePDFThenMove(document, destination, attributes, error)) {
    case FinalWriteResult::Done:
        return true;
    case FinalWriteResult::NoTemporaryURL:
        return WritePDFDataToURL(document, destination, attributes, error);
    case FinalWriteResult::WriteFailed:
    // These failures do not fall back to the direct road.
    case FinalWriteResult::MoveFailed:
        break;
    }
    return false;
}
