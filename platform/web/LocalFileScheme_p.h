#pragma once
// Private to platform/web: local files shown to pages under a scheme of our
// own, each file under a host of its own, so that each file is an origin of
// its own for scripts (as a browser treats file: pages): a page's scripts
// read nothing of another file through a frame, an object, an image, a
// style sheet or a script, while frames and images still load and print.
//
// How a request for a local file is answered, by what asks for it:
// - documents (pages, frames, objects) are served under the file's own host;
// - pictures, style sheets and scripts are handed to the browser's own file
//   loader, which marks them as another origin's (a canvas that draws such a
//   picture cannot be read back, nor can a style sheet's rules be read); a
//   request that would let scripts read them (one made with the crossorigin
//   attribute) is refused;
// - fonts are read by the browser's file loader as asked: what they hold
//   never reaches a script;
// - anything else (scripts' own reads, workers, media) is refused.
// Folders and anything but regular files are never served, and local files
// never to a web archive's pages.
#include <QString>
#include <QUrl>

class QObject;
class QWebEngineUrlRequestInfo;
class QWebEngineUrlSchemeHandler;

namespace platform::web {

inline constexpr char kLocalFileScheme[] = "local-file";

// Where a page loads the local file at absolutePath from. In the program,
// for the documents it opens; the rest in the browser engine module.
QUrl localFileAddress(const QString& absolutePath);

// Registers the scheme with the browser engine, before it starts.
void registerLocalFileScheme();

// The handler serving the scheme, owned by parent.
QWebEngineUrlSchemeHandler* newLocalFileSchemeHandler(QObject* parent);

// Decides a request for a file: or local-file address (blocks, redirects or
// marks it for the handler); false when the address is of neither scheme.
bool filterLocalFileRequest(QWebEngineUrlRequestInfo& info);

} // namespace platform::web
