#pragma once
// Which inputs of an export produced no PDF, and why, as the engine tells it
// for each input; and how that is put to the user: a few names with their
// reasons in the alert's text, every one of them in its details.
#include "engine/ConversionOutcome.h"
#include "engine/SourceFileEntry.h"

#include <QList>
#include <QString>

struct FailedInput {
    QString name; // the input's file name
    ConversionFailure failure = ConversionFailure::NotReached;
};

// The sources whose outcome is a failure, in list order.
QList<FailedInput> FailedInputs(const SourceFileEntries& sources, const ConversionOutcomes& outcomes);

// The alert's text: the first few failures, one a line, and how many more
// there are.
QString FailureSummary(const QList<FailedInput>& failed);

// Every failure, one a line, when the text leaves some out; else empty.
QString FailureDetails(const QList<FailedInput>& failed);
