#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class Session;

// The Sync page's view of what this device still holds for the cloud: the latest read of
// Session::queuedOperations. Reads may overlap (every change of the Session starts one, and
// reading the engine's queue waits for a workspace replacement); only the newest counts, so an
// older read that ends late never overwrites a newer list.
class SyncQueueReader : public QObject {
    Q_OBJECT
public:
    explicit SyncQueueReader(Session *session, DescribeFunction describe = describeFunction(),
                             QObject *parent = nullptr);

    // Starts a new read. The items of the previous read stay until it ends.
    void reload();

    // True from the start of a read until the newest read has ended.
    bool loading() const { return m_loading; }
    // The queued items of the last read that succeeded, in the Session's order; empty after a
    // failed read.
    const QList<Json> &items() const { return m_items; }
    // The description of the last read's failure; nothing after a read that succeeded.
    const std::optional<QString> &failure() const { return m_failure; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> read(quint64 generation);

    QPointer<Session> m_session;
    DescribeFunction m_describe;
    quint64 m_generation = 0;
    bool m_loading = false;
    QList<Json> m_items;
    std::optional<QString> m_failure;
};
