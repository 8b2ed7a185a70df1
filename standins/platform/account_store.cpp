/*
 * Keeps accounts, businesses, memberships and notes about callers in SQLite tables that the
 * constructor creates when they do not exist yet. Each method prepares its own statement on the
 * shared database reference, so nothing is cached between calls and the database must outlive the
 * store. Blocking is recorded apart from membership, and the queries for roles, business lists and
 * sign-in each consult it. Lookups return an empty optional when no row fits, and the listing
 * methods return JSON arrays.
 */
#include "account_store.h"

#include <QCryptographicHash>

#include "password_hasher.h"

AccountStore::AccountStore(SqliteDatabase &db) : m_db(db)
{
    // IF NOT EXISTS lets the constructor run again on a database already in use. It leaves an
    // existing table as it is, so a changed column list here does not reach older databases.
    m_db.exec("CREATE TABLE IF NOT EXISTS users ("
              " id INTEGER PRIMARY KEY,"
              " username TEXT NOT NULL UNIQUE,"
              " email TEXT NOT NULL,"
              " password_salt BLOB NOT NULL,"
              " password_hash BLOB NOT NULL)");
    // The seq column records the order of creation, which businessesOf sorts by; the id is text
    // supplied by the caller.
    m_db.exec("CREATE TABLE IF NOT EXISTS businesses ("
              " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
              " id TEXT NOT NULL UNIQUE,"
              " name TEXT NOT NULL,"
              " currency TEXT NOT NULL)");
    m_db.exec("CREATE TABLE IF NOT EXISTS memberships ("
              " business TEXT NOT NULL REFERENCES businesses (id),"
              " user_id INTEGER NOT NULL REFERENCES users (id),"
              " role TEXT NOT NULL,"
              " PRIMARY KEY (business, user_id))");
    // A table of its own, so that blocking and unblocking leave the membership row and its role
    // untouched.
    m_db.exec("CREATE TABLE IF NOT EXISTS blocked_members ("
              " business TEXT NOT NULL, user_id INTEGER NOT NULL, PRIMARY KEY (business, user_id))");
    // The user_id may be null: a request is noted even when no account is known for the address.
    m_db.exec("CREATE TABLE IF NOT EXISTS reset_requests ("
              " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
              " email TEXT NOT NULL,"
              " user_id INTEGER,"
              " requested_at TEXT NOT NULL)");
    m_db.exec("CREATE TABLE IF NOT EXISTS installations ("
              " token_sha256 TEXT NOT NULL,"
              " business TEXT NOT NULL,"
              " user_id INTEGER NOT NULL,"
              " first_seen TEXT NOT NULL,"
              " last_seen TEXT NOT NULL,"
              " requests INTEGER NOT NULL,"
              " PRIMARY KEY (token_sha256, business, user_id))");
}

// Salt and hash are stored as hex text, which signIn has to decode again. The new id is read with
// last_insert_rowid(), which works because users.id is an alias of the rowid; it must follow the
// insert on the same connection before another insert takes place.
qint64 AccountStore::createUser(const QString &username, const QString &email, const QString &password)
{
    const PasswordHasher::Digest digest = PasswordHasher::hash(password);
    SqliteStatement statement = m_db.prepare(
        "INSERT INTO users (username, email, password_salt, password_hash) VALUES (?, ?, ?, ?)");
    statement.bind(1, username).bind(2, email).bind(3, digest.salt.toHex()).bind(4, digest.hash.toHex());
    statement.run();
    SqliteStatement last = m_db.prepare("SELECT last_insert_rowid()");
    last.step();
    return last.integer(0);
}

// Expects a bound statement that has not been stepped yet, with the columns id, username and email
// in that order. It takes the first row only.
std::optional<PlatformUser> AccountStore::readUser(SqliteStatement &statement) const
{
    if (!statement.step())
        return std::nullopt;
    return PlatformUser{statement.integer(0), statement.text(1), statement.text(2)};
}

// Checks the password first and access second, so a blocked user with a wrong password fails at
// the password like anyone else. It builds the user itself instead of calling readUser, because
// its statement is already on the row and carries two more columns.
std::optional<PlatformUser> AccountStore::signIn(const QString &username, const QString &password) const
{
    SqliteStatement statement = m_db.prepare(
        "SELECT id, username, email, password_salt, password_hash FROM users WHERE username = ?");
    statement.bind(1, username);
    if (!statement.step()) {
        // Spend the same effort as for a real account, so timing does not reveal names.
        PasswordHasher::verify(password, {QByteArray(16, 'x'), QByteArray(32, 'x')});
        return std::nullopt;
    }
    const PasswordHasher::Digest stored{QByteArray::fromHex(statement.bytes(3)),
                                        QByteArray::fromHex(statement.bytes(4))};
    if (!PasswordHasher::verify(password, stored))
        return std::nullopt;
    // Counts the user's memberships and how many of them are blocked. With two memberships and one
    // block the counts are 2 and 1 and the user gets in; with 2 and 2 the sign-in is refused. A
    // user without memberships has a count of 0, which the first comparison lets through.
    SqliteStatement access = m_db.prepare(
        "SELECT count(*), sum(EXISTS (SELECT 1 FROM blocked_members b WHERE b.business = m.business"
        " AND b.user_id = m.user_id)) FROM memberships m WHERE m.user_id = ?");
    access.bind(1, statement.integer(0));
    if (access.step() && access.integer(0) > 0 && access.integer(0) == access.integer(1))
        return std::nullopt;
    return PlatformUser{statement.integer(0), statement.text(1), statement.text(2)};
}

std::optional<PlatformUser> AccountStore::user(qint64 id) const
{
    SqliteStatement statement = m_db.prepare("SELECT id, username, email FROM users WHERE id = ?");
    statement.bind(1, id);
    return readUser(statement);
}

std::optional<PlatformUser> AccountStore::userByName(const QString &username) const
{
    SqliteStatement statement = m_db.prepare("SELECT id, username, email FROM users WHERE username = ?");
    statement.bind(1, username);
    return readUser(statement);
}

std::optional<PlatformUser> AccountStore::userByEmail(const QString &email) const
{
    SqliteStatement statement =
        m_db.prepare("SELECT id, username, email FROM users WHERE lower(email) = lower(?)");
    statement.bind(1, email);
    return readUser(statement);
}

void AccountStore::createBusiness(const QString &id, const QString &name, const QString &currency)
{
    SqliteStatement statement =
        m_db.prepare("INSERT INTO businesses (id, name, currency) VALUES (?, ?, ?)");
    statement.bind(1, id).bind(2, name).bind(3, currency);
    statement.run();
}

bool AccountStore::hasBusiness(const QString &id) const
{
    SqliteStatement statement = m_db.prepare("SELECT 1 FROM businesses WHERE id = ?");
    statement.bind(1, id);
    return statement.step();
}

bool AccountStore::hasAnyBusiness() const
{
    SqliteStatement statement = m_db.prepare("SELECT 1 FROM businesses LIMIT 1");
    return statement.step();
}

// The primary key is business and user, so adding a member again replaces the role instead of
// making a second row. An existing block stays in force, since it lives in another table.
void AccountStore::addMember(const QString &business, qint64 userId, const QString &role)
{
    SqliteStatement statement =
        m_db.prepare("INSERT OR REPLACE INTO memberships (business, user_id, role) VALUES (?, ?, ?)");
    statement.bind(1, business).bind(2, userId).bind(3, role);
    statement.run();
}

// Both statements take the business and the user in the same order, so one bind serves either.
// Repeating a call changes nothing: a second block is ignored and a second unblock deletes no row.
void AccountStore::setMemberBlocked(const QString &business, qint64 userId, bool blocked)
{
    SqliteStatement statement = m_db.prepare(blocked ? "INSERT OR IGNORE INTO blocked_members (business, user_id) VALUES (?, ?)"
                                                     : "DELETE FROM blocked_members WHERE business = ? AND user_id = ?");
    statement.bind(1, business).bind(2, userId);
    statement.run();
}

// A blocked member gives the same empty result as someone who never belonged, so callers cannot
// tell the two apart from this answer.
std::optional<QString> AccountStore::roleIn(const QString &business, qint64 userId) const
{
    SqliteStatement statement = m_db.prepare(
        "SELECT role FROM memberships m WHERE business = ? AND user_id = ? AND NOT EXISTS"
        " (SELECT 1 FROM blocked_members b WHERE b.business = m.business AND b.user_id = m.user_id)");
    statement.bind(1, business).bind(2, userId);
    if (!statement.step())
        return std::nullopt;
    return statement.text(0);
}

// Leaves out businesses where the user is blocked, by the same test as roleIn. A user with none
// left gets an empty array, not null.
Json AccountStore::businessesOf(qint64 userId) const
{
    SqliteStatement statement = m_db.prepare(
        "SELECT b.id, b.name, m.role, b.currency FROM memberships m"
        " JOIN businesses b ON b.id = m.business WHERE m.user_id = ? AND NOT EXISTS"
        " (SELECT 1 FROM blocked_members x WHERE x.business = m.business AND x.user_id = m.user_id) ORDER BY b.seq");
    statement.bind(1, userId);
    Json list = Json::array();
    while (statement.step()) {
        Json business = Json::object();
        business["id"] = statement.text(0).toStdString();
        business["name"] = statement.text(1).toStdString();
        business["role"] = statement.text(2).toStdString();
        business["currency"] = statement.text(3).toStdString();
        list.push_back(std::move(business));
    }
    return list;
}

void AccountStore::recordResetRequest(const QString &email, std::optional<qint64> userId, const QString &at)
{
    SqliteStatement statement =
        m_db.prepare("INSERT INTO reset_requests (email, user_id, requested_at) VALUES (?, ?, ?)");
    statement.bind(1, email);
    if (userId)
        statement.bind(2, *userId);
    else
        statement.bindNull(2);
    statement.bind(3, at);
    statement.run();
}

// The left join keeps requests that match no account; their username comes out as JSON null. The
// order is that of recording.
Json AccountStore::resetRequests() const
{
    SqliteStatement statement = m_db.prepare(
        "SELECT r.email, u.username, r.requested_at FROM reset_requests r"
        " LEFT JOIN users u ON u.id = r.user_id ORDER BY r.seq");
    Json list = Json::array();
    while (statement.step()) {
        Json entry = Json::object();
        entry["email"] = statement.text(0).toStdString();
        entry["username"] = statement.isNull(1) ? Json() : Json(statement.text(1).toStdString());
        entry["requested_at"] = statement.text(2).toStdString();
        list.push_back(std::move(entry));
    }
    return list;
}

// Notes one request by an installation. The first for a given token, business and user inserts a
// row with a count of 1; later ones raise the count and move last_seen, while first_seen keeps its
// value. Three calls leave one row with requests at 3.
void AccountStore::recordInstallation(const QByteArray &token, const QString &business, qint64 userId,
                                      const QString &at)
{
    // Lower-casing first makes spellings of a token that differ only in letter case share one
    // digest and so one row.
    const QByteArray digest = QCryptographicHash::hash(token.toLower(), QCryptographicHash::Sha256).toHex();
    SqliteStatement statement = m_db.prepare(
        "INSERT INTO installations (token_sha256, business, user_id, first_seen, last_seen, requests)"
        " VALUES (?, ?, ?, ?, ?, 1)"
        " ON CONFLICT (token_sha256, business, user_id)"
        " DO UPDATE SET last_seen = excluded.last_seen, requests = requests + 1");
    statement.bind(1, digest).bind(2, business).bind(3, userId).bind(4, at).bind(5, at);
    statement.run();
}

Json AccountStore::installations() const
{
    // Sorting by rowid lists installations in the order they were first seen, because the update
    // in recordInstallation keeps the row and its rowid.
    SqliteStatement statement = m_db.prepare(
        "SELECT i.token_sha256, i.business, u.username, i.first_seen, i.last_seen, i.requests"
        " FROM installations i LEFT JOIN users u ON u.id = i.user_id ORDER BY i.rowid");
    Json list = Json::array();
    while (statement.step()) {
        Json entry = Json::object();
        entry["token_sha256"] = statement.text(0).toStdString();
        entry["business"] = statement.text(1).toStdString();
        entry["username"] = statement.text(2).toStdString();
        entry["first_seen"] = statement.text(3).toStdString();
        entry["last_seen"] = statement.text(4).toStdString();
        entry["requests"] = statement.integer(5);
        list.push_back(std::move(entry));
    }
    return list;
}
