#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "common/json_value.h"
#include "common/sqlite_database.h"

// The answer given to a write that carried a client key (a record "id" or an "operation_id"),
// kept so that a resend of the same write gets the same answer instead of a second change.
struct StoredOutcome {
    QByteArray method;
    QString path;
    Json request;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

class IdempotencyStore {
public:
    explicit IdempotencyStore(SqliteDatabase &db);

    std::optional<StoredOutcome> find(const QString &business, const QString &key) const;
    void remember(const QString &business, const QString &key, const StoredOutcome &outcome);

private:
    SqliteDatabase &m_db;
};
