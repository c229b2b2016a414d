#pragma once
// Which inputs of an export produced no PDF, and why, as the engine tells it
// for each input; and how that is put to the user: a few names with their
// reasons in the alert's text, every one of them in a list under it.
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

// "name: reason", the reason in words.
QString DescribeFailure(const FailedInput& input);

// The alert's text: the first few failures, one a line, and how many more
// the list under it holds.
QString FailureSummary(const QList<FailedInput>& failed);

// Whether the text leaves failures out: the alert then lists every one
// under it.
bool FailureSummaryLeavesOut(const QList<FailedInput>& failed);
