/*
 * Wraps one SQLite statement from the moment it is taken from the cache until it is given back.
 * Callers bind values, step through the rows and read columns of the current row; reset() is
 * needed before binding again once stepping has begun. Failures go through fail(), which throws
 * with the connection's latest error message.
 */
#include "common/sqlite_statement.h"

#include <sqlite3.h>

#include <string>
#include <utility>

#include "common/sqlite_database.h"

SqliteStatement::SqliteStatement(sqlite3 *db, const std::shared_ptr<SqliteStatementCache> &cache, const char *sql)
    : m_db(db), m_cache(cache), m_statement(cache->take(sql))
{
    // The destructor does not run when a constructor throws, but a null statement leaves nothing
    // to free.
    if (!m_statement)
        fail("prepare");
}

SqliteStatement::~SqliteStatement()
{
    release();
}

// The source is left with a null statement, so its release() does nothing and the statement is
// given back once.
SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db), m_cache(std::move(other.m_cache)), m_statement(std::exchange(other.m_statement, nullptr))
{
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        release();
        m_db = other.m_db;
        m_cache = std::move(other.m_cache);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

// The weak pointer tells whether the cache still exists; if not, the statement is finalised here.
// Nulling the pointer makes a second call harmless.
void SqliteStatement::release()
{
    if (!m_statement)
        return;
    if (const std::shared_ptr<SqliteStatementCache> cache = m_cache.lock())
        cache->giveBack(m_statement);
    else
        sqlite3_finalize(m_statement);
    m_statement = nullptr;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &text)
{
    return bind(index, text.toUtf8());
}

SqliteStatement &SqliteStatement::bind(int index, const QByteArray &utf8)
{
    // An empty QByteArray may have a null data pointer, which SQLite would store as NULL.
    static const char emptyText[] = "";
    const char *data = utf8.isEmpty() ? emptyText : utf8.constData();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, which the QString overload
    // needs because its UTF-8 text is a temporary.
    if (sqlite3_bind_text(m_statement, index, data, static_cast<int>(utf8.size()), SQLITE_TRANSIENT)
        != SQLITE_OK)
        fail("bind");
    return *this;
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK)
        fail("bind");
    return *this;
}

SqliteStatement &SqliteStatement::bindNull(int index)
{
    if (sqlite3_bind_null(m_statement, index) != SQLITE_OK)
        fail("bind");
    return *this;
}

bool SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    fail("step");
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

// sqlite3_reset() alone keeps the old bindings, so they are cleared separately; a parameter not
// bound again then reads as NULL.
void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

QString SqliteStatement::text(int column) const
{
    return QString::fromUtf8(bytes(column));
}

QByteArray SqliteStatement::bytes(int column) const
{
    // The size is asked for after the pointer, so it belongs to the same form of the value. NULL
    // and an empty blob both come back empty; isNull() tells them apart.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QByteArray(data, size) : QByteArray();
}

std::string_view SqliteStatement::view(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::string_view(data, std::size_t(size)) : std::string_view();
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

void SqliteStatement::fail(const char *what) const
{
    throw SqliteError(std::string("SQLite ") + what + " failed: " + sqlite3_errmsg(m_db));
}
