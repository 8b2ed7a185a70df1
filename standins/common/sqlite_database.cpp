#include "common/sqlite_database.h"

#include <sqlite3.h>

#include <string>

SqliteDatabase::SqliteDatabase(const QString &path)
{
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError("Cannot open " + file.toStdString() + ": " + message);
    }
    m_statements = std::make_shared<SqliteStatementCache>(m_db);
    sqlite3_busy_timeout(m_db, 5000);
    // WAL keeps every committed write through a killed process, which is how tests stop us.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA foreign_keys=ON");
    // Large seeds write a few hundred megabytes in one transaction; a bigger page cache keeps
    // the indexes in memory meanwhile.
    exec("PRAGMA cache_size=-65536");
    // Lists are served again and again from the same pages: mapped, they are read without a
    // system call and a copy each.
    exec("PRAGMA mmap_size=1073741824");
}

SqliteDatabase::~SqliteDatabase()
{
    // The kept statements first: the connection closes once no statement is left.
    m_statements.reset();
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw SqliteError("SQLite failed: " + message);
    }
}

SqliteStatement SqliteDatabase::prepare(const char *sql)
{
    return SqliteStatement(m_db, m_statements, sql);
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db) : m_db(db)
{
    m_db.exec("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_open) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const SqliteError &) {
            // Nothing more can be done from a destructor; the connection stays usable.
        }
    }
}

void SqliteTransaction::commit()
{
    m_db.exec("COMMIT");
    m_open = false;
}
