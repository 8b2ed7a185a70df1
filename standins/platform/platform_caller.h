#pragma once

#include <QString>

#include "common/http_request.h"
#include "common/request_scope.h"

#include "account_store.h"
#include "token_store.h"

// Who calls one of the platform's own endpoints: the signed-in user of the bearer token and,
// for business settings, the business named by X-Business-ID with the user's role in it. The
// wording of the refusals is the platform's, the same as for its record endpoints.
struct PlatformCaller {
    PlatformUser user;
    QString business;
    QString role;

    bool isAdministrator() const { return role == QLatin1String("administrator"); }
    RequestScope scope() const;

    // The signed-in user; throws 401 without a valid access token.
    static PlatformCaller signedIn(const HttpRequest &request, const AccountStore &accounts,
                                   const TokenStore &tokens);
    // A member of the business the request names; throws 401, or 403 for anyone else.
    static PlatformCaller member(const HttpRequest &request, const AccountStore &accounts,
                                 const TokenStore &tokens);
    // An administrator of that business; throws 403 with refusal for any other member.
    static PlatformCaller administrator(const HttpRequest &request, const AccountStore &accounts,
                                        const TokenStore &tokens, const QString &refusal);
};
