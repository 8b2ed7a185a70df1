/*
 * Works out who is calling from the request's headers, in steps of growing strictness. signedIn()
 * turns the bearer token into a user, member() calls it and adds the business and the role, and
 * administrator() calls member() and checks that role. A bad token is therefore refused with 401
 * before a missing membership or role can give 403.
 */
#include "platform_caller.h"

#include "common/http_error.h"

namespace {

HttpError unauthorized(const QString &text)
{
    HttpReply reply = HttpReply::detail(401, text);
    reply.withHeader("WWW-Authenticate", "Bearer realm=\"api\"");
    return HttpError(reply);
}

}  // namespace

// member() fills in business and role, so after signedIn() alone both are empty strings in the
// scope.
RequestScope PlatformCaller::scope() const
{
    RequestScope scope;
    scope.business = business;
    scope.actor["id"] = user.id;
    scope.actor["username"] = user.username.toStdString();
    scope.actor["role"] = role.toStdString();
    return scope;
}

PlatformCaller PlatformCaller::signedIn(const HttpRequest &request, const AccountStore &accounts,
                                        const TokenStore &tokens)
{
    const QByteArray header = request.header("Authorization").trimmed();
    // The split is at single spaces: "Bearer abc" gives two parts, "Bearer" alone gives one and a
    // double space before the token gives three. The last two are refused below as malformed.
    const QList<QByteArray> parts = header.split(' ');
    if (header.isEmpty() || parts.first().compare("Bearer", Qt::CaseInsensitive) != 0)
        throw unauthorized(QStringLiteral("Authentication credentials were not provided."));
    if (parts.size() != 2 || parts.at(1).isEmpty())
        throw unauthorized(QStringLiteral("Authorization header must contain two space-delimited values"));
    const std::optional<qint64> userId = tokens.userForAccess(QString::fromLatin1(parts.at(1)));
    // An unknown token and a token whose user no longer exists end in the same 401.
    const std::optional<PlatformUser> user = userId ? accounts.user(*userId) : std::nullopt;
    if (!user)
        throw unauthorized(QStringLiteral("Given token not valid for any token type"));
    PlatformCaller caller;
    caller.user = *user;
    return caller;
}

PlatformCaller PlatformCaller::member(const HttpRequest &request, const AccountStore &accounts,
                                      const TokenStore &tokens)
{
    PlatformCaller caller = signedIn(request, accounts, tokens);
    caller.business = QString::fromUtf8(request.header("X-Business-ID")).trimmed();
    // A missing or blank header skips the lookup and gets the same 403 as a user without a role in
    // the business.
    const std::optional<QString> role =
        caller.business.isEmpty() ? std::nullopt : accounts.roleIn(caller.business, caller.user.id);
    if (!role)
        throw HttpError::detail(403, QStringLiteral("You do not have access to this business."));
    caller.role = *role;
    return caller;
}

PlatformCaller PlatformCaller::administrator(const HttpRequest &request, const AccountStore &accounts,
                                             const TokenStore &tokens, const QString &refusal)
{
    PlatformCaller caller = member(request, accounts, tokens);
    if (!caller.isAdministrator())
        throw HttpError::detail(403, refusal);
    return caller;
}
