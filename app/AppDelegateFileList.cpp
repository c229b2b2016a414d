// The file table's data source: rows and cell values.
#include "app/AppDelegate.h"

#include <QIcon>
#include <QToolButton>

namespace {

// Angles shown are within one turn either way.
constexpr std::int64_t kLargestShownAngle = 359;

// Values outside -359 to 359 are shown as 0, so 90 becomes "90" and 400 becomes "0", each followed
// by the appended mark; a value that is not a number also reads as 0.
QString angleText(const QVariant& angle)
{
    std::int64_t degrees = angle.toLongLong();
    if (degrees < -kLargestShownAngle || degrees > kLargestShownAngle)
        degrees = 0;
    return QString::number(degrees) + QChar(0x02DA);
}

// A missing width or height gives "-"; otherwise both are rounded to whole numbers, so 595.3 and
// 841.9 read "595 x 842".
QString sizeText(const QVariantMap& entry)
{
    const QVariant width = entry.value(SourceFileKey::Width);
    const QVariant height = entry.value(SourceFileKey::Height);
    if (!width.isValid() || !height.isValid())
        return QStringLiteral("-");
    return QString::asprintf("%.0f x %.0f", width.toDouble(), height.toDouble());
}

} // namespace

int AppDelegate::numberOfRowsInTableView() const { return int(imageArray.size()); }

// A row outside the list or a null entry gives an empty value, and so does an identifier that no
// branch matches; columns are chosen by identifier string, not by position.
QVariant AppDelegate::objectValueForTableColumn(const QString& identifier, int row) const
{
    if (row < 0 || row >= imageArray.size() || !imageArray[row])
        return {};
    const QVariantMap& entry = *imageArray[row];
    if (identifier == QLatin1String("FilePath"))
        return entry.value(SourceFileKey::FilePath).toUrl().toLocalFile();
    if (identifier == QLatin1String("Kind"))
        return entry.value(SourceFileKey::Kind).toString();
    // The index is the one-based row position, not stored data, so it renumbers itself whenever
    // rows move.
    if (identifier == QLatin1String("Index"))
        return QString::number(row + 1);
    if (identifier == QLatin1String("Icon"))
        return entry.value(SourceFileKey::Icon);
    if (identifier == QLatin1String("Angle")) {
        const QVariant angle = entry.value(SourceFileKey::Angle);
        return angle.isValid() ? angleText(angle) : QStringLiteral("-");
    }
    if (identifier == QLatin1String("Size"))
        return sizeText(entry);
    if (identifier == QLatin1String("Page Count")) {
        const QVariant pages = entry.value(SourceFileKey::PageCount);
        // A missing page count gives an empty cell rather than the "-" used by Angle and Size.
        return pages.isValid() ? QVariant(QString::number(pages.toLongLong())) : QVariant();
    }
    return {};
}

// The argument is true exactly when the Add button is disabled, and the move items are recomputed
// from it on every selection change.
void AppDelegate::tableViewSelectionDidChange() { SetEnabledDisabledMoveUpDownItems(!addToolbarItem->isEnabled()); }
