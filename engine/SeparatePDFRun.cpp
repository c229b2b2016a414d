/*
 * Converts each source entry into its own PDF inside a folder, recording for each one either its
 * output URL or the reason it failed.
 */
#include "engine/SeparatePDFRun.h"

#include "Common UI Code/KLVUtil.h"

bool ConvertEntriesToOwnPDFs(const SourceFileEntries& sources, const QUrl& folder, const ProgressCallbackInfo& progress,
                             SeparateRunRules rules, const ConvertToOwnPDF& convert, ConversionOutcomes* outcomes)
{
    ConversionOutcomes ignored;
    // When outcomes is null, records go to a local list that is dropped on return.
    ConversionOutcomes& outcome = outcomes ? *outcomes : ignored;
    outcome = ConversionOutcomes(sources.size());
    bool result = true;
    for (qsizetype index = 0; index < sources.size(); ++index) {
        // This checks the answer of the most recent entry that gave one.
        if (rules.stopAtFirstFailure && !result)
            break;
        const SourceFileEntry& entry = sources[index];
        const QUrl file = entry ? entry->value(SourceFileKey::FilePath).toUrl() : QUrl();
        const QUrl output = GetUniqueFileURLForFile(folder, file, QStringLiteral("pdf"), false);
        ReportProgress(progress, ConversionProgressNextInput);
        std::optional<bool> done;
        std::error_code writeError;
        if (entry)
            done = IsSpecialFile(file) ? std::optional(false) : convert(*entry, file, output, writeError);
        if (done)
            result = *done;
        if (done == true)
            outcome[index] = {output, ConversionFailure::None};
        else
            outcome[index].failure = entry ? ExplainFailure(file, writeError) : ConversionFailure::NotConvertible;
        // Cancellation answers false after the current entry is recorded. Entries not yet reached
        // keep default records.
        if (rules.pollCancel && IsConversionCancelled(progress))
            return false;
    }
    return result;
}
