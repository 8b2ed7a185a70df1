#include <QTest>
#include <QUuid>

#include "base/util/describe.h"
#include "base/engine/native_bridge.h"
#include "support/standin_engine.h"

namespace {

// Gives -1 for anything but an array, so a log that could not be read never passes for an empty
// one where 0 requests are expected.
int countOf(const Json &log)
{
    return log.is_array() ? static_cast<int>(log.size()) : -1;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Wraps a fixed answer as the callback through which sync asks whether it may refresh the
// workspace.
NativeBridge::MayRefresh answer(bool value)
{
    return [value] { return value; };
}

// Starts a signed-in world and an activated engine for it.
struct SyncWorld {
    NativeTestWorld world;
    std::shared_ptr<NativeBridge> bridge;

    // Signs in as the administrator unless told otherwise. On false the reason is in
    // world.errorText(), and bridge may be null and must not be used.
    bool start(const QString &user = QString::fromLatin1(StandinPlatform::adminUsername),
               const QString &password = QString::fromLatin1(StandinPlatform::adminPassword))
    {
        if (!world.start(user, password))
            return false;
        bridge = world.activatedBridge();
        return bridge != nullptr;
    }
    ~SyncWorld() { NativeTestWorld::close(bridge); }

    // By default this is a sync started by the user, with refreshing allowed and no way to renew
    // an expired grant, because renew is empty.
    TaskOutcome<Json> sync(bool force = true, NativeBridge::RenewGrant renew = {})
    {
        return outcomeOf(bridge->sync(answer(true), force, std::move(renew), true));
    }
    // Asks the engine itself over its control route, so a test sees the stored rows and not the
    // bridge's view of them.
    Json queueRows() { return json::at(world.controlGet(*bridge, QStringLiteral("/native-control/queue")).json, "rows"); }
};

}  // namespace

class NativeSyncTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyQueueRenewsTheGrantAndChecksTheRevision_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("refreshAllowed");
        QTest::addColumn<bool>("mayRefresh");
        QTest::addColumn<QString>("freshness");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<int>("revisionReads");
        QTest::addColumn<int>("downloads");

        // In this row and the next the revision is read once and found unchanged. The background
        // sync therefore downloads nothing, while force fetches the snapshot all the same.
        QTest::newRow("background, same revision") << true << false << true << true << "current" << false << 1 << 0;
        QTest::newRow("user-started downloads anyway") << true << true << true << true << "current" << true << 1 << 1;
        // The refresh can be refused in two ways, by the refreshAllowed argument or by the
        // callback's answer. Either one ends as "deferred" before the revision is read, even with
        // force set.
        QTest::newRow("till open: not allowed") << true << true << false << true << "deferred" << false << 0 << 0;
        QTest::newRow("till opening: may not refresh") << true << true << true << false << "deferred" << false << 0 << 0;
        // Everything is allowed here, so it is the role alone that rules out the refresh. The sync
        // still succeeds and still renews the grant.
        QTest::newRow("employee") << false << true << true << true << "administrator_required" << false << 0 << 0;
    }
    void emptyQueueRenewsTheGrantAndChecksTheRevision()
    {
        QFETCH(bool, administrator);
        QFETCH(bool, force);
        QFETCH(bool, refreshAllowed);
        QFETCH(bool, mayRefresh);
        QFETCH(QString, freshness);
        QFETCH(bool, updated);
        QFETCH(int, revisionReads);
        QFETCH(int, downloads);

        SyncWorld sync;
        const bool started = administrator ? sync.start()
                                           : sync.start(QString::fromLatin1(StandinPlatform::cashierUsername),
                                                        QString::fromLatin1(StandinPlatform::cashierPassword));
        QVERIFY2(started, qPrintable(sync.world.errorText()));
        // Drops what starting the world sent to the cloud, so that the counts below belong to the
        // sync alone.
        sync.world.platform.clearRequests();

        const auto outcome = outcomeOf(sync.bridge->sync(answer(mayRefresh), force, {}, refreshAllowed));
        QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        const Json &result = *outcome.value;
        QCOMPARE(json::textAt(result, "freshness"), freshness);
        QCOMPARE(json::at(result, "workspace_updated").get<bool>(), updated);
        // The cursor comes from the revision read; in rows without that read the result has no
        // text there.
        QCOMPARE(json::at(result, "server_cursor").is_string(), revisionReads == 1);
        QCOMPARE(countOf(sync.world.platform.requests(QStringLiteral("/api/native/replay/"))), 0);
        const Json renewals = sync.world.platform.requests(QStringLiteral("/api/native/grant/"));
        // One renewal is expected in every row, including those in which the refresh is put off or
        // not permitted.
        QCOMPARE(countOf(renewals), 1);
        QVERIFY2(!json::at(renewals[0]["headers"], "authorization").is_string(), "the grant speaks, not the user");
        QCOMPARE(countOf(sync.world.platform.requests(QStringLiteral("/api/native/revision/"))), revisionReads);
        QCOMPARE(countOf(sync.world.platform.requests(QStringLiteral("/api/native/snapshot/"))), downloads);
    }

    void replayStopsAtTheRefusedRowAndKeepsTheRest()
    {
        SyncWorld sync;
        QVERIFY2(sync.start(), qPrintable(sync.world.errorText()));
        QStringList sales;
        // The engine takes each sale without the cloud, hence 201, and queues it. The order of
        // posting is the order of replay.
        for (int i = 0; i < 5; ++i) {
            sales.append(newId());
            QCOMPARE(sync.world.postSaleToEngine(*sync.bridge, sales.last()).status, 201);
        }
        // The cloud already holds another sale under the third id, so it refuses that replay.
        Json other = Json::object();
        // Index 2 is the third sale. With the same id but different content, the cloud sees a
        // conflict and not a repeat of the same request.
        other["id"] = json::toStd(sales.at(2));
        other["lines"] = Json::array({Json{{"product", "p"}, {"quantity", "9"}}});
        const Json tokens = sync.world.platform.signIn(QStringLiteral("admin"), QStringLiteral("admin123"));
        QCOMPARE(sync.world.platform
                     .request("POST", QStringLiteral("/api/sales/"), other,
                              StandinPlatform::authHeaders(json::textAt(tokens, "access"), sync.world.businessId))
                     .status,
                 201);
        sync.world.platform.clearRequests();

        const auto outcome = sync.sync();
        QCOMPARE(outcome.httpFailure()->status(), std::optional<int>(409));
        // Two replays are accepted and the third is refused. The fourth and fifth are not sent,
        // since skipping over a refused row would change the order of operations.
        QCOMPARE(countOf(sync.world.platform.requests(QStringLiteral("/api/native/replay/"))), 3);

        const auto pending = outcomeOf(sync.bridge->pending());
        QVERIFY2(pending.succeeded(), qPrintable(describe(pending.failure)));
        const Json &rows = *pending.value;
        // 5 sales less 2 acknowledged leave 3. The refused one is now first and carries the
        // cloud's reply; the two behind it have no error because they were not tried.
        QCOMPARE(int(rows.size()), 3);
        QCOMPARE(json::textAt(rows[0], "error"),
                 QStringLiteral("{\"detail\":\"This request id was already used for a different request.\"}"));
        QVERIFY(rows[1]["error"].is_null());
        QVERIFY(rows[2]["error"].is_null());
        QCOMPARE(json::textAt(rows[0], "description"), QStringLiteral("POST /api/sales/"));
        QVERIFY(json::textAt(rows[0], "diagnostic").contains(QStringLiteral("created sale ") + sales.at(2)));
    }

    void failedReplayRecordsWhyAgainstTheRow_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("denied");

        // Status 0 stands for a failure without an HTTP status. Only the 403 row expects the
        // engine to note that access was denied.
        QTest::newRow("no connection") << "drop" << 0 << "No connection; operation retained." << false;
        QTest::newRow("access denied") << "403" << 403 << "{\"detail\":\"Gone.\"}" << true;
        // An empty error text selects the other check below, that the stored error contains the
        // server's HTML page.
        QTest::newRow("server error page") << "html500" << 500 << "" << false;
        // A success status that does not name the operation (a captive portal's page) is no
        // acknowledgement: the row stays, with why.
        QTest::newRow("captive portal page") << "portal" << 0 << "The server's reply did not confirm this operation."
                                             << false;
    }
    void failedReplayRecordsWhyAgainstTheRow()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, denied);

        SyncWorld sync;
        QVERIFY2(sync.start(), qPrintable(sync.world.errorText()));
        QCOMPARE(sync.world.postSaleToEngine(*sync.bridge, newId()).status, 201);
        // Most rows name the platform's fault kind directly. "403" is only a label and is turned
        // into the kind "status" with its code and body.
        Json options = Json::object();
        QString kind = fault;
        if (fault == QLatin1String("403")) {
            kind = QStringLiteral("status");
            options["status"] = 403;
            options["body"] = Json{{"detail", "Gone."}};
        }
        QVERIFY(sync.world.platform.setFault(QStringLiteral("POST"), QStringLiteral("/api/native/replay/"), kind, options));

        const auto outcome = sync.sync();
        QVERIFY(!outcome.succeeded());
        QCOMPARE(outcome.httpFailure()->status().value_or(0), status);
        const Json rows = sync.queueRows();
        // Whatever the failure was, the row must still be there, or the sale would be lost.
        QCOMPARE(int(rows.size()), 1);
        if (!error.isEmpty())
            QCOMPARE(json::textAt(rows[0], "error"), error);
        else
            QVERIFY(json::textAt(rows[0], "error").contains(QLatin1String("<html")));
        // The denial is kept in the engine's own state, apart from the row's error; for other
        // failures the text stays empty.
        const Json state = sync.world.controlGet(*sync.bridge, QStringLiteral("/native-control/state")).json;
        QCOMPARE(json::textAt(state, "denied"),
                 denied ? QStringLiteral("Server denied business access. Local records are retained.") : QString());
    }

    void expiredGrantIsRenewedOnceWithTheUsersSignIn()
    {
        SyncWorld sync;
        QVERIFY2(sync.start(), qPrintable(sync.world.errorText()));
        QCOMPARE(sync.world.postSaleToEngine(*sync.bridge, newId()).status, 201);
        // 3601 seconds is one more than the 3600 for which the grant is valid.
        QVERIFY(sync.world.platform.advanceClock(3601));  // past the grant's hour
        QVERIFY(sync.world.signInAgain());
        sync.world.platform.clearRequests();

        const auto outcome = sync.sync(true, sync.world.renewGrant());
        QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        const Json replays = sync.world.platform.requests(QStringLiteral("/api/native/replay/"));
        // The one queued sale is sent twice: refused with 401 under the old grant, then accepted.
        // The differing grant headers show that the second attempt did not reuse the expired
        // grant.
        QCOMPARE(countOf(replays), 2);
        QCOMPARE(replays[0]["status"].get<int>(), 401);
        QCOMPARE(replays[1]["status"].get<int>(), 200);
        QVERIFY(replays[0]["headers"]["x-native-grant"] != replays[1]["headers"]["x-native-grant"]);
        const Json grants = sync.world.platform.requests(QStringLiteral("/api/native/grant/"));
        QCOMPARE(countOf(grants), 2);  // the renewal with the sign-in, then the sync's own
        QVERIFY(json::at(grants[0]["headers"], "authorization").is_string());
        QCOMPARE(int(sync.queueRows().size()), 0);
    }

    void expiredGrantWithoutRenewalFails()
    {
        SyncWorld sync;
        QVERIFY2(sync.start(), qPrintable(sync.world.errorText()));
        QCOMPARE(sync.world.postSaleToEngine(*sync.bridge, newId()).status, 201);
        QVERIFY(sync.world.platform.advanceClock(3601));
        // No renewal callback is passed, so the 401 ends the sync and its reason is stored with
        // the row, which stays queued.
        const auto outcome = sync.sync();
        QCOMPARE(outcome.httpFailure()->status(), std::optional<int>(401));
        QCOMPARE(json::textAt(sync.queueRows()[0], "error"),
                 QStringLiteral("{\"detail\":\"Native permission has expired.\"}"));
    }

    void rowThatComesBackAfterItsAcknowledgementStopsTheSync()
    {
        SyncWorld sync;
        // Makes the engine keep a row after its acknowledgement. It is set before the world
        // starts, so the engine runs with it from the beginning.
        sync.world.engine.setSwitch(QStringLiteral("KEEP_ACKED"));
        QVERIFY2(sync.start(), qPrintable(sync.world.errorText()));
        QCOMPARE(sync.world.postSaleToEngine(*sync.bridge, newId()).status, 201);
        // Read before the sync because the failure names the queued command's id, which is not
        // taken from the sale's id.
        const QString commandId = json::textAt(sync.queueRows()[0]["command"], "id");

        const auto outcome = sync.sync();
        QVERIFY(!outcome.succeeded());
        const QString text = QStringLiteral("The local workspace returned operation %1 again after the cloud had "
                                            "acknowledged it. Synchronisation stopped; the operation is retained.")
                                 .arg(commandId);
        QCOMPARE(describe(outcome.failure), text);
        // A single replay shows that the returned row was recognised. Without that check the loop
        // would send the same operation again and again.
        QCOMPARE(countOf(sync.world.platform.requests(QStringLiteral("/api/native/replay/"))), 1);
        QCOMPARE(json::textAt(sync.queueRows()[0], "error"), text);
    }

    void engineWithoutGrantIsNotSynchronised()
    {
        NativeTestWorld world;
        QVERIFY2(world.start(), qPrintable(world.errorText()));
        // createBridge is used here in place of activatedBridge, so the engine runs but holds no
        // grant.
        std::shared_ptr<NativeBridge> bridge = world.createBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));
        world.platform.clearRequests();
        const auto outcome = outcomeOf(bridge->sync(answer(true), true, {}, true));
        QCOMPARE(describe(outcome.failure), QStringLiteral("Activate this business online before synchronising."));
        // Counts requests on all paths: the sync has to refuse before it contacts the cloud at
        // all.
        QCOMPARE(countOf(world.platform.requests()), 0);
        NativeTestWorld::close(bridge);
    }
};

QTEST_GUILESS_MAIN(NativeSyncTest)
#include "tst_native_sync.moc"
