#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

#include "common/sqlite_statement_cache.h"

struct sqlite3;
struct sqlite3_stmt;

// A prepared statement with positional parameters (numbered from 1) and typed column reads
// (numbered from 0). Move-only; given back to its database's cache when destroyed (finalised
// when the database is gone).
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const std::shared_ptr<SqliteStatementCache> &cache, const char *sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    SqliteStatement &bind(int index, const QString &text);
    SqliteStatement &bind(int index, const QByteArray &utf8);
    SqliteStatement &bind(int index, qint64 value);
    SqliteStatement &bindNull(int index);

    // Runs to the next row: true while a row is available, false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Clears the bindings and makes the statement ready to run again.
    void reset();

    QString text(int column) const;
    QByteArray bytes(int column) const;
    // The column's bytes where SQLite holds them, valid until the next step or reset.
    std::string_view view(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    [[noreturn]] void fail(const char *what) const;

    void release();

    sqlite3 *m_db = nullptr;
    std::weak_ptr<SqliteStatementCache> m_cache;
    sqlite3_stmt *m_statement = nullptr;
};
