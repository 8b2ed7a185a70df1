#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/store/local_store.h"
#include "base/engine/native_bridge.h"
#include "base/session/session.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform.h"
#include "base/platform/platform_registry.h"
#include "support/http_test_task.h"
#include "support/manual_clock.h"
#include "support/scripted_cloud_session.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"
#include "support/test_http_server.h"
#include "support/request_watch.h"

using namespace std::chrono_literals;

namespace {

// The scripted cloud with sales that name a branch and a line, as the till queues them.
struct ScriptedCloud : ScriptedCloudSession {
    // Built from the id alone, so a test can build the same sale again later and compare it with
    // the body the server received. That comparison shows that the replay sends the payload
    // unchanged.
    static Json sale(const QString &id)
    {
        return Json{{"id", json::toStd(id)}, {"branch", "br-1"}, {"lines", Json::array({Json{{"product", "p-1"}, {"quantity", "1.000"}}})}};
    }
    // Stops at the first sale that cannot be stored and returns false, which the callers turn into
    // a test failure. An empty list returns true, and the row with an empty outbox relies on that.
    bool queue(const QStringList &ids)
    {
        for (const QString &id : ids) {
            if (!enqueue(sale(id)))
                return false;
        }
        return true;
    }
    // Keeps the order in which outbox() lists the rows, so comparing the result with an expected
    // list checks the order of the queue as well as its content.
    QStringList outboxIds()
    {
        QStringList ids;
        for (const OutboxRow &row : outbox())
            ids.append(row.id);
        return ids;
    }
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot with the suffix _data fills the table for
// the slot of the same name. A test that is renamed needs its _data slot renamed too, and the
// names given to QFETCH must match the columns.
class SessionSyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The environment belongs to the whole process, so a server address left in it would reach the
    // next test. Qt Test calls this after each data row, also when a check ended the row early.
    void cleanup() { qunsetenv("TAVOLY_DEFAULT_SERVER"); }

    // ---- outbox road --------------------------------------------------------------------

    void replayKeepsWhatTheCloudRefusedOrNeverAnswered_data()
    {
        // Either one of the words "timeout" and "unconfirmed", which the test looks for by name,
        // or an HTTP status as text. Other text goes through toInt(), so a new keyword needs its
        // own branch there or it becomes status 0.
        QTest::addColumn<QString>("secondReply");
        // The ids still queued after the run, oldest first. Each row begins with s-2, because the
        // second delivery is the one that goes wrong.
        QTest::addColumn<QStringList>("left");
        // Counts the requests the server received, the failed one included: 3 means the replay
        // went on to s-3 after the refusal, 2 means it stopped at s-2.
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("secondError");
        QTest::addColumn<QString>("status");

        const QString noServer = QStringLiteral("Cannot reach the server. Check your connection and server address.");
        // Refusals of one sale: the sale stays for review and the sales behind it still go.
        QTest::newRow("409") << "409" << QStringList{"s-2"} << 3 << "The platform refused this sale." << "1 sales pending — review Sync";
        QTest::newRow("400") << "400" << QStringList{"s-2"} << 3 << "The platform refused this sale." << "1 sales pending — review Sync";
        QTest::newRow("403") << "403" << QStringList{"s-2"} << 3 << "The platform refused this sale." << "1 sales pending — review Sync";
        QTest::newRow("422") << "422" << QStringList{"s-2"} << 3 << "The platform refused this sale." << "1 sales pending — review Sync";
        // Anything else may hold for every sale: the replay stops and keeps the order.
        QTest::newRow("time-out") << "timeout" << QStringList{"s-2", "s-3"} << 2 << noServer << "2 sales pending — review Sync";
        QTest::newRow("500") << "500" << QStringList{"s-2", "s-3"} << 2 << "The platform refused this sale." << "2 sales pending — review Sync";
        QTest::newRow("401 without renewal") << "401" << QStringList{"s-2", "s-3"} << 2 << "The platform refused this sale." << "2 sales pending — review Sync";
        // A success status whose reply does not name the sale (a captive portal, a proxy) proves
        // nothing: the sale stays and the replay stops.
        QTest::newRow("success without the sale") << "unconfirmed" << QStringList{"s-2", "s-3"} << 2
                                                  << QString::fromLatin1(Session::UnconfirmedSaleText)
                                                  << "2 sales pending — review Sync";
    }
    void replayKeepsWhatTheCloudRefusedOrNeverAnswered()
    {
        QFETCH(QString, secondReply);
        QFETCH(QStringList, left);
        QFETCH(int, posts);
        QFETCH(QString, secondError);
        QFETCH(QString, status);

        ScriptedCloud cloud;
        Api::Timeouts timeouts;
        // Far shorter than the 3 s delay of the late reply below, so the client gives up on that
        // one, while the replies without a delay arrive well inside the limit.
        timeouts.receive = 300ms;
        cloud.session->api()->setTimeouts(timeouts);
        const Json refusal{{"detail", "The platform refused this sale."}};
        // Replies are scripted in the order the sales go out: s-1 is confirmed, the second reply
        // is the case under test, and the confirmation for s-3 is left over when the replay stops
        // at s-2.
        cloud.server.enqueue("POST", "/api/sales/", ScriptedReply::json(Json{{"id", "s-1"}}, 201));
        // The late reply is a correct confirmation of s-2, so its lateness is the only thing wrong
        // with it. The unconfirmed reply has the right status 201 but no id in its body. The
        // remaining rows send the refusal text with their own status.
        cloud.server.enqueue("POST", "/api/sales/",
                             secondReply == QLatin1String("timeout")
                                 ? ScriptedReply::json(Json{{"id", "s-2"}}, 201).after(3s)
                             : secondReply == QLatin1String("unconfirmed")
                                 ? ScriptedReply::json(Json{{"detail", "Created."}}, 201)
                                 : ScriptedReply::json(refusal, secondReply.toInt()));
        cloud.server.enqueue("POST", "/api/sales/", ScriptedReply::json(Json{{"id", "s-3"}}, 201));
        QVERIFY(cloud.queue({"s-1", "s-2", "s-3"}));

        const auto outcome = outcomeOf(cloud.session->sync(true));
        // A delivery that failed belongs to its row; the run itself ends normally.
        QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        const QList<RecordedRequest> sent = cloud.server.requestsTo("/api/sales/");
        // The number is checked before the bodies, because the loop below runs only over what
        // arrived and would pass with too few requests.
        QCOMPARE(sent.size(), posts);
        // Request 0 must carry s-1, request 1 s-2 and so on, which proves both the sending order
        // and the content. The bodies are compared as text so that a mismatch can be read in the
        // output.
        for (int i = 0; i < sent.size(); ++i)
            QCOMPARE(json::toText(sent[i].json()), json::toText(ScriptedCloud::sale(QStringLiteral("s-%1").arg(i + 1))));
        const QList<OutboxRow> rows = cloud.outbox();
        QCOMPARE(cloud.outboxIds(), left);
        // Row 0 is s-2 in each case. Reading it by index relies on the comparison of ids just
        // before, which has already shown that the list is not empty.
        QCOMPARE(rows[0].error.value_or(QString()), secondError);
        if (rows.size() > 1)
            QVERIFY2(!rows[1].error, "the sale behind the stop was not tried");
        QCOMPARE(cloud.session->status(), status);
        QVERIFY2(cloud.session->online(), "the replay itself does not change the connection state");
        QVERIFY(!cloud.session->syncing());
    }

    void visibleRunReplaysThenRefreshesTheBusiness_data()
    {
        // An empty text means that no fault is set and the refresh can succeed. The words "401"
        // and "drop" choose between the two faults in the test.
        QTest::addColumn<QString>("refreshFault");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("online");
        // 0 stands for a run that succeeds, a positive number is the HTTP status of the failure,
        // and -1 stands for a failure that has no status because no answer came.
        QTest::addColumn<int>("failureStatus");

        // Even the successful refresh reports one pending sale, because the sale refused in the
        // replay is still in the outbox.
        QTest::newRow("refresh succeeds") << "" << "1 sales pending — review Sync" << true << 0;
        QTest::newRow("refresh refused after renewal")
            << "401" << "Online authorisation required — local session and pending sales retained." << false << 401;
        QTest::newRow("refresh unanswered") << "drop" << "Offline — pending sales are safe on this device" << false << -1;
    }
    void visibleRunReplaysThenRefreshesTheBusiness()
    {
        QFETCH(QString, refreshFault);
        QFETCH(QString, status);
        QFETCH(bool, online);
        QFETCH(int, failureStatus);

        SessionFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.errorText()));
        QVERIFY2(fixture.signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")), qPrintable(fixture.failure()));
        QVERIFY2(fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(fixture.failure()));
        Session &session = fixture.session();
        const QString businessId = json::textAt(*session.selected(), "id");
        const Json stock = session.stock()[0].json();
        // Takes the branch and product from the shop's own stock, so that the platform accepts the
        // sale. Only the quantity varies, which is enough to make two sales with one id different
        // requests.
        const auto sale = [&stock](const QString &id, const QString &quantity) {
            return Json{{"id", json::toStd(id)}, {"branch", stock["branch"]},
                        {"lines", Json::array({Json{{"product", stock["product"]}, {"quantity", json::toStd(quantity)}}})}};
        };
        const QStringList ids{"6c1d0f4e-0000-4000-8000-000000000001", "6c1d0f4e-0000-4000-8000-000000000002",
                              "6c1d0f4e-0000-4000-8000-000000000003"};
        // The cloud already holds another sale under the second id, so it refuses that one.
        const Json tokens = fixture.platform().signIn(QStringLiteral("cashier"), QStringLiteral("cashier123"));
        // Posted straight to the platform and not through the session, so the outbox knows nothing
        // of it. It holds quantity 9, while the queued sale with the same id will hold 1. The
        // status 201 proves that the conflict is in place before the run.
        QCOMPARE(fixture.platform()
                     .request("POST", QStringLiteral("/api/sales/"), sale(ids[1], QStringLiteral("9")),
                              StandinPlatform::authHeaders(json::textAt(tokens, "access"), businessId))
                     .status,
                 201);
        // Written directly into the local store under the session's scope, so the sales wait there
        // until sync() picks them up.
        for (const QString &id : ids)
            QVERIFY(outcomeOf(session.local().enqueue(session.scope(), sale(id, QStringLiteral("1")))).succeeded());
        // The faults match only GET requests under /api/, so the replay's POST requests still get
        // through and the refresh alone fails. They are set after signing in and opening the
        // business, which must work undisturbed.
        if (refreshFault == QLatin1String("401"))
            fixture.platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/"), QStringLiteral("status"),
                                        Json{{"match", "prefix"}, {"status", 401}, {"body", Json{{"detail", "Token expired."}}}});
        else if (refreshFault == QLatin1String("drop"))
            fixture.platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/"), QStringLiteral("drop"),
                                        Json{{"match", "prefix"}});
        // One entry for each changed signal, holding the flag as a listener would see it at that
        // moment.
        QList<bool> foreground;
        connect(&session, &Session::changed, this, [&] { foreground.append(session.foregroundSync()); });

        const auto outcome = outcomeOf(session.sync());
        // The handler writes into a local list that is destroyed before the fixture, and the
        // session belongs to the fixture. It is disconnected here so that a later signal cannot
        // write into a list that is gone.
        disconnect(&session, &Session::changed, this, nullptr);

        // Set for the whole run (the refresh announces its lists in between), cleared at its end.
        QVERIFY(!foreground.isEmpty());
        QVERIFY(foreground.first());
        QVERIFY(!foreground.last());
        const auto rows = outcomeOf(session.local().pending(session.scope()));
        // The first and third sales were delivered, although the second was refused between them.
        QCOMPARE(rows.value->size(), 1);
        QCOMPARE(rows.value->front().id, ids[1]);
        // The row keeps the platform's own words, which tell the user why this sale needs
        // attention.
        QCOMPARE(rows.value->front().error.value_or(QString()),
                 QStringLiteral("This request id was already used for a different request."));
        QCOMPARE(session.status(), status);
        QCOMPARE(session.online(), online);
        if (failureStatus == 0) {
            QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        } else {
            // A request without an answer also counts as an HTTP failure, but its status is empty.
            // That is why the dropped refresh compares as -1 and the refused one as 401.
            QVERIFY(outcome.httpFailure().has_value());
            QCOMPARE(outcome.httpFailure()->status().value_or(-1), failureStatus);
        }
    }

    // The retry tick replays while the work is offline. A run that had nothing to send reached
    // nothing, so it must not claim that everything is synchronised.
    void backgroundRunReportsOnlyWhatReachedTheCloud_data()
    {
        QTest::addColumn<QStringList>("queued");
        // The text after the run. For the empty outbox it is the same text the test sets
        // beforehand, so the run must leave it alone.
        QTest::addColumn<QString>("status");

        QTest::newRow("empty outbox, offline") << QStringList() << "Pending synchronisation";
        QTest::newRow("one sale delivered") << QStringList{"s-1"} << "Online — all sales synchronised";
    }
    void backgroundRunReportsOnlyWhatReachedTheCloud()
    {
        QFETCH(QStringList, queued);
        QFETCH(QString, status);

        ManualClock clock;
        // Installed before the session is built and, being declared earlier, removed after the
        // session is gone, so the retry timer counts on manual time for its whole life.
        const ManualClock::Installed installed(clock);
        ScriptedCloud cloud;
        // A standing reply, not a queued one, so it does no harm in the row that sends nothing.
        cloud.server.on("POST", "/api/sales/", ScriptedReply::json(Json{{"id", "s-1"}}, 201));
        QVERIFY(cloud.queue(queued));
        // Puts the session offline with a known text, so the test can tell whether the run
        // replaced it.
        cloud.session->setConnection(false, QStringLiteral("Pending synchronisation"));
        cloud.session->startRetry();
        // Created after setConnection() and startRetry(), so that signals from the preparation are
        // not counted.
        QSignalSpy changed(cloud.session.get(), &Session::changed);

        // 29 s and then 1 s make up the 30 s of the retry interval. The count of 0 at 29 s shows
        // that the tick does not come early.
        clock.advance(29s);
        QCoreApplication::processEvents();  // anything already due has run
        QCOMPARE(changed.count(), 0);
        clock.advance(1s);
        // The tick only starts the run. A delivery still needs the event loop for its network
        // reply, so the check is repeated until the signal comes.
        QTRY_COMPARE(changed.count(), 1);

        QCOMPARE(cloud.server.count("POST", "/api/sales/"), int(queued.size()));
        // The total equals the number of sales posted, 0 or 1, so the background run made no other
        // request, such as a refresh.
        QCOMPARE(cloud.server.requests().size(), int(queued.size()));
        QVERIFY(cloud.outboxIds().isEmpty());
        QCOMPARE(cloud.session->status(), status);
        QVERIFY2(!cloud.session->online(), "only a refresh puts the work online again");
        QVERIFY(!cloud.session->foregroundSync());
    }

    void syncReturnsAtOnceWhenItMayNotStart_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::newRow("another run going") << "running";
        QTest::newRow("till recording a sale") << "checkoutBusy";
        QTest::newRow("no business open") << "noBusiness";
    }
    void syncReturnsAtOnceWhenItMayNotStart()
    {
        QFETCH(QString, condition);

        ScriptedCloud cloud;
        Session &session = *cloud.session;
        // The delay keeps the first run waiting for its reply while the second call is made.
        // Without it the two runs might not overlap.
        cloud.server.on("POST", "/api/sales/", ScriptedReply::json(Json{{"id", "s-1"}}, 201).after(300ms));
        QVERIFY(cloud.queue({"s-1"}));
        // Holds the first run for the row that needs one, so that it can be awaited at the end. It
        // stays empty in the other two rows.
        std::optional<QCoro::Task<>> first;
        if (condition == QLatin1String("running")) {
            // A QCoro task starts running when it is called, up to its first wait, so syncing() is
            // already true on the next line without any turn of the event loop.
            first.emplace(session.sync(true));
            QVERIFY(session.syncing());
        } else if (condition == QLatin1String("checkoutBusy")) {
            session.setCheckoutBusy(true);
        } else {
            session.clearBusiness(false);
        }
        // Read after the condition is set up, because clearing the business or marking the till
        // busy may itself change the text.
        const QString statusBefore = session.status();
        QSignalSpy changed(&session, &Session::changed);
        const RequestWatch posts(session.api()->client(), "POST", QStringLiteral("/api/sales/"));

        QCoro::Task<> second = session.sync();
        // Ready without a turn of the event loop means that the call ended before it waited for
        // anything.
        QVERIFY2(second.isReady(), "the call returned at once");
        QCOMPARE(changed.count(), 0);
        // sync() without an argument would otherwise be a visible run, so a refused call must not
        // leave the flag set.
        QVERIFY(!session.foregroundSync());

        QCOMPARE(posts.sent(), 0);  // a send of the second call would have left at once
        // The first run must still end well, undisturbed by the second call. Awaiting it here also
        // lets its request reach the server before the requests are counted.
        if (first)
            QVERIFY(outcomeOf(std::move(*first)).succeeded());
        QCOMPARE(cloud.server.count("POST", "/api/sales/"), first ? 1 : 0);
        // Left out when a first run was going, because that run sets a new status when it ends.
        if (!first)
            QCOMPARE(session.status(), statusBefore);
    }

    void syncWhileATillPageIsOpenRunsInvisibly()
    {
        ScriptedCloud cloud;
        Session &session = *cloud.session;
        cloud.server.on("POST", "/api/sales/", ScriptedReply::json(Json{{"id", "s-1"}}, 201));
        QVERIFY(cloud.queue({"s-1"}));
        // The same call to sync() is visible and refreshes when no till page is open. Here the
        // open page turns it into a replay only.
        session.checkoutOpened();
        QList<bool> foreground;
        connect(&session, &Session::changed, this, [&] { foreground.append(session.foregroundSync()); });

        const auto outcome = outcomeOf(session.sync());
        disconnect(&session, &Session::changed, this, nullptr);

        QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        // Exactly one signal, with the flag off. An additional signal or a moment of visible
        // syncing would make the lists differ.
        QCOMPARE(foreground, QList<bool>{false});
        // No refresh: the replay is the only request.
        QCOMPARE(cloud.server.requests().size(), 1);
        QCOMPARE(session.status(), QStringLiteral("Online — all sales synchronised"));
    }

    // ---- engine road --------------------------------------------------------------------

    void engineRunReportsTheCloudFreshness_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("tillOpen");
        QTest::addColumn<int>("stillPending");
        // A regular expression, since the administrator's text contains the time of the check. The
        // test adds the anchors at both ends.
        QTest::addColumn<QString>("statusPattern");
        QTest::addColumn<bool>("visible");
        // The number of snapshot requests made by the run under test. It is 1 only for an
        // administrator with no till page open and nothing pending.
        QTest::addColumn<int>("downloads");

        // Escapes a fixed text, because its full stops would otherwise match any character and let
        // a slightly different text pass.
        const auto exactly = [](const char *text) { return QRegularExpression::escape(QString::fromUtf8(text)); };
        QTest::newRow("administrator: current")
            << "admin" << false << 0
            << "Cloud data checked \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\. Saved workspace is current; "
               "device operations acknowledged\\."
            << true << 1;
        QTest::newRow("employee: administrator required")
            << "cashier" << false << 0
            << exactly("Uploads checked. An administrator must refresh this device to download current business data.")
            << true << 0;
        QTest::newRow("till page open: deferred")
            << "admin" << true << 0
            << exactly("Uploads checked. Download of current cloud data deferred while checkout or local work is "
                       "active. Return to Sync and retry.")
            << false << 0;
        QTest::newRow("operations still pending")
            << "admin" << false << 2
            << exactly("2 operations still pending across this device. Cloud refresh is blocked to protect them.")
            << true << 0;
    }
    void engineRunReportsTheCloudFreshness()
    {
        QFETCH(QString, user);
        QFETCH(bool, tillOpen);
        QFETCH(int, stillPending);
        QFETCH(QString, statusPattern);
        QFETCH(bool, visible);
        QFETCH(int, downloads);

        StandinEngineSettings engine;
        // Only this test sets the switch, and only this test posts to the engine's
        // /__control/faults address.
        engine.setSwitch(QStringLiteral("CONTROL"));
        engine.apply();
        SessionFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.errorText()));
        Session &session = fixture.session();
        QVERIFY(openThroughEngine(fixture, user));
        if (stillPending > 0) {
            // The engine reports operations it could not hand over (its own queue read stays
            // empty), which is what an operation accepted during the replay looks like.
            Json state = session.bridge()->stateMap();
            // Starts from the engine's real state and changes one number, so everything else the
            // session reads in the answer stays consistent. With the value 2 the status must speak
            // of 2 operations and no download may follow.
            state["total_pending"] = stillPending;
            QCOMPARE(fixture.platform()
                         .request("POST", session.bridge()->engineUrl() + QStringLiteral("/__control/faults"),
                                  Json{{"path", "/native-control/state"}, {"method", "GET"}, {"fault", "status"},
                                       {"status", 200}, {"body", state}})
                         .status,
                     201);
        }
        if (tillOpen)
            session.checkoutOpened();
        // Drops the requests made while signing in and opening the shop, so that a snapshot
        // fetched there is not counted as a download of this run.
        fixture.platform().clearRequests();
        QList<bool> foreground;
        connect(&session, &Session::changed, this, [&] { foreground.append(session.foregroundSync()); });

        const auto outcome = outcomeOf(session.sync());
        disconnect(&session, &Session::changed, this, nullptr);

        QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        // Anchored at both ends, so text before or after the expected sentence fails the check
        // too.
        const QRegularExpression expected(QStringLiteral("^") + statusPattern + QStringLiteral("$"));
        QVERIFY2(expected.match(session.status()).hasMatch(), qPrintable(session.status()));
        // The number of signals is not fixed on this road, so the test asks only whether the flag
        // was seen set at any of them.
        QCOMPARE(foreground.contains(true), visible);
        QVERIFY(!session.foregroundSync());
        QCOMPARE(int(fixture.platform().requests(QStringLiteral("/api/native/snapshot/")).size()), downloads);
        QVERIFY(session.online());
    }

    void engineRunFailureKeepsTheQueueAndSaysWhy()
    {
        StandinEngineSettings engine;
        engine.apply();
        SessionFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.errorText()));
        Session &session = fixture.session();
        QVERIFY(openThroughEngine(fixture, QStringLiteral("admin")));
        const Json stock = session.stock()[0].json();
        const Json sale{{"id", "0b7f3c52-1111-4c6e-9a55-2f0e8d1c0001"}, {"branch", stock["branch"]},
                        {"receipt", "R-0001"}, {"total", "100.00"},
                        {"lines", Json::array({Json{{"product", stock["product"]}, {"quantity", "1"}}})}};
        // Posted through the session while the engine is active. The post succeeds although the
        // sale has not reached the cloud, and the queue read at the end finds it as the one
        // waiting operation.
        QVERIFY(outcomeOf(session.api()->post(QStringLiteral("/api/sales/"), sale)).succeeded());
        // Set after the sale is accepted, so only the replay meets the error. The detail text is
        // what the status line must quote.
        fixture.platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/native/replay/"), QStringLiteral("status"),
                                    Json{{"status", 500}, {"body", Json{{"detail", "Replay store unavailable."}}}});

        const auto outcome = outcomeOf(session.sync());

        QCOMPARE(outcome.httpFailure()->status().value_or(-1), 500);
        QCOMPARE(session.status(),
                 QStringLiteral("Local workspace retained — online sync needs attention: Replay store unavailable."));
        // The cloud did answer, if only with an error, so the session stays online, unlike the
        // refresh without an answer in the outbox test.
        QVERIFY(session.online());
        QVERIFY(!session.foregroundSync());
        QVERIFY(!session.syncing());
        const auto queued = outcomeOf(session.queuedOperations());
        QVERIFY2(queued.succeeded(), qPrintable(describe(queued.failure)));
        QCOMPARE(queued.value->size(), 1);
        const Json &row = queued.value->front();
        QCOMPARE(json::textAt(row, "description"), QStringLiteral("POST /api/sales/"));
        // The queue keeps the reply body as it came, while the status line shows only the detail
        // taken out of it.
        QCOMPARE(json::textAt(row, "error"), QStringLiteral("{\"detail\":\"Replay store unavailable.\"}"));
        // The receipt and total come from the posted sale, so a person can recognise it without
        // reading the payload.
        QVERIFY(json::textAt(row, "diagnostic").contains(QStringLiteral("receipt R-0001, total 100.00")));
    }

private:
    // Signs in and opens the sample shop through the stand-in engine.
    static bool openThroughEngine(SessionFixture &fixture, const QString &user)
    {
        // A name other than "admin" gets the cashier's password, so a new kind of user needs a
        // case of its own here.
        const bool admin = user == QLatin1String("admin");
        // Reports with a warning and a return value, because the Qt Test check macros return
        // without a value and do not fit a function returning bool.
        if (!fixture.signIn(user, QString::fromLatin1(admin ? StandinPlatform::adminPassword : StandinPlatform::cashierPassword))) {
            qWarning("sign-in failed: %s", qPrintable(fixture.failure()));
            return false;
        }
        Session &session = fixture.session();
        const auto chosen =
            outcomeOf(session.choose(fixture.business(QString::fromLatin1(StandinPlatform::sampleShopName))));
        // A successful choice is not enough. If the session asks for attention or the local engine
        // is not active, the test would run without the engine and prove nothing about this road.
        if (!chosen.succeeded() || session.attention() || !session.localEngineActive()) {
            qWarning("the engine did not open: %s %s", qPrintable(describe(chosen.failure)),
                     qPrintable(session.attention().value_or(QString())));
            return false;
        }
        return true;
    }
};

// Creates an application object without a window system. The tests need its event loop for network
// replies and signals.
QTEST_GUILESS_MAIN(SessionSyncTest)
#include "tst_session_sync.moc"
