#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "common/idempotency_store.h"
#include "common/json_value.h"
#include "common/sqlite_database.h"

// One operation the engine accepted and the cloud has not acknowledged yet.
struct QueuedCommand {
    Json command;
    std::optional<QString> error;
};

// What the engine keeps beside its copy of the business, in its own file so that replacing
// the copy leaves it alone: the queue of accepted operations, the grant, a denial, which file
// holds the copy, and the answers to writes (idempotent by X-Native-Request and record id).
class EngineJournal {
public:
    explicit EngineJournal(const QString &path);

    SqliteDatabase &db() { return m_db; }
    IdempotencyStore &outcomes() { return m_outcomes; }

    void enqueue(const Json &command);
    qint64 pendingCount() const;
    QList<QueuedCommand> rows() const;
    // Drops the row; false when nothing is queued under the id.
    bool acknowledge(const QString &id);
    // Notes the error against the row; false when nothing is queued under the id.
    bool recordError(const QString &id, const QString &error);

    std::optional<QString> value(const char *key) const;
    void setValue(const char *key, const std::optional<QString> &value);

private:
    mutable SqliteDatabase m_db;
    IdempotencyStore m_outcomes;
};
