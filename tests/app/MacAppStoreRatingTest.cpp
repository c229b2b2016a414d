// The store rating: the answer's value scanner, the lookup against a store
// of the test's own on the loopback (the request, the answers that name this
// program and those that do not), quitting during the lookup, and the Rate
// button.
#include "tests/app/AppTestSupport.h"

#include "app/AppDelegate.h"
#include "app/MacAppStoreRating.h"
#include "platform/SystemInfo.h"
#include "platform/ui/DesktopServices.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <QToolButton>

using testsupport::LoopbackHttpServer;

namespace {

// The lookup's own time limit and some room for a loaded machine.
constexpr int kLookupEndsMs = 15000;

// Builds a one-result store answer. The bundle identifier and track identifier are spliced in raw,
// so the track identifier stays unquoted unless the caller passes the quotes itself, as the
// "identifier no number" case does.
QByteArray storeAnswer(const QByteArray& bundleID, const QByteArray& trackID)
{
    return "{\"resultCount\":1,\"results\":[{\"kind\":\"software\",\"bundleId\":\"" + bundleID
        + "\",\"trackId\":" + trackID + ",\"trackName\":\"Scribora\"}]}";
}

// Names this program's own bundle identifier, so the rating accepts the answer. The default track
// identifier "123" is what the matching tests later expect back as 123u.
QByteArray ownAnswer(const QByteArray& trackID = "123")
{
    return storeAnswer(platform::bundleIdentifier().toLatin1(), trackID);
}

QUrl ratingsPage(const QString& authority, int identifier)
{
    return QUrl(QStringLiteral("macappstore://%1/app/id%2").arg(authority).arg(identifier));
}

// Visibility is read from the toolbar action whose widget is the rating button. If no action holds
// that button, the item counts as hidden.
bool rateItemVisible(const AppDelegate& controller)
{
    for (QAction* item : controller.mainToolbar->actions()) {
        if (controller.mainToolbar->widgetForAction(item) == controller.ratingToolbarItem)
            return item->isVisible();
    }
    return false;
}

} // namespace

class MacAppStoreRatingTest : public QObject {
    Q_OBJECT
private slots:
    // Every page the code opens is recorded in m_desktop for the whole class; the hook is removed
    // at the end.
    void initTestCase() { platform::ui::setDesktopServicesForTesting(&m_desktop); }
    void cleanupTestCase() { platform::ui::setDesktopServicesForTesting(nullptr); }
    // Forgets the pages recorded by the previous test, so each test's isEmpty and list comparisons
    // see only its own openings.
    void init() { m_desktop.opened.clear(); }

    void valueForKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("value"); // a null string: no value

        // A null string means no value. It differs from the empty but found values expected by
        // "empty quoted" and "blank".
        const QString none;
        // moc reads raw strings as plain ones: a raw string with an odd number
        // of quotes or an escaped quote hides this class from it, so those
        // texts are written escaped.
        QTest::newRow("number") << "trackId"
                                << R"({"trackId":123,"x":1})"
                                << "123";
        // Blanks and a newline around an unquoted value are dropped, so "  42 " gives "42".
        QTest::newRow("blanks trimmed") << "v"
                                        << "{\"v\":  42 ,\n\"x\":1}"
                                        << "42";
        // The expected results show that a value ends only at a comma. A value closed by the brace
        // alone counts as none, and the "identifier last" store answer below relies on this.
        QTest::newRow("last member") << "trackId"
                                     << R"({"a":1,"trackId":123})" << none;
        QTest::newRow("no colon") << "trackId"
                                  << R"({"a":1,"trackId"})" << none;
        QTest::newRow("missing key") << "trackId"
                                     << R"({"a":1,"b":2})" << none;
        // The key must match a whole quoted name, so "Id" is not found inside "trackId".
        QTest::newRow("key only inside another") << "Id"
                                                 << R"({"trackId":1,"b":2})" << none;
        // The first occurrence in text order wins whatever its nesting, so the bundleId inside
        // results beats the top-level one.
        QTest::newRow("first at any depth")
            << "bundleId"
            << R"({"results":[{"bundleId":"com.a","trackId":1}],"bundleId":"com.b","y":2})"
            << "com.a";
        // Commas inside the quotes do not end the value; only the comma after the closing quote
        // does.
        QTest::newRow("quoted with commas") << "name"
                                            << R"({"name":"a, b, c","x":1})"
                                            << "a, b, c";
        QTest::newRow("quoted, blanks around") << "name"
                                               << R"({"name": "a,b" ,"x":1})"
                                               << "a,b";
        // A quote that is never closed gives no value, not the rest of the text.
        QTest::newRow("quote never closed") << "name"
                                            << "{\"name\":\"a, b}" << none;
        QTest::newRow("empty quoted") << "k"
                                      << R"({"k":"","x":1})"
                                      << "";
        QTest::newRow("blank") << "k"
                               << R"({"k":   ,"x":1})"
                               << "";
        // The doubled quotes around x are all dropped, leaving just x.
        QTest::newRow("quotes stripped") << "k"
                                         << R"({"k":""x"","y":1})"
                                         << "x";
        QTest::newRow("escaped slash") << "u"
                                       << R"({"u":"http:\/\/a.example\/b","x":1})"
                                       << "http://a.example/b";
        QTest::newRow("escaped quote, tab, cr, ff")
            << "s"
            << "{\"s\":\"\\\"q\\\"\\t\\r\\f\",\"x\":1}" << QString::fromUtf8("\"q\"\t\r\f");
        QTest::newRow("backspace") << "s"
                                   << R"({"s":"a\bb","x":1})" << QString::fromUtf8("a\bb");
        QTest::newRow("escaped backslash before n") << "s"
                                                    << R"({"s":"a\\n","x":1})"
                                                    << "a\n";
        QTest::newRow("backslash-u") << "s"
                                     << R"({"s":"caf\u00e9","x":1})" << QString::fromUtf8("café");
        // When fewer than four characters follow backslash-u, the text is kept as written.
        QTest::newRow("backslash-u cut short") << "s"
                                               << R"({"s":"ab\u12","x":1})"
                                               << R"(ab\u12)";
        // The four characters after backslash-u are consumed, but only the leading hex digits
        // count. "4zz1" gives code 4, and "zzzz" in the next row gives code 0.
        QTest::newRow("backslash-u, few hex digits") << "s"
                                                     << R"({"s":"\u4zz1","x":1})" << QString(QChar(4));
        QTest::newRow("backslash-u, no hex digit")
            << "s"
            << R"({"s":"a\uzzzzb","x":1})" << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("backslash-u makes the next") << "s"
                                                    << R"({"s":"\u005cu0041","x":1})"
                                                    << "A";
        // The escaped backslash, then an escape that yields u, then "0041" join into one more
        // escape, giving A.
        QTest::newRow("backslash-u completes one") << "s"
                                                   << R"({"s":"\\\u00750041","x":1})"
                                                   << "A";
    }

    void valueForKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, json);
        QFETCH(QString, value);
        const QString found = MacAppStoreRating::valueForKey(key, json);
        // QCOMPARE of QStrings treats null and empty as equal, so nullness is compared on its own
        // first.
        QCOMPARE(found.isNull(), value.isNull());
        QCOMPARE(found, value);
    }

    // Hostile answers near the size limit are read in one pass.
    void longValues()
    {
        // 170000 six-character escapes make 1020000 characters, close to the 1024 * 1024 padding
        // that the "over the size limit" case uses.
        constexpr int kCount = 170000;
        const QString escapes = QStringLiteral("\\u0041").repeated(kCount);
        QCOMPARE(MacAppStoreRating::valueForKey("k", "{\"k\":\"" + escapes + "\",\"x\":1}"),
                 QString(kCount, QChar(u'A')));
        // An opened quote followed by 1020000 commas never closes, so the result must be null.
        QVERIFY(MacAppStoreRating::valueForKey("k", "{\"k\":\"a" + QString(kCount * 6, QChar(u','))).isNull());
    }

    void countryOfTheLocale()
    {
        // The country comes from the default locale when the rating is built: German in Germany
        // gives DE, and the C locale gives US.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(MacAppStoreRating(QString()).appStoreCountry(), QStringLiteral("DE"));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(MacAppStoreRating(QString()).appStoreCountry(), QStringLiteral("US"));
        // Puts back the system locale so that later tests build ratings with their usual country.
        QLocale::setDefault(QLocale::system());
    }

    void matchingAnswerOpensTheRatingsPage()
    {
        // This store answers every request with status 200 and an answer naming this program.
        LoopbackHttpServer store(LoopbackHttpServer::answer(200, ownAnswer()));
        MacAppStoreRating rating(store.authority());
        // With no setter called, the bundle identifier is the platform's own.
        QCOMPARE(rating.applicationBundleID(), platform::bundleIdentifier());
        rating.setAppStoreCountry(QStringLiteral("DE"));
        // Rate is pressed before any identifier is known; the isEmpty check below shows that it
        // opened nothing.
        rating.RateApplicationAction();
        // Two launches still send a single request, as requestLines shows.
        rating.applicationLaunched();
        rating.applicationLaunched();
        // The lookup runs on the event loop; this waits for it to end.
        QTRY_VERIFY_WITH_TIMEOUT(!rating.isLookingUp(), kLookupEndsMs);
        QCOMPARE(rating.appStoreID(), 123u);
        QCOMPARE(store.requestLines(),
                 QStringList("GET //lookup?country=DE&bundleId=" + platform::bundleIdentifier() + " HTTP/1.0"));
        // Learning the identifier does not open the page by itself.
        QVERIFY(m_desktop.opened.isEmpty());
        rating.RateApplicationAction();
        // Only the press after the lookup opens the page, built from the identifier 123 that the
        // answer gave.
        QCOMPARE(m_desktop.opened, QList<QUrl>{ratingsPage(store.authority(), 123)});
    }

    void knownIdentifierIsAskedByIdAndKept()
    {
        LoopbackHttpServer store(LoopbackHttpServer::answer(200, ownAnswer("123")));
        MacAppStoreRating rating(store.authority());
        rating.setAppStoreCountry(QStringLiteral("FR"));
        // With an identifier already set, the request asks by id instead of by bundleId. The
        // answer's trackId 123 does not replace 77.
        rating.setAppStoreID(77);
        rating.applicationLaunched();
        QTRY_VERIFY_WITH_TIMEOUT(!rating.isLookingUp(), kLookupEndsMs);
        QCOMPARE(store.requestLines(), QStringList("GET //lookup?country=FR&id=77 HTTP/1.0"));
        QCOMPARE(rating.appStoreID(), 77u);
    }

    // Every one of these leaves the identifier unknown, the silent store
    // once the time limit has passed.
    void answersThatNameNoIdentifier()
    {
        const QByteArray own = ownAnswer();
        const QByteArray bundleID = platform::bundleIdentifier().toLatin1();
        // Each name is passed as the QVERIFY2 message, so a failure shows which answer broke.
        const struct {
            const char* name;
            QByteArray answer;
        } cases[] = {
            {"another application", LoopbackHttpServer::answer(200, storeAnswer("com.example.Other", "123"))},
            {"longer identifier", LoopbackHttpServer::answer(200, storeAnswer(bundleID + "Pro", "123"))},
            {"server error", LoopbackHttpServer::answer(500, own)},
            {"garbage", QByteArray("\x00\xff garbage\r\n\r\n", 14)},
            {"no JSON", LoopbackHttpServer::answer(200, "<html>moved</html>")},
            {"invalid byte", LoopbackHttpServer::answer(200, own + "\xff")},
            {"cut sequence", LoopbackHttpServer::answer(200, own + "\xc3")},
            {"overlong sequence", LoopbackHttpServer::answer(200, "\xc0\xaf" + own)},
            {"encoded surrogate", LoopbackHttpServer::answer(200, own + "\xed\xa0\x80")},
            {"negative identifier", LoopbackHttpServer::answer(200, ownAnswer("-123"))},
            {"identifier no number", LoopbackHttpServer::answer(200, ownAnswer(R"("abc")"))},
            {"identifier last", LoopbackHttpServer::answer(200, "{\"bundleId\":\"" + bundleID + "\",\"trackId\":123}")},
            {"over the size limit", LoopbackHttpServer::answer(200, own + QByteArray(1024 * 1024, ' '))},
            {"silent", QByteArray()},
        };
        // Every case gets its own store and rating, so all lookups run at once and share a single
        // wait instead of up to fifteen seconds each.
        std::vector<std::unique_ptr<LoopbackHttpServer>> stores;
        std::vector<std::unique_ptr<MacAppStoreRating>> ratings;
        for (const auto& c : cases) {
            stores.push_back(std::make_unique<LoopbackHttpServer>(c.answer));
            ratings.push_back(std::make_unique<MacAppStoreRating>(stores.back()->authority()));
        }
        // One more rating points at a port that refuses connections. It has no store, so it is
        // checked after the loop.
        ratings.push_back(std::make_unique<MacAppStoreRating>(
            QStringLiteral("127.0.0.1:%1").arg(LoopbackHttpServer::refusingPort())));
        for (const auto& rating : ratings)
            rating->applicationLaunched();
        auto looking = [&] {
            return std::any_of(ratings.begin(), ratings.end(), [](const auto& r) { return r->isLookingUp(); });
        };
        // The silent store holds this wait until the lookup's own time limit has passed.
        QTRY_VERIFY_WITH_TIMEOUT(!looking(), kLookupEndsMs);
        for (size_t index = 0; index < std::size(cases); ++index) {
            QVERIFY2(ratings[index]->appStoreID() == 0, cases[index].name);
            // Exactly one request head per store: a bad answer is never asked again.
            QVERIFY2(stores[index]->requestHeads().size() == 1, cases[index].name);
        }
        QCOMPARE(ratings.back()->appStoreID(), 0u);
        // With no identifier, Rate opens nothing.
        ratings.back()->RateApplicationAction();
        QVERIFY(m_desktop.opened.isEmpty());
    }

    void quittingDuringTheLookupEndsAtOnce()
    {
        // Accepts the connection and never answers.
        LoopbackHttpServer silent({});
        auto rating = std::make_unique<MacAppStoreRating>(silent.authority());
        rating->applicationLaunched();
        // Waits until the request has arrived, so the lookup is surely running when the rating is
        // destroyed.
        QTRY_COMPARE(silent.requestHeads().size(), 1);
        QElapsedTimer clock;
        clock.start();
        rating.reset();
        // Half the lookup's time limit: the end did not wait the lookup out.
        QVERIFY(clock.elapsed() < 5000);
        // The rating's end closes the connection, and the store sees it end.
        QTRY_COMPARE(silent.endedConnections(), 1);
    }

    void withoutStoreNothingIsLookedUp()
    {
        // A null host, a host with a path and a host with user information are all refused,
        // leaving storeHost empty.
        const QString malformed[] = {QString(), QStringLiteral("127.0.0.1:1/path"), QStringLiteral("user@127.0.0.1")};
        for (const QString& host : malformed) {
            MacAppStoreRating rating(host);
            QVERIFY(rating.storeHost().isEmpty());
            rating.applicationLaunched();
            QVERIFY(!rating.isLookingUp());
            rating.setAppStoreID(5);
            // Even with an identifier, no ratings page is derived without a store host.
            QVERIFY(rating.ratingsURL().isEmpty());
            rating.RateApplicationAction();
        }
        QVERIFY(m_desktop.opened.isEmpty());

        MacAppStoreRating rating{QString()};
        const QUrl page(QStringLiteral("https://ratings.example/page"));
        // A ratings URL set by hand is not enough on its own. Rate opens it only after an
        // identifier is set.
        rating.setRatingsURL(page);
        rating.RateApplicationAction();
        QVERIFY(m_desktop.opened.isEmpty());
        rating.setAppStoreID(5);
        rating.RateApplicationAction();
        QCOMPARE(m_desktop.opened, QList<QUrl>{page});
    }

    void rateButton()
    {
        {
            AppDelegate controller;
            // A default controller shows the rate item exactly when its rating object has a store
            // host.
            QCOMPARE(rateItemVisible(controller), !controller.rateApplicationObject->storeHost().isEmpty());
        }

        LoopbackHttpServer store(LoopbackHttpServer::answer(200, ownAnswer()));
        AppDelegate controller(AppDelegate::StartUp::NibOnly);
        // The rating object is replaced before awakeFromNib, so the button acts on a rating aimed
        // at the test store.
        controller.rateApplicationObject = new MacAppStoreRating(store.authority(), &controller);
        controller.awakeFromNib();
        QVERIFY(rateItemVisible(controller));
        controller.ratingToolbarItem->click();
        // Lets queued events run, so a request sent by the click would be seen below.
        QTest::qWait(0);
        QVERIFY(store.requestHeads().isEmpty());
        // The lookup starts only once launching has finished.
        controller.applicationDidFinishLaunching();
        QTRY_COMPARE_WITH_TIMEOUT(controller.rateApplicationObject->appStoreID(), 123u, kLookupEndsMs);
        QVERIFY(m_desktop.opened.isEmpty());
        controller.ratingToolbarItem->click();
        QTRY_COMPARE(m_desktop.opened, QList<QUrl>{ratingsPage(store.authority(), 123)});
    }

private:
    apptest::RecordingDesktop m_desktop;
};

APP_TEST(MacAppStoreRatingTest);
#include "MacAppStoreRatingTest.moc"
