/*
 * Stores the answer to a write under its business and client key, so that it can be given again.
 * The method, path and request are kept beside the answer but are not part of the key: find()
 * returns them, and comparing them with a new request is left to the caller.
 */
#include "common/idempotency_store.h"

IdempotencyStore::IdempotencyStore(SqliteDatabase &db) : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS write_outcomes ("
              " business TEXT NOT NULL,"
              " client_key TEXT NOT NULL,"
              " method TEXT NOT NULL,"
              " path TEXT NOT NULL,"
              " request TEXT NOT NULL,"
              " status INTEGER NOT NULL,"
              " body BLOB NOT NULL,"
              " content_type TEXT NOT NULL,"
              " PRIMARY KEY (business, client_key))");
}

std::optional<StoredOutcome> IdempotencyStore::find(const QString &business, const QString &key) const
{
    SqliteStatement statement = m_db.prepare(
        "SELECT method, path, request, status, body, content_type FROM write_outcomes"
        " WHERE business = ? AND client_key = ?");
    statement.bind(1, business).bind(2, key);
    if (!statement.step())
        return std::nullopt;
    StoredOutcome outcome;
    outcome.method = statement.bytes(0);
    outcome.path = statement.text(1);
    // The request is held as JSON text and parsed again here, while the answer's body comes back
    // as the bytes that were stored.
    const QByteArray request = statement.bytes(2);
    outcome.request = Json::parse(request.constBegin(), request.constEnd());
    outcome.status = static_cast<int>(statement.integer(3));
    outcome.body = statement.bytes(4);
    outcome.contentType = statement.bytes(5);
    return outcome;
}

void IdempotencyStore::remember(const QString &business, const QString &key, const StoredOutcome &outcome)
{
    // A plain INSERT: a second outcome for the same business and key runs into the primary key
    // instead of replacing the first, so look with find() before remembering.
    SqliteStatement statement = m_db.prepare(
        "INSERT INTO write_outcomes (business, client_key, method, path, request, status, body,"
        " content_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    statement.bind(1, business).bind(2, key).bind(3, outcome.method).bind(4, outcome.path);
    statement.bind(5, json_value::toBytes(outcome.request)).bind(6, qint64(outcome.status));
    statement.bind(7, outcome.body).bind(8, outcome.contentType);
    statement.run();
}
