#pragma once

#include <QString>

#include <optional>

#include "common/server_clock.h"
#include "common/sqlite_database.h"

// A fresh pair of sign-in tokens.
struct TokenPair {
    QString access;
    QString refresh;
};

// Opaque random bearer tokens. Only their SHA-256 digests are stored, with the user and the
// expiry; a refresh token is spent by its first use, which hands out a new pair.
class TokenStore {
public:
    TokenStore(SqliteDatabase &db, const ServerClock &clock, qint64 accessTtlSeconds,
               qint64 refreshTtlSeconds);

    TokenPair issue(qint64 userId);
    // The user an unexpired access token was issued to.
    std::optional<qint64> userForAccess(const QString &token) const;
    // Spends an unexpired refresh token and issues a new pair for its user.
    std::optional<TokenPair> rotate(const QString &refreshToken);

private:
    QString store(qint64 userId, const char *kind, qint64 ttlSeconds);

    SqliteDatabase &m_db;
    const ServerClock &m_clock;
    qint64 m_accessTtl;
    qint64 m_refreshTtl;
};
