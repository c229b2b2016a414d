/*
 * Maps an input file and a write error to a ConversionFailure. ExplainFailure blames the input
 * first through FailureOfInput, which relies on IsSpecialFile, and only then the write error.
 */
#include "engine/ConversionOutcome.h"

#include <QFileInfo>

#include <cerrno>

ConversionFailure FailureOfWriteError(const std::error_code& error)
{
    // EDQUOT has no std::errc name, so the quota case is compared by value in the generic
    // category.
    if (error == std::errc::no_space_on_device || error == std::errc::file_too_large
        || error == std::error_code(EDQUOT, std::generic_category()))
        return ConversionFailure::DiskFull;
    if (error == std::errc::read_only_file_system || error == std::errc::permission_denied
        || error == std::errc::operation_not_permitted)
        return ConversionFailure::DestinationReadOnly;
    return ConversionFailure::WriteFailed;
}

bool IsSpecialFile(const QUrl& file)
{
    const QFileInfo info(file.toLocalFile());
    return file.isLocalFile() && info.exists() && !info.isFile() && !info.isDir();
}

ConversionFailure FailureOfInput(const QUrl& file)
{
    const QFileInfo info(file.toLocalFile());
    if (!file.isLocalFile() || !info.exists())
        return ConversionFailure::InputMissing;
    // Existence is checked first, so a pipe or device that exists counts as unreadable rather than
    // missing.
    if (IsSpecialFile(file) || !info.isReadable())
        return ConversionFailure::InputUnreadable;
    return ConversionFailure::None;
}

ConversionFailure ExplainFailure(const QUrl& file, const std::error_code& writeError)
{
    if (const ConversionFailure input = FailureOfInput(file); input != ConversionFailure::None)
        return input;
    return writeError ? FailureOfWriteError(writeError) : ConversionFailure::NotConvertible;
}
