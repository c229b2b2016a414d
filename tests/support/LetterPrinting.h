#pragma once
// Documents printed by our text printer on US Letter with inch margins, as
// the tests of where things stand on the page print them.
#include <QString>

#include <optional>

class QTextDocument;

namespace testsupport {

// US Letter with inch margins, in points.
inline constexpr double kLetterWidth = 612, kLetterHeight = 792, kLetterMargin = 72;

// Prints document to path; its page count as Poppler reads it, none when
// printing failed.
std::optional<int> printOnLetter(QTextDocument& document, const QString& path);

} // namespace testsupport
