#include <QTest>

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

    static const Json *rowWithId(const Json &rows, const QString &id)
    {
        for (const Json &row : rows) {
            if (json::textAt(row, "id") == id)
                return &row;
        }
        return nullptr;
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
        QTest::newRow("refresh: queued sales stay deducted") << false;
        QTest::newRow("refresh after a sale: the platform's stock") << true;
    }
    void refreshCachesTheListsItShows()
    {
        QFETCH(bool, afterSale);
        QVERIFY(!session().stock().empty());
        const Json row = session().stock().front();
        QVERIFY(queueSale(row, "2"));

        auto refreshed = outcomeOf(afterSale ? session().refreshAfterSale() : session().refresh());
        QVERIFY2(refreshed.succeeded(), qPrintable(describe(refreshed.failure)));

        const Json *shown = rowWithId(session().stock(), json::textAt(row, "id"));
        QVERIFY(shown);
        const Decimal platform = Decimal::fromJson(json::at(row, "quantity"));
        const Decimal expected = afterSale ? platform : platform - Decimal::parse("2");
        QCOMPARE(Decimal::fromJson(json::at(*shown, "quantity")).toString(), expected.toString());
        QCOMPARE(cached("stock"), json::toText(session().stock()));
        QCOMPARE(cached("customers"), json::toText(session().customers()));
        if (!afterSale)
            QCOMPARE(cached("products"), json::toText(session().products()));
    }

    void unreadableQueuedQuantityFailsTheRefresh()
    {
        const Json row = session().stock().front();
        QVERIFY(queueSale(row, "two"));
        auto refreshed = outcomeOf(session().refresh());
        QVERIFY(!refreshed.succeeded());
        QCOMPARE(describe(refreshed.failure),
                 QStringLiteral("A queued sale's quantity is not a valid number: \"two\"."));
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
        QCOMPARE(cached("stock"), json::toText(session().stock()));
    }
};

QTEST_GUILESS_MAIN(SessionRefreshTest)
#include "tst_session_refresh.moc"
