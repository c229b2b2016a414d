#pragma once
// What every job function shares: the required items checked before any
// worker is made, and a frame that destroys the worker on every path and
// turns an exception leaving the run into NO.
#include <QUrl>

// A required file URL: given, and naming a local file or folder.
inline bool IsJobFileURL(const QUrl& url) { return url.isLocalFile() && !url.toLocalFile().isEmpty(); }

// The run's answer. run builds the worker in its own frame, so the worker
// (and the temporary files it removes when destroyed) is gone before an
// exception is caught here.
template <typename Run> bool RunJobFrame(Run&& run) noexcept
{
    try {
        return run();
    } catch (...) {
        return false;
    }
}
