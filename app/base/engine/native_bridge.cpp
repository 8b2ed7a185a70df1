/*
 * Starts the local engine process, keeps it authorised and carries records between it and the
 * cloud. createNativeBridge() prepares the folder, sends the handshake and builds the bridge from
 * the port in the reply; later control calls go to that port over loopback HTTP. activate() gives
 * the engine a grant or a whole snapshot, while sync() replays queued operations, renews the grant
 * and may then replace the workspace. Snapshot uploads run through one barrier that
 * waitForWorkspace() also uses, so readers can hold back during a replacement. state() refreshes
 * m_stateMap, on which the role, readiness and refresh decisions rest.
 */
#include "base/engine/native_bridge.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/util/app_error.h"
#include "base/util/format_error.h"
#include "base/net/http_failure.h"
#include "base/net/reply_size_option.h"
#include "base/engine/native_bridge_io.h"
#include "base/engine/native_grant_transport.h"
#include "base/store/sync_diagnostics.h"

namespace {

const QString MissingPackage =
    QStringLiteral("The complete Windows package is required, including native-engine. Do not copy only the EXE.");
const QString NoDataFolder = QStringLiteral("Windows local application data folder is unavailable.");
const QString InvalidHandshake = QStringLiteral("Invalid local engine handshake.");
const QString NotActivated = QStringLiteral("Activate this business online before synchronising.");
const QString NoConnectionRetained = QStringLiteral("No connection; operation retained.");
const QString DeniedReason = QStringLiteral("Server denied business access. Local records are retained.");

// The snapshot is the whole business (a hundred thousand products come to about 80 MB where it
// is sent uncompressed): read up to this size, not only up to the cap of an ordinary reply.
constexpr qint64 SnapshotMaxBytes = qint64(1024) * 1024 * 1024;

// Two random UUIDs in their 36-character form, joined: 72 characters.
QString newLocalSecret()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Accepts whole numbers from 1 to 65535; a string such as "8080" or a fraction gives nullopt,
// which the caller treats as a failed handshake.
std::optional<int> validPort(const Json &reply)
{
    const Json &port = json::at(reply, "port");
    qint64 value = 0;
    // The unsigned value is compared before the cast, so a huge one cannot wrap into range: 70000
    // becomes 0 here and is rejected below.
    if (port.is_number_unsigned())
        value = port.get<quint64>() > 65535 ? 0 : static_cast<qint64>(port.get<quint64>());
    else if (port.is_number_integer())
        value = port.get<qint64>();
    else
        return std::nullopt;
    if (value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<int>(value);
}

// What the engine records against a refused row: the JSON text of the refusal, or the
// retained-operation note when nothing came back to show.
QString replayErrorText(const HttpFailure &failure)
{
    // Tested before the body, so a reply that arrived but confirmed nothing is recorded by its own
    // message and not as raw JSON.
    if (failure.isUnusableReply())
        return failure.message();
    if (!failure.hasReply() || !failure.reply()->hasBody())
        return NoConnectionRetained;
    return json::toText(failure.reply()->json());
}

// The cloud answers a replayed operation with a record naming it; a success status carrying
// anything else (a captive portal's page) says nothing, and acknowledging it would let the
// engine drop an operation the cloud never saw.
bool hasStatus(const std::exception_ptr &failure, int status)
{
    // An exception_ptr can only be inspected by throwing it again. It must not be null, so callers
    // test it first. Failures other than HttpFailure, or without a reply, match no status.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        return http.hasReply() && http.status() == status;
    } catch (...) {
        return false;
    }
}

// The result refers into the queue passed in, so that object must outlive it; replayQueue() copies
// the rows for this reason.
const Json &rowsOf(const Json &queue)
{
    const Json &rows = json::at(queue, "rows");
    if (!rows.is_array())
        throw FormatError(QStringLiteral("The local workspace's queue could not be read."));
    return rows;
}

// An unreadable count becomes -1, which differs from 0, so callers that test for an empty queue
// treat it as work still pending.
qint64 pendingOf(const Json &state)
{
    const Json &pending = json::at(state, "total_pending");
    return pending.is_number_integer() ? pending.get<qint64>() : -1;
}

// The candidate survives only for an administrator with nothing pending: "current" with
// total_pending 3 comes back as "pending", and for another role as "administrator_required".
QString freshnessOf(const Json &state, const QString &candidate)
{
    const Json &role = json::at(state, "role");
    if (!role.is_string() || json::text(role) != QLatin1String("administrator"))
        return QStringLiteral("administrator_required");
    if (pendingOf(state) != 0)
        return QStringLiteral("pending");
    return candidate;
}

// A reply without a body yields empty bytes, which both snapshot downloads turn into an error
// before anything is replaced.
QByteArray bytesOf(const HttpReply &reply)
{
    return reply.hasBody() ? reply.bytes() : QByteArray();
}

}  // namespace

// The user identifier goes as a JSON number and the other values as strings; the final newline
// ends the line handed to the process.
QByteArray nativeHandshakeLine(const QString &stateFolder, const QString &publicKey,
                               const QString &businessId, qint64 userId, const QString &deviceToken,
                               const QString &localSecret, const QString &journalKey,
                               const QString &cloudUrl)
{
    Json handshake = Json::object();
    handshake["state"] = json::toStd(stateFolder);
    handshake["public_key"] = json::toStd(publicKey);
    handshake["business"] = json::toStd(businessId);
    handshake["user"] = userId;
    handshake["device_token"] = json::toStd(deviceToken);
    handshake["local_secret"] = json::toStd(localSecret);
    handshake["journal_key"] = json::toStd(journalKey);
    handshake["cloud"] = json::toStd(cloudUrl);
    return json::toBytes(handshake) + '\n';
}

// The arguments are taken by value because the coroutine still needs them after its first wait,
// when references to the caller's strings could be gone.
QCoro::Task<std::shared_ptr<NativeBridge>> createNativeBridge(QString businessId, QString journalKey,
                                                              QString cloudUrl, QString deviceToken,
                                                              qint64 userId)
{
    const NativeEngineSettings settings = NativeEngineSettings::current();
    const QString program = settings.programPath();
    const std::optional<QString> folder = settings.stateFolder(cloudUrl, businessId);
    // Looking at the disk and making folders may be slow on a roaming profile.
    enum class Ready { Yes, NoProgram, NoFolder };
    // Runs on a worker thread, so it works on its own copies of the two paths.
    const auto prepare = [program, folder] {
        if (!QFileInfo(program).isFile())
            return Ready::NoProgram;
        // The folder is tested before it is dereferenced. mkpath() also succeeds when the folder
        // already exists, so a second start passes.
        return folder && QDir().mkpath(*folder) ? Ready::Yes : Ready::NoFolder;
    };
    QFuture<Ready> preparing = QtConcurrent::run(prepare);
    const Ready ready = co_await preparing;
    if (ready == Ready::NoProgram)
        throw AppError(MissingPackage);
    // NoFolder covers both an unknown folder and a failed mkpath(). The unknown one must be dealt
    // with first, because the message below dereferences the folder.
    if (!folder)
        throw AppError(NoDataFolder);
    if (ready == Ready::NoFolder)
        throw AppError(QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(*folder)));

    // The same secret goes into the handshake and into the bridge, which sends it as a header with
    // its control requests, so both must come from this one value.
    const QString localSecret = newLocalSecret();
    auto process = std::make_unique<NativeBridgeIo>();
    const QByteArray line = nativeHandshakeLine(*folder, settings.publicKey, businessId, userId,
                                                deviceToken, localSecret, journalKey, cloudUrl);
    QCoro::Task<Json> starting = process->start(program, settings.environment, line, settings.startTimeout);
    Json reply = co_await std::move(starting);

    const std::optional<int> port = validPort(reply);
    if (!port) {
        process.reset();  // kills the engine
        throw AppError(InvalidHandshake);
    }
    const QString engineUrl = QStringLiteral("http://127.0.0.1:%1").arg(*port);
    // Deleted through the event loop: the last owner may let go inside a reply's own signal.
    co_return std::shared_ptr<NativeBridge>(
        new NativeBridge(std::move(process), std::move(cloudUrl), std::move(businessId),
                         std::move(deviceToken), engineUrl, localSecret, std::move(reply), settings),
        [](NativeBridge *bridge) { bridge->deleteLater(); });
}

// m_control is built from the m_engineUrl member, not from the parameter, which has been moved
// from by then. Members are initialised in the order they are declared, so m_engineUrl has to be
// declared before m_control.
NativeBridge::NativeBridge(std::unique_ptr<NativeBridgeIo> process, QString cloudUrl, QString businessId,
                           QString deviceToken, QString engineUrl, QString localSecret, Json reply,
                           NativeEngineSettings settings)
    : m_process(std::move(process)), m_cloudUrl(std::move(cloudUrl)), m_businessId(std::move(businessId)),
      m_deviceToken(std::move(deviceToken)), m_engineUrl(std::move(engineUrl)),
      m_localSecret(std::move(localSecret)), m_control(std::make_unique<HttpClient>(m_engineUrl)),
      m_stateMap(std::move(reply)), m_settings(std::move(settings))
{
    m_control->setConnectTimeout(m_settings.controlConnectTimeout);
    m_control->setSendTimeout(m_settings.controlTransferTimeout);
    m_control->setReceiveTimeout(m_settings.controlTransferTimeout);
    m_control->setHeader("X-Native-Local", m_localSecret);
    connect(m_process.get(), &NativeBridgeIo::ended, this, [this] {
        // A stop requested through close() or closeNow() sets m_closing first, so exited() tells
        // listeners only about an end nobody asked for.
        if (!m_closing)
            Q_EMIT exited();
    });
}

NativeBridge::~NativeBridge() = default;

bool NativeBridge::running() const
{
    return m_process->isRunning();
}

// Answers from the last stored state without asking the engine; a missing or non-boolean value
// counts as not ready.
bool NativeBridge::ready() const
{
    const Json &ready = json::at(m_stateMap, "ready");
    return ready.is_boolean() && ready.get<bool>();
}

std::optional<QString> NativeBridge::role() const
{
    const Json &role = json::at(m_stateMap, "role");
    if (!role.is_string())
        return std::nullopt;
    return json::text(role);
}

Api::WorkspaceWait NativeBridge::workspaceWait()
{
    // The callback holds only a weak pointer, so whoever stores it does not keep the bridge and
    // its engine alive.
    std::weak_ptr<NativeBridge> bridge = weak_from_this();
    return [bridge] { return waitFor(bridge); };
}

QCoro::Task<> NativeBridge::waitFor(std::weak_ptr<NativeBridge> bridge)
{
    // The locked pointer lives in the coroutine until the wait ends, so the bridge cannot vanish
    // halfway. If it has already gone, the wait finishes at once.
    if (const std::shared_ptr<NativeBridge> alive = bridge.lock()) {
        QCoro::Task<> waiting = alive->waitForWorkspace();
        co_await std::move(waiting);
    }
}

void NativeBridge::announceReplace(bool replacing)
{
    if (m_onReplace) {
        // The copy is called because the callback may itself lead to close(), which clears
        // m_onReplace; the function being run would otherwise be destroyed under its own feet.
        const ReplaceCallback onReplace = m_onReplace;
        onReplace(replacing);
    }
}

// --- control requests ---------------------------------------------------------------------

QCoro::Task<Json> NativeBridge::state()
{
    // Holds the bridge across the wait, since m_stateMap is written afterwards.
    const auto keep = weak_from_this().lock();
    QCoro::Task<HttpReply> reading = m_control->get(QStringLiteral("/native-control/state"));
    const HttpReply reply = co_await std::move(reading);
    Json state = reply.json();
    if (!state.is_object())
        throw FormatError(QStringLiteral("The local workspace's state could not be read."));
    // Stored only after the shape check, so an unreadable reply leaves the previous state in
    // place.
    m_stateMap = state;
    co_return state;
}

QCoro::Task<Json> NativeBridge::queue()
{
    QCoro::Task<HttpReply> reading = m_control->get(QStringLiteral("/native-control/queue"));
    const HttpReply reply = co_await std::move(reading);
    Json queue = reply.json();
    if (!queue.is_object())
        throw FormatError(QStringLiteral("The local workspace's queue could not be read."));
    co_return queue;
}

// The reply's content is dropped; a refusal reaches the caller as the exception thrown by the
// send.
QCoro::Task<> NativeBridge::postControl(QString path, Json body)
{
    QCoro::Task<HttpReply> posting = m_control->send(HttpRequest::withJson("POST", std::move(path), std::move(body)));
    co_await std::move(posting);
}

QCoro::Task<> NativeBridge::giveGrant(Json grant)
{
    QCoro::Task<> posting = postControl(QStringLiteral("/native-control/grant"), std::move(grant));
    co_await std::move(posting);
    // Reads the state again so that m_stateMap reflects the new grant; refreshWorkspace() takes
    // its role, cursor and pending count from there.
    QCoro::Task<Json> reading = state();
    co_await std::move(reading);
}

QCoro::Task<> NativeBridge::close()
{
    const auto keep = weak_from_this().lock();
    // Set before the process is stopped, or its end would be announced as unexpected. With the
    // callback cleared as well, an upload that is still unwinding announces nothing more.
    m_closing = true;
    m_onReplace = nullptr;
    m_control->close();
    QCoro::Task<> stopping = m_process->stop(m_settings.exitTimeout);
    co_await std::move(stopping);
}

// Takes the same steps in the same order as close(), but leaves the caller no task to await.
void NativeBridge::closeNow()
{
    m_closing = true;
    m_onReplace = nullptr;
    m_control->close();
    m_process->stopNow(m_settings.exitTimeout);
}

// --- activation and the workspace ---------------------------------------------------------

QCoro::Task<> NativeBridge::activate(HttpClient &cloudClient)
{
    const auto keep = weak_from_this().lock();
    QCoro::Task<Json> reading = state();
    co_await std::move(reading);
    // This refers into m_stateMap, which state() replaces, so it must not be used after the next
    // state read.
    const Json &hasDatabase = json::at(m_stateMap, "has_database");
    if (hasDatabase.is_boolean() && hasDatabase.get<bool>()) {
        HttpRequest request = HttpRequest::withJson("POST", QStringLiteral("/api/native/grant/"), Json::object());
        request.receiveTimeout = m_settings.grantTimeout;
        QCoro::Task<HttpReply> granting = cloudClient.send(std::move(request));
        const HttpReply grant = co_await std::move(granting);
        // Posted directly and not through giveGrant(), because the state is read once for both
        // branches at the end.
        QCoro::Task<> posting = postControl(QStringLiteral("/native-control/grant"), grant.json());
        co_await std::move(posting);
    } else {
        HttpRequest request = HttpRequest::get(QStringLiteral("/api/native/snapshot/"));
        // Raw bytes are requested because the snapshot is passed on unchanged as the upload's
        // body.
        request.replyType = HttpReplyType::Bytes;
        request.receiveTimeout = m_settings.snapshotTimeout;
        request.setOption(http::MaxReplySizeOption, SnapshotMaxBytes);
        QCoro::Task<HttpReply> downloading = cloudClient.send(std::move(request));
        const QByteArray snapshot = bytesOf(co_await std::move(downloading));
        if (snapshot.isEmpty())
            throw FormatError(QStringLiteral("The cloud sent an empty business snapshot."));
        QCoro::Task<> replacing = replaceWorkspace(snapshot);
        co_await std::move(replacing);
    }
    QCoro::Task<Json> readingAfter = state();
    co_await std::move(readingAfter);
}

QCoro::Task<> NativeBridge::replaceWorkspace(QByteArray bytes)
{
    const auto keep = weak_from_this().lock();
    // The action uses this without owning it; keep above holds the bridge until the barrier has
    // finished with it. The bytes are captured by value, which for a QByteArray shares the data
    // and does not copy it.
    WorkspaceBarrier::Action upload = [this, bytes] { return uploadSnapshot(bytes); };
    QCoro::Task<> running = m_barrier.run(std::move(upload));
    co_await std::move(running);
}

QCoro::Task<> NativeBridge::uploadSnapshot(QByteArray bytes)
{
    announceReplace(true);
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/native-control/snapshot");
    request.body = HttpRawBody{std::move(bytes), "application/zip"};
    // Loading a whole business may take far longer than an ordinary control request, so the
    // snapshot limit applies here.
    request.receiveTimeout = m_settings.snapshotTimeout;
    // The exception is parked so that the closing announcement is made on both paths, and is then
    // thrown on unchanged.
    std::exception_ptr failure;
    try {
        QCoro::Task<HttpReply> sending = m_control->send(std::move(request));
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    // After a failed upload too, so whoever showed the replacement can take it down.
    announceReplace(false);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> NativeBridge::waitForWorkspace()
{
    // Waits on the same barrier that replaceWorkspace() runs its upload through, for as long as
    // workspaceWaitLimit allows.
    const auto keep = weak_from_this().lock();
    QCoro::Task<> waiting = m_barrier.wait(m_settings.workspaceWaitLimit);
    co_await std::move(waiting);
}

// --- synchronisation ----------------------------------------------------------------------

QCoro::Task<Json> NativeBridge::pending()
{
    const auto keep = weak_from_this().lock();
    // A replacement in progress is waited for first, so the list is not read from a workspace that
    // is being swapped out.
    QCoro::Task<> waiting = waitForWorkspace();
    co_await std::move(waiting);
    QCoro::Task<Json> reading = queue();
    const Json queued = co_await std::move(reading);
    Json details = Json::array();
    for (const Json &row : rowsOf(queued)) {
        // One unreadable row fails the whole list, so the user is not shown a shortened queue as
        // if it were complete.
        if (!row.is_object())
            throw FormatError(QStringLiteral("A queued operation of the local workspace could not be read."));
        details.push_back(queuedOperationDetails(row));
    }
    co_return details;
}

// Called just before a sync stops with an error. A failure to post the note is swallowed, so the
// caller can go on to throw the original one.
QCoro::Task<> NativeBridge::recordError(QString commandId, QString error)
{
    Json body = Json::object();
    body["id"] = json::toStd(commandId);
    body["error"] = json::toStd(error);
    try {
        QCoro::Task<> posting = postControl(QStringLiteral("/native-control/error"), std::move(body));
        co_await std::move(posting);
    } catch (...) {
        // The failure that stopped the sync is what the user needs to see, not this one.
    }
}

QCoro::Task<Json> NativeBridge::sync(MayRefresh mayRefresh, bool force, RenewGrant renewGrant,
                                     bool refreshAllowed)
{
    const auto keep = weak_from_this().lock();
    QCoro::Task<Json> reading = queue();
    Json queued = co_await std::move(reading);
    // Copied, not referenced, because queued is moved into replayQueue() further down. Without a
    // grant object the sync stops before anything is sent to the cloud.
    const Json grant = json::at(queued, "grant");
    if (!grant.is_object())
        throw AppError(NotActivated);

    HttpClient cloud(m_cloudUrl);
    cloud.setConnectTimeout(m_settings.cloudConnectTimeout);
    cloud.setSendTimeout(m_settings.cloudTransferTimeout);
    cloud.setReceiveTimeout(m_settings.cloudTransferTimeout);
    cloud.setHeader("X-Business-ID", m_businessId);
    cloud.setHeader("X-Device-Token", m_deviceToken);
    cloud.setHeader("X-Native-Grant", NativeGrantTransport::grantHeader(grant));
    // The callback captures this bare; keep holds the bridge for the whole sync, which outlasts
    // the transport.
    NativeGrantTransport transport(cloud, [this](Json next) { return giveGrant(std::move(next)); },
                                   std::move(renewGrant));

    // C++ does not allow co_await inside a catch block, so the failure is kept here and the denial
    // is posted after the block.
    std::exception_ptr failure;
    Json result;
    try {
        // The order matters. Queued operations must reach the cloud first, because a later
        // snapshot replaces the workspace that holds them; the grant is renewed next, and its
        // state read is what the refresh decides on.
        QCoro::Task<Json> replaying = replayQueue(transport, std::move(queued));
        co_await std::move(replaying);
        HttpRequest renewal = HttpRequest::withJson("POST", QStringLiteral("/api/native/grant/"), Json::object());
        QCoro::Task<HttpReply> renewing = transport.run(std::move(renewal));
        const HttpReply renewed = co_await std::move(renewing);
        QCoro::Task<> handing = giveGrant(renewed.json());
        co_await std::move(handing);
        QCoro::Task<Json> refreshing = refreshWorkspace(transport, std::move(mayRefresh), force, refreshAllowed);
        result = co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a 403 is passed to the engine as a denial. A lost connection or another status leaves
    // its access as it was.
    if (failure && hasStatus(failure, 403)) {
        Json denial = Json::object();
        denial["reason"] = json::toStd(DeniedReason);
        try {
            QCoro::Task<> denying = postControl(QStringLiteral("/native-control/deny"), std::move(denial));
            co_await std::move(denying);
        } catch (...) {
            // The denial itself is what the caller hears about.
        }
    }
    // Reached on success and on failure alike, since both catch blocks above let control continue
    // to this line.
    cloud.close();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

// Sends the rows one at a time in queue order and stops at the first failure, leaving the later
// ones queued. The queue is read again after each pass, so operations added meanwhile are sent
// too; the null result carries nothing.
QCoro::Task<Json> NativeBridge::replayQueue(NativeGrantTransport &transport, Json queued)
{
    // An engine that hands back a row it has taken the acknowledgement for would keep this
    // loop replaying it for ever; such a row stops the sync instead.
    QSet<QString> acknowledged;
    Json rows = rowsOf(queued);
    while (!rows.empty()) {
        for (const Json &row : rows) {
            const Json &command = json::at(row, "command");
            if (!command.is_object())
                throw FormatError(QStringLiteral("A queued operation of the local workspace could not be read."));
            const QString id = json::text(json::at(command, "id"));
            // Example: A is acknowledged in the first pass and the next queue read lists A again.
            // The note is recorded against A and the sync ends, where a plain loop would send it
            // once more.
            if (acknowledged.contains(id)) {
                const QString text = QStringLiteral("The local workspace returned operation %1 again after the "
                                                    "cloud had acknowledged it. Synchronisation stopped; the "
                                                    "operation is retained.").arg(id);
                QCoro::Task<> recording = recordError(id, text);
                co_await std::move(recording);
                throw AppError(text);
            }

            // Kept outside the try block because recording the error needs a co_await, which a
            // handler cannot contain. Other exception types, such as FormatError, pass straight
            // through without a note.
            std::optional<HttpFailure> failure;
            try {
                QCoro::Task<HttpReply> replaying = transport.run(
                    HttpRequest::withJson("POST", QStringLiteral("/api/native/replay/"), command));
                const HttpReply reply = co_await std::move(replaying);
                // A success status is not enough: the reply must name this operation. A row
                // without an identifier can never be confirmed, so it is not acknowledged.
                if (id.isEmpty() || !reply.confirms(json::fromQString(id)))
                    throw HttpFailure::unusableReply(
                        reply.request, QStringLiteral("The server's reply did not confirm this operation."));
                // Follows the confirmation and never precedes it, since the engine may let go of
                // an acknowledged operation. The cloud's own reply serves as the acknowledgement.
                QCoro::Task<> acknowledging = postControl(QStringLiteral("/native-control/ack"), reply.json());
                co_await std::move(acknowledging);
            } catch (const HttpFailure &raised) {
                failure = raised;
            }
            if (failure) {
                QCoro::Task<> recording = recordError(id, replayErrorText(*failure));
                co_await std::move(recording);
                throw *failure;
            }
            // Marked only once the engine has accepted the acknowledgement, so a row that failed
            // earlier can be tried again in a later sync.
            acknowledged.insert(id);
        }
        QCoro::Task<Json> reading = queue();
        const Json next = co_await std::move(reading);
        // The rows are copied, because next goes out of scope at the end of this pass.
        rows = rowsOf(next);
    }
    co_return Json();
}

QCoro::Task<Json> NativeBridge::refreshWorkspace(NativeGrantTransport &transport, MayRefresh mayRefresh,
                                                 bool force, bool refreshAllowed)
{
    // A copy, so that later state reads cannot change the values compared below.
    const Json checked = m_stateMap;  // read by the grant renewal just before
    // Stays "deferred" unless the cursors match or an upload succeeds.
    QString candidate = QStringLiteral("deferred");
    bool updated = false;
    Json serverCursor;
    const bool administrator = json::at(checked, "role").is_string()
                               && json::textAt(checked, "role") == QLatin1String("administrator");
    // mayRefresh is tested for being set before it is called. An unreadable pending count is -1
    // and blocks the refresh just as waiting operations do, because a replacement would discard
    // them.
    if (refreshAllowed && mayRefresh && mayRefresh() && administrator && pendingOf(checked) == 0) {
        QCoro::Task<HttpReply> reading = transport.run(HttpRequest::get(QStringLiteral("/api/native/revision/")));
        const HttpReply revision = co_await std::move(reading);
        const Json revisionBody = revision.json();
        const Json &cursor = json::at(revisionBody, "cursor");
        serverCursor = cursor.is_string() ? cursor : Json();
        // If the server and the workspace both report cursor "c7", the download is skipped and the
        // result is "current" with workspace_updated false. With force set, the snapshot is
        // fetched even then.
        if (!force && serverCursor == json::at(checked, "cursor")) {
            candidate = QStringLiteral("current");
        } else {
            HttpRequest request = HttpRequest::get(QStringLiteral("/api/native/snapshot/"));
            request.replyType = HttpReplyType::Bytes;
            request.receiveTimeout = m_settings.snapshotTimeout;
            request.setOption(http::MaxReplySizeOption, SnapshotMaxBytes);
            QCoro::Task<HttpReply> downloading = transport.run(std::move(request));
            const QByteArray snapshot = bytesOf(co_await std::move(downloading));
            if (snapshot.isEmpty())
                throw FormatError(QStringLiteral("The cloud sent an empty business snapshot."));
            // Asked a second time because the download may have taken minutes, and the first
            // answer can be out of date.
            if (!mayRefresh()) {
                // A till opened meanwhile: its work must not be raced; the download is dropped.
                QCoro::Task<Json> reading = state();
                Json result = co_await std::move(reading);
                result["workspace_updated"] = false;
                result["freshness"] = "deferred";
                co_return result;
            }
            // A 409 is not thrown on: candidate stays "deferred", updated stays false and the sync
            // still counts as a success. Other failures end it.
            std::exception_ptr refusal;
            try {
                QCoro::Task<> replacing = replaceWorkspace(snapshot);
                co_await std::move(replacing);
                candidate = QStringLiteral("current");
                updated = true;
            } catch (...) {
                refusal = std::current_exception();
            }
            // 409: the engine took new operations meanwhile; they come first.
            if (refusal && !hasStatus(refusal, 409))
                std::rethrow_exception(refusal);
        }
    }
    // Read after a possible replacement, so the answer describes the workspace as it is now. If
    // two operations were queued meanwhile, freshnessOf() reports "pending" even though the upload
    // had set "current".
    QCoro::Task<Json> reading = state();
    Json result = co_await std::move(reading);
    result["workspace_updated"] = updated;
    result["server_cursor"] = serverCursor;
    result["freshness"] = json::toStd(freshnessOf(result, candidate));
    co_return result;
}
