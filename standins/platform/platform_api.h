#pragma once

#include <QString>

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"
#include "common/server_clock.h"
#include "common/standin_server.h"

#include "account_store.h"
#include "token_store.h"

// The platform's own endpoints (sign-in, token renewal, the signed-in user, password reset)
// and the checks every business request passes: the bearer token, the installation token and
// the business the user must belong to.
class PlatformApi {
public:
    PlatformApi(StandinServer &server, AccountStore &accounts, TokenStore &tokens,
                CollectionService &collections);

    // Adds the routes; the record collections come after the platform's own paths.
    void install();

    // The business of a request to business data, for a member of it; throws 401 or 403.
    RequestScope businessScope(const HttpRequest &request);

private:
    HttpReply obtainTokens(const HttpRequest &request);
    HttpReply renewTokens(const HttpRequest &request);
    HttpReply currentUser(const HttpRequest &request);
    HttpReply requestPasswordReset(const HttpRequest &request);

    // The signed-in user of a request; throws 401 without a valid access token.
    PlatformUser authenticate(const HttpRequest &request) const;
    // Refuses a malformed installation token and notes a well-formed one.
    void noteInstallation(const HttpRequest &request, const QString &business, qint64 userId);

    StandinServer &m_server;
    AccountStore &m_accounts;
    TokenStore &m_tokens;
    CollectionService &m_collections;
};
