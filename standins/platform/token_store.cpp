/*
 * Issues, checks and renews sign-in tokens kept in one SQLite table. The plain token goes back to
 * the caller and only its digest is written, so each lookup hashes the presented token first.
 * Access and refresh tokens share the table and are told apart by their kind.
 */
#include "token_store.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace {

// Eight 32-bit words give 256 random bits. The 32 bytes become 43 characters once the trailing "="
// is dropped, and the URL alphabet avoids "+" and "/".
QString newToken()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()),
                           static_cast<qsizetype>(words.size() * sizeof(quint32)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray digestOf(const QString &token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

}  // namespace

TokenStore::TokenStore(SqliteDatabase &db, const ServerClock &clock, qint64 accessTtlSeconds,
                       qint64 refreshTtlSeconds)
    : m_db(db), m_clock(clock), m_accessTtl(accessTtlSeconds), m_refreshTtl(refreshTtlSeconds)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS tokens ("
              " token_sha256 TEXT PRIMARY KEY,"
              " kind TEXT NOT NULL,"
              " user_id INTEGER NOT NULL,"
              " expires_at_ms INTEGER NOT NULL)");
}

QString TokenStore::store(qint64 userId, const char *kind, qint64 ttlSeconds)
{
    const QString token = newToken();
    SqliteStatement statement = m_db.prepare(
        "INSERT INTO tokens (token_sha256, kind, user_id, expires_at_ms) VALUES (?, ?, ?, ?)");
    statement.bind(1, digestOf(token)).bind(2, QByteArray(kind)).bind(3, userId);
    // Lifetimes are in seconds and the clock in milliseconds: 900 seconds adds 900000.
    statement.bind(4, m_clock.nowMs() + ttlSeconds * 1000);
    statement.run();
    return token;
}

TokenPair TokenStore::issue(qint64 userId)
{
    // One transaction covers both inserts, so a failure cannot leave half a pair stored.
    SqliteTransaction transaction(m_db);
    TokenPair pair{store(userId, "access", m_accessTtl), store(userId, "refresh", m_refreshTtl)};
    transaction.commit();
    return pair;
}

std::optional<qint64> TokenStore::userForAccess(const QString &token) const
{
    // The comparison is strict, so a token has already expired at its exact expiry millisecond. A
    // refresh token is not accepted here.
    SqliteStatement statement = m_db.prepare(
        "SELECT user_id FROM tokens WHERE token_sha256 = ? AND kind = 'access' AND expires_at_ms > ?");
    statement.bind(1, digestOf(token)).bind(2, m_clock.nowMs());
    if (!statement.step())
        return std::nullopt;
    return statement.integer(0);
}

std::optional<TokenPair> TokenStore::rotate(const QString &refreshToken)
{
    SqliteTransaction transaction(m_db);
    SqliteStatement find = m_db.prepare(
        "SELECT user_id FROM tokens WHERE token_sha256 = ? AND kind = 'refresh' AND expires_at_ms > ?");
    find.bind(1, digestOf(refreshToken)).bind(2, m_clock.nowMs());
    // An unknown, spent or expired token, or an access token, ends here before anything has been
    // written.
    if (!find.step())
        return std::nullopt;
    const qint64 userId = find.integer(0);
    // Deleting the old token and storing the new pair commit together, so a failure in between
    // does not cost the user the old token. Access tokens issued earlier stay valid until they
    // expire.
    SqliteStatement spend = m_db.prepare("DELETE FROM tokens WHERE token_sha256 = ?");
    spend.bind(1, digestOf(refreshToken));
    spend.run();
    TokenPair pair{store(userId, "access", m_accessTtl), store(userId, "refresh", m_refreshTtl)};
    transaction.commit();
    return pair;
}
