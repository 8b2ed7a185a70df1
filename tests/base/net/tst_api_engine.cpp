#include <QTest>
#include <QUuid>

#include <algorithm>

#include "base/net/api.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"
#include "base/engine/native_bridge.h"
#include "support/standin_engine.h"

// The Api routed to the stand-in engine, end to end: reads come from the engine's copy and a
// sale whose reply was lost is recorded once when the same write is sent again.
class ApiEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_world = std::make_unique<NativeTestWorld>();
        m_world->engine.setSwitch(QStringLiteral("CONTROL"));
        QVERIFY2(m_world->start(), qPrintable(m_world->errorText()));
        m_bridge = m_world->activatedBridge();
        QVERIFY2(m_bridge, qPrintable(m_world->errorText()));
        m_world->api->attachEngine(m_bridge->engineUrl(), m_bridge->localSecret(), m_bridge->workspaceWait());
        // Drops what start-up and activation logged, so the platform count in
        // listsComeFromTheEngine covers the test's own reads only.
        m_world->platform.clearRequests();
    }
    void cleanup()
    {
        // Qt Test calls cleanup after a failed init too, so m_bridge can still be null here.
        NativeTestWorld::close(m_bridge);
        m_bridge.reset();
        m_world.reset();
    }

    void listsComeFromTheEngine()
    {
        const auto products = outcomeOf(m_world->api->list(QStringLiteral("/api/products/")));
        QVERIFY2(products.succeeded(), qPrintable(describe(products.failure)));
        // The catalogue, the hire charge service and the membership fees service.
        QCOMPARE(int(products.value->size()), 302);
        QCOMPARE(m_world->platform.requests(QStringLiteral("/api/products/")).size(), std::size_t(0));
        // One list() call follows the engine's pages, so it shows up as several requests; the
        // number moves with the page size and the catalogue.
        QCOMPARE(m_world->engineRequests(*m_bridge, QStringLiteral("/api/products/")).size(), std::size_t(4));
    }

    void saleWhoseReplyCameTooLateIsRecordedOnce()
    {
        // Read before the sale: its quantity is the baseline for the last check.
        const Json stock = m_world->firstStockRow();
        Json line = Json::object();
        line["product"] = stock["product"];
        line["quantity"] = "2";
        Json sale = Json::object();
        sale["id"] = json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
        sale["branch"] = stock["branch"];
        sale["lines"] = Json::array({line});
        // The engine records the sale at once but answers only after the Api gave up waiting.
        Json late = Json::object();
        // Only the first POST is held back, so the resend gets its answer. The 1500 ms must stay
        // above the 300 ms receive timeout set below, or the first post would succeed.
        late["count"] = 1;
        late["ms"] = 1500;
        QVERIFY(m_world->setEngineFault(*m_bridge, QStringLiteral("POST"), QStringLiteral("/api/sales/"),
                                        QStringLiteral("delay"), late));
        Api &api = *m_world->api;
        Api::Timeouts timeouts = api.timeouts();
        timeouts.engineReceive = std::chrono::milliseconds(300);
        api.setTimeouts(timeouts);

        const auto lost = outcomeOf(api.post(QStringLiteral("/api/sales/?receipt=inline"), sale));
        QVERIFY(!lost.succeeded());
        QCOMPARE(lost.httpFailure()->kind(), HttpFailure::Kind::ReceiveTimeout);
        QCOMPARE(api.requestIds().size(), 1);  // kept while the outcome is uncertain
        // Same path and body, so Api sends the request id it kept from the lost post; the definite
        // answer then clears it.
        const auto resent = outcomeOf(api.post(QStringLiteral("/api/sales/?receipt=inline"), sale));
        QVERIFY2(resent.succeeded(), qPrintable(describe(resent.failure)));
        QCOMPARE(json::textAt(*resent.value, "id"), json::textAt(sale, "id"));
        QCOMPARE(api.requestIds().size(), 0);

        const Json posts = m_world->engineRequests(*m_bridge, QStringLiteral("/api/sales/"));
        QCOMPARE(int(posts.size()), 2);
        QCOMPARE(json::toText(posts[0]["headers"]["x-native-request"]),
                 json::toText(posts[1]["headers"]["x-native-request"]));
        const auto sales = outcomeOf(api.list(QStringLiteral("/api/sales/")));
        QCOMPARE(int(std::count_if(sales.value->begin(), sales.value->end(),
                                   [&](const Json &recorded) { return recorded["id"] == sale["id"]; })),
                 1);
        const Json queue = m_world->controlGet(*m_bridge, QStringLiteral("/native-control/queue")).json;
        QCOMPARE(int(queue["rows"].size()), 1);
        // With 10 in stock the row must now read 8; 6 would mean that both posts were booked.
        const auto held = outcomeOf(api.get(http::apiPath({QStringLiteral("stock"), json::textAt(stock, "id")})));
        QVERIFY(Decimal::parse(json::textAt(*held.value, "quantity"))
                == Decimal::parse(json::textAt(stock, "quantity")) - Decimal::parse("2"));
    }

    void engineRefusesAWrongLocalSecret()
    {
        Api &api = *m_world->api;
        // Replaces the attachment made in init; address and wait stay the same, so the 403 comes
        // from the secret.
        api.attachEngine(m_bridge->engineUrl(), QStringLiteral("not-the-secret"), m_bridge->workspaceWait());
        const auto refused = outcomeOf(api.get(QStringLiteral("/api/branches/")));
        QCOMPARE(refused.httpFailure()->status(), std::optional<int>(403));
    }

private:
    std::unique_ptr<NativeTestWorld> m_world;
    std::shared_ptr<NativeBridge> m_bridge;
};

QTEST_GUILESS_MAIN(ApiEngineTest)
#include "tst_api_engine.moc"
