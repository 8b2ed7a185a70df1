#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

#include "common/sqlite_statement.h"

struct sqlite3;

// Raised for every failure of the database; the stand-in answers it as an internal error.
class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One open SQLite file in WAL mode. Every value reaches SQL through bound parameters; the
// statements themselves are fixed texts of this code.
class SqliteDatabase {
public:
    explicit SqliteDatabase(const QString &path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    void exec(const char *sql);
    SqliteStatement prepare(const char *sql);
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::shared_ptr<SqliteStatementCache> m_statements;
};

// A transaction that rolls back unless committed, so a refusal thrown halfway through a write
// leaves nothing behind.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase &db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    void commit();

private:
    SqliteDatabase &m_db;
    bool m_open = true;
};
