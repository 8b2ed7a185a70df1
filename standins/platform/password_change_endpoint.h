#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/sqlite_database.h"
#include "common/standin_server.h"

#include "account_store.h"
#include "token_store.h"

// POST /api/account/password/ {"old_password", "new_password1", "new_password2"}: the signed-in
// user changes their own password. The current password must be right, the two new ones must
// agree and the new one must pass the platform's password rules; each refusal names its field.
// Once changed, only the new password signs in; tokens already issued stay valid.
class PasswordChangeEndpoint {
public:
    static constexpr int ShortestPassword = 8;

    PasswordChangeEndpoint(StandinServer &server, SqliteDatabase &db, AccountStore &accounts,
                           TokenStore &tokens);

    void install();

    // The rules a new password must pass, as the platform words each breach.
    static QStringList ruleBreaches(const QString &password, const QString &username);

private:
    HttpReply changePassword(const HttpRequest &request);
    void storePassword(qint64 userId, const QString &password);

    StandinServer &m_server;
    SqliteDatabase &m_db;
    AccountStore &m_accounts;
    TokenStore &m_tokens;
};
