/*
 * Checks where an Api sends a request, to the cloud or to an attached engine, and what differs
 * between the two: headers, timeouts, request ids, the wait before sending and the error texts.
 * Two recording servers stand in for the destinations, so a test can prove both that a request
 * arrived at one and that nothing reached the other. Several tests send the same write twice: the
 * engine's request id must stay the same while the first outcome is uncertain and change once it
 * is settled. The later tests cover cancellation and the write counter.
 */
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "support/api_test_fixture.h"
#include "support/http_test_task.h"

using namespace std::chrono_literals;

namespace {

// The text describe() gives for a cloud time-out, and also for an engine request that was stopped
// before it was sent.
const QString NoServer =
    QStringLiteral("Cannot reach the server. Check your connection and server address.");

// A missing header becomes an empty string, so two requests without ids would compare as equal. A
// test that relies on equal ids needs some other proof that an id was sent.
QString requestIdOf(const RecordedRequest &request)
{
    return request.header("X-Native-Request").value_or(QString());
}

}  // namespace

class ApiRoutingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routesToEngineOrCloud_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");  // "{cloud}" stands for the cloud's address
        QTest::addColumn<bool>("remoteOnly");
        QTest::addColumn<bool>("toEngine");
        QTest::addColumn<QString>("target");  // path and query as received

        QTest::newRow("list under /api/") << QByteArray("GET") << "/api/products/" << false << true
                                          << "/api/products/";
        // The query string has to reach the engine unchanged along with the path.
        QTest::newRow("write under /api/") << QByteArray("POST") << "/api/sales/?receipt=inline" << false
                                           << true << "/api/sales/?receipt=inline";
        // Segments are compared whole: "auth-report" starts with "auth" but is a different
        // segment, so it stays with the engine.
        QTest::newRow("segment merely containing auth") << QByteArray("GET") << "/api/auth-report/"
                                                        << false << true << "/api/auth-report/";
        // Only the exact path /api/me/ belongs to the cloud, as a later row shows; what lies below
        // it goes to the engine.
        QTest::newRow("below /api/me/") << QByteArray("GET") << "/api/me/settings/" << false << true
                                        << "/api/me/settings/";
        // An absolute address that names the cloud is still routed by its path. The engine
        // receives /api/products/?page=2&size=50 without the cloud's host.
        QTest::newRow("full next address keeps path and query")
            << QByteArray("GET") << "{cloud}/api/products/?page=2&size=50" << false << true
            << "/api/products/?page=2&size=50";
        QTest::newRow("/api/me/") << QByteArray("GET") << "/api/me/" << false << false << "/api/me/";
        QTest::newRow("auth segment") << QByteArray("POST") << "/api/auth/token/" << false << false
                                      << "/api/auth/token/";
        QTest::newRow("auth deeper down") << QByteArray("GET") << "/api/reports/auth/" << false << false
                                          << "/api/reports/auth/";
        // %74 is the letter t, so the segment decodes to "auth". Matching the raw text would miss
        // it and send the request to the engine.
        QTest::newRow("percent-encoded auth segment") << QByteArray("GET") << "/api/au%74h/x/" << false
                                                      << false << "/api/auth/x/";
        QTest::newRow("daraja") << QByteArray("POST") << "/api/daraja/stk-push/" << false << false
                                << "/api/daraja/stk-push/";
        QTest::newRow("mfa") << QByteArray("POST") << "/api/mfa/verify/" << false << false
                             << "/api/mfa/verify/";
        QTest::newRow("native") << QByteArray("POST") << "/api/native/grant/" << false << false
                                << "/api/native/grant/";
        QTest::newRow("account") << QByteArray("GET") << "/api/account/" << false << false
                                 << "/api/account/";
        QTest::newRow("password-reset") << QByteArray("POST") << "/api/password-reset/" << false
                                        << false << "/api/password-reset/";
        // Same method and path as the first row; the option alone moves the request to the cloud.
        QTest::newRow("remoteOnly") << QByteArray("GET") << "/api/products/" << true << false
                                    << "/api/products/";
        QTest::newRow("outside /api/") << QByteArray("GET") << "/health/" << false << false
                                       << "/health/";
        // "/apix/products/" begins with "/api" but not with "/api/", so a prefix test without the
        // closing slash would route it wrongly.
        QTest::newRow("prefix without its slash") << QByteArray("GET") << "/apix/products/" << false
                                                  << false << "/apix/products/";
    }
    void routesToEngineOrCloud()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, remoteOnly);
        QFETCH(bool, toEngine);
        QFETCH(QString, target);

        ApiFixture fixture;
        fixture.attachEngine();
        // Both servers accept everything, so a misrouted request still succeeds and is caught by
        // the request counts below instead of by an unrelated error.
        for (TestHttpServer *server : {&fixture.cloud, &fixture.engine})
            server->setFallback([](const RecordedRequest &) { return ScriptedReply::json({{"ok", true}}); });

        HttpRequest request;
        request.method = method;
        // The cloud's address is known only once the fixture exists, so the data rows carry a
        // placeholder that is filled in here.
        request.path = QString(path).replace(QLatin1String("{cloud}"), fixture.cloud.baseUrl());
        if (method != "GET")
            request.body = Json({{"id", "1"}});
        if (remoteOnly)
            request.setOption("remoteOnly", true);
        QVERIFY(outcomeOf(fixture.api.client().send(request)).succeeded());

        TestHttpServer &used = toEngine ? fixture.engine : fixture.cloud;
        TestHttpServer &unused = toEngine ? fixture.cloud : fixture.engine;
        QCOMPARE(used.requests().size(), 1);
        QVERIFY(unused.requests().isEmpty());
        const RecordedRequest &received = used.requests().first();
        QCOMPARE(received.target(), target);
        // The default headers go along either way.
        QCOMPARE(received.header("Authorization"), QStringLiteral("Bearer access-1"));
        QCOMPARE(received.header("X-Business-ID"), QStringLiteral("business-1"));
        QCOMPARE(received.header("X-Device-Token"), QStringLiteral("device-1"));
        // The engine's secret and request ids never go to the cloud.
        QCOMPARE(received.header("X-Native-Local").has_value(), toEngine);
        if (toEngine)
            QCOMPARE(*received.header("X-Native-Local"), QString::fromLatin1(ApiFixture::Secret));
        // Only writes to the engine carry a request id; a GET sent there has the secret but no id.
        QCOMPARE(received.header("X-Native-Request").has_value(), toEngine && method != "GET");
    }

    void receiveTimeoutsPerDestination_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("seconds");
        // Reads and writes share one limit on the engine. On the cloud a remotePost gets 65
        // seconds, while a remotePut keeps the 20 seconds of a read.
        QTest::newRow("engine-routed read") << "get" << 180;
        QTest::newRow("engine-routed write") << "post" << 180;
        QTest::newRow("cloud read") << "remoteGet" << 20;
        QTest::newRow("cloud-only write") << "remotePost" << 65;
        QTest::newRow("cloud-only put") << "remotePut" << 20;
    }
    void receiveTimeoutsPerDestination()
    {
        QFETCH(QString, call);
        QFETCH(int, seconds);
        ApiFixture fixture;
        fixture.attachEngine();
        for (TestHttpServer *server : {&fixture.cloud, &fixture.engine})
            server->setFallback([](const RecordedRequest &) { return ScriptedReply::json({{"ok", true}}); });
        // Sees each request as the Api's own interceptor left it.
        std::optional<HttpRequest> sent;
        HttpInterceptor recorder;
        // The request is copied before it is returned, so the test can look at it after the call
        // is over. The interceptor passes it on unchanged.
        recorder.onRequest = [&sent](HttpRequest request) -> QCoro::Task<HttpRequest> {
            sent = request;
            co_return request;
        };
        fixture.api.client().addInterceptor(recorder);

        Api &api = fixture.api;
        const QString path = QStringLiteral("/api/products/");
        const Json body = {{"name", "Tea"}};
        if (call == QLatin1String("get"))
            QVERIFY(outcomeOf(api.get(path)).succeeded());
        else if (call == QLatin1String("post"))
            QVERIFY(outcomeOf(api.post(path, body)).succeeded());
        else if (call == QLatin1String("remoteGet"))
            QVERIFY(outcomeOf(api.remoteGet(path)).succeeded());
        else if (call == QLatin1String("remotePost"))
            QVERIFY(outcomeOf(api.remotePost(path, body)).succeeded());
        else
            QVERIFY(outcomeOf(api.remotePut(path, body)).succeeded());

        QVERIFY(sent);
        // A timeout set on the request wins and the client's default fills in when there is none,
        // so the row's number is checked against the limit that applies, wherever it was set.
        const auto receive = sent->receiveTimeout.value_or(api.client().receiveTimeout());
        const auto connect = sent->connectTimeout.value_or(api.client().connectTimeout());
        QCOMPARE(receive, std::chrono::milliseconds(std::chrono::seconds(seconds)));
        // The connect limit is the same 10 seconds in every row; only the receive limit depends on
        // the destination.
        QCOMPARE(connect, std::chrono::milliseconds(10s));
    }

    void engineWriteIdFollowsTheOutcome_data()
    {
        QTest::addColumn<QString>("first");  // what the first attempt gets
        QTest::addColumn<bool>("sameIdNext");
        // The rule behind the rows: with no reply, a 5xx or a page that is not the engine's own,
        // the write may or may not have happened, so the next identical post repeats the id. A
        // 201, 400 or 409 settles the matter, and the next post gets a new id.
        QTest::newRow("no reply (dropped)") << "drop" << true;
        QTest::newRow("no reply (time-out)") << "timeout" << true;
        QTest::newRow("500") << "500" << true;
        QTest::newRow("502") << "502" << true;
        QTest::newRow("409 refusal") << "409" << false;
        QTest::newRow("400 refusal") << "400" << false;
        // A page from a proxy or a portal in front of the engine is not the engine's refusal.
        QTest::newRow("404 HTML page") << "html404" << true;
        QTest::newRow("201 success") << "201" << false;
    }
    void engineWriteIdFollowsTheOutcome()
    {
        QFETCH(QString, first);
        QFETCH(bool, sameIdNext);
        ApiFixture fixture;
        Api::Timeouts timeouts;
        // Well below the 2 s delay of the "timeout" row, so that post gives up long before its
        // reply is due.
        timeouts.engineReceive = 200ms;
        fixture.api.setTimeouts(timeouts);
        fixture.attachEngine();
        const QString path = QStringLiteral("/api/sales/");
        if (first == QLatin1String("drop"))
            // The network layer itself sends once more over a fresh connection when a connection
            // closes before any reply; both attempts belong to the first post.
            for (int i = 0; i < 2; ++i)
                fixture.engine.enqueue("POST", path, ScriptedReply::drop());
        else if (first == QLatin1String("timeout"))
            fixture.engine.enqueue("POST", path, ScriptedReply::json({{"late", true}}, 201).after(2s));
        else if (first == QLatin1String("html404"))
            fixture.engine.enqueue("POST", path,
                                   ScriptedReply::text(QStringLiteral("<html><body>Not here</body></html>"), 404,
                                                       "text/html"));
        else
            fixture.engine.enqueue("POST", path, ScriptedReply::json({{"detail", "x"}}, first.toInt()));
        // Answers once the queued replies are used up, so the second post succeeds in every row.
        fixture.engine.on("POST", path, ScriptedReply::json({{"id", "sale-1"}}, 201));

        const Json sale = {{"id", "sale-1"}, {"total", "150.00"}};
        // The outcome is not checked, because the "201" row succeeds here while the others fail.
        // What matters is whether an id is kept afterwards.
        outcomeOf(fixture.api.post(path, sale));
        QCOMPARE(fixture.api.requestIds().size(), sameIdNext ? 1 : 0);
        QVERIFY(outcomeOf(fixture.api.post(path, sale)).succeeded());

        const QList<RecordedRequest> attempts = fixture.engine.requestsTo(path);
        // The "drop" row counts three: two dropped attempts for the first post and one for the
        // second. The other rows count one for each post.
        QCOMPARE(attempts.size(), first == QLatin1String("drop") ? 3 : 2);
        QVERIFY(!requestIdOf(attempts.first()).isEmpty());
        // Comparing the equality with the flag tests both directions: the ids must match where
        // sameIdNext is true and must differ where it is false.
        QCOMPARE(requestIdOf(attempts.first()) == requestIdOf(attempts.last()), sameIdNext);
        // The successful second post clears the id that an uncertain first one left behind.
        QVERIFY(fixture.api.requestIds().isEmpty());
    }

    // A new record counts as written only when the reply names it. Any other success reply is
    // an uncertain outcome: it fails with the caller's text and keeps the engine's request id,
    // so that the identical resend is recognised.
    void recordIsWrittenOnlyWhenTheReplyNamesIt_data()
    {
        QTest::addColumn<bool>("toEngine");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("namesRecord");  // the body carries the record's "id"
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("confirmed");
        const QByteArray json("application/json");
        const QByteArray html("text/html");
        QTest::newRow("the record, from the cloud")
            << false << QByteArray("POST") << true << QByteArray(R"({"id":"sale-1","total":"1.00"})") << json << true;
        QTest::newRow("the record, from the engine")
            << true << QByteArray("POST") << true << QByteArray(R"({"id":"sale-1"})") << json << true;
        QTest::newRow("a captive portal's page")
            << false << QByteArray("POST") << true
            << QByteArray("<!DOCTYPE html><html><body>Guest Wi-Fi</body></html>") << html << false;
        QTest::newRow("a portal's page for the engine")
            << true << QByteArray("POST") << true << QByteArray("<html><body>Sign in</body></html>") << html << false;
        // Valid JSON with a success status is not enough; the reply has to be an object.
        QTest::newRow("a JSON array") << true << QByteArray("POST") << true << QByteArray("[]") << json << false;
        // The body sent names sale-1, so an object that names sale-2 does not confirm it.
        QTest::newRow("another record")
            << true << QByteArray("POST") << true << QByteArray(R"({"id":"sale-2"})") << json << false;
        QTest::newRow("the id as a number")
            << false << QByteArray("POST") << true << QByteArray(R"({"id":1})") << json << false;
        // A 201 without any content says nothing about the record, so it counts as unconfirmed
        // too.
        QTest::newRow("no body") << false << QByteArray("POST") << true << QByteArray() << QByteArray() << false;
        // Changes and actions are checked the same way; a body without an id (an action on a
        // record named in the path) is answered by any object.
        QTest::newRow("a change, the record")
            << true << QByteArray("PUT") << true << QByteArray(R"({"id":"sale-1"})") << json << true;
        QTest::newRow("a change, a portal's page")
            << true << QByteArray("PATCH") << true << QByteArray("<html><body>Sign in</body></html>") << html << false;
        // The request body has no id here, so there is nothing to compare job-4 with, and being an
        // object is enough.
        QTest::newRow("an action, an object")
            << true << QByteArray("POST") << false << QByteArray(R"({"id":"job-4","status":"done"})") << json << true;
        QTest::newRow("an action, an array") << true << QByteArray("POST") << false << QByteArray("[]") << json << false;
        QTest::newRow("an action, a text")
            << false << QByteArray("POST") << false << QByteArray("OK") << QByteArray("text/plain") << false;
    }
    // An action whose body names its own new record (a freeze) is answered by the record in
    // the path (the membership): any object confirms it, nothing else does.
    void actionIsConfirmedByTheRecordItActsOn_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("the membership") << QByteArray(R"({"id":"term-1","status":"frozen"})")
                                        << QByteArray("application/json") << true;
        QTest::newRow("a portal's page") << QByteArray("<html><body>Sign in</body></html>") << QByteArray("text/html")
                                         << false;
        QTest::newRow("an array") << QByteArray("[]") << QByteArray("application/json") << false;
    }
    void actionIsConfirmedByTheRecordItActsOn()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, confirmed);
        ApiFixture fixture;
        fixture.attachEngine();
        ScriptedReply reply;
        reply.status = 201;
        reply.body = body;
        reply.contentType = contentType;
        const QString path = QStringLiteral("/api/memberships/term-1/freezes/");
        fixture.engine.enqueue("POST", path, reply);
        const Json freeze = {{"id", "freeze-1"}, {"days", 3}};
        // The reply names term-1 while the body sent names freeze-1. Under the default check in
        // recordIsWrittenOnlyWhenTheReplyNamesIt that mismatch would fail; Confirmation::AnyObject
        // accepts it.
        const auto outcome = outcomeOf(
            fixture.api.writeRecord("POST", path, freeze, QString(), Api::Confirmation::AnyObject));
        QCOMPARE(outcome.succeeded(), confirmed);
        // An unconfirmed action keeps its id, so sending the same freeze again is recognised as
        // the same write.
        QCOMPARE(fixture.api.requestIds().size(), confirmed ? 0 : 1);
        if (!confirmed)
            QCOMPARE(describe(outcome.failure), QString::fromLatin1(Api::UnconfirmedWriteText));
    }
    // Qt Test pairs a test with its rows by name, so the _data function may stand further up, with
    // another test in between.
    void recordIsWrittenOnlyWhenTheReplyNamesIt()
    {
        QFETCH(bool, toEngine);
        QFETCH(QByteArray, method);
        QFETCH(bool, namesRecord);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, confirmed);
        ApiFixture fixture;
        if (toEngine)
            fixture.attachEngine();
        TestHttpServer &server = toEngine ? fixture.engine : fixture.cloud;
        ScriptedReply reply;
        reply.status = 201;
        reply.body = body;
        reply.contentType = contentType;
        const QString path = QStringLiteral("/api/sales/");
        // The row's reply serves the first attempt only. The standing reply names sale-1, so a
        // second attempt is confirmed whether or not the body carried an id.
        server.enqueue(method, path, reply);
        server.on(method, path, ScriptedReply::json({{"id", "sale-1"}}, 201));
        Json sale = {{"total", "1.00"}};
        if (namesRecord)
            sale["id"] = "sale-1";
        const QString unconfirmed = QStringLiteral("The server's reply did not confirm this sale.");

        const auto first = outcomeOf(fixture.api.writeRecord(method, path, sale, unconfirmed));
        QCOMPARE(first.succeeded(), confirmed);
        // A confirmed write is finished: no id is left and there is nothing to resend, so the rest
        // applies only to uncertain outcomes.
        if (confirmed) {
            QVERIFY(first.value->is_object());
            QVERIFY(fixture.api.requestIds().isEmpty());
            return;
        }
        const std::optional<HttpFailure> failure = first.httpFailure();
        // The server did answer with 201, yet the failure reports no reply and an unusable one.
        // The write is thus treated as uncertain and not as refused.
        QVERIFY(failure && !failure->hasReply() && failure->isUnusableReply());
        QCOMPARE(describe(first.failure), unconfirmed);
        // Ids are kept for engine writes only, so an unconfirmed write to the cloud leaves none.
        QCOMPARE(fixture.api.requestIds().size(), toEngine ? 1 : 0);

        QVERIFY(outcomeOf(fixture.api.writeRecord(method, path, sale, unconfirmed)).succeeded());
        const QList<RecordedRequest> attempts = server.requestsTo(path);
        QCOMPARE(attempts.size(), 2);
        // The resend must be the same body byte for byte; it is the identical write that gets the
        // kept id again.
        QCOMPARE(attempts.first().body, attempts.last().body);
        if (toEngine)
            QCOMPARE(requestIdOf(attempts.first()), requestIdOf(attempts.last()));
        QVERIFY(fixture.api.requestIds().isEmpty());
    }

    void fingerprintIgnoresQueryButNotMethodOrBody()
    {
        ApiFixture fixture;
        fixture.attachEngine();
        // A 503 leaves the outcome uncertain, so ids are kept and the four writes can be told
        // apart by them.
        fixture.engine.on("POST", "/api/sales/", ScriptedReply::empty(503));
        fixture.engine.on("PUT", "/api/sales/", ScriptedReply::empty(503));
        const Json sale = {{"id", "sale-1"}};
        outcomeOf(fixture.api.post(QStringLiteral("/api/sales/?receipt=inline"), sale));
        outcomeOf(fixture.api.post(QStringLiteral("/api/sales/"), sale));
        outcomeOf(fixture.api.post(QStringLiteral("/api/sales/"), Json({{"id", "sale-2"}})));
        outcomeOf(fixture.api.put(QStringLiteral("/api/sales/"), sale));

        const QList<RecordedRequest> attempts = fixture.engine.requestsTo(QStringLiteral("/api/sales/"));
        QCOMPARE(attempts.size(), 4);
        // The first two differ only in ?receipt=inline and share an id. The third has another body
        // and the fourth another method, so each of those gets an id of its own.
        QCOMPARE(requestIdOf(attempts[1]), requestIdOf(attempts[0]));
        QVERIFY(requestIdOf(attempts[2]) != requestIdOf(attempts[0]));
        QVERIFY(requestIdOf(attempts[3]) != requestIdOf(attempts[0]));
        QVERIFY(requestIdOf(attempts[3]) != requestIdOf(attempts[2]));
    }

    void bodyThatIsNotJsonGetsAFreshIdEveryTime_data()
    {
        QTest::addColumn<bool>("multipart");
        QTest::newRow("text that is not UTF-8") << false;
        QTest::newRow("multipart form") << true;
    }
    void bodyThatIsNotJsonGetsAFreshIdEveryTime()
    {
        QFETCH(bool, multipart);
        ApiFixture fixture;
        fixture.attachEngine();
        fixture.engine.on("POST", "/api/business-branding/", ScriptedReply::empty(500));
        const QString path = QStringLiteral("/api/business-branding/");
        // Both passes send the same content. With a JSON body the 500 would make the second pass
        // repeat the id, as the "500" row of engineWriteIdFollowsTheOutcome shows.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (multipart) {
                HttpMultipartForm form;
                form.addText(QStringLiteral("receipt_header"), QStringLiteral("Shop"));
                outcomeOf(fixture.api.post(path, form));
            } else {
                // The byte 0xFF never occurs in valid UTF-8, so this text cannot be written out as
                // proper JSON.
                outcomeOf(fixture.api.post(path, Json({{"name", std::string("caf\xff")}})));
            }
        }
        const QList<RecordedRequest> attempts = fixture.engine.requestsTo(path);
        QCOMPARE(attempts.size(), 2);
        QVERIFY(!requestIdOf(attempts[0]).isEmpty());
        QVERIFY(requestIdOf(attempts[0]) != requestIdOf(attempts[1]));
        // No id is kept even though the outcome is uncertain, since such a body cannot be matched
        // with a later one.
        QVERIFY(fixture.api.requestIds().isEmpty());
    }

    void workspaceBarrierHoldsEngineRequests_data()
    {
        QTest::addColumn<QString>("duringWait");
        QTest::addColumn<QString>("kind");  // empty: the request goes through
        QTest::addColumn<QString>("inner");
        // The columns give what happens during the wait, the kind of failure expected, and its
        // inner message where one is checked.
        QTest::newRow("nothing changes") << "none" << "" << "";
        QTest::newRow("another business") << "business" << "cancel" << "";
        QTest::newRow("another engine address") << "engine" << "cancel" << "";
        QTest::newRow("another local secret") << "secret" << "cancel" << "";
        QTest::newRow("the wait gives up") << "fail" << "unknown" << "The workspace update took too long.";
    }
    void workspaceBarrierHoldsEngineRequests()
    {
        QFETCH(QString, duringWait);
        QFETCH(QString, kind);
        QFETCH(QString, inner);
        ApiFixture fixture;
        // Has no replies scripted. It is there to show that a held request does not follow the Api
        // to a newly attached address.
        TestHttpServer otherEngine;
        fixture.engine.on("POST", "/api/sales/", ScriptedReply::json({{"ok", true}}, 201));
        Api &api = fixture.api;
        int waits = 0;
        const QString secret = QString::fromLatin1(ApiFixture::Secret);
        Api::WorkspaceWait wait = [&, secret]() -> QCoro::Task<> {
            ++waits;
            // The pause really suspends the post, so the change below happens while the request is
            // being held and not before it was made.
            co_await QCoro::sleepFor(20ms);  // a replacement that is running
            // Each branch ends with its change, so no capture is read after attachEngine() has
            // been given a null wait in place of this one.
            if (duringWait == QLatin1String("business"))
                api.select(QStringLiteral("business-2"));
            else if (duringWait == QLatin1String("engine"))
                api.attachEngine(otherEngine.baseUrl(), secret, nullptr);
            else if (duringWait == QLatin1String("secret"))
                api.attachEngine(fixture.engine.baseUrl(), QStringLiteral("secret-2"), nullptr);
            else if (duringWait == QLatin1String("fail"))
                throw AppError(QStringLiteral("The workspace update took too long."));
        };
        fixture.attachEngine(wait);

        const auto outcome = outcomeOf(api.post(QStringLiteral("/api/sales/"), Json({{"id", "s"}})));
        // The wait runs once for the request, whether it is then sent or given up.
        QCOMPARE(waits, 1);
        if (kind.isEmpty()) {
            QVERIFY(outcome.succeeded());
            QCOMPARE(fixture.engine.requests().size(), 1);
            return;
        }
        const std::optional<HttpFailure> failure = outcome.httpFailure();
        QVERIFY(failure);
        QCOMPARE(failure->kindName(), kind);
        if (kind == QLatin1String("cancel"))
            QCOMPARE(failure->message(), QStringLiteral("Workspace changed before this request could start."));
        if (!inner.isEmpty())
            QCOMPARE(failure->inner(), inner);
        // Never sent anywhere, and not marked as an engine request.
        QVERIFY(fixture.engine.requests().isEmpty());
        QVERIFY(otherEngine.requests().isEmpty());
        QVERIFY(fixture.cloud.requests().isEmpty());
        // A request that never left cannot have been carried out, so no id is kept for a resend,
        // unlike after a dropped connection.
        QVERIFY(api.requestIds().isEmpty());
        // The user sees the general text in every failing row; the reason for the stop stays in
        // message() and inner().
        QCOMPARE(describe(*failure), NoServer);
    }

    void cloudRequestsSkipTheWorkspaceWait()
    {
        ApiFixture fixture;
        int waits = 0;
        // The engine is attached with a wait that only counts. /api/me/ belongs to the cloud, so
        // the request must go out without running it.
        fixture.attachEngine([&waits]() -> QCoro::Task<> {
            ++waits;
            co_return;
        });
        fixture.cloud.on("GET", "/api/me/", ScriptedReply::json({{"id", 1}}));
        QVERIFY(outcomeOf(fixture.api.get(QStringLiteral("/api/me/"))).succeeded());
        QCOMPARE(waits, 0);
    }

    void silentEngineAndSilentCloudAreToldApart()
    {
        ApiFixture fixture;
        Api::Timeouts timeouts;
        timeouts.receive = 200ms;
        timeouts.engineReceive = 200ms;
        fixture.api.setTimeouts(timeouts);
        fixture.attachEngine();
        // Both servers answer after 2 s and both limits are 200 ms, so the two calls fail in the
        // same way and differ only in where they were sent.
        const ScriptedReply late = ScriptedReply::json(Json::array()).after(2s);
        fixture.engine.on("GET", "/api/products/", late);
        fixture.cloud.on("GET", "/api/products/", late);

        const auto engineOutcome = outcomeOf(fixture.api.get(QStringLiteral("/api/products/")));
        QCOMPARE(engineOutcome.httpFailure()->kindName(), QStringLiteral("receiveTimeout"));
        // The failure kind is receiveTimeout in both cases. Only the destination decides whether
        // the user reads about the local workspace or about the server.
        QCOMPARE(describe(engineOutcome.failure),
                 QStringLiteral("The saved phone/PC workspace did not respond (receiveTimeout). "
                                "Existing records are retained. This is a local workspace error."));

        const auto cloudOutcome = outcomeOf(fixture.api.remoteGet(QStringLiteral("/api/products/")));
        QCOMPARE(cloudOutcome.httpFailure()->kindName(), QStringLiteral("receiveTimeout"));
        QCOMPARE(describe(cloudOutcome.failure), NoServer);
    }

    void destroyedApiCancelsWhatIsStillRunning()
    {
        TestHttpServer cloud;
        TestHttpServer engine;
        cloud.on("GET", "/api/products/", ScriptedReply::json(Json::array()).after(2s));
        // Held by a pointer of its own, not by a fixture, because the test has to destroy the Api
        // while requests are pending. The servers are declared first and so outlive it.
        auto api = std::make_unique<Api>(cloud.baseUrl());
        // The two reads start before an engine is attached, so they go to the cloud and wait for
        // its 2 s reply. The post comes after the attachment and is held in the 100 ms wait.
        auto reading = captureOutcome(api->get(QStringLiteral("/api/products/")));
        auto sharing = captureOutcome(api->get(QStringLiteral("/api/products/")));
        api->attachEngine(engine.baseUrl(), QStringLiteral("secret"), []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(100ms);
        });
        auto held = captureOutcome(api->post(QStringLiteral("/api/sales/"), Json::object()));
        // At 20 ms neither the wait nor the cloud's reply is due, so all three requests are still
        // open when the Api goes. The timer fires from the event loop that waitFor runs below.
        QTimer::singleShot(20ms, this, [&api] { api.reset(); });

        for (auto *task : {&reading, &sharing, &held}) {
            const auto failure = QCoro::waitFor(*task).httpFailure();
            QVERIFY(failure);
            QCOMPARE(failure->kindName(), QStringLiteral("cancel"));
        }
        // The post was cancelled inside the wait, so it must not have gone out.
        QVERIFY(engine.requests().isEmpty());
    }

    void everyNonGetRaisesTheWriteGeneration()
    {
        ApiFixture fixture;
        fixture.cloud.on("GET", "/api/products/", ScriptedReply::json(Json::array()));
        fixture.cloud.on("POST", "/api/products/", ScriptedReply::json({{"name", {"Required."}}}, 400));
        fixture.cloud.on("DELETE", "/api/products/7/", ScriptedReply::empty(204));
        Api &api = fixture.api;
        QSignalSpy changes(&api, &Api::writeGenerationChanged);

        outcomeOf(api.get(QStringLiteral("/api/products/")));
        QCOMPARE(api.writeGeneration(), 0);
        // Counted before sending, so a refused write counts too.
        outcomeOf(api.post(QStringLiteral("/api/products/"), Json::object()));
        outcomeOf(api.remotePost(QStringLiteral("/api/products/"), Json::object()));
        outcomeOf(api.client().deleteResource(QStringLiteral("/api/products/7/")));
        // Raises the counter without sending anything. Together with the refused post, the refused
        // remotePost and the delete that makes four, while the GET added nothing.
        api.invalidateLocalReads();
        QCOMPARE(api.writeGeneration(), 4);
        QCOMPARE(changes.size(), 4);
        // The signal carries the new value, so its last emission must agree with
        // writeGeneration().
        QCOMPARE(changes.last().at(0).toLongLong(), 4);
    }
};

QTEST_GUILESS_MAIN(ApiRoutingTest)
#include "tst_api_routing.moc"
