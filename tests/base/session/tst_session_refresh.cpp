#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/store/local_store.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"

// The Session's refresh from the cloud: the lists it shows, what it leaves in the local cache
// for offline work, and the queued sales it takes off the stock on show.
class SessionRefreshTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;

    Session &session() { return m_fixture->session(); }

    QString cached(const char *key)
    {
        auto read = outcomeOf(session().local().read(session().scope(), QString::fromLatin1(key)));
        return read.value && *read.value ? json::toText(**read.value) : QStringLiteral("none");
    }

    // Queues an offline sale of quantity of the stock row's product in the row's branch.
    bool queueSale(const Json &stockRow, const char *quantity)
    {
        Json line = Json::object();
        line["product"] = json::at(stockRow, "product");
        line["quantity"] = quantity;
        Json sale = Json::object();
        sale["id"] = "6a0c1f2e-5b1d-4c8e-9f3a-2d7b8e4c1a90";
        sale["branch"] = json::at(stockRow, "branch");
        sale["lines"] = Json::array({line});
        return outcomeOf(session().local().enqueue(session().scope(), sale)).succeeded();
    }


private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<SessionFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
        QVERIFY2(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")),
                 qPrintable(m_fixture->failure()));
        QVERIFY2(m_fixture->openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture->failure()));
    }
    void cleanup() { m_fixture.reset(); }

    void refreshCachesTheListsItShows_data()
    {
        QTest::addColumn<bool>("afterSale");
        // Both refreshes show what is left once the queued sales reach the platform.
        QTest::newRow("full refresh") << false;
        QTest::newRow("refresh after a sale") << true;
    }
    void refreshCachesTheListsItShows()
    {
        QFETCH(bool, afterSale);
        QVERIFY(!session().stock().empty());
        const Json row = session().stock()[0].json();
        QVERIFY(queueSale(row, "2"));

        auto refreshed = outcomeOf(afterSale ? session().refreshAfterSale() : session().refresh());
        QVERIFY2(refreshed.succeeded(), qPrintable(describe(refreshed.failure)));

        const std::optional<CompactRecord> shown = session().stock().find(json::textAt(row, "id"));
        QVERIFY(shown);
        const Decimal platform = Decimal::fromJson(json::at(row, "quantity"));
        // Sales still queued on this device stay deducted after either refresh.
        const Decimal expected = platform - Decimal::parse("2");
        QCOMPARE(Decimal::fromJson(shown->value("quantity")).toString(), expected.toString());
        // Saved after the lists are on show, behind the statements already issued.
        QCOMPARE(cached("stock"), json::toText(session().stock().toJson()));
        QCOMPARE(cached("customers"), json::toText(session().customers().toJson()));
        if (!afterSale)
            QCOMPARE(cached("products"), json::toText(session().products().toJson()));
    }

    void unreadableQueuedQuantityFailsTheRefresh()
    {
        const Json row = session().stock()[0].json();
        QVERIFY(queueSale(row, "two"));
        auto refreshed = outcomeOf(session().refresh());
        QVERIFY(!refreshed.succeeded());
        QCOMPARE(describe(refreshed.failure),
                 QStringLiteral("A queued sale's quantity is not a valid number: \"two\"."));
    }

    // A screen that holds the product list keeps reading it, on a worker too, while a refresh
    // gives the Session a new one; the old one goes only with its last holder.
    void listReadWhileARefreshReplacesItStaysWhole()
    {
        const CompactList held = session().products();
        const QString firstId = held[0].id();
        const QString firstRecord = json::toText(held[0].json());
        QFuture<std::size_t> reading = QtConcurrent::run([held] {
            std::size_t read = 0;
            for (int round = 0; round < 200; ++round) {
                for (const CompactRecord product : held)
                    read += product.view("name").size() + product.text("selling_price").size();
            }
            return read;
        });
        auto refreshed = outcomeOf(session().refresh());
        QVERIFY2(refreshed.succeeded(), qPrintable(describe(refreshed.failure)));
        QVERIFY(!session().products().isSameAs(held));
        QVERIFY(reading.result() > 0);
        QCOMPARE(json::toText(held[0].json()), firstRecord);
        QCOMPARE(json::toText(session().products().find(firstId)->json()), firstRecord);
    }

    // The cache keeps what the Session holds when it is written, also when a screen replaced a
    // list while the refresh was still waiting for the platform.
    void listReplacedDuringRefreshIsCachedAsReplaced()
    {
        session().setProducts(Json::array());
        QVERIFY(m_fixture->platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/industry/workspace/"),
                                               QStringLiteral("delay"), Json{{"ms", 600}}));
        auto running = captureOutcome(session().refresh());
        // The products are set before the workspace is asked for.
        QTRY_VERIFY(!session().products().empty());
        const Json replaced = Json::array({Json{{"id", "p-price-refresh"}, {"name", "Repriced"}}});
        session().setProducts(replaced);

        const auto refreshed = QCoro::waitFor(std::move(running));
        QVERIFY2(refreshed.succeeded(), qPrintable(describe(refreshed.failure)));
        QCOMPARE(cached("products"), json::toText(replaced));
        QCOMPARE(cached("stock"), json::toText(session().stock().toJson()));
    }
};

QTEST_GUILESS_MAIN(SessionRefreshTest)
#include "tst_session_refresh.moc"
