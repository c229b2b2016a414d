#pragma once
// What became of each input of a documents job: the PDF written for it, or
// why none was. The job answers one flag for the whole run; a caller that
// tells the user which inputs failed, and why, reads these instead of
// guessing from the files it finds afterwards.
#include <QList>
#include <QUrl>

#include <system_error>

enum class ConversionFailure {
    None,
    NotReached, // the run ended (cancelled) before this input
    InputMissing, // no file at its path any more
    InputUnreadable, // it may not be read, or it is no regular file (a pipe, a device)
    NotConvertible, // it was read, but nothing could be made of it
    DiskFull, // the volume or the user's quota ran out while writing
    DestinationReadOnly, // the destination may not be written
    WriteFailed, // any other write error (a disk removed while writing)
};

struct ConversionOutcome {
    QUrl output; // the PDF that holds this input (the merged PDF when merging); empty when none
    ConversionFailure failure = ConversionFailure::NotReached;
};

using ConversionOutcomes = QList<ConversionOutcome>;

// The failure a write error stands for; WriteFailed for none.
ConversionFailure FailureOfWriteError(const std::error_code& error);

// Why an input gave nothing when its file is the cause (missing,
// unreadable, no regular file); None when the file itself looks sound.
ConversionFailure FailureOfInput(const QUrl& file);

// Why an input gave nothing: its file when that is the cause, else the
// write error when there was one, else that nothing could be made of it.
ConversionFailure ExplainFailure(const QUrl& file, const std::error_code& writeError);

// Whether the input is there but neither a regular file nor a folder (a
// package such as RTFD): a pipe, a socket or a device, whose opening or
// reading could block for good. The engine never opens one.
bool IsSpecialFile(const QUrl& file);
