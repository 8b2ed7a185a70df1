// The Session's synchronisation: queued offline sales replayed to the platform, the local
// engine asked to replay its own queue, and the 30-second background retry.

#include "base/session/session.h"

#include <QPointer>

#include <utility>

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/util/describe.h"
#include "base/net/http_failure.h"
#include "base/store/local_store.h"
#include "base/engine/native_bridge.h"

namespace {

// Delivered sales removed from the outbox in one transaction.
constexpr qsizetype DeliveredBatch = 100;

// A refusal that concerns only this sale: it stays queued with its error and the replay goes on.
// Anything else (another status, no reply, a reply that cannot be read) may hold for every sale
// behind it, so the replay stops there and the later sales keep their order.
bool refusesOnlyThisSale(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        const std::optional<int> status = http.status();
        return status && (*status == 400 || *status == 403 || *status == 409 || *status == 422);
    } catch (...) {
        return false;
    }
}

}  // namespace

QCoro::Task<> Session::sync(bool background)
{
    if (m_syncing || m_foregroundSync || !m_selected || m_checkoutBusy)
        co_return;
    m_syncing = true;
    const RequestScope started(this);
    const bool visible = !background && m_openCheckouts == 0;
    if (visible) {
        m_foregroundSync = true;
        notify();
    }
    // An engine that stopped is started again first: its queue is replayed, not the outbox.
    const QPointer<Session> self(this);
    QCoro::Task<> reviving = reviveEngine();
    co_await std::move(reviving);
    if (!self)
        co_return;
    const bool engineRoad = localEngineActive();
    std::exception_ptr failure;
    try {
        if (engineRoad) {
            auto engineSyncTask = syncThroughEngine(started, visible);
            co_await std::move(engineSyncTask);
        } else {
            auto replayTask = replayOutbox(started, visible);
            co_await std::move(replayTask);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && started.stillSame())
        reportSyncFailure(failure, engineRoad);
    m_syncing = false;
    if (visible)
        m_foregroundSync = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> Session::replayOutbox(RequestScope started, bool visible)
{
    QCoro::Task<QList<OutboxRow>> reading = local().pending(started.scope());
    const QList<OutboxRow> rows = co_await std::move(reading);
    // Delivered sales leave the outbox a batch at a time, not with a write each: a sale that
    // comes back after a crash before its batch is sent again, and the platform answers a resent
    // sale with its first answer.
    QStringList delivered;
    bool stale = false;
    for (const OutboxRow &row : rows) {
        if (!started.stillSame()) {
            stale = true;
            break;
        }
        std::exception_ptr failure;
        try {
            // Only a reply that names the sale delivers it: a captive portal's page says nothing.
            QCoro::Task<Json> delivering = started.api()->writeRecord(
                "POST", QStringLiteral("/api/sales/"), row.payload, QString::fromLatin1(UnconfirmedSaleText));
            co_await std::move(delivering);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            delivered.append(row.id);
            if (delivered.size() >= DeliveredBatch) {
                QCoro::Task<> deleting = local().deleteOutboxRows(std::exchange(delivered, {}));
                co_await std::move(deleting);
            }
            continue;
        }
        // A failed delivery belongs to its row: the row keeps why, and the run goes on to count
        // what is left instead of failing, so the status points the user at the Sync page.
        auto errorNoteTask = local().setOutboxError(row.id, describe(failure));
        co_await std::move(errorNoteTask);
        if (!refusesOnlyThisSale(failure))
            break;
    }
    if (!delivered.isEmpty()) {
        QCoro::Task<> deleting = local().deleteOutboxRows(std::move(delivered));
        co_await std::move(deleting);
    }
    if (stale)
        co_return;
    if (visible) {
        QCoro::Task<> refreshing = refresh();
        co_await std::move(refreshing);
    }
    if (!started.stillSame())
        co_return;
    auto pendingTask = local().pending(started.scope());
    const QList<OutboxRow> remaining = co_await std::move(pendingTask);
    const qsizetype left = remaining.size();
    if (left > 0)
        m_status = QString::number(left) + QStringLiteral(" sales pending — review Sync");
    else if (visible || !rows.isEmpty())
        // Only a run that got through to the platform says the work is online; a background
        // run that had nothing to send reached nothing and leaves the status as it was.
        m_status = QStringLiteral("Online — all sales synchronised");
}

void Session::reportSyncFailure(const std::exception_ptr &failure, bool engineRoad)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        if (engineRoad) {
            m_online = true;
            m_status = QStringLiteral("Local workspace retained — online sync needs attention: ") + describe(http);
        } else {
            m_online = false;
            const std::optional<int> status = http.status();
            m_status = status && (*status == 401 || *status == 403)
                ? QStringLiteral("Online authorisation required — local session and pending sales retained.")
                : QStringLiteral("Offline — pending sales are safe on this device");
        }
    } catch (...) {
        // Other failures leave the status and the connection state as they were.
    }
}

void Session::startRetry()
{
    cancelRetry();
    m_retryTimer = Clock::instance().createTimer();
    connect(m_retryTimer.get(), &ClockTimer::timeout, this, &Session::retryTick);
    m_retryTimer->start(std::chrono::seconds(30), true);
}

QCoro::Task<> Session::retryTick()
{
    if (!m_selected || m_foregroundSync || m_preparing || m_checkoutBusy)
        co_return;
    bool worthIt = localEngineActive() || !m_online;
    if (!worthIt) {
        try {
            auto pendingTask = local().pending(scope());
            const QList<OutboxRow> queued = co_await std::move(pendingTask);
            worthIt = !queued.isEmpty();
        } catch (...) {
            co_return;
        }
    }
    if (!worthIt)
        co_return;
    try {
        auto syncTask = sync(true);
        co_await std::move(syncTask);
    } catch (...) {
        // The run has already put its failure into the status.
    }
}

QCoro::Task<QList<Json>> Session::queuedOperations()
{
    // The Session may be gone, or another sign-in or business chosen, when a read of the store
    // or the engine ends.
    const RequestScope scope(this);
    const AppError changed(QStringLiteral("The business changed while its queue was read."));

    QList<Json> operations;
    auto pendingTask = local().pending(scope.scope());
    const QList<OutboxRow> rows = co_await std::move(pendingTask);
    if (!scope.stillSame())
        throw changed;
    for (const OutboxRow &row : rows) {
        Json record = Json::object();
        record["id"] = json::toStd(row.id);
        record["payload"] = row.payload;
        record["error"] = row.error ? Json(json::toStd(*row.error)) : Json();
        operations.append(std::move(record));
    }
    if (localEngineActive()) {
        const std::shared_ptr<NativeBridge> bridge = m_bridge;
        QCoro::Task<Json> reading = bridge->pending();
        const Json engineRows = co_await std::move(reading);
        if (!scope.stillSame())
            throw changed;
        if (engineRows.is_array()) {
            for (const Json &row : engineRows)
                operations.append(row);
        }
    }
    co_return operations;
}
