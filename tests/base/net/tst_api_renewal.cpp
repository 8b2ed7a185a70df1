/*
 * Runs an Api against scripted servers and checks how it recovers when a request is refused with
 * 401. A test scripts RefreshPath, stores a refresh token, sends a request, and then reads both
 * the outcome and what the servers recorded. The request counts show whether a renewal or a resend
 * took place, and the Authorization header shows which access token is in force. Every test builds
 * its own ApiFixture, so no tokens or recorded requests carry over from one to the next.
 */
#include <QTest>

#include "support/api_test_fixture.h"
#include "support/http_test_task.h"

using namespace std::chrono_literals;

namespace {

// Used both to script the renewal's answer and to tell the row that calls this path directly from
// the other rows.
const QString RefreshPath = QStringLiteral("/api/auth/refresh/");

// A cloud that serves records only to the renewed token.
void serveOnlyFreshToken(TestHttpServer &cloud)
{
    // The renewal itself carries no Authorization header, so this fallback would refuse it too.
    // Tests that need a working renewal therefore script RefreshPath separately with on().
    cloud.setFallback([](const RecordedRequest &request) {
        if (request.header("Authorization") == QStringLiteral("Bearer fresh"))
            return ScriptedReply::json(Json::array({json::toStd(request.path)}));
        return ScriptedReply::json({{"detail", "Token expired."}}, 401);
    });
}

QString detailOf(const HttpFailure &failure)
{
    // std::get throws if the failure's body is not JSON, so this is only for failures whose
    // scripted reply was built with ScriptedReply::json.
    return json::textAt(std::get<Json>(failure.body()), "detail");
}

}  // namespace

class ApiRenewalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void concurrentUnauthorizedRequestsShareOneRenewal()
    {
        ApiFixture fixture;
        serveOnlyFreshToken(fixture.cloud);
        // The 300 ms delay keeps the renewal open while the 401 for the second request comes in.
        // With an instant answer the two requests might not overlap, and a single renewal would
        // prove little.
        fixture.cloud.on("POST", RefreshPath,
                         ScriptedReply::json({{"access", "fresh"}, {"refresh", "refresh-2"}}).after(300ms));
        Api &api = fixture.api;
        api.setRefreshToken(QStringLiteral("refresh-1"));
        int saved = 0;
        api.setOnTokenSaved([&saved]() -> QCoro::Task<> {
            ++saved;
            co_return;
        });

        // Both requests are started before either is waited for. Using outcomeOf here would finish
        // the first, renewal included, before the second began.
        auto products = captureOutcome(api.get(QStringLiteral("/api/products/")));
        auto customers = captureOutcome(api.post(QStringLiteral("/api/customers/"), Json({{"name", "A"}})));
        QVERIFY(QCoro::waitFor(products).succeeded());
        QVERIFY(QCoro::waitFor(customers).succeeded());

        QCOMPARE(fixture.cloud.count("POST", RefreshPath), 1);
        // Two each: the attempt refused with 401 and the resend with the new token. The POST is
        // resent just like the GET.
        QCOMPARE(fixture.cloud.count("GET", "/api/products/"), 2);
        QCOMPARE(fixture.cloud.count("POST", "/api/customers/"), 2);
        QCOMPARE(saved, 1);
        QCOMPARE(api.refreshToken(), QStringLiteral("refresh-2"));
        QCOMPARE(api.client().header("Authorization"), QStringLiteral("Bearer fresh"));

        // The renewal goes out on its own: only the refresh token, no stale credentials.
        const RecordedRequest renewal = fixture.cloud.requestsTo(RefreshPath).first();
        // Comparing the whole text also rules out extra keys in the renewal's body.
        QCOMPARE(json::toText(renewal.json()), QStringLiteral(R"({"refresh":"refresh-1"})"));
        QVERIFY(!renewal.header("Authorization"));
        QVERIFY(!renewal.header("X-Business-ID"));
    }

    void renewalWithoutRefreshKeepsTheOldOne()
    {
        ApiFixture fixture;
        serveOnlyFreshToken(fixture.cloud);
        // The answer has no "refresh" key, so the stored refresh-1 has to survive for the next
        // renewal.
        fixture.cloud.on("POST", RefreshPath, ScriptedReply::json({{"access", "fresh"}}));
        fixture.api.setRefreshToken(QStringLiteral("refresh-1"));
        QVERIFY(outcomeOf(fixture.api.get(QStringLiteral("/api/products/"))).succeeded());
        QCOMPARE(fixture.api.refreshToken(), QStringLiteral("refresh-1"));
    }

    void failedRenewalRaisesTheFirst401_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("renewal refused") << "refused";
        QTest::newRow("renewal unreachable") << "dropped";
        QTest::newRow("renewal without access token") << "no access";
        QTest::newRow("resend refused again") << "resend refused";
    }
    void failedRenewalRaisesTheFirst401()
    {
        QFETCH(QString, how);
        ApiFixture fixture;
        const QString path = QStringLiteral("/api/products/");
        // The queued reply is used up by the first GET and the standing one answers any later GET.
        // The "detail" text therefore tells which of the two 401 replies the caller was given.
        fixture.cloud.enqueue("GET", path, ScriptedReply::json({{"detail", "first"}}, 401));
        fixture.cloud.on("GET", path, ScriptedReply::json({{"detail", "second"}}, 401));
        if (how == QLatin1String("refused"))
            fixture.cloud.on("POST", RefreshPath, ScriptedReply::json({{"detail", "Token is invalid."}}, 401));
        else if (how == QLatin1String("dropped"))
            fixture.cloud.on("POST", RefreshPath, ScriptedReply::drop());
        else if (how == QLatin1String("no access"))
            fixture.cloud.on("POST", RefreshPath, ScriptedReply::json({{"refresh", "refresh-2"}}));
        else
            fixture.cloud.on("POST", RefreshPath, ScriptedReply::json({{"access", "fresh"}}));
        fixture.api.setRefreshToken(QStringLiteral("refresh-1"));

        // The caller sees the 401 of its own request, not the error of the renewal or of the
        // resend.
        const auto failure = outcomeOf(fixture.api.get(path)).httpFailure();
        QVERIFY(failure);
        QCOMPARE(failure->status(), 401);
        QCOMPARE(detailOf(*failure), QStringLiteral("first"));
        QCOMPARE(failure->request().path, path);
        // At most one resend, and only after a renewal that worked.
        QCOMPARE(fixture.cloud.count("GET", path), how == QLatin1String("resend refused") ? 2 : 1);
        // A renewal that failed must leave the old access token in the default headers. The
        // remaining row is left out because its renewal did deliver a new token.
        if (how != QLatin1String("resend refused"))
            QCOMPARE(fixture.api.client().header("Authorization"), QStringLiteral("Bearer access-1"));
    }

    void onlyExpiredAccessIsRenewed_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withRefreshToken");
        QTest::newRow("sign-in refused") << QByteArray("POST") << "/api/auth/token/" << 401 << true;
        QTest::newRow("renewal path itself") << QByteArray("POST") << "/api/auth/refresh/" << 401 << true;
        QTest::newRow("no refresh token") << QByteArray("GET") << "/api/products/" << 401 << false;
        QTest::newRow("forbidden is not expired") << QByteArray("GET") << "/api/products/" << 403 << true;
    }
    void onlyExpiredAccessIsRenewed()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, withRefreshToken);
        ApiFixture fixture;
        // For the row that calls RefreshPath itself, the refusal scripted next is the only answer
        // wanted on that route.
        if (path != RefreshPath)
            fixture.cloud.on("POST", RefreshPath, ScriptedReply::json({{"access", "fresh"}}));
        fixture.cloud.on(method, path, ScriptedReply::json({{"detail", "No."}}, status));
        if (withRefreshToken)
            fixture.api.setRefreshToken(QStringLiteral("refresh-1"));
        HttpRequest request;
        request.method = method;
        request.path = path;
        const auto failure = outcomeOf(fixture.api.client().send(request)).httpFailure();
        QVERIFY(failure);
        QCOMPARE(failure->status(), status);
        QCOMPARE(fixture.cloud.count(method, path), 1);
        // In the RefreshPath row the request under test is itself counted there, so the count of 1
        // above already shows that no renewal followed.
        if (path != RefreshPath)
            QCOMPARE(fixture.cloud.count("POST", RefreshPath), 0);
    }

    void listSpanningARenewalIsNotCached()
    {
        ApiFixture fixture;
        serveOnlyFreshToken(fixture.cloud);
        fixture.cloud.on("POST", RefreshPath, ScriptedReply::json({{"access", "fresh"}}));
        fixture.api.setRefreshToken(QStringLiteral("refresh-1"));
        const QString path = QStringLiteral("/api/suppliers/");

        // The first call is refused, renewed and resent, so it succeeds but leaves no cached list.
        // The second starts with the fresh token, needs no renewal, and is cached.
        QVERIFY(outcomeOf(fixture.api.list(path)).succeeded());
        QVERIFY(!fixture.api.cachedList(path));
        QVERIFY(outcomeOf(fixture.api.list(path)).succeeded());
        QVERIFY(fixture.api.cachedList(path));
    }

    void engineRequestRenewedAndResentToTheEngine()
    {
        ApiFixture fixture;
        fixture.attachEngine();
        serveOnlyFreshToken(fixture.engine);
        fixture.cloud.on("POST", RefreshPath, ScriptedReply::json({{"access", "fresh"}}));
        fixture.api.setRefreshToken(QStringLiteral("refresh-1"));
        QVERIFY(outcomeOf(fixture.api.get(QStringLiteral("/api/products/"))).succeeded());
        QCOMPARE(fixture.engine.count("GET", "/api/products/"), 2);
        QCOMPARE(fixture.cloud.count("POST", RefreshPath), 1);
        // The renewal is the cloud's only request, so the resend did not fall back to the cloud.
        QCOMPARE(fixture.cloud.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(ApiRenewalTest)
#include "tst_api_renewal.moc"
