/*
 * Drives DeskList against a scripted HTTP server, taking the steps of a load by hand. begin claims
 * the list, address chooses what to fetch, readPage fetches it, succeed or fail records the
 * result, and end finishes the load. Doing this step by step lets the tests inspect records, next
 * address and error in between.
 */
#include <QTest>

#include <memory>

#include "base/desk_kit/desk_list.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

// A desk's list: pages replace or follow the records, "Load more" follows only addresses of the
// server's own origin, and a failure keeps what was loaded with its text on the error line.
class DeskListTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    std::shared_ptr<Api> m_api;

    // Builds a list reply. The count is 9 whatever ids are given, so the tests depend on next
    // alone to tell whether more can be loaded; a null next marks the last page.
    static Json page(std::initializer_list<const char *> ids, const Json &next)
    {
        Json results = Json::array();
        for (const char *id : ids)
            results.push_back({{"id", id}});
        return {{"count", 9}, {"next", next}, {"results", results}};
    }
    static QStringList ids(const DeskList &list)
    {
        QStringList out;
        for (const Json &record : list.records())
            out << json::textAt(record, "id");
        return out;
    }

private Q_SLOTS:
    // Runs before each test and each data row. The server outlives them, so its log must be
    // cleared, or the request count below would include earlier rows.
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
    }

    // BASE is replaced in the test, because the server's address is known only at run time. A
    // different port alone makes another origin, and an address starting with "//" looks like a
    // path but names a host.
    void nextAddressesAreFollowedOnlyOnTheSameOrigin_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("followed");
        QTest::newRow("relative") << "/api/x/?page=2" << true;
        QTest::newRow("same origin") << "BASE/api/x/?page=2" << true;
        QTest::newRow("other host") << "http://evil.example/api/x/?page=2" << false;
        QTest::newRow("other port") << "http://127.0.0.1:1/api/x/?page=2" << false;
        QTest::newRow("scheme-relative other host") << "//evil.example/api/x/?page=2" << false;
    }
    void nextAddressesAreFollowedOnlyOnTheSameOrigin()
    {
        QFETCH(QString, next);
        QFETCH(bool, followed);
        next.replace(QLatin1String("BASE"), m_cloud.baseUrl());
        m_cloud.on("GET", QStringLiteral("/api/x/"), ScriptedReply::json(page({"a", "b"}, Json(next.toStdString()))));
        m_cloud.enqueue("GET", QStringLiteral("/api/x/?page=2"), ScriptedReply::json(page({"c"}, Json())));

        DeskList list(QStringLiteral("Invalid pagination address."));
        QVERIFY(list.begin());
        QVERIFY(!list.begin());  // a second load while one runs is ignored
        // The last argument decides what happens to the records: false replaces them, true
        // appends.
        list.succeed(*outcomeOf(list.readPage(m_api, *list.address(false, QStringLiteral("/api/x/")))).value, false);
        list.end();
        // The next address is kept exactly as received, even one that will be refused; the origin
        // is checked when the page is read.
        QCOMPARE(*list.next(), next);

        const auto more = outcomeOf(list.readPage(m_api, *list.address(true, QStringLiteral("/api/x/"))));
        if (followed) {
            QVERIFY2(more.succeeded(), qPrintable(describe(more.failure)));
            list.succeed(*more.value, true);
            QCOMPARE(ids(list), (QStringList{"a", "b", "c"}));
            QVERIFY(!list.next());
        } else {
            QCOMPARE(describe(more.failure), QStringLiteral("Invalid pagination address."));
            list.fail(describe(more.failure));
            QCOMPARE(ids(list), (QStringList{"a", "b"}));
            // The single request is the first page, so the refused address caused no second one
            // here.
            QCOMPARE(m_cloud.count("GET", QStringLiteral("/api/x/")), 1);
        }
    }

    void failureKeepsRecordsUntilASuccessClearsTheError()
    {
        DeskList list(QStringLiteral("Invalid pagination address"));
        // Fills the list directly, without begin or a request; a null next leaves nothing more to
        // load.
        list.succeed(page({"a"}, Json()), false);
        QVERIFY(!list.address(true, QStringLiteral("/api/x/")));  // no next page: nothing to load
        list.fail(QStringLiteral("No connection"));
        QCOMPARE(ids(list), QStringList{"a"});
        QCOMPARE(*list.error(), QStringLiteral("No connection"));
        // A bare array is valid JSON but lacks the page's fields, so readPage fails with a message
        // rather than yielding an empty list.
        m_cloud.on("GET", QStringLiteral("/api/y/"), ScriptedReply::json(Json::array()));
        QCOMPARE(describe(outcomeOf(list.readPage(m_api, QStringLiteral("/api/y/"))).failure),
                 QStringLiteral("The list could not be read: the reply is not a list page."));
        // A successful replacement does two things: "b" takes the place of "a", and the earlier
        // error disappears.
        list.succeed(page({"b"}, Json()), false);
        QCOMPARE(ids(list), QStringList{"b"});
        QVERIFY(!list.error());
        list.clear();
        QVERIFY(list.records().empty());
    }
};

QTEST_GUILESS_MAIN(DeskListTest)
#include "tst_desk_list.moc"
