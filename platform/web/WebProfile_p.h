#pragma once
// The one browser profile of the process: off the record, no network, each
// local file an origin of its own, web archives served from memory. Main
// thread only.
class QWebEngineProfile;

namespace platform::web {

// Registers the archive and local file schemes with the browser engine,
// before it starts; calling it again does nothing.
void registerWebSchemes();

// Readies the engine, once, before its first profile: the schemes, and the
// OpenGL context it shares with the program's windows, made now (the
// program starts without the engine, so that only a program that prints a
// web document makes that context and the software renderer it may load).
void prepareWebEngine();

// The shared profile, made on first use, which starts the engine; destroyed
// when the application object goes away, with any page still parented to
// it.
QWebEngineProfile* sharedWebProfile();

} // namespace platform::web
