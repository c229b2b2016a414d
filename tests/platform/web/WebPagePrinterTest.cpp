/*
 * Tests WebPagePrinter, which loads a WebDocument into a web engine page, settles each load
 * through one of three handlers, and prints the loaded page to PDF. Loads and prints finish
 * asynchronously, so each test drives the Qt event loop with spinUntil until a handler or print
 * callback has run, then often waits a little longer to catch anything late. Loopback sockets on
 * ports the system picks are the targets of the pages' network requests, and their counts show
 * whether anything got out. Printing is only expected to produce a PDF after a load has settled.
 */
#include "platform/web/WebPagePrinter.h"

#include "platform/PropertyList.h"
#include "tests/support/StandardError.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using platform::web::WebDocument;
using platform::web::WebPagePrinter;

namespace {

// Spins the event loop until done() or the limit.
bool spinUntil(const std::function<bool()>& done, int milliseconds)
{
    // Each pass runs a nested event loop for at most 10 ms, so queued events and timers fire
    // between checks; the result is done()'s final value, and a done() that always returns false
    // makes a plain wait of the full limit.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Counts the calls to each load handler; total() above zero means the load has settled one way or
// another.
struct Outcome {
    int finished = 0;
    int failedEarly = 0;
    int failed = 0;
    int total() const { return finished + failedEarly + failed; }
};

WebPagePrinter::LoadHandlers recordInto(Outcome& outcome)
{
    // The handlers capture the Outcome by reference, so it must outlive any call the printer
    // makes; they go in the order finished, failed early, failed.
    return {[&] { ++outcome.finished; }, [&] { ++outcome.failedEarly; }, [&] { ++outcome.failed; }};
}

QPageLayout a4()
{
    // A4 portrait with 36 pt, half-inch, margins on every side.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}

// A listening socket on the loopback interface that only counts the
// connections made to it; connections wait in its backlog until counted.
class LoopbackListener {
public:
    LoopbackListener()
    {
        // Non-blocking, so accept returns -1 as soon as the backlog is empty, which ends
        // acceptAll's loop.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // Port 0 from value initialisation asks the system for a free port, which getsockname then
        // reads back.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // On any failure m_port stays 0, which the tests reject with ASSERT_GT; the backlog of 64
        // holds connections until acceptAll counts them.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_fd, 64) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    // Accepts and closes every pending connection and returns how many there were since the
    // listener opened or acceptAll last ran.
    int acceptAll()
    {
        int count = 0;
        for (int client; (client = ::accept(m_fd, nullptr, nullptr)) >= 0; ++count)
            ::close(client);
        return count;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A UDP socket on the loopback interface that counts the datagrams sent to
// it, as a STUN server would receive them.
class LoopbackDatagramSink {
public:
    LoopbackDatagramSink()
    {
        // Bound like the listener to a free loopback port; non-blocking, so recv returns -1 once
        // no datagram is waiting.
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackDatagramSink()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    // Drains and counts waiting datagrams; their contents are ignored.
    int receiveAll()
    {
        int count = 0;
        char buffer[2048];
        while (::recv(m_fd, buffer, sizeof buffer, 0) >= 0)
            ++count;
        return count;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

class WebPagePrinterTest : public ::testing::Test {
protected:
    // Writes the file into the fixture's temporary directory and returns its address.
    QUrl write(const QString& name, const QByteArray& bytes)
    {
        return testsupport::writeFile(dir.filePath(name), bytes);
    }
    QTemporaryDir dir;
};

TEST_F(WebPagePrinterTest, NothingReachesTheNetwork)
{
    LoopbackListener server;
    LoopbackDatagramSink stun;
    ASSERT_GT(server.port(), 0);
    ASSERT_GT(stun.port(), 0);
    const QByteArray port = QByteArray::number(server.port());
    // Every remote address on the page points at the listener or the datagram sink, so any request
    // the engine lets out shows up in their counts.
    const QByteArray remote = "http://127.0.0.1:" + port;
    // Connections opened ahead of any request, and a peer connection's
    // address discovery, pass no request filter.
    const QByteArray html = "<html><head><link rel=stylesheet href='" + remote
        + "/style.css'>"
          "<link rel=prefetch href='"
        + remote
        + "/next.html'>"
          "<link rel=preconnect href='"
        + remote
        + "'>"
          "<link rel=dns-prefetch href='//127.0.0.1:"
        + port
        + "'></head><body>"
          "<p>Local text</p><img src='"
        + remote
        + "/image.png'>"
          "<iframe src='"
        + remote
        + "/frame.html'></iframe>"
          "<script>fetch('"
        + remote
        + "/fetch').catch(() => {});"
          "new Image().src = 'https://127.0.0.1:"
        + port
        + "/x';"
          "try { new WebSocket('ws://127.0.0.1:"
        + port
        + "/'); } catch (e) {}"
          "try {"
          "  const peer = new RTCPeerConnection({iceServers: ["
          "    {urls: 'stun:127.0.0.1:"
        + QByteArray::number(stun.port())
        + "'},"
          "    {urls: 'turn:127.0.0.1:"
        + port
        + "?transport=tcp', username: 'u', credential: 'c'}]});"
          "  peer.createDataChannel('data');"
          "  peer.createOffer().then(offer => peer.setLocalDescription(offer));"
          "} catch (e) {}"
          "</script></body></html>";

    WebPagePrinter printer;
    Outcome outcome;
    printer.load(WebDocument::open(write("page.html", html)), recordInto(outcome));
    ASSERT_TRUE(spinUntil([&] { return outcome.total() > 0; }, 20000));
    // The local page must still finish although all its remote parts are held back.
    EXPECT_EQ(outcome.finished, 1);
    // Give late requests (scripts, prefetch, address discovery) a moment to
    // show up.
    spinUntil([] { return false; }, 1500);
    // No connection from the page's links, image, frame, fetch, socket or peer connection, and no
    // datagram from address discovery, may have arrived.
    EXPECT_EQ(server.acceptAll(), 0);
    EXPECT_EQ(stun.receiveAll(), 0);

    // A remote document itself is refused.
    Outcome remoteOutcome;
    // The page's own address is on the listener; it must settle without finishing and without
    // opening a connection.
    printer.load(WebDocument::open(QUrl(QString::fromLatin1(remote + "/page.html"))), recordInto(remoteOutcome));
    ASSERT_TRUE(spinUntil([&] { return remoteOutcome.total() > 0; }, 20000));
    EXPECT_EQ(remoteOutcome.finished, 0);
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(server.acceptAll(), 0);
}

TEST_F(WebPagePrinterTest, ArchivedPageFetchesNothingItDoesNotHold)
{
    // The archive was saved from the listener's address: what it holds is
    // answered from the archive, what it does not is refused.
    LoopbackListener server;
    ASSERT_GT(server.port(), 0);
    // The archive's addresses lie under this listener, so any resource not answered from the
    // archive would reach it.
    const QString site = QStringLiteral("http://127.0.0.1:%1/site/").arg(server.port());
    const auto resource = [&](const QString& name, const char* mime, const QByteArray& data) {
        return QVariantMap{{"WebResourceURL", site + name}, {"WebResourceMIMEType", mime}, {"WebResourceData", data}};
    };
    // The page asks for one held stylesheet and three resources the archive lacks: an absolute
    // image, a relative image under the same site, and a fetch.
    const QByteArray html = "<html><head><link rel=stylesheet href='" + site.toLatin1()
        + "held.css'></head><body><p>Archived</p>"
          "<img src='"
        + site.toLatin1()
        + "missing.png'><img src='missing-relative.png'>"
          "<script>fetch('"
        + site.toLatin1()
        + "missing.json').catch(() => {});</script>"
          "</body></html>";
    const QVariantMap archive{{"WebMainResource", resource("index.html", "text/html", html)},
                              {"WebSubresources", QVariantList{resource("held.css", "text/css", "p { color: red }")}}};
    const QUrl source
        = write("page.webarchive", platform::writePropertyList(archive, platform::PropertyListFormat::Binary));

    // Read on a worker, as a conversion does; only the load is left to the
    // main thread.
    WebDocument document;
    testsupport::runOnWorker([&] { document = WebDocument::open(source); });
    WebPagePrinter printer;
    Outcome outcome;
    printer.load(document, recordInto(outcome));
    ASSERT_TRUE(spinUntil([&] { return outcome.total() > 0; }, 20000));
    EXPECT_EQ(outcome.finished, 1);
    spinUntil([] { return false; }, 500);
    // None of the three missing resources reached the listener.
    EXPECT_EQ(server.acceptAll(), 0);
}

TEST_F(WebPagePrinterTest, EachLoadSettlesOnce)
{
    // The page reloads itself after loading: no second settlement.
    WebPagePrinter printer;
    Outcome outcome;
    // The script reloads the page 30 ms after it loads; the 500 ms wait below gives a second
    // settlement time to show.
    printer.load(
        WebDocument::open(write("reload.html", "<p>x</p><script>setTimeout(() => location.reload(), 30)</script>")),
        recordInto(outcome));
    ASSERT_TRUE(spinUntil([&] { return outcome.total() > 0; }, 20000));
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(outcome.finished, 1);
    EXPECT_EQ(outcome.total(), 1);

    // A load dropped by the next one never reports.
    Outcome dropped, next;
    printer.load(WebDocument::open(write("a.html", "<p>a</p>")), recordInto(dropped));
    // The second load starts before the first can settle, replacing it.
    printer.load(WebDocument::open(write("b.html", "<p>b</p>")), recordInto(next));
    ASSERT_TRUE(spinUntil([&] { return next.total() > 0; }, 20000));
    spinUntil([] { return false; }, 300);
    // The replaced load's handlers never run, while the new one finishes normally.
    EXPECT_EQ(dropped.total(), 0);
    EXPECT_EQ(next.finished, 1);
}

TEST_F(WebPagePrinterTest, DetachedHandlersNeverRun)
{
    WebPagePrinter printer;
    Outcome outcome;
    printer.load(WebDocument::open(write("page.html", "<p>x</p>")), recordInto(outcome));
    printer.detach();
    // 800 ms is long enough for a small local page to have settled had the handlers still been
    // attached.
    spinUntil([] { return false; }, 800);
    EXPECT_EQ(outcome.total(), 0);
}

TEST_F(WebPagePrinterTest, PageThatNeverFinishesFailsAtTheTimeLimit)
{
    WebPagePrinter printer;
    // A 1.5 s limit against a script that never returns.
    printer.setTimeLimit(1500);
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    // The page's load event never comes: a resource that never ends.
    printer.load(WebDocument::open(write("hang.html", "<p>x</p><script>while (true) {}</script>")),
                 recordInto(outcome));
    ASSERT_TRUE(spinUntil([&] { return outcome.total() > 0; }, 20000));
    // The time limit reports through the third handler, not the early failure, and well inside 10
    // s.
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_LT(clock.elapsed(), 10000);

    // The printer is still usable afterwards.
    printer.setTimeLimit(WebPagePrinter::kDefaultTimeLimit);
    Outcome next;
    printer.load(WebDocument::open(write("fine.html", "<p>fine</p>")), recordInto(next));
    ASSERT_TRUE(spinUntil([&] { return next.total() > 0; }, 30000));
    EXPECT_EQ(next.finished, 1);
}

TEST_F(WebPagePrinterTest, RelativeFileAddressLoads)
{
    write("relative.html", "<p>x</p>");
    const QString previous = QDir::currentPath();
    // The relative file name resolves against this directory.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    WebPagePrinter printer;
    Outcome outcome;
    printer.load(WebDocument::open(QUrl::fromLocalFile("relative.html")), recordInto(outcome));
    // The working directory is put back before the load settles, so the relative path has to be
    // resolved by the time load returns.
    QDir::setCurrent(previous);
    ASSERT_TRUE(spinUntil([&] { return outcome.total() > 0; }, 20000));
    EXPECT_EQ(outcome.finished, 1);
}

TEST_F(WebPagePrinterTest, PrintsTheLoadedPageOnly)
{
    WebPagePrinter printer;
    QByteArray printed = "unset";
    // With nothing loaded the callback runs at once with empty data; printed is checked before any
    // event loop has run.
    printer.printToPdf(a4(), [&](const QByteArray& pdf) { printed = pdf; });
    EXPECT_TRUE(printed.isEmpty()) << "nothing loaded yet";

    Outcome outcome;
    printer.load(WebDocument::open(write("page.html", "<p>Printed</p>")), recordInto(outcome));
    ASSERT_TRUE(spinUntil([&] { return outcome.total() > 0; }, 20000));
    int calls = 0;
    printer.printToPdf(a4(), [&](const QByteArray& pdf) {
        ++calls;
        printed = pdf;
    });
    ASSERT_TRUE(spinUntil([&] { return calls > 0; }, 20000));
    // The short wait after the first call would let a second call show.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(printed.startsWith("%PDF-"));
}

// What the engine's page process prints of a picture whose checksum is
// wrong ("libpng warning: ... ADLER32 checksum mismatch") reaches the area's
// category, and standard error only through it.
TEST_F(WebPagePrinterTest, TheEnginesProcessesSpeakThroughTheAreasCategory)
{
    QByteArray png = testsupport::pngBytes({40, 40}, Qt::blue);
    const qsizetype end = png.indexOf("IEND") - 8; // the last byte of the pixel data's checksum
    // XOR with 0x5A changes one byte of the compressed pixel data's trailer, so its checksum no
    // longer matches and libpng warns.
    png[end - 1] = char(png[end - 1] ^ 0x5A);
    // Static, because the message handler must convert to a plain function pointer and so its
    // lambda can capture nothing.
    static QStringList relayed;
    relayed.clear();
    const auto print = [&](const QString& name) {
        write(name + ".png", png);
        WebPagePrinter printer;
        Outcome outcome;
        printer.load(WebDocument::open(write(name + ".html", "<p>Picture</p><img src='" + name.toUtf8() + ".png'>")),
                     recordInto(outcome));
        ASSERT_TRUE(spinUntil([&] { return outcome.total() > 0; }, 20000));
        int calls = 0;
        printer.printToPdf(a4(), [&](const QByteArray&) { ++calls; });
        ASSERT_TRUE(spinUntil([&] { return calls > 0; }, 20000));
    };
    // With every logging category off, the engine's libpng warning must not reach standard error
    // either.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const QByteArray said = testsupport::standardErrorWhile([&] {
        print(QStringLiteral("quiet"));
        // Waiting inside the capture catches output that arrives after printing.
        spinUntil([] { return false; }, 300);
    });
    EXPECT_FALSE(said.contains("libpng")) << said.toStdString();

    // Only the web area's category is on, and the handler keeps just its messages.
    QLoggingCategory::setFilterRules(QStringLiteral("scribora.platform.web=true"));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
              if (QLatin1String(context.category) == QLatin1String("scribora.platform.web"))
                  relayed << message;
          });
    print(QStringLiteral("said"));
    // Waits up to 10 s for the warning, which can arrive after printing has finished.
    spinUntil([] { return relayed.join(u'\n').contains(QLatin1String("libpng warning")); }, 10000);
    // Handler and filter rules are restored before the expectation, so a failure does not leave
    // them in place for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(relayed.join(u'\n').contains(QLatin1String("QtWebEngine: libpng warning")))
        << relayed.join(u'\n').toStdString();
}

} // namespace
