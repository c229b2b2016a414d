#pragma once
// Libraries of our own that a program loads when it first needs them, so
// that it starts without the large libraries they bring (the browser
// engine): a window or a job that never needs one never loads it. A module
// is looked for beside the program, then in the program's library folder
// when installed, then where the build made it. It stays loaded until the
// program ends. Any thread.
#include <QString>

namespace platform {

// The address of symbol in the module fileName (built at buildPath), loaded
// on first use; null with reason set when the module is missing, cannot be
// loaded or lacks the symbol.
void* moduleSymbol(const char* fileName, const char* buildPath, const char* symbol, QString& reason);

} // namespace platform
