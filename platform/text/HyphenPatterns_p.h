#pragma once
// Hyphenation pattern files read into libhyphen's dictionary, the states and
// transitions its own loader makes, in a fraction of its time: its loader
// keeps the states in a small hash table of long chains, and takes three
// seconds over the German patterns, longer than a whole document's print.
#include <QString>

#include <hyphen.h>

namespace platform::text {

// The dictionary of the pattern file at path, freed with hnj_hyphen_free;
// null when the file cannot be read.
HyphenDict* loadHyphenPatterns(const QString& path);

} // namespace platform::text
