#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Prepared statements kept for use again, by their SQL text. The stand-ins run the same few
// statements for every request (the token, the business, the page), and preparing one costs
// more than running it. A statement is taken while in use and given back reset, with its
// bindings cleared; one not given back (an owner that outlives the cache) is its owner's to
// finalise.
class SqliteStatementCache {
public:
    explicit SqliteStatementCache(sqlite3 *db) : m_db(db) {}
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache &) = delete;
    SqliteStatementCache &operator=(const SqliteStatementCache &) = delete;

    // An idle statement of this text, or a new one; null when the text does not prepare (the
    // connection's error says why).
    sqlite3_stmt *take(const char *sql);
    // Keeps the statement for the next take of its text, or finalises it when enough are kept.
    void giveBack(sqlite3_stmt *statement);

private:
    static constexpr std::size_t MostKept = 256;

    sqlite3 *m_db;
    std::unordered_map<std::string, std::vector<sqlite3_stmt *>> m_idle;
    std::size_t m_kept = 0;
};
