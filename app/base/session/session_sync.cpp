// The Session's synchronisation: queued offline sales replayed to the platform, the local
// engine asked to replay its own queue, and the 30-second background retry.

#include "base/session/session.h"

#include <QPointer>

#include "base/net/api.h"
#include "base/util/clock.h"
#include "base/util/describe.h"
#include "base/net/http_failure.h"
#include "base/store/local_store.h"
#include "base/engine/native_bridge.h"

namespace {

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
    const bool engineRoad = localEngineActive();
    std::exception_ptr failure;
    try {
        if (engineRoad)
            co_await syncThroughEngine(started, visible);
        else
            co_await replayOutbox(started, visible);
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
    const QList<OutboxRow> rows = co_await local().pending(started.scope());
    for (const OutboxRow &row : rows) {
        if (!started.stillSame())
            co_return;
        std::exception_ptr failure;
        try {
            co_await started.api()->post(QStringLiteral("/api/sales/"), row.payload);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            co_await local().deleteOutboxRow(row.id);
            continue;
        }
        // A failed delivery belongs to its row: the row keeps why, and the run goes on to count
        // what is left instead of failing, so the status points the user at the Sync page.
        co_await local().setOutboxError(row.id, describe(failure));
        if (!refusesOnlyThisSale(failure))
            break;
    }
    if (visible)
        co_await refresh();
    if (!started.stillSame())
        co_return;
    const QList<OutboxRow> remaining = co_await local().pending(started.scope());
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
            const QList<OutboxRow> queued = co_await local().pending(scope());
            worthIt = !queued.isEmpty();
        } catch (...) {
            co_return;
        }
    }
    if (!worthIt)
        co_return;
    try {
        co_await sync(true);
    } catch (...) {
        // The run has already put its failure into the status.
    }
}

QCoro::Task<QList<Json>> Session::queuedOperations()
{
    QList<Json> operations;
    const QList<OutboxRow> rows = co_await local().pending(scope());
    for (const OutboxRow &row : rows) {
        Json record = Json::object();
        record["id"] = json::toStd(row.id);
        record["payload"] = row.payload;
        record["error"] = row.error ? Json(json::toStd(*row.error)) : Json();
        operations.append(std::move(record));
    }
    if (localEngineActive()) {
        const std::shared_ptr<NativeBridge> bridge = m_bridge;
        const Json engineRows = co_await bridge->pending();
        if (engineRows.is_array()) {
            for (const Json &row : engineRows)
                operations.append(row);
        }
    }
    co_return operations;
}
