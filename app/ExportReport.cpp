/*
 * Turns the per-input outcomes of an export into a list of failures and the texts shown for them.
 * FailedInputs pairs each source with the outcome at the same index. FailureSummary names at most
 * kFailuresNamed of them and counts the rest. FailureDetails lists them all, but only when the
 * summary left some out. Each reason appears as localized text chosen by a key.
 */
#include "app/ExportReport.h"

#include "app/LocalizedStrings.h"

#include <QStringList>
#include <QUrl>

namespace {

// The alert names this many failures in its text; more would push its
// button off a small screen.
constexpr qsizetype kFailuresNamed = 5;

QString reasonKey(ConversionFailure failure)
{
    // None and NotReached, and any value outside the cases, fall through to the FailureNotReached
    // key. FailedInputs never passes None.
    switch (failure) {
    case ConversionFailure::None:
    case ConversionFailure::NotReached:
        break;
    case ConversionFailure::InputMissing:
        return QStringLiteral("FailureInputMissing");
    case ConversionFailure::InputUnreadable:
        return QStringLiteral("FailureInputUnreadable");
    case ConversionFailure::NotConvertible:
        return QStringLiteral("FailureNotConvertible");
    case ConversionFailure::DiskFull:
        return QStringLiteral("FailureDiskFull");
    case ConversionFailure::DestinationReadOnly:
        return QStringLiteral("FailureDestinationReadOnly");
    case ConversionFailure::WriteFailed:
        return QStringLiteral("FailureWriteFailed");
    }
    return QStringLiteral("FailureNotReached");
}

// "name: reason", the reason in words, one a line.
QString DescribeFailures(const QList<FailedInput>& failed)
{
    // Each failure is one line built from the FailedInputLine format, with the file name and its
    // reason.
    QStringList lines;
    for (const FailedInput& input : failed)
        lines << LocalizedFormat(QStringLiteral("FailedInputLine"),
                                 {input.name, LocalizedString(reasonKey(input.failure))});
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QList<FailedInput> FailedInputs(const SourceFileEntries& sources, const ConversionOutcomes& outcomes)
{
    QList<FailedInput> failed;
    for (qsizetype index = 0; index < sources.size(); ++index) {
        // A source past the end of outcomes counts as NotReached: with 4 sources and 2 outcomes,
        // sources 2 and 3 are listed even though no outcome says so.
        const ConversionFailure failure
            = index < outcomes.size() ? outcomes[index].failure : ConversionFailure::NotReached;
        if (failure == ConversionFailure::None)
            continue;
        // A null source entry, or one without a URL, still appears in the list with an empty name.
        const QUrl file = sources[index] ? sources[index]->value(SourceFileKey::FilePath).toUrl() : QUrl();
        failed << FailedInput{file.fileName(), failure};
    }
    return failed;
}

QString FailureSummary(const QList<FailedInput>& failed)
{
    QString summary
        = LocalizedFormat(QStringLiteral("ExportFailedMsg"), {DescribeFailures(failed.mid(0, kFailuresNamed))});
    // With 8 failures, 5 are named and ExportFailedMore reports 3. With exactly 5 there is no
    // extra line, and FailureDetails returns an empty string.
    if (failed.size() > kFailuresNamed)
        summary += QLatin1Char('\n')
            + LocalizedFormat(QStringLiteral("ExportFailedMore"), {qlonglong(failed.size() - kFailuresNamed)});
    return summary;
}

QString FailureDetails(const QList<FailedInput>& failed)
{
    return failed.size() > kFailuresNamed ? DescribeFailures(failed) : QString();
}
