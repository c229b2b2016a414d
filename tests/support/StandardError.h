#pragma once
// What a piece of work writes to the process's standard error, Qt's own
// message handler included: for tests that expect a message there, or none.
#include <QByteArray>

#include <functional>

namespace testsupport {

// Runs work with standard error sent to a file and Qt's default message
// handler installed; answers what was written.
QByteArray standardErrorWhile(const std::function<void()>& work);

} // namespace testsupport
