#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/net/api.h"
#include "base/net/http_client.h"
#include "base/util/json.h"
#include "base/engine/native_engine_settings.h"
#include "base/engine/workspace_barrier.h"

class NativeBridgeIo;
class NativeGrantTransport;

// The running local business engine of one server and business: it owns the engine process and
// a small HTTP client for the engine's control interface under "/native-control/", keeps the
// latest engine state map, and brings engine and cloud together (activation, workspace
// replacement, synchronisation). Made only by createNativeBridge.
//
// The bridge is held by shared pointer and deleted through the event loop. Each of its
// operations keeps it alive until it ends, so closing or dropping it while a sync or a
// replacement runs never pulls it away from under them.
class NativeBridge : public QObject, public std::enable_shared_from_this<NativeBridge> {
    Q_OBJECT
public:
    // Told true before and false after every replacement of the engine's copy.
    using ReplaceCallback = std::function<void(bool)>;
    // Asked before the cloud's revision is read and again before the copy is replaced: may
    // the copy be replaced now?
    using MayRefresh = std::function<bool()>;
    // Fetches a new grant with the user's own sign-in.
    using RenewGrant = std::function<QCoro::Task<Json>()>;

    NativeBridge(std::unique_ptr<NativeBridgeIo> process, QString cloudUrl, QString businessId,
                 QString deviceToken, QString engineUrl, QString localSecret, Json reply,
                 NativeEngineSettings settings = NativeEngineSettings::current());
    ~NativeBridge() override;

    const QString &cloudUrl() const { return m_cloudUrl; }
    const QString &businessId() const { return m_businessId; }
    const QString &deviceToken() const { return m_deviceToken; }
    // "http://127.0.0.1:" + port.
    const QString &engineUrl() const { return m_engineUrl; }
    const QString &localSecret() const { return m_localSecret; }
    HttpClient &control() { return *m_control; }
    WorkspaceBarrier &barrier() { return m_barrier; }

    // The latest engine state map: the handshake answer, then each state() reply.
    const Json &stateMap() const { return m_stateMap; }
    // The engine serves the business's REST paths.
    bool ready() const;
    // The engine's process still runs.
    bool running() const;
    // The user's role as the engine holds it.
    std::optional<QString> role() const;

    void setOnReplace(ReplaceCallback onReplace) { m_onReplace = std::move(onReplace); }
    // The Api's workspace wait for this bridge; once the bridge is gone it returns at once.
    Api::WorkspaceWait workspaceWait();

    // GET "/native-control/state"; the reply becomes the state map. On failure the map keeps
    // its previous value.
    QCoro::Task<Json> state();
    // Gives a fresh engine what it lacks: a grant when it holds a copy, else the business's
    // snapshot. cloudClient is the Api's client (the user's sign-in). Raises any failure.
    QCoro::Task<> activate(HttpClient &cloudClient);
    // Uploads a snapshot behind the workspace barrier; the engine answers 409 while it holds
    // operations that the snapshot would lose.
    QCoro::Task<> replaceWorkspace(QByteArray bytes);
    // Returns once no replacement runs; fails after the workspace wait limit (900 s).
    QCoro::Task<> waitForWorkspace();

    // Replays the engine's queue to the cloud, renews the grant and, when allowed, replaces the
    // engine's copy with the cloud's current one. Answers the sync result map: the final engine
    // state with "workspace_updated", "freshness" and (except when a download was dropped)
    // "server_cursor".
    QCoro::Task<Json> sync(MayRefresh mayRefresh, bool force, RenewGrant renewGrant, bool refreshAllowed);
    // The engine's queued operations as the Sync page shows them (queuedOperationDetails).
    QCoro::Task<Json> pending();

    // Stops the engine: drops onReplace, aborts control requests, closes the engine's input and
    // kills it when it has not exited in time. Never fails.
    QCoro::Task<> close();
    // The same, waited for on the spot: for the application's end, when no event loop runs on.
    void closeNow();

Q_SIGNALS:
    // The engine's process ended without being asked to (it crashed or was killed).
    void exited();

private:
    QCoro::Task<Json> queue();
    QCoro::Task<> postControl(QString path, Json body);
    QCoro::Task<> giveGrant(Json grant);
    QCoro::Task<Json> replayQueue(NativeGrantTransport &transport, Json queue);
    QCoro::Task<Json> refreshWorkspace(NativeGrantTransport &transport, MayRefresh mayRefresh,
                                       bool force, bool refreshAllowed);
    QCoro::Task<> recordError(QString commandId, QString error);
    QCoro::Task<> uploadSnapshot(QByteArray bytes);
    static QCoro::Task<> waitFor(std::weak_ptr<NativeBridge> bridge);
    void announceReplace(bool replacing);

    std::unique_ptr<NativeBridgeIo> m_process;
    QString m_cloudUrl;
    QString m_businessId;
    QString m_deviceToken;
    QString m_engineUrl;
    QString m_localSecret;
    std::unique_ptr<HttpClient> m_control;
    WorkspaceBarrier m_barrier;
    ReplaceCallback m_onReplace;
    Json m_stateMap;
    NativeEngineSettings m_settings;
    bool m_closing = false;
};

// Starts the engine program for one server and business and answers the bridge once the
// engine has told its port. Fails with AppError: the engine program is missing ("The complete
// Windows package is required, ..."), no data folder, the engine's output ended before it
// answered ("Local business engine could not start. ..." with its last error lines), no answer
// in time, or no valid port ("Invalid local engine handshake."). No process is left running.
QCoro::Task<std::shared_ptr<NativeBridge>> createNativeBridge(QString businessId, QString journalKey,
                                                              QString cloudUrl, QString deviceToken,
                                                              qint64 userId);

// The start-up line written to the engine: one JSON object with its keys in the engine's order
// (state, public_key, business, user, device_token, local_secret, journal_key) and a line break.
// "cloud", the server address, comes last: the engine asks the cloud for whatever its local copy
// does not hold.
QByteArray nativeHandshakeLine(const QString &stateFolder, const QString &publicKey,
                               const QString &businessId, qint64 userId, const QString &deviceToken,
                               const QString &localSecret, const QString &journalKey,
                               const QString &cloudUrl);
