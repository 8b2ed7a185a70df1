/*
 * Reads the session's queued operations in a coroutine and publishes the outcome through
 * changed(), once when a read starts and once when the newest one ends.
 */
#include "base/store/sync_queue_reader.h"

#include <memory>

#include "base/net/api.h"
#include "base/session/session.h"

SyncQueueReader::SyncQueueReader(Session *session, DescribeFunction describe, QObject *parent)
    : QObject(parent), m_session(session), m_describe(std::move(describe))
{
}

void SyncQueueReader::reload()
{
    if (!m_session)
        return;
    m_loading = true;
    Q_EMIT changed();
    // The number is raised before the read starts, so reads still under way no longer match it and
    // drop their results.
    read(++m_generation);
}

QCoro::Task<> SyncQueueReader::read(quint64 generation)
{
    Session *session = m_session;
    const RequestScope started(session, this);

    std::optional<QList<Json>> items;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<Json>> queued = session->queuedOperations();
        QList<Json> listed = co_await std::move(queued);
        items = std::move(listed);
    } catch (...) {
        failure = std::current_exception();
    }
    // ownerAlive() must be tested first: m_generation belongs to this object, which may be gone
    // after the wait.
    if (!started.ownerAlive() || generation != m_generation || !started.session())
        co_return;
    if (!started.sameBusiness()) {
        // The list belongs to another sign-in or business; read the current one instead.
        reload();
        co_return;
    }
    m_loading = false;
    // A failed read leaves items unset, so the old list is cleared.
    m_items = items.value_or(QList<Json>());
    m_failure = failure ? std::optional<QString>(m_describe(failure)) : std::nullopt;
    Q_EMIT changed();
}
