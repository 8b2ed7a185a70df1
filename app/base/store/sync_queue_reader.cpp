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
    read(++m_generation);
}

QCoro::Task<> SyncQueueReader::read(quint64 generation)
{
    const QPointer<SyncQueueReader> self(this);
    const QPointer<Session> session = m_session;
    const std::shared_ptr<Api> api = session->api();
    const QString scope = session->scope();

    std::optional<QList<Json>> items;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<Json>> queued = session->queuedOperations();
        QList<Json> listed = co_await std::move(queued);
        items = std::move(listed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation || !session)
        co_return;
    if (session->api() != api || session->scope() != scope) {
        // The list belongs to another sign-in or business; read the current one instead.
        reload();
        co_return;
    }
    m_loading = false;
    m_items = items.value_or(QList<Json>());
    m_failure = failure ? std::optional<QString>(m_describe(failure)) : std::nullopt;
    Q_EMIT changed();
}
