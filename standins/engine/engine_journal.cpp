/*
 * Stores queued commands and named settings in one SQLite database, which the store of write
 * outcomes shares. Tables are created only when missing, so rows from an earlier run survive
 * reopening. A command stays queued, with its latest error if one was noted, until it is
 * acknowledged by id. No method here opens a transaction.
 */
#include "engine_journal.h"

#include <sqlite3.h>

namespace {

// Returns its argument so that the constructor can create the tables within its initializer list.
// AUTOINCREMENT keeps seq from being reused: after rows 1 to 3 are deleted, the next is 4.
SqliteDatabase &withSchema(SqliteDatabase &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS queue ("
            " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
            " id TEXT NOT NULL UNIQUE,"
            " command TEXT NOT NULL,"
            " error TEXT)");
    db.exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    return db;
}

}  // namespace

// m_db must stay declared before m_outcomes, which is built from it.
EngineJournal::EngineJournal(const QString &path) : m_db(path), m_outcomes(withSchema(m_db))
{
}

void EngineJournal::enqueue(const Json &command)
{
    SqliteStatement statement = m_db.prepare("INSERT INTO queue (id, command) VALUES (?, ?)");
    // The id also gets its own column, so rows can be found without parsing the JSON; UNIQUE bars
    // a second row with the same id.
    statement.bind(1, json_value::stringAt(command, "id")).bind(2, json_value::toBytes(command));
    statement.run();
}

qint64 EngineJournal::pendingCount() const
{
    SqliteStatement statement = m_db.prepare("SELECT COUNT(*) FROM queue");
    // COUNT(*) yields one row even for an empty table, so the result of step needs no check. Rows
    // with an error count too.
    statement.step();
    return statement.integer(0);
}

QList<QueuedCommand> EngineJournal::rows() const
{
    SqliteStatement statement =
        m_db.prepare("SELECT command, error FROM queue ORDER BY seq");
    QList<QueuedCommand> rows;
    while (statement.step()) {
        const QByteArray text = statement.bytes(0);
        QueuedCommand row;
        // Parsing throws on invalid text, so one unreadable row fails the whole call.
        row.command = Json::parse(text.constBegin(), text.constEnd());
        if (!statement.isNull(1))
            row.error = statement.text(1);
        rows.append(std::move(row));
    }
    return rows;
}

bool EngineJournal::acknowledge(const QString &id)
{
    SqliteStatement statement = m_db.prepare("DELETE FROM queue WHERE id = ?");
    statement.bind(1, id);
    statement.run();
    // Reports the connection's latest change, so it must be read before another write runs.
    return sqlite3_changes(m_db.handle()) > 0;
}

bool EngineJournal::recordError(const QString &id, const QString &error)
{
    SqliteStatement statement = m_db.prepare("UPDATE queue SET error = ? WHERE id = ?");
    statement.bind(1, error).bind(2, id);
    statement.run();
    // A matched row counts even when the text is the same, so noting an error twice returns true
    // both times.
    return sqlite3_changes(m_db.handle()) > 0;
}

std::optional<QString> EngineJournal::value(const char *key) const
{
    SqliteStatement statement =
        m_db.prepare("SELECT value FROM settings WHERE key = ?");
    statement.bind(1, QString::fromLatin1(key));
    // No row gives nullopt, which stays distinct from a stored empty text.
    if (!statement.step())
        return std::nullopt;
    return statement.text(0);
}

void EngineJournal::setValue(const char *key, const std::optional<QString> &value)
{
    // An empty optional removes the row, so value then returns nullopt.
    if (!value) {
        SqliteStatement statement = m_db.prepare("DELETE FROM settings WHERE key = ?");
        statement.bind(1, QString::fromLatin1(key));
        statement.run();
        return;
    }
    SqliteStatement statement =
        m_db.prepare("INSERT INTO settings (key, value) VALUES (?, ?)"
                     " ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    statement.bind(1, QString::fromLatin1(key)).bind(2, *value);
    statement.run();
}
