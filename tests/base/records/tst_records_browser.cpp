/*
 * Follows RecordsBrowser through its loads, from what it shows before a reply to what it holds
 * afterwards. The session is signed in once and shared, along with its products and cached reads,
 * so a test that needs a real request or an empty cache first calls invalidateLocalReads(). load()
 * runs as a coroutine: a test can look at the state right after the call, then waits on the event
 * loop for the reply. Faults set on the platform delay a reply or make it fail, and cleanup()
 * removes them.
 */
#include <QSignalSpy>
#include <QTest>

#include "base/records/records_browser.h"
#include "base/net/api.h"
#include "base/net/http_failure.h"
#include "base/session/session.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"

// The records browser's loads against the stand-in platform: what a load shows first, what a
// failure says, that a load asked for during another is not lost, and that a reply for another
// business is dropped.
class RecordsBrowserTest : public QObject {
    Q_OBJECT
private:
    // Owns both the platform and the session; the two accessors below hand out references into it.
    SessionFixture m_world;

    StandinPlatform &platform() { return m_world.platform(); }
    Session &session() { return m_world.session(); }

    // Runs the event loop until the load ends, for 15 seconds at most, and returns false on a
    // timeout, so callers wrap it in QVERIFY. It does not suit a closed browser, whose loading()
    // stays true.
    static bool settled(const std::shared_ptr<RecordsBrowser> &browser)
    {
        return QTest::qWaitFor([&browser] { return !browser->loading(); }, 15000);
    }

private Q_SLOTS:
    // The steps build on each other: the platform must run before the sign-in, and the sign-in
    // must succeed before a business can be opened. If one fails, Qt Test skips the tests and
    // prints the fixture's reason.
    void initTestCase()
    {
        QVERIFY2(m_world.start(), qPrintable(m_world.errorText()));
        QVERIFY2(m_world.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), qPrintable(m_world.failure()));
        QVERIFY2(m_world.openBusiness(StandinPlatform::sampleShopName), qPrintable(m_world.failure()));
    }

    // Runs after every test, also after a failed one, so a fault cannot leak into the next. The
    // shop is selected again because one test switches to the café.
    void cleanup()
    {
        platform().clearFaults();
        SessionFixture::selectBusiness(session(), m_world.business(StandinPlatform::sampleShopName));
    }

    void firstLoadOfAKindShowsItsListWhenItArrives()
    {
        auto browser = RecordsBrowser::open(&session(), QStringLiteral("suppliers"), {});
        browser->load();
        // The event loop has not run since load(), so no reply can have been handled yet. No other
        // test here loads suppliers, which keeps their cache empty until now.
        QVERIFY(browser->loading());
        QVERIFY(!browser->hasRecords());
        QVERIFY(settled(browser));
        QCOMPARE(browser->records().size(), std::size_t(3));
        QCOMPARE(browser->emptyText(), QStringLiteral("No records yet"));
        // A second visit shows the cached list at once.
        auto again = RecordsBrowser::open(&session(), QStringLiteral("suppliers"), {});
        again->load();
        // Loading and showing records go together here: the cached list is on screen while the
        // refresh still runs.
        QVERIFY(again->loading());
        QVERIFY(again->hasRecords());
        QVERIFY(again->records().isSameAs(browser->records()));
        QVERIFY(settled(again));
    }

    void failedProductsRefreshSaysWhereAndKeepsTheRecords_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The body's detail, "down", does not appear in the expected line: for products the
        // message names the place and the HTTP status instead.
        QTest::newRow("server error") << "status" << 502
                                      << "Products refresh failed (online server, HTTP 502). Showing previously loaded records.";
        QTest::newRow("html page") << "html500" << 500
                                   << "Products refresh failed (online server, HTTP 500). Showing previously loaded records.";
    }
    void failedProductsRefreshSaysWhereAndKeepsTheRecords()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, error);
        // Counted before the fault is set, so the later comparisons show that the failed refresh
        // lost nothing.
        const std::size_t cached = session().products().size();
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/products/"), fault,
                                    Json{{"status", status}, {"body", Json{{"detail", "down"}}}}));
        // Without this an earlier read of the products could supply the first list, and the
        // fallback to the session's own list would go untested.
        session().api()->invalidateLocalReads();
        auto browser = RecordsBrowser::open(&session(), QStringLiteral("products"), {});
        browser->load();
        // The Session's catalogue itself stands in while the cache is empty.
        QVERIFY(browser->records().isSameAs(session().products()));
        QCOMPARE(browser->records().size(), cached);
        QVERIFY(settled(browser));
        QCOMPARE(browser->errorLine(), error);
        QCOMPARE(browser->records().size(), cached);
        QCOMPARE(browser->emptyText(), QStringLiteral("Refresh to try loading this page again."));
    }

    void loadedProductsBecomeTheSessionsListWithoutACopy()
    {
        session().api()->invalidateLocalReads();
        auto browser = RecordsBrowser::open(&session(), QStringLiteral("products"), {});
        browser->load();
        QVERIFY(settled(browser));
        QVERIFY(browser->errorLine().isEmpty());
        // The till reads the very list the browser loaded, with the columns it searches.
        QVERIFY(browser->records().isSameAs(session().products()));
        // Guards the [0] in the next check, which needs at least one product.
        QVERIFY(!session().products().empty());
        // view() gives UTF-8 bytes and text() a QString; both must read the same sku from the
        // shared list.
        QCOMPARE(QString::fromUtf8(session().products()[0].view("sku")), session().products()[0].text("sku"));
        // Another visit paints the cached list itself at once.
        auto again = RecordsBrowser::open(&session(), QStringLiteral("products"), {});
        again->load();
        QVERIFY(again->records().isSameAs(browser->records()));
        QVERIFY(settled(again));
    }

    void failedFirstLoadLeavesAnEmptyList()
    {
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/approvals/"), QStringLiteral("status"),
                                    Json{{"status", 403}, {"body", Json{{"detail", "You do not have permission."}}}}));
        auto browser = RecordsBrowser::open(&session(), QStringLiteral("approvals"), {});
        browser->load();
        QVERIFY(settled(browser));
        // Unlike a products failure, this one shows the server's own detail text as it came.
        QCOMPARE(browser->errorLine(), QStringLiteral("You do not have permission."));
        // After the failure the browser does have a list, though an empty one. During a first load
        // hasRecords() is false, so the two states can be told apart.
        QVERIFY(browser->hasRecords());
        QCOMPARE(browser->records().size(), std::size_t(0));
    }

    void loadAskedForDuringALoadFollowsIt()
    {
        // The delay keeps a load running long enough for two more to be asked for meanwhile.
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/branches/"), QStringLiteral("delay"),
                                    Json{{"ms", 300}}));
        platform().clearRequests();
        auto browser = RecordsBrowser::open(&session(), QStringLiteral("branches"), {});
        // A load made beforehand whose outcome does not matter; the request log is cleared after
        // it, so the count below covers just the three calls that follow.
        auto first = outcomeOf(browser->load()).succeeded();
        Q_UNUSED(first);
        platform().clearRequests();
        auto running = browser->load();
        // Asked for while it runs: one more load, after it.
        auto waiting = browser->load();
        auto alsoWaiting = browser->load();
        QCoro::waitFor(waiting);
        QVERIFY(!browser->loading());
        // The other two tasks are waited for as well before counting, so that a third request
        // would show up.
        QCoro::waitFor(running);
        QCoro::waitFor(alsoWaiting);
        // Three calls make two requests: one for the running load and one shared by both calls
        // that came during it.
        QCOMPARE(platform().requests(QStringLiteral("/api/branches/")).size(), std::size_t(2));
    }

    void slowReplyForAnotherBusinessIsDropped()
    {
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/devices/"), QStringLiteral("delay"),
                                    Json{{"ms", 400}}));
        session().api()->invalidateLocalReads();
        int redraws = 0;
        auto browser = RecordsBrowser::open(&session(), QStringLiteral("devices"), {[&redraws] { ++redraws; }});
        // The task is kept so that the test can change the business while the reply is held back,
        // then wait for that very load to finish.
        auto loading = browser->load();
        QVERIFY(browser->loading());
        // Taken before the switch: stillShownFor() must reject this scope once the café is
        // selected, and by that the late reply is known to be for another business.
        const RequestScope before = browser->workspace();
        SessionFixture::selectBusiness(session(), m_world.business(StandinPlatform::cafeName));
        QVERIFY(!browser->stillShownFor(before));
        QCoro::waitFor(loading);
        QVERIFY(!browser->hasRecords());
        // The dropped reply leaves no error either, as nothing went wrong for the business now
        // selected.
        QVERIFY(browser->errorLine().isEmpty());
    }

    void closedPageTakesNothing()
    {
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/refunds/"), QStringLiteral("delay"),
                                    Json{{"ms", 200}}));
        auto browser = RecordsBrowser::open(&session(), QStringLiteral("refunds"), {});
        auto loading = browser->load();
        browser->close();
        // Waits for the task itself, since loading() never turns false after close() and settled()
        // would run into its timeout.
        QCoro::waitFor(loading);
        QVERIFY(!browser->hasRecords());
        QVERIFY(browser->loading());  // left as it was: nobody draws it any more
    }

    void productsFailureNamesTheWorkspace_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // The kind travels as an int column, which needs no registered metatype, and is cast back
        // when the failure is built. The loopback address, by number or by name, makes it the
        // phone workspace; an empty base URL means the online server.
        QTest::newRow("engine, no reply") << "http://127.0.0.1:4711" << int(HttpFailure::Kind::ConnectionTimeout)
                                          << "Products refresh failed (phone workspace, connectionTimeout).";
        QTest::newRow("engine by name") << "http://localhost:4711" << int(HttpFailure::Kind::ReceiveTimeout)
                                        << "Products refresh failed (phone workspace, receiveTimeout).";
        QTest::newRow("cloud, no reply") << "" << int(HttpFailure::Kind::ConnectionError)
                                         << "Products refresh failed (online server, connectionError).";
    }
    void productsFailureNamesTheWorkspace()
    {
        QFETCH(QString, baseUrl);
        QFETCH(int, kind);
        QFETCH(QString, text);
        HttpRequest request = HttpRequest::get(QStringLiteral("/api/products/"));
        request.baseUrl = baseUrl;
        const auto failure = std::make_exception_ptr(HttpFailure(HttpFailure::Kind(kind), request));
        // With no HTTP status to show, the kind's name stands in the brackets. The sentence about
        // previously loaded records, seen in the refresh test, is not part of this function's
        // text.
        QCOMPARE(RecordsBrowser::productsFailureText(failure, QStringLiteral("https://cloud.example")), text);
    }

    void customersSubtitleKeepsItsFigures()
    {
        auto browser = RecordsBrowser::open(&session(), QStringLiteral("customers"), {});
        // A null balance reads 0.00, but given figures are not reformatted: "120.5" gets no second
        // decimal and the number 20000 gets none at all. No load is needed, because the subtitle
        // comes from the record passed in.
        QCOMPARE(browser->rowSubtitle(Json::parse(R"({"balance": null, "credit_limit": "5000.00"})")),
                 QStringLiteral("Owes KES 0.00 · Credit limit KES 5000.00"));
        QCOMPARE(browser->rowSubtitle(Json::parse(R"({"balance": "120.5", "credit_limit": 20000})")),
                 QStringLiteral("Owes KES 120.5 · Credit limit KES 20000"));
    }
};

QTEST_GUILESS_MAIN(RecordsBrowserTest)
#include "tst_records_browser.moc"
