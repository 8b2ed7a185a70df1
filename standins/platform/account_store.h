#pragma once

#include <QString>

#include <optional>

#include "common/json_value.h"
#include "common/sqlite_database.h"

// A platform account.
struct PlatformUser {
    qint64 id = 0;
    QString username;
    QString email;
};

// Users, businesses and who belongs to which business in which role, plus what the platform
// notes about its callers: password-reset requests and installation tokens seen.
class AccountStore {
public:
    explicit AccountStore(SqliteDatabase &db);

    qint64 createUser(const QString &username, const QString &email, const QString &password);
    // The user with this name and password; nothing when either does not match.
    std::optional<PlatformUser> signIn(const QString &username, const QString &password) const;
    std::optional<PlatformUser> user(qint64 id) const;
    std::optional<PlatformUser> userByName(const QString &username) const;
    std::optional<PlatformUser> userByEmail(const QString &email) const;

    void createBusiness(const QString &id, const QString &name, const QString &currency);
    bool hasBusiness(const QString &id) const;
    bool hasAnyBusiness() const;
    void addMember(const QString &business, qint64 userId, const QString &role);
    // A blocked member keeps the membership (and the sales history) but has no access: no role,
    // the business is not listed, and a user blocked in every business cannot sign in.
    void setMemberBlocked(const QString &business, qint64 userId, bool blocked);
    // The role of the user in the business; nothing when the user is not a member.
    std::optional<QString> roleIn(const QString &business, qint64 userId) const;
    // [{"id", "name", "role", "currency"}] in the order the businesses were made.
    Json businessesOf(qint64 userId) const;

    void recordResetRequest(const QString &email, std::optional<qint64> userId, const QString &at);
    Json resetRequests() const;

    // Installation tokens are kept as SHA-256 digests, like every other credential here.
    void recordInstallation(const QByteArray &token, const QString &business, qint64 userId,
                            const QString &at);
    Json installations() const;

private:
    std::optional<PlatformUser> readUser(SqliteStatement &statement) const;

    SqliteDatabase &m_db;
};
