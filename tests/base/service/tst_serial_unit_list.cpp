/*
 * Fetches the serial units once with a page size of 1000 and uses that answer as the yardstick for
 * the later tests. Expected results are worked out here from the fetched units, then compared by
 * id and order with what a narrower query, a paged list or the engine returns. Plain requests go
 * straight to the platform with headers taken from the Api's own bearer, paging goes through
 * Api::list, and the engine is asked through its bridge. World, units and sample are shared state,
 * so initTestCase must succeed first and cleanup must undo changed settings.
 */
#include <QTest>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"
#include "base/engine/native_bridge.h"
#include "support/standin_engine.h"

// The serial unit list of the stand-in platform and of the stand-in engine's local copy: the
// filters the picker and the serials desk send, paging, and the same answer from both.
class SerialUnitListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test skips the test functions when this fails, so they may count on a started world, a
    // filled m_all and a found sample.
    void initTestCase()
    {
        QVERIFY2(m_world.start(), qPrintable(m_world.errorText()));
        m_all = fetch(QStringLiteral("page_size=1000"));
        // More than 20 units also guarantees real paging in everyPageIsListed: with 7 to a page,
        // 21 units fill three pages and 22 need a fourth.
        QVERIFY(m_all.size() > 20);
        // The serial holds &, + and spaces, which change the meaning of a query string when sent
        // raw, so a search for it shows whether values are encoded.
        const QString sample = QStringLiteral("R&D+7 SAMPLE 0001");
        for (const Json &unit : m_all) {
            if (json::textAt(unit, "serial") == sample)
                m_sample = unit;
        }
        QVERIFY2(m_sample.is_object(), "the seed holds a unit whose serial needs encoding");
    }
    // Runs after each data row too. Without it the page size of 7 and the link style set by
    // everyPageIsListed would carry over into later tests.
    void cleanup()
    {
        m_world.platform.clearFaults();
        m_world.platform.changeListSettings(Json{{"page_size", 100}, {"next_links", "relative"}});
    }

    void seededUnitsDescribeTheirProductAndBranch()
    {
        const Json products = m_world.platform
                                  .request("GET", QStringLiteral("/api/products/?page_size=1000"), Json(), headers())
                                  .json["results"];
        QSet<QString> tracked;
        for (const Json &product : products) {
            // A product without the serial_tracking field counts as untracked, so a unit that
            // points at it fails the check below.
            if (product.value("serial_tracking", false))
                tracked.insert(json::textAt(product, "id"));
        }
        QSet<QString> statuses;
        for (const Json &unit : m_all) {
            QVERIFY2(tracked.contains(json::textAt(unit, "product")), qPrintable(json::toText(unit)));
            QVERIFY(!json::textAt(unit, "serial").isEmpty());
            QVERIFY(!json::textAt(unit, "branch").isEmpty());
            QVERIFY(!json::textAt(unit, "branch_name").isEmpty());
            statuses.insert(json::textAt(unit, "status"));
        }
        // The sets must be equal, so the seed needs at least one unit in each of these three
        // states and none in a fourth.
        QCOMPARE(statuses, (QSet<QString>{"available", "sold", "quarantined"}));
    }

    // The test replaces {p} and {b} with the sample unit's product and branch ids, put in as they
    // stand, without encoding.
    void filtersNarrowTheList_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("status");   // "available", "other" or "" (any)
        QTest::addColumn<bool>("sameProduct");  // as the sample unit
        QTest::addColumn<bool>("sameBranch");
        QTest::addColumn<QString>("search");    // the serial contains it, ignoring case
        QTest::newRow("available") << "available=true" << "available" << false << false << "";
        QTest::newRow("not available") << "available=false" << "other" << false << false << "";
        QTest::newRow("product and branch") << "available=true&product={p}&branch={b}" << "available" << true
                                            << true << "";
        QTest::newRow("empty search matches all") << "available=true&product={p}&branch={b}&search=" << "available"
                                                  << true << true << "";
        // The query decodes to "r&d+7 sample", in lower case while the seeded serial is in upper
        // case. A raw & would end the search value after "r".
        QTest::newRow("search with & and +, any case") << "available=true&search=r%26d%2B7%20sample"
                                                       << "available" << false << false << "r&d+7 sample";
        QTest::newRow("search digits") << "search=35" << "" << false << false << "35";
    }
    void filtersNarrowTheList()
    {
        QFETCH(QString, query);
        QFETCH(QString, status);
        QFETCH(bool, sameProduct);
        QFETCH(bool, sameBranch);
        QFETCH(QString, search);
        const QString product = json::textAt(m_sample, "product");
        const QString branch = json::textAt(m_sample, "branch");
        query.replace(QLatin1String("{p}"), product).replace(QLatin1String("{b}"), branch);

        QStringList expected;
        for (const Json &unit : m_all) {
            const bool available = json::textAt(unit, "status") == QLatin1String("available");
            // An empty status passes both status conditions and an empty search is contained in
            // every serial, so a column left unset excludes nothing.
            if ((status == QLatin1String("available") && !available) || (status == QLatin1String("other") && available)
                || (sameProduct && json::textAt(unit, "product") != product)
                || (sameBranch && json::textAt(unit, "branch") != branch)
                || !json::textAt(unit, "serial").contains(search, Qt::CaseInsensitive))
                continue;
            expected.append(json::textAt(unit, "id"));
        }
        // These two checks keep a row meaningful: an empty expectation would let a filter that
        // drops everything pass, and a full one would let an ignored filter pass.
        QVERIFY(!expected.isEmpty());
        QVERIFY(expected.size() < int(m_all.size()));
        // The page size keeps the answer on one page. The comparison is ordered, so a filtered
        // list must keep the order of the full one.
        QCOMPARE(ids(fetch(query + QStringLiteral("&page_size=1000"))), expected);
    }

    // The error body has to name the field, so a misspelt value is reported instead of being read
    // as true or false.
    void unknownAvailabilityIsRefused()
    {
        const auto reply = m_world.platform.request(
            "GET", QStringLiteral("/api/industry/serials/units/?available=maybe"), Json(), headers());
        QCOMPARE(reply.status, 400);
        QVERIFY(reply.json.contains("available"));
    }

    void everyPageIsListed_data()
    {
        QTest::addColumn<QString>("links");
        QTest::newRow("relative next") << "relative";
        QTest::newRow("absolute next") << "absolute";
    }
    void everyPageIsListed()
    {
        QFETCH(QString, links);
        // The path listed below carries no page_size, so this setting decides where pages end, and
        // the client has to follow the next links to collect every unit.
        QVERIFY(m_world.platform.changeListSettings(Json{{"page_size", 7}, {"next_links", json::toStd(links)}}));
        const auto listed = outcomeOf(m_world.api->list(QStringLiteral("/api/industry/serials/units/")));
        QVERIFY2(listed.succeeded(), qPrintable(describe(listed.failure)));
        QCOMPARE(ids(*listed.value), ids(m_all));
    }

    // The engine's copy comes from the business snapshot, so the units must travel in it.
    void engineListsTheSameUnitsFromItsCopy()
    {
        std::shared_ptr<NativeBridge> bridge = m_world.activatedBridge();
        QVERIFY2(bridge, qPrintable(m_world.errorText()));
        // Activating the bridge may itself send requests. Clearing the record here makes the count
        // at the end cover just the two engine reads.
        m_world.platform.clearRequests();
        const QString path = QStringLiteral("/api/industry/serials/units/?")
                             + http::queryString({{QStringLiteral("available"), QStringLiteral("true")},
                                                  {QStringLiteral("product"), json::textAt(m_sample, "product")},
                                                  {QStringLiteral("branch"), json::textAt(m_sample, "branch")},
                                                  {QStringLiteral("search"), QStringLiteral("R&D+7")}});
        const StandinPlatform::Reply local = m_world.getFromEngine(*bridge, path);
        QCOMPARE(local.status, 200);
        // The four filters together must leave the sample alone, which also requires the sample to
        // be available.
        QCOMPARE(ids(local.json["results"]), QStringList{json::textAt(m_sample, "id")});

        const StandinPlatform::Reply all = m_world.getFromEngine(*bridge, QStringLiteral("/api/industry/serials/units/?page_size=1000"));
        QCOMPARE(ids(all.json["results"]), ids(m_all));
        // Zero requests for this path at the platform shows that the engine answered from its copy
        // and did not pass the reads on.
        QCOMPARE(m_world.platform.requests(QStringLiteral("/api/industry/serials/units/")).size(), std::size_t(0));
        NativeTestWorld::close(bridge);
    }

private:
    // Cuts the "Bearer " prefix off the Api's header, so "Bearer abc" gives "abc". With no header
    // set the token is empty.
    StandinPlatform::Headers headers()
    {
        const QString bearer = m_world.api->client().header("Authorization").value_or(QString());
        return StandinPlatform::authHeaders(bearer.mid(QStringLiteral("Bearer ").size()), m_world.businessId);
    }

    // Logs the status and body of a refused request, because the id comparison in the caller would
    // not show the reason.
    Json fetch(const QString &query)
    {
        const auto reply = m_world.platform.request(
            "GET", QStringLiteral("/api/industry/serials/units/?") + query, Json(), headers());
        if (reply.status != 200)
            qWarning() << reply.status << reply.body;
        return reply.json["results"];
    }

    // Keeps the order of the units, which makes comparisons of two results sensitive to sorting as
    // well as to content.
    static QStringList ids(const Json &units)
    {
        QStringList out;
        for (const Json &unit : units)
            out.append(json::textAt(unit, "id"));
        return out;
    }

    NativeTestWorld m_world;
    Json m_all;
    Json m_sample;
};

QTEST_GUILESS_MAIN(SerialUnitListTest)
#include "tst_serial_unit_list.moc"
