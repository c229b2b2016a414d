#pragma once
// The run shared by the batch jobs that give every input a PDF of its own in
// a folder.
#include "engine/ConversionOutcome.h"
#include "engine/ProgressCallbackInfo.h"
#include "engine/SourceFileEntry.h"

#include <QUrl>

#include <functional>
#include <optional>
#include <system_error>

struct SeparateRunRules {
    bool pollCancel = false; // after each entry; a cancel ends the run with NO
    bool stopAtFirstFailure = false; // an entry that answers NO ends the run
};

// Converts one entry's file to output; its answer becomes the run's result
// (nullopt leaves the result as it is). writeError receives the file
// system's error when the output could not be written.
using ConvertToOwnPDF = std::function<std::optional<bool>(const QVariantMap& entry, const QUrl& file,
                                                          const QUrl& output, std::error_code& writeError)>;

// For each entry in order: its output URL in folder, named after its file and
// unique there; status 3; then convert. A null entry is reported and converts
// nothing; a pipe, socket or device is never opened and fails. YES with no
// entries; otherwise the answer of the last entry that set it. outcomes,
// when given, receives one outcome per entry.
bool ConvertEntriesToOwnPDFs(const SourceFileEntries& sources, const QUrl& folder, const ProgressCallbackInfo& progress,
                             SeparateRunRules rules, const ConvertToOwnPDF& convert,
                             ConversionOutcomes* outcomes = nullptr);
