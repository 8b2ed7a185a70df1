/*
 * Runs NativeBridge between a simulated cloud platform and a simulated engine, both reached
 * through NativeTestWorld. Activation downloads a business snapshot into an engine that has none,
 * and renews only the grant where a copy exists. While a copy is replaced, the bridge's barrier is
 * busy, the replace callback hears true and later false, and requests the Api routes to the engine
 * are held back. The request logs of both sides show what really happened. Each test starts its
 * own world and closes its bridge at the end.
 */
#include <QTest>
#include <QUuid>

#include "base/util/describe.h"
#include "base/engine/native_bridge.h"
#include "support/standin_engine.h"

namespace {

// Gives -1 for anything but an array, so a log that could not be read is not mistaken for one with
// no requests.
int countOf(const Json &log)
{
    return log.is_array() ? static_cast<int>(log.size()) : -1;
}

}  // namespace

class NativeActivationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstActivationDownloadsThenRestartRenewsTheGrantOnly()
    {
        NativeTestWorld world;
        QVERIFY2(world.start(), qPrintable(world.errorText()));

        std::shared_ptr<NativeBridge> bridge = world.createBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));
        // A new engine has no copy yet, so the bridge is not ready until activation has brought
        // one.
        QVERIFY(!bridge->ready());
        const auto first = outcomeOf(bridge->activate(world.api->client()));
        QVERIFY2(first.succeeded(), qPrintable(describe(first.failure)));
        QVERIFY(bridge->ready());
        QCOMPARE(bridge->role(), std::optional<QString>(QStringLiteral("administrator")));
        // The first activation needs one snapshot and makes no separate grant request.
        QCOMPARE(countOf(world.platform.requests(QStringLiteral("/api/native/snapshot/"))), 1);
        QCOMPARE(countOf(world.platform.requests(QStringLiteral("/api/native/grant/"))), 0);
        const StandinPlatform::Reply products = world.getFromEngine(*bridge, QStringLiteral("/api/products/"));
        QCOMPARE(products.status, 200);
        // The catalogue, the hire charge service and the membership fees service.
        QCOMPARE(json::at(products.json, "count").get<int>(), 302);
        NativeTestWorld::close(bridge);

        // The copy outlives the process: the next start serves at once, even offline.
        world.platform.clearRequests();
        // A second bridge in the same world finds the copy left by the first, and is ready before
        // activate is called.
        bridge = world.createBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));
        QVERIFY(bridge->ready());
        QCOMPARE(json::at(bridge->stateMap(), "has_database").get<bool>(), true);
        const auto second = outcomeOf(bridge->activate(world.api->client()));
        QVERIFY2(second.succeeded(), qPrintable(describe(second.failure)));
        // The log was cleared before this start, so these counts cover the second activation
        // alone: one grant, no snapshot.
        QCOMPARE(countOf(world.platform.requests(QStringLiteral("/api/native/grant/"))), 1);
        QCOMPARE(countOf(world.platform.requests(QStringLiteral("/api/native/snapshot/"))), 0);
        const Json queue = world.controlGet(*bridge, QStringLiteral("/native-control/queue")).json;
        QVERIFY2(json::at(queue, "grant").is_object(), "the engine holds the grant");
        NativeTestWorld::close(bridge);
    }

    void emptySnapshotFailsBeforeTheEngineIsTouched()
    {
        NativeTestWorld world;
        QVERIFY2(world.start(), qPrintable(world.errorText()));
        Json empty = Json::object();
        empty["status"] = 200;
        // The reply has status 200 but no snapshot in it, so the status alone would pass for
        // success.
        QVERIFY(world.platform.setFault(QStringLiteral("GET"), QStringLiteral("/api/native/snapshot/"),
                                        QStringLiteral("status"), empty));
        std::shared_ptr<NativeBridge> bridge = world.createBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));
        int replacements = 0;
        // Counts calls with either value, so zero means that no replacement was even begun.
        bridge->setOnReplace([&](bool) { ++replacements; });
        const auto outcome = outcomeOf(bridge->activate(world.api->client()));
        QCOMPARE(describe(outcome.failure), QStringLiteral("The cloud sent an empty business snapshot."));
        QCOMPARE(replacements, 0);
        QVERIFY(!bridge->ready());
        NativeTestWorld::close(bridge);
    }

    void refusedReplacementStillReportsItsEnd()
    {
        NativeTestWorld world;
        QVERIFY2(world.start(), qPrintable(world.errorText()));
        std::shared_ptr<NativeBridge> bridge = world.activatedBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));
        // With this sale recorded in the engine, the replacement below is refused with 409.
        QCOMPARE(world.postSaleToEngine(*bridge, QUuid::createUuid().toString(QUuid::WithoutBraces)).status, 201);

        QList<bool> told;
        bridge->setOnReplace([&](bool replacing) { told.append(replacing); });
        const auto outcome = outcomeOf(bridge->replaceWorkspace(world.downloadSnapshot()));
        QCOMPARE(outcome.httpFailure()->status(), std::optional<int>(409));
        // The false must follow even on failure; a listener that paused its work on true would
        // otherwise stay paused.
        QCOMPARE(told, (QList<bool>{true, false}));
        QVERIFY(!bridge->barrier().isBusy());
        // The engine still answers from the copy it had before.
        QCOMPARE(world.getFromEngine(*bridge, QStringLiteral("/api/branches/")).status, 200);
        NativeTestWorld::close(bridge);
    }

    // Requests routed to the engine wait while its copy is replaced; one whose engine changed
    // meanwhile is cancelled instead of going to the new one with the old one's intent.
    void routedRequestsWaitForTheReplacement()
    {
        NativeTestWorld world;
        QVERIFY2(world.start(), qPrintable(world.errorText()));
        world.engine.setSwitch(QStringLiteral("CONTROL"));
        std::shared_ptr<NativeBridge> bridge = world.activatedBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));
        Api &api = *world.api;
        // From here the Api sends engine requests to this address with this secret, and
        // workspaceWait lets them wait out a replacement.
        api.attachEngine(bridge->engineUrl(), bridge->localSecret(), bridge->workspaceWait());
        Json slow = Json::object();
        // 800 ms keeps the replacement open long enough for a read to be started in the middle of
        // it.
        slow["ms"] = 800;
        QVERIFY(world.setEngineFault(*bridge, QStringLiteral("POST"), QStringLiteral("/native-control/snapshot"),
                                     QStringLiteral("delay"), slow));

        QStringList events;
        bridge->setOnReplace([&](bool replacing) { events.append(replacing ? "replacing" : "replaced"); });
        const QByteArray snapshot = world.downloadSnapshot();
        // The coroutine runs at once up to its first suspension, so the barrier is busy on the
        // next line, before the event loop has turned.
        QCoro::Task<TaskOutcome<std::monostate>> replacing = captureOutcome(bridge->replaceWorkspace(snapshot));
        QVERIFY(bridge->barrier().isBusy());
        // Arguments are kept in the coroutine's frame, captures only in the lambda object, so
        // passing the Api and the log this way does not tie the coroutine to the lambda's
        // lifetime. Both are references, so what they refer to must outlive the task.
        auto read = [](Api &target, QStringList &log) -> QCoro::Task<> {
            co_await target.get(QStringLiteral("/api/branches/"));
            log.append(QStringLiteral("read"));
        };
        QCoro::Task<TaskOutcome<std::monostate>> waiting = captureOutcome(read(api, events));
        QVERIFY(QCoro::waitFor(std::move(replacing)).succeeded());
        const auto read1 = QCoro::waitFor(std::move(waiting));
        QVERIFY2(read1.succeeded(), qPrintable(describe(read1.failure)));
        // "read" comes last although the request was started during the replacement, which shows
        // that it waited.
        QCOMPARE(events, (QStringList{"replacing", "replaced", "read"}));

        // The engine is re-attached with other credentials while a request waits.
        replacing = captureOutcome(bridge->replaceWorkspace(snapshot));
        QCoro::Task<TaskOutcome<Json>> stale = captureOutcome(api.get(QStringLiteral("/api/devices/")));
        // Turns the event loop so that the request is already waiting when the engine is attached
        // anew.
        QTest::qWait(50);
        // The address stays the same; a different secret is enough to count as another engine.
        api.attachEngine(bridge->engineUrl(), QStringLiteral("another-secret"), bridge->workspaceWait());
        QVERIFY(QCoro::waitFor(std::move(replacing)).succeeded());
        const auto cancelled = QCoro::waitFor(std::move(stale));
        QVERIFY(!cancelled.succeeded());
        QCOMPARE(cancelled.httpFailure()->kind(), HttpFailure::Kind::Cancel);
        QCOMPARE(cancelled.httpFailure()->message(),
                 QStringLiteral("Workspace changed before this request could start."));
        // The cancelled request never reached the engine, under either secret.
        QCOMPARE(countOf(world.engineRequests(*bridge, QStringLiteral("/api/devices/"))), 0);
        // Detached before the bridge closes, so the Api no longer routes to an engine that is
        // going away.
        api.detachEngine();
        NativeTestWorld::close(bridge);
    }
};

QTEST_GUILESS_MAIN(NativeActivationTest)
#include "tst_native_activation.moc"
