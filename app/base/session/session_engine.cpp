// The Session's local business engine: attaching it, synchronising through it and closing it.

#include "base/session/session.h"

#include <QPointer>
#include <QRandomGenerator>

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/util/describe.h"
#include "base/net/http_failure.h"
#include "base/store/local_store.h"
#include "base/engine/native_bridge.h"
#include "base/platform/platform.h"
#include "base/platform/secure_store.h"

namespace {

// A new engine journal key: 32 bytes from the system's secure random source, in Base64.
QString newJournalKey()
{
    // Left uninitialised because the next line overwrites all of it: 32 bytes are filled as 32 / 4
    // = 8 values of 32 bits. The size must stay a multiple of 4, or the last bytes would never be
    // set.
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), key.size() / 4);
    return QString::fromLatin1(key.toBase64());
}

}  // namespace

// A bridge can exist without being ready, for instance before its first activation, so both are
// asked. refreshWorkspace words its status by this answer.
bool Session::localEngineActive() const
{
    return m_bridge && m_bridge->ready();
}

QCoro::Task<> Session::closeBridge()
{
    // Taken out of m_bridge before the wait, so whatever runs while the engine closes already
    // finds none, and the exit handler of watchEngine does not report this wanted stop. The local
    // pointer keeps the bridge alive until close has finished.
    std::shared_ptr<NativeBridge> bridge = std::exchange(m_bridge, nullptr);
    m_api->detachEngine();
    if (bridge) {
        QCoro::Task<> closing = bridge->close();
        co_await std::move(closing);
    }
}

// Returns true only once a ready engine is attached to the Api; false means there is no
// installation token, the engine is not ready, or the business changed during a wait. With force,
// an engine that is not ready is activated; without it, it is left as it is. Failures of the
// secure store, the start or the activation reach the caller.
QCoro::Task<bool> Session::attachBusinessEngine(bool force)
{
    if (!m_selected)
        co_return false;
    const RequestScope started(this);
    // Worked out before the first wait, because journalKey() reads the selected business, which
    // may be another one by the time the key is written.
    const QString journalAt = journalKey();
    auto tokenRead = platform::secureStore().read(installKey());
    const std::optional<QString> token = co_await std::move(tokenRead);
    // Without a token the business has not been prepared on this installation; prepareInstallation
    // creates the token, and a later call can then get past this point.
    if (!token || !started.stillSame())
        co_return false;
    m_api->registerToken(*token);
    auto journalRead = platform::secureStore().read(journalAt);
    std::optional<QString> journal = co_await std::move(journalRead);
    // Made once for each server address and business, and stored before the engine starts with it:
    // if the write fails, no engine runs on a key that would be lost.
    if (!journal && started.stillSame()) {
        journal = newJournalKey();
        auto writeTask = platform::secureStore().write(journalAt, *journal);
        co_await std::move(writeTask);
    }
    if (!started.stillSame())
        co_return false;
    // No engine yet, or one whose process has ended: a new one is started, with every check of a
    // first start. The stopped one stays in place until then, so its business keeps its road.
    if (!m_bridge || !m_bridge->running()) {
        const qint64 user = m_me ? json::at(*m_me, "id").get<qint64>() : 0;
        auto startTask = createNativeBridge(selectedId(), *journal, m_api->baseUrl(), *token, user);
        std::shared_ptr<NativeBridge> bridge = co_await std::move(startTask);
        if (!started.stillSame() || (m_bridge && m_bridge->running())) {
            // Started for a business that is no longer open (or another start won): not kept.
            QCoro::Task<> closing = bridge->close();
            co_await std::move(closing);
            co_return false;
        }
        watchEngine(bridge);
        // The new bridge takes the place before the stopped one is closed, so m_bridge is never
        // empty during that wait and a late exit signal of the old one is ignored.
        if (std::shared_ptr<NativeBridge> stopped = std::exchange(m_bridge, std::move(bridge))) {
            QCoro::Task<> reaping = stopped->close();  // reaps what is left of it
            co_await std::move(reaping);
        }
    }
    // Held across the waits below, since m_bridge may be replaced or cleared meanwhile; the two
    // are compared again before anything is attached.
    const std::shared_ptr<NativeBridge> bridge = m_bridge;
    const QString scope = started.scope();

    // A fresh online sign-in renews the engine's permission once per business.
    if (bridge->ready() && m_freshOnlineLogin && !m_renewedScopes.contains(scope)) {
        // Noted before the attempt, so a renewal that fails is not tried again for this business
        // on every attach.
        m_renewedScopes.insert(scope);
        std::exception_ptr failure;
        try {
            auto activateTask = bridge->activate(m_api->client());
            co_await std::move(activateTask);
        } catch (...) {
            failure = std::current_exception();
        }
        // A refusal that came with a reply is shown. An HttpFailure without a reply is passed
        // over, and the engine, ready already, is still attached. Any other exception leaves this
        // function.
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const HttpFailure &http) {
                if (http.hasReply())
                    m_attention = QStringLiteral("Native permission renewal needs attention: ") + describe(http);
            }
        }
    }
    // Sales queued in the local store must be sent first, which is why runInstallationCheck
    // synchronises before it calls with force.
    if (!bridge->ready() && force) {
        auto pendingTask = local().pending(scope);
        const QList<OutboxRow> queued = co_await std::move(pendingTask);
        if (!queued.isEmpty())
            throw AppError(QStringLiteral(
                "Synchronise the older sales queue before activating the complete local workspace. "
                "No queued sales have been deleted."));
        auto activateTask = bridge->activate(m_api->client());
        co_await std::move(activateTask);
        // Reached only when activation succeeded, so the renewal above is not done again for a
        // business just activated.
        m_renewedScopes.insert(scope);
    }
    // The last check. Nothing below waits, so the role, the Api's engine and the online flags
    // change together for one business.
    if (!bridge->ready() || m_bridge != bridge || !started.stillSame())
        co_return false;

    if (const std::optional<QString> engineRole = bridge->role(); engineRole && !engineRole->isEmpty())
        m_role = *engineRole;
    (*m_selected)["role"] = json::toStd(m_role);
    m_api->attachEngine(bridge->engineUrl(), bridge->localSecret(), bridge->workspaceWait());
    // The Api keeps this callback and may outlive the Session, so it holds a guarded pointer and
    // does nothing once the Session is gone.
    QPointer<Session> owner(this);
    m_api->setEngineRevival([owner]() -> QCoro::Task<> {
        if (owner) {
            QCoro::Task<> reviving = owner->reviveEngine();
            co_await std::move(reviving);
        }
    });
    bridge->setOnReplace([started](bool replacing) {
        if (!started.stillSame())
            return;
        Session *self = started.session();
        if (replacing)
            self->m_status = QStringLiteral("Updating saved device data. Existing sales are retained.");
        self->notify();
    });
    m_offlineMode = false;
    m_online = true;
    co_return true;
}

void Session::watchEngine(const std::shared_ptr<NativeBridge> &bridge)
{
    // Weak, because the connection belongs to the bridge itself: a shared pointer captured here
    // would keep the bridge alive through its own connection.
    const std::weak_ptr<NativeBridge> watched = bridge;
    connect(bridge.get(), &NativeBridge::exited, this, [this, watched] {
        if (m_bridge != watched.lock())
            return;
        m_status = QStringLiteral("The local business engine stopped. It is started again with the next sale or "
                                  "synchronisation; the sales it holds are kept.");
        notify();
    });
}

// Restarts an engine whose process has ended, on behalf of a request that needs it. A failed start
// is told in the status and not thrown, so the waiting requests go on either way.
QCoro::Task<> Session::reviveEngine()
{
    if (!m_selected || !m_bridge || m_bridge->running())
        co_return;
    // Once at a time: every request that finds the engine stopped waits for the same start.
    if (m_engineRevival) {
        const std::shared_ptr<EngineRevival> running = m_engineRevival;
        auto waitTask = EngineRevival::wait(running);
        co_await std::move(waitTask);
        co_return;
    }
    auto call = std::make_shared<EngineRevival>();
    m_engineRevival = call;
    const RequestScope scope(this);
    std::exception_ptr failure;
    bool attached = false;
    try {
        auto attachTask = attachBusinessEngine(false);
        attached = co_await std::move(attachTask);
    } catch (...) {
        // Kept instead of rethrown, so that the clean-up and the resolve below still happen.
        failure = std::current_exception();
    }
    // The Session must still exist before its member is touched, and only this call's own entry is
    // cleared, never that of a later revival.
    if (scope.session() && m_engineRevival == call)
        m_engineRevival.reset();
    if (scope.stillSame()) {
        if (failure)
            m_status = QStringLiteral("The local business engine could not be started again: ") + describe(failure);
        else if (!attached) {
            // It came back without the business: the cloud takes the requests meanwhile.
            m_api->detachEngine();
            m_status = QStringLiteral("The local business engine was started again but is not ready; work goes to "
                                      "the cloud meanwhile.");
        } else
            m_status = QStringLiteral("The local business engine was started again.");
        notify();
    }
    // Done even when the Session or business is gone; otherwise the requests waiting on this call
    // would never continue.
    call->resolve(attached);
}

QCoro::Task<> Session::syncThroughEngine(RequestScope started, bool visible)
{
    const std::shared_ptr<NativeBridge> bridge = m_bridge;
    const std::shared_ptr<Api> api = started.api();
    // The state at the start of the synchronisation, whereas mayRefresh below reads it afresh each
    // time it is asked: a checkout opened halfway leaves this true but makes mayRefresh answer
    // false.
    const bool refreshAllowed = m_openCheckouts == 0 && !m_checkoutBusy;
    const NativeBridge::MayRefresh mayRefresh = [started] {
        return started.stillSame() && started.session()->m_openCheckouts == 0 && !started.session()->m_checkoutBusy;
    };
    const NativeBridge::RenewGrant renewGrant = [started, bridge]() -> QCoro::Task<Json> {
        const QString changed = QStringLiteral(
            "Business session changed during native renewal; queued operations are retained.");
        // Checked before the request and again after it, so a grant is neither asked for nor
        // handed over once the business or the bridge has changed.
        if (!started.stillSame() || started.session()->m_bridge != bridge)
            throw AppError(changed);
        auto grantTask = started.api()->remotePost(QStringLiteral("/api/native/grant/"), Json::object());
        Json reply = co_await std::move(grantTask);
        if (!started.stillSame() || started.session()->m_bridge != bridge)
            throw AppError(changed);
        co_return reply;
    };
    auto syncTask = bridge->sync(mayRefresh, visible, renewGrant, refreshAllowed);
    const Json result = co_await std::move(syncTask);
    if (!started.stillSame())
        co_return;

    if (const QString engineRole = json::textAt(result, "role"); !engineRole.isEmpty())
        m_role = engineRole;
    if (m_selected)
        (*m_selected)["role"] = json::toStd(m_role);
    // Only a JSON true counts as updated; a missing field does not. The Api's local reads are
    // dropped first, so that the refresh does not show what was read before the synchronisation.
    if (visible || json::at(result, "workspace_updated") == Json(true)) {
        api->invalidateLocalReads();
        QCoro::Task<> refreshing = refresh();
        co_await std::move(refreshing);
        if (!started.stillSame())
            co_return;
    }
    // Chosen after the refresh, which writes a status of its own that would otherwise replace this
    // one. For example, "pending" with a total_pending of 3 begins "3 operations still pending";
    // an unknown or missing freshness takes the last, deferred wording.
    const QString freshness = json::textAt(result, "freshness");
    if (freshness == QLatin1String("current"))
        m_status = QStringLiteral("Cloud data checked ") + localTimestampText(Clock::instance().now())
            + QStringLiteral(". Saved workspace is current; device operations acknowledged.");
    else if (freshness == QLatin1String("pending"))
        m_status = json::textAt(result, "total_pending")
            + QStringLiteral(" operations still pending across this device. Cloud refresh is blocked to protect them.");
    else if (freshness == QLatin1String("administrator_required"))
        m_status = QStringLiteral("Uploads checked. An administrator must refresh this device to download current business data.");
    else
        m_status = QStringLiteral("Uploads checked. Download of current cloud data deferred while checkout or "
                                  "local work is active. Return to Sync and retry.");
}

void Session::startReceiptProfileCaching()
{
    // Whoever listens runs on its own; the refresh does not wait for it.
    Q_EMIT businessRefreshStarted(m_api);
}
