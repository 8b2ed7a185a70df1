#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "base/net/api.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/store/local_store.h"
#include "support/http_test_task.h"
#include "support/request_watch.h"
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

    // The application ends, or a test's Session goes, while a refresh waits for the platform:
    // the refresh wakes to a Session that no longer exists and must touch nothing of it nor of
    // the Session that follows on the same data folder.
    void sessionDestroyedMidRefreshIsLeftAlone_data()
    {
        QTest::addColumn<bool>("afterSale");
        QTest::addColumn<QString>("heldPath");
        QTest::newRow("full, products arriving") << false << QStringLiteral("/api/products/");
        QTest::newRow("full, customers arriving") << false << QStringLiteral("/api/customers/");
        QTest::newRow("full, workspace asked") << false << QStringLiteral("/api/industry/workspace/");
        QTest::newRow("full, lists being saved") << false << QString();
        QTest::newRow("after a sale, stock arriving") << true << QStringLiteral("/api/stock/");
        QTest::newRow("after a sale, lists being saved") << true << QString();
    }
    void sessionDestroyedMidRefreshIsLeftAlone()
    {
        QFETCH(bool, afterSale);
        QFETCH(QString, heldPath);
        const QString scope = session().scope();
        QVERIFY(queueSale(session().stock()[0].json(), "1"));
        // What stays saved: the stock of the opening, or what the ended refresh showed.
        QString savedStock = cached("stock");
        if (!heldPath.isEmpty()) {
            QVERIFY(m_fixture->platform().setFault(QStringLiteral("GET"), heldPath, QStringLiteral("delay"),
                                                   Json{{"ms", 300}}));
        }
        RequestWatch held(session().api()->client(), "GET", heldPath.isEmpty() ? QStringLiteral("/") : heldPath);
        auto running = captureOutcome(afterSale ? session().refreshAfterSale() : session().refresh());
        if (heldPath.isEmpty()) {
            // Destroyed as soon as the refresh has put its lists on show: their saving is still
            // on its way to the store's thread.
            const auto ended = QCoro::waitFor(std::move(running));
            QVERIFY2(ended.succeeded(), qPrintable(describe(ended.failure)));
            savedStock = json::toText(session().stock().toJson());
        } else {
            QTRY_VERIFY(held.sent() > 0);
        }
        m_fixture->restartSession();
        Session &next = session();
        if (!heldPath.isEmpty()) {
            QTRY_VERIFY(held.ended() > 0);
            const auto ended = QCoro::waitFor(std::move(running));
            // Dropped with its Session: neither a result nor a failure reaches anyone.
            QVERIFY2(ended.succeeded(), qPrintable(describe(ended.failure)));
        }
        QCoreApplication::processEvents();
        QVERIFY(!next.selected());
        QVERIFY(next.stock().empty());
        QVERIFY(next.customers().empty());
        QCOMPARE(next.status(), QStringLiteral("Online"));
        // Lists put on show before the end were saved: the store finishes its statements first.
        auto saved = outcomeOf(next.local().read(scope, QStringLiteral("stock")));
        QVERIFY(saved.succeeded() && *saved.value);
        QCOMPARE(json::toText(**saved.value), savedStock);
    }
};

QTEST_GUILESS_MAIN(SessionRefreshTest)
#include "tst_session_refresh.moc"
