#pragma once
// Private to platform/web: the logging category of the area, quiet by
// default (QT_LOGGING_RULES="scribora.platform.web=true" shows it). It says
// why a file was refused, for whoever debugs; users are told nothing here.
// What the browser engine's processes write to standard error goes there
// too.
#include <QLoggingCategory>

#include <functional>

namespace platform::web {

Q_DECLARE_LOGGING_CATEGORY(lcWeb)

// Runs start, which starts the browser engine, with standard error a pipe
// relayed line by line into the area's category, then gives standard error
// back: the engine's processes keep the standard error they are started
// with, so that what they print on their own (a damaged picture's "libpng
// warning" in a page's process) is relayed as the output of our own
// processes is. Once a program; a later call just runs start.
void startWithEngineOutputRelayed(const std::function<void()>& start);

} // namespace platform::web
