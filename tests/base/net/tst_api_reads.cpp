/*
 * Checks how Api reads behave against scripted servers: when identical GETs are joined into one
 * request, how list() walks and validates pages, and what keeps or drops a cached list. A test
 * scripts replies by method and path, runs the coroutines to an outcome and then looks at the
 * requests the servers recorded or at the cache. Delayed replies hold a read open while another
 * read or a write starts, so the order in which tasks are created and waited for is part of what
 * is tested. Slots ending in _data supply the rows for the slot of the same name.
 */
#include <QTest>

#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "support/api_test_fixture.h"
#include "support/http_test_task.h"

using namespace std::chrono_literals;

namespace {

// Comparing JSON as text lets a failed QCOMPARE print both values.
QString text(const Json &value)
{
    return json::toText(value);
}

// Runs both tasks to their ends; they run side by side.
template <typename T>
std::pair<TaskOutcome<T>, TaskOutcome<T>> bothOf(QCoro::Task<T> first, QCoro::Task<T> second)
{
    // Both tasks are captured before either is waited for. waitFor runs the event loop, so the
    // second moves on while the first is awaited, and a failure arrives as a value that the test
    // can inspect.
    auto a = captureOutcome(std::move(first));
    auto b = captureOutcome(std::move(second));
    return {QCoro::waitFor(a), QCoro::waitFor(b)};
}

}  // namespace

// Each slot makes its own ApiFixture instead of sharing one through init(), so scripted replies,
// cache and request log start afresh for every data row.
class ApiReadsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identicalReadsShareOneRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("shared success") << 200;
        QTest::newRow("shared failure") << 503;
    }
    void identicalReadsShareOneRequest()
    {
        QFETCH(int, status);
        ApiFixture fixture;
        const QString path = QStringLiteral("/api/products/");
        // The delay keeps the first request in flight until the second get() has joined it.
        fixture.cloud.on("GET", path, ScriptedReply::json({{"detail", "n"}}, status).after(100ms));

        const auto [first, second] = bothOf(fixture.api.get(path), fixture.api.get(path));
        QCOMPARE(fixture.cloud.count("GET", path), 1);
        QCOMPARE(first.succeeded(), status == 200);
        QCOMPARE(second.succeeded(), status == 200);
        if (status == 200) {
            QCOMPARE(text(*second.value), text(*first.value));
        } else {
            QCOMPARE(second.httpFailure()->status(), status);
            // A joined reader gets the same failure as the one that sent the request, not a
            // failure of its own.
            QCOMPARE(describe(second.failure), describe(first.failure));
        }
        // Once it has ended, the next read asks again.
        outcomeOf(fixture.api.get(path));
        QCOMPARE(fixture.cloud.count("GET", path), 2);
    }

    void everyWaiterOfASharedReadGetsTheBody()
    {
        ApiFixture fixture;
        const QString path = QStringLiteral("/api/stock/");
        fixture.cloud.on("GET", path, ScriptedReply::json({{"detail", "n"}}).after(100ms));
        // QCoro tasks start running when created, so all three reads are under way before the
        // first wait. By the time the first outcome is returned the others may have finished too,
        // and their results must still be there to collect.
        QCoro::Task<Json> first = fixture.api.get(path);
        QCoro::Task<Json> second = fixture.api.get(path);
        QCoro::Task<Json> third = fixture.api.get(path);
        const auto one = outcomeOf(std::move(first));
        const auto two = outcomeOf(std::move(second));
        const auto three = outcomeOf(std::move(third));
        QCOMPARE(fixture.cloud.count("GET", path), 1);
        QCOMPARE(text(*two.value), text(*one.value));
        QCOMPARE(text(*three.value), text(*one.value));
    }

    void readsAreNotSharedAcrossChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a write") << "write";
        QTest::newRow("local reads invalidated") << "invalidate";
        QTest::newRow("another business") << "select";
        QTest::newRow("another token") << "authenticate";
    }
    void readsAreNotSharedAcrossChanges()
    {
        QFETCH(QString, change);
        ApiFixture fixture;
        const QString path = QStringLiteral("/api/products/");
        // The 100 ms must outlast the change made below. Had the first read already ended, a
        // second request would prove nothing, because a finished read is not shared anyway.
        fixture.cloud.on("GET", path, ScriptedReply::json(Json::array()).after(100ms));
        fixture.cloud.on("POST", "/api/expenses/", ScriptedReply::json({{"id", "e"}}, 201));
        Api &api = fixture.api;

        // Started but not awaited, so the change happens while this read is open.
        auto first = captureOutcome(api.get(path));
        if (change == QLatin1String("write"))
            QVERIFY(outcomeOf(api.post(QStringLiteral("/api/expenses/"), Json::object())).succeeded());
        else if (change == QLatin1String("invalidate"))
            api.invalidateLocalReads();
        else if (change == QLatin1String("select"))
            api.select(QStringLiteral("business-2"));
        else
            api.authenticate(QStringLiteral("access-2"));
        auto second = captureOutcome(api.get(path));
        // The change does not cancel the older read: its caller still gets an answer, but later
        // callers may not join it, since its reply may predate the change.
        QVERIFY(QCoro::waitFor(first).succeeded());
        QVERIFY(QCoro::waitFor(second).succeeded());
        QCOMPARE(fixture.cloud.count("GET", path), 2);
    }

    void listFollowsPages_data()
    {
        QTest::addColumn<QString>("firstPage");  // {cloud} is the cloud's address, {port} its port
        // Empty when page 2 must not be asked for; no reply is scripted for it then.
        QTest::addColumn<QString>("secondPage");
        QTest::addColumn<QString>("expected");  // records as JSON, or the failure text
        QTest::addColumn<int>("pagesRead");

        // A bare array is a complete list in itself and has no next page.
        QTest::newRow("plain array") << "[1,2,3]" << "" << "[1,2,3]" << 1;
        QTest::newRow("next as full address")
            << R"({"results":[1,2],"next":"{cloud}/api/products/?page=2"})"
            << R"({"results":[3],"next":null})" << "[1,2,3]" << 2;
        // The second page has no "next" at all, which ends the list just as null does.
        QTest::newRow("next as path") << R"({"results":[1],"next":"/api/products/?page=2"})"
                                      << R"({"results":[2,3]})" << "[1,2,3]" << 2;
        QTest::newRow("next scheme-relative on the same origin")
            << R"({"results":[1],"next":"//127.0.0.1:{port}/api/products/?page=2"})"
            << R"({"results":[2],"next":null})" << "[1,2]" << 2;
        // The empty page adds no records but still costs a request, hence 2 pages read.
        QTest::newRow("empty last page") << R"({"results":[1],"next":"/api/products/?page=2"})"
                                         << R"({"results":[],"next":null})" << "[1]" << 2;

        // A next address must match the cloud in scheme, host and port. These rows read 1 page
        // because the address is refused before anything is sent to it, and the records already
        // read are not returned as a partial list.
        const QString invalid = QStringLiteral("Invalid pagination address.");
        QTest::newRow("next on another host")
            << R"({"results":[1],"next":"http://other.example/api/products/?page=2"})" << ""
            << invalid << 1;
        QTest::newRow("next on another port")
            << R"({"results":[1],"next":"http://127.0.0.1:1/api/products/?page=2"})" << "" << invalid << 1;
        QTest::newRow("next with another scheme")
            << R"({"results":[1],"next":"https://127.0.0.1:{port}/api/products/?page=2"})" << ""
            << invalid << 1;
        QTest::newRow("next scheme-relative to another host")
            << R"({"results":[1],"next":"//other.example/api/products/?page=2"})" << "" << invalid << 1;

        // Visited pages are remembered by where they lead, not by spelling: the first page is
        // asked for as a path and recognised when it comes back as a full address. Without this
        // check such a list would never end.
        const QString repeat = QStringLiteral("The list could not be read: its pages repeat.");
        QTest::newRow("next back to the first page")
            << R"({"results":[1],"next":"/api/products/?page=2"})"
            << R"({"results":[2],"next":"{cloud}/api/products/"})" << repeat << 2;
        QTest::newRow("next to itself") << R"({"results":[1],"next":"/api/products/"})" << "" << repeat << 1;

        // A page is either an array or an object whose "results" is an array and whose "next" is
        // text, null or absent. The number 2 is therefore not taken as a page number.
        const QString badPage = QStringLiteral("The list could not be read: a page is not a list page.");
        QTest::newRow("results not a list") << R"({"results":{"a":1},"next":null})" << "" << badPage << 1;
        QTest::newRow("next not text") << R"({"results":[1],"next":2})" << "" << badPage << 1;
        QTest::newRow("page is text") << R"("maintenance")" << "" << badPage << 1;
    }
    void listFollowsPages()
    {
        QFETCH(QString, firstPage);
        QFETCH(QString, secondPage);
        QFETCH(QString, expected);
        QFETCH(int, pagesRead);
        ApiFixture fixture;
        const auto fill = [&fixture](QString page) {
            page.replace(QLatin1String("{cloud}"), fixture.cloud.baseUrl());
            page.replace(QLatin1String("{port}"), QString::number(fixture.cloud.port()));
            return ScriptedReply::text(page, 200, "application/json");
        };
        fixture.cloud.on("GET", "/api/products/", fill(firstPage));
        if (!secondPage.isEmpty())
            fixture.cloud.on("GET", "/api/products/?page=2", fill(secondPage));

        const auto outcome = outcomeOf(fixture.api.list(QStringLiteral("/api/products/")));
        QCOMPARE(outcome.succeeded() ? text(*outcome.value) : describe(outcome.failure), expected);
        // Counts every request to the cloud, whatever its path, so a stray one would show as well.
        QCOMPARE(fixture.cloud.requests().size(), pagesRead);
        // Failures of the list's form are the system's own, not transport failures.
        if (!outcome.succeeded())
            QVERIFY(!outcome.httpFailure());
    }

    void listThroughEngineFollowsCloudAddresses()
    {
        ApiFixture fixture;
        fixture.attachEngine();
        // The engine's copy names the cloud in "next". Api must accept that address yet send the
        // path and query to the engine, with "%20" left encoded; the cloud sees no request.
        fixture.engine.on("GET", "/api/stock/",
                          ScriptedReply::json({{"results", {1}},
                                               {"next", json::toStd(fixture.cloud.baseUrl()
                                                                    + "/api/stock/?page=2&branch=b%201")}}));
        fixture.engine.on("GET", "/api/stock/?page=2&branch=b%201", ScriptedReply::json({{"results", {2}}}));
        const auto outcome = outcomeOf(fixture.api.list(QStringLiteral("/api/stock/")));
        QVERIFY(outcome.succeeded());
        QCOMPARE(text(*outcome.value), QStringLiteral("[1,2]"));
        QCOMPARE(fixture.engine.requests().size(), 2);
        QCOMPARE(fixture.engine.requests().last().target(), QStringLiteral("/api/stock/?page=2&branch=b%201"));
        QVERIFY(fixture.cloud.requests().isEmpty());
    }

    void listCacheDropsTheFirstStoredList()
    {
        ApiFixture fixture;
        // Each path is answered with a list holding that path, so the contents show which request
        // a cache entry came from.
        fixture.cloud.setFallback([](const RecordedRequest &request) {
            return ScriptedReply::json(Json::array({json::toStd(request.path)}));
        });
        Api &api = fixture.api;
        const auto pathOf = [](int n) { return QStringLiteral("/api/list-%1/").arg(n); };
        for (int n = 0; n < Api::ListCacheLimit; ++n)
            QVERIFY(outcomeOf(api.list(pathOf(n))).succeeded());
        for (int n = 0; n < Api::ListCacheLimit; ++n)
            QVERIFY2(api.cachedList(pathOf(n)), qPrintable(pathOf(n)));

        // Storing list 0 again keeps its place: it is still the first to go.
        QVERIFY(outcomeOf(api.list(pathOf(0))).succeeded());
        // One list more than fits. With a limit of 50, lists 0 to 49 fill the cache, list 50
        // pushes out list 0 although it was just stored again, and 1 to 50 remain.
        QVERIFY(outcomeOf(api.list(pathOf(Api::ListCacheLimit))).succeeded());
        QVERIFY(!api.cachedList(pathOf(0)));
        for (int n = 1; n <= Api::ListCacheLimit; ++n)
            QVERIFY2(api.cachedList(pathOf(n)), qPrintable(pathOf(n)));
        // Needs a ListCacheLimit of at least 5, or list 5 would never have been stored.
        QCOMPARE(text(*api.cachedList(pathOf(5))), QStringLiteral(R"(["/api/list-5/"])"));
    }

    void writeDuringListLeavesItUncached()
    {
        ApiFixture fixture;
        const QString path = QStringLiteral("/api/customers/");
        // Slow enough for the POST below to finish while the list is still being read.
        fixture.cloud.on("GET", path, ScriptedReply::json(Json::array({1, 2})).after(100ms));
        fixture.cloud.on("POST", "/api/customers/", ScriptedReply::json({{"id", 3}}, 201));
        Api &api = fixture.api;

        auto reading = captureOutcome(api.list(path));
        QVERIFY(outcomeOf(api.post(path, Json({{"name", "Amina"}}))).succeeded());
        const auto outcome = QCoro::waitFor(reading);
        QVERIFY(outcome.succeeded());
        QCOMPARE(text(*outcome.value), QStringLiteral("[1,2]"));
        // The caller gets [1,2], but that reply may predate the new customer, so keeping it could
        // hide the write from later cachedList() calls.
        QVERIFY(!api.cachedList(path));

        // With no write in between, the same list is stored again.
        QVERIFY(outcomeOf(api.list(path)).succeeded());
        QVERIFY(api.cachedList(path));
    }

    void cacheFollowsCredentialsAndBusiness_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stillCached");
        QTest::newRow("installation token") << "registerToken" << true;
        // The two rows named "same ... again" expect the call itself to drop the list, whether or
        // not the value changes.
        QTest::newRow("same access token again") << "authenticate" << false;
        QTest::newRow("same business again") << "select" << false;
        QTest::newRow("local reads invalidated") << "invalidate" << false;
        QTest::newRow("engine attached") << "attach" << false;
        QTest::newRow("write that fails") << "failedWrite" << false;
    }
    void cacheFollowsCredentialsAndBusiness()
    {
        QFETCH(QString, change);
        QFETCH(bool, stillCached);
        ApiFixture fixture;
        const QString path = QStringLiteral("/api/branches/");
        fixture.cloud.on("GET", path, ScriptedReply::json(Json::array({"main"})));
        // The write is refused, which shows that a write drops cached lists even when it fails.
        fixture.cloud.on("PATCH", "/api/branches/1/", ScriptedReply::json({{"detail", "No."}}, 403));
        Api &api = fixture.api;
        QVERIFY(outcomeOf(api.list(path)).succeeded());
        // Without this check the rows expecting an empty cache would pass even if nothing had ever
        // been stored.
        QVERIFY(api.cachedList(path));

        if (change == QLatin1String("registerToken"))
            api.registerToken(QStringLiteral("device-2"));
        else if (change == QLatin1String("authenticate"))
            api.authenticate(QStringLiteral("access-1"));
        else if (change == QLatin1String("select"))
            api.select(QStringLiteral("business-1"));
        else if (change == QLatin1String("invalidate"))
            api.invalidateLocalReads();
        else if (change == QLatin1String("attach"))
            fixture.attachEngine();
        else
            outcomeOf(api.patch(QStringLiteral("/api/branches/1/"), Json::object()));
        QCOMPARE(api.cachedList(path).has_value(), stillCached);
    }
};

QTEST_GUILESS_MAIN(ApiReadsTest)
#include "tst_api_reads.moc"
