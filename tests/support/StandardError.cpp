/*
 * Points descriptor 2 at a temporary file while work runs under Qt's default message handler, then
 * restores both and returns what was written.
 */
#include "tests/support/StandardError.h"

#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace testsupport {

QByteArray standardErrorWhile(const std::function<void()>& work)
{
    QTemporaryFile said;
    if (!said.open())
        return "no file to hold standard error";
    // Flushing before each swap keeps buffered output on the right descriptor.
    std::fflush(stderr);
    const int standardError = dup(2);
    dup2(said.handle(), 2);
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    work();
    qInstallMessageHandler(previous);
    std::fflush(stderr);
    dup2(standardError, 2);
    close(standardError);
    said.seek(0);
    return said.readAll();
}

} // namespace testsupport
