#pragma once
// Hyphenation of the paragraphs that ask for it, as word processors
// hyphenate: the places where each word may break, from the patterns of the
// paragraph's language (libhyphen with the system's hyphen patterns), get
// soft hyphens, where the layout may end a line and then prints a hyphen.
#include <QTextFormat>

class QTextDocument;

namespace platform::text {

// Block format property: the language (a tag, "en-US") whose patterns
// hyphenate the paragraph; none or empty: the paragraph is not hyphenated.
// Readers may set kHyphenateInLanguage while they learn the language.
inline constexpr int kHyphenationProperty = QTextFormat::UserProperty + 0x67;
inline constexpr QLatin1StringView kHyphenateInLanguage("*");
// Character format property: the language of the text (a tag).
inline constexpr int kLanguageProperty = QTextFormat::UserProperty + 0x68;
// The language of text that names none.
inline constexpr QLatin1StringView kDefaultLanguage("en-US");

// Marks the places where the words of the document's hyphenated paragraphs
// may break. Languages without patterns on the system are left alone.
void hyphenate(QTextDocument& document);

} // namespace platform::text
