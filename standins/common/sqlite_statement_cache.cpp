/*
 * Lends each statement to one owner at a time: take() removes it from the idle lists, so nested
 * uses of the same text get separate statements.
 */
#include "common/sqlite_statement_cache.h"

#include <sqlite3.h>

SqliteStatementCache::~SqliteStatementCache()
{
    for (auto &[sql, statements] : m_idle) {
        for (sqlite3_stmt *statement : statements)
            sqlite3_finalize(statement);
    }
}

sqlite3_stmt *SqliteStatementCache::take(const char *sql)
{
    const auto found = m_idle.find(sql);
    if (found != m_idle.end() && !found->second.empty()) {
        sqlite3_stmt *statement = found->second.back();
        found->second.pop_back();
        --m_kept;
        return statement;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

void SqliteStatementCache::giveBack(sqlite3_stmt *statement)
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // The limit counts idle statements across all texts, not per text.
    if (m_kept >= MostKept) {
        sqlite3_finalize(statement);
        return;
    }
    // The statement's own SQL text is the key, so callers need not pass it back.
    m_idle[sqlite3_sql(statement)].push_back(statement);
    ++m_kept;
}
