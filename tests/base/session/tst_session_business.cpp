/*
 * Signs in as the cashier against a platform run by the fixture, opens the sample shop and judges
 * the result by the failure, the attention text and whether the local engine is active. The engine
 * settings are applied before the fixture is built and outlive it. Where a test makes a second
 * Session, it plays the next start of the application: it has only what the first one saved to go
 * by.
 */
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/store/local_store.h"
#include "base/engine/native_bridge.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"

// Opening a business through the Session: first activation with the stand-in engine, the
// reopen through the engine, and the offline road from the saved profile.
class SessionBusinessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    // Switches set on these settings are followed by another apply(), because init() has already
    // applied them once. cleanup() resets the fixture first, so that its Session is gone before
    // the settings are; left to the destructor, members would go in the opposite order.
    std::unique_ptr<StandinEngineSettings> m_engine;

    Session &session() { return m_fixture->session(); }

    // Empty text means that choose() ended without an exception. That is not yet a working engine:
    // an activation that went wrong also returns empty text here and shows up only in attention(),
    // so tests check both.
    QString chooseFailure(const QString &name)
    {
        auto outcome = outcomeOf(session().choose(m_fixture->business(name)));
        return outcome.failure ? describe(outcome.failure) : QString();
    }

private Q_SLOTS:
    void init()
    {
        m_engine = std::make_unique<StandinEngineSettings>();
        m_engine->apply();
        m_fixture = std::make_unique<SessionFixture>();
        // A failed QVERIFY2 in init() makes Qt Test skip the test function, so no test runs on a
        // fixture that did not start.
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
    }
    void cleanup()
    {
        m_fixture.reset();
        m_engine.reset();
    }

    void firstActivationStartsTheEngineAndLoadsTheBusiness()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        QCOMPARE(chooseFailure(QStringLiteral("Sample Shop")), QString());
        QVERIFY2(!session().attention(), qPrintable(session().attention().value_or(QString())));
        // An empty attention() alone would not show that the engine runs, so the active flag and,
        // further down, the engine address on the Api are checked as well.
        QVERIFY(session().localEngineActive());
        QVERIFY(session().online());
        QCOMPARE(session().role(), QStringLiteral("employee"));
        QVERIFY(session().products().size() >= 100);
        QVERIFY(!session().stock().empty());
        QVERIFY(session().branch().has_value());
        QVERIFY(session().device().has_value());
        QVERIFY(session().api()->engineUrl().has_value());
        QCOMPARE(session().status(),
                 QStringLiteral("Saved device workspace ready. Cloud freshness has not been confirmed by this refresh."));
        const QString token = m_fixture->secureStore().entries().value(session().installKey());
        // Looking up a missing key gives an empty string, so the length check also catches a token
        // that was never stored.
        QCOMPARE(token.size(), 64);
    }

    void offlineSignInReopensTheBusinessThroughTheEngine()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        QCOMPARE(chooseFailure(QStringLiteral("Sample Shop")), QString());
        // Counted while the platform still answers; after the offline reopening the engine must
        // give the same number.
        const std::size_t products = session().products().size();
        QVERIFY(outcomeOf(session().logout()).succeeded());
        // Stopped only after signing out, so that the next login finds no platform and has to rely
        // on what the first sign-in and opening saved.
        m_fixture->platform().stop();

        auto login = outcomeOf(session().login(m_fixture->platform().baseUrl(), QStringLiteral("cashier"),
                                                QStringLiteral("cashier123")));
        QVERIFY(login.succeeded());
        QVERIFY(session().offlineMode());
        QCOMPARE(chooseFailure(QStringLiteral("Sample Shop")), QString());
        QVERIFY2(!session().attention(), qPrintable(session().attention().value_or(QString())));
        QVERIFY(session().localEngineActive());
        QCOMPARE(session().products().size(), products);
    }

    void restoredSignInWithoutSavedBusinessOpensOnline()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        // This second Session exists beside the fixture's, which signed in but never opened a
        // business. The saved profile therefore has a sign-in to restore and no business to open
        // with it.
        Session restored;
        QVERIFY(outcomeOf(restored.restoreNativeSession()).succeeded());
        QVERIFY(restored.offlineMode());
        // A local copy, so the entry handed to choose() does not depend on what the Session does
        // with its own data meanwhile.
        const Json me = restored.me().value_or(Json());
        auto outcome = outcomeOf(restored.choose(json::at(me, "businesses")[0]));
        QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        QVERIFY2(!restored.attention(), qPrintable(restored.attention().value_or(QString())));
        QVERIFY(restored.localEngineActive());
        // It was true right after restoring; opening the business has to reach the platform and
        // turn it off.
        QVERIFY(!restored.offlineMode());
        QVERIFY(!restored.products().empty());
        QVERIFY(outcomeOf(restored.logout()).succeeded());
    }

    // A saved list that can no longer be read does not stop the business from opening from its
    // saved profile: the list is fetched from the platform again, and saved again.
    void damagedSavedListIsFetchedFromThePlatform()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        QVERIFY2(m_fixture->openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture->failure()));
        const std::size_t products = session().products().size();
        // The lists are saved under this scope. It is kept so that the restored Session can be
        // compared with it and its store read with the same key.
        const QString scope = session().scope();
        // Read back behind the writes that saved the lists.
        QVERIFY(outcomeOf(session().local().readList(scope, QStringLiteral("products"), {})).value.value());
        {
            // The inner block ends the query and the connection object before removeDatabase() is
            // called. Qt requires that no copy or query is left on a connection when its name is
            // removed. The separate name keeps it apart from other connections.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
            db.setDatabaseName(session().local().filePath());
            QVERIFY(db.open());
            QSqlQuery damage(db);
            // Leaves an array and an object that are never closed, so the text cannot be parsed as
            // JSON. The row itself stays, which makes this a damaged list and not a missing one.
            // The statement filters by key only, so it hits the products row of any scope in the
            // file.
            QVERIFY(damage.exec(QStringLiteral("UPDATE cache SET value = '[{\"id\": \"p1\",' WHERE key = 'products'")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("damage"));

        Session restored;
        // No choose() follows: with a business in the saved profile, restoring the sign-in also
        // opens it.
        QVERIFY(outcomeOf(restored.restoreNativeSession()).succeeded());
        QVERIFY2(!restored.attention(), qPrintable(restored.attention().value_or(QString())));
        QCOMPARE(restored.scope(), scope);
        // Opened from the saved profile (the engine was never activated), then refreshed.
        QVERIFY(!restored.localEngineActive());
        QCOMPARE(restored.products().size(), products);
        QVERIFY(restored.online());
        // The list is saved after it is on show, so one read could come too early. QTRY_COMPARE
        // repeats the read until the count fits or its time runs out.
        QTRY_COMPARE(outcomeOf(restored.local().readList(scope, QStringLiteral("products"), {})).value.value()->size(),
                     products);
        QVERIFY(outcomeOf(restored.logout()).succeeded());
    }

    void engineThatCannotStartLeavesAttention()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        // init() has already applied the settings, so the switch needs a second apply() before
        // choose() starts the engine.
        m_engine->setSwitch(QStringLiteral("EXIT_WITH_STDERR"), QStringLiteral("disk full"));
        m_engine->apply();
        QCOMPARE(chooseFailure(QStringLiteral("Sample Shop")), QString());
        // Has to come before the lines that dereference the attention: a failed QVERIFY returns
        // from the test at once.
        QVERIFY(session().attention().has_value());
        QVERIFY2(session().attention()->startsWith(QStringLiteral("Local workspace activation needs attention: ")),
                 qPrintable(*session().attention()));
        // The preparing flag must fall after a failed activation too, not just after a good one.
        QVERIFY(!session().preparing());
    }

    void outboxRowsBlockTheFirstActivation()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        // A sale queued on this device for the business before any activation.
        SessionFixture::selectBusiness(session(), m_fixture->business(QStringLiteral("Sample Shop")));
        Json sale = Json::object();
        sale["id"] = "8f1f4c1e-7d5b-4b55-9d6b-3c7e2a1b9f00";
        sale["branch"] = "none";
        sale["lines"] = Json::array();
        QVERIFY(outcomeOf(session().local().enqueue(session().scope(), sale)).succeeded());
        // The platform answers this sale with 409, so sending it cannot empty the queue before the
        // activation.
        m_fixture->platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/sales/"),
                                       QStringLiteral("status"), Json{{"status", 409}, {"body", Json{{"detail", "Duplicate sale."}}}});
        QCOMPARE(chooseFailure(QStringLiteral("Sample Shop")), QString());
        QVERIFY(session().attention().has_value());
        QVERIFY2(session().attention()->startsWith(QStringLiteral("Local workspace activation needs attention: ")),
                 qPrintable(*session().attention()));
        auto rows = outcomeOf(session().local().pending(session().scope()));
        // One sale went in and one must still be pending: the blocked activation may not drop it.
        QCOMPARE(rows.value->size(), 1);
    }
};

QTEST_GUILESS_MAIN(SessionBusinessTest)
#include "tst_session_business.moc"
