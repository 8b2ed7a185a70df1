/*
 * Builds a scope, changes one thing underneath it and checks whether the scope still counts as
 * current. The first test takes a row per kind of change, applies it to a scripted cloud session
 * and compares four answers of the scope: stillSame, sameSignIn, ownerAlive and the Api it holds.
 * The second makes the scope straight from an Api, with no Session, where selecting another
 * business is enough to end it.
 */
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/session/session.h"
#include "support/scripted_cloud_session.h"
#include "support/session_fixture.h"

// The one staleness rule: an operation's scope is still the same only while its owner exists,
// the Session works through the same Api instance and the same business is open.
class RequestScopeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stillSameOnlyWhileNothingChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("withOwner");
        QTest::addColumn<bool>("stillSame");
        // The weaker question: changing or closing the business, or losing the owner, ends
        // stillSame but not sameSignIn. Only a replaced Api or a destroyed Session ends both.
        QTest::addColumn<bool>("sameSignIn");
        QTest::newRow("nothing changed") << "none" << true << true << true;
        QTest::newRow("nothing changed, no owner") << "none" << false << true << true;
        QTest::newRow("another Api (signed in anew)") << "api" << true << false << false;
        QTest::newRow("another business") << "business" << true << false << true;
        QTest::newRow("business closed") << "closed" << false << false << true;
        QTest::newRow("owner gone") << "owner" << true << false << true;
        QTest::newRow("session gone") << "session" << false << false << false;
    }
    void stillSameOnlyWhileNothingChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, withOwner);
        QFETCH(bool, stillSame);
        QFETCH(bool, sameSignIn);
        ScriptedCloudSession cloud;
        auto owner = std::make_unique<QObject>();
        const RequestScope scope(cloud.session.get(), withOwner ? owner.get() : nullptr);
        // Taken before the change, because the "session" row leaves no Session to ask. The shared
        // pointer also keeps the first Api alive, so a new one cannot turn up at the same address
        // and pass the comparison below.
        const std::shared_ptr<Api> started = cloud.session->api();

        if (change == QLatin1String("api"))
            SessionFixture::replaceApi(*cloud.session);
        else if (change == QLatin1String("business"))
            SessionFixture::selectBusiness(*cloud.session, Json{{"id", "b-8"}, {"name", "Second Shop"}, {"role", "employee"}});
        else if (change == QLatin1String("closed"))
            cloud.session->clearBusiness(false);
        else if (change == QLatin1String("owner"))
            owner.reset();
        else if (change == QLatin1String("session"))
            cloud.session.reset();

        QCOMPARE(scope.stillSame(), stillSame);
        QCOMPARE(scope.sameSignIn(), sameSignIn);
        // A scope made without an owner counts as having a living one: the rows with withOwner
        // false expect true here.
        QCOMPARE(scope.ownerAlive(), change != QLatin1String("owner"));
        // The scope holds the Api it started with, whatever happened since.
        QCOMPARE(scope.api(), started);
    }

    void withoutSessionTheApisBusinessCounts()
    {
        auto api = std::make_shared<Api>(QStringLiteral("http://127.0.0.1:9"));
        api->select(QStringLiteral("b-1"));
        const RequestScope scope(api, nullptr);
        QVERIFY(scope.stillSame());
        api->select(QStringLiteral("b-2"));
        QVERIFY(!scope.stillSame());
    }
};

QTEST_GUILESS_MAIN(RequestScopeTest)
#include "tst_request_scope.moc"
