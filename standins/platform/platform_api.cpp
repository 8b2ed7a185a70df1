/*
 * Answers sign-in, token renewal, the current user's profile and password reset requests, and
 * supplies the scope for the collection routes. authenticate turns a bearer token into a user;
 * businessScope adds that user's role in the business named by X-Business-ID and hands both on as
 * a RequestScope. Along the way noteInstallation records the calling device, even when the
 * business is then refused. Refusals leave the handlers as thrown HttpErrors.
 */
#include "platform_api.h"

#include <QRegularExpression>

#include "common/http_error.h"

namespace {

const QString notProvided = QStringLiteral("Authentication credentials were not provided.");
const QString tokenNotValid = QStringLiteral("Given token not valid for any token type");
const QString noBusinessAccess = QStringLiteral("You do not have access to this business.");

HttpError unauthorized(const QString &text)
{
    HttpReply reply = HttpReply::detail(401, text);
    reply.withHeader("WWW-Authenticate", "Bearer realm=\"api\"");
    return HttpError(reply);
}

// Reads a required text field the way the platform's serializers do: missing or null is
// "required", a non-text "not a valid string", blank (after trimming, when trim) "blank".
QString requiredText(const Json &body, const char *field, bool trim, Json &errors)
{
    // A refused field returns an empty string and leaves its message in errors, so callers must
    // test errors before they use the text.
    const auto found = body.find(field);
    if (found == body.end() || found->is_null()) {
        errors[field] = Json::array({"This field is required."});
        return QString();
    }
    if (!found->is_string()) {
        errors[field] = Json::array({"Not a valid string."});
        return QString();
    }
    QString text = json_value::text(*found);
    if (trim)
        text = text.trimmed();
    // Blankness is tested on a trimmed copy even when trim is off: a password of three spaces is
    // refused, while " a " is returned with its spaces.
    if (text.trimmed().isEmpty()) {
        errors[field] = Json::array({"This field may not be blank."});
        return QString();
    }
    return text;
}

Json tokenReply(const TokenPair &pair)
{
    Json reply = Json::object();
    reply["access"] = pair.access.toStdString();
    reply["refresh"] = pair.refresh.toStdString();
    return reply;
}

}  // namespace

PlatformApi::PlatformApi(StandinServer &server, AccountStore &accounts, TokenStore &tokens,
                         CollectionService &collections)
    : m_server(server), m_accounts(accounts), m_tokens(tokens), m_collections(collections)
{
}

// The handlers capture this, so the object has to outlive the router's use of them.
void PlatformApi::install()
{
    HttpRouter &router = m_server.router();
    router.add({"POST"}, QStringLiteral("/api/auth/token/"),
               [this](const HttpRequest &request) { return obtainTokens(request); });
    router.add({"POST"}, QStringLiteral("/api/auth/refresh/"),
               [this](const HttpRequest &request) { return renewTokens(request); });
    router.add({"GET"}, QStringLiteral("/api/me/"),
               [this](const HttpRequest &request) { return currentUser(request); });
    router.add({"POST"}, QStringLiteral("/api/account/request-reset/"),
               [this](const HttpRequest &request) { return requestPasswordReset(request); });
    // The collection routes get caller and business through this callback; businessScope refuses a
    // request by throwing.
    m_collections.install(router, [this](const HttpRequest &request) { return businessScope(request); });

    // The lists of reset requests and installations are registered only when the server has its
    // control side enabled.
    if (m_server.controlEnabled()) {
        HttpRouter &control = m_server.controlRouter();
        StandinServer::addControlRoute(control, {"GET"}, QStringLiteral("/__control/password-resets"),
                                       [this](const HttpRequest &) {
                                           return HttpReply::json(200, m_accounts.resetRequests());
                                       });
        StandinServer::addControlRoute(control, {"GET"}, QStringLiteral("/__control/installations"),
                                       [this](const HttpRequest &) {
                                           return HttpReply::json(200, m_accounts.installations());
                                       });
        m_collections.installControl(control);
    }
}

HttpReply PlatformApi::obtainTokens(const HttpRequest &request)
{
    const Json body = request.jsonObjectBody();
    Json errors = Json::object();
    // The username is trimmed but the password is not, since spaces may belong to it. Both fields
    // are read before errors is tested, so one reply can name both.
    const QString username = requiredText(body, "username", true, errors);
    const QString password = requiredText(body, "password", false, errors);
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    const std::optional<PlatformUser> user = m_accounts.signIn(username, password);
    // Whatever made signIn return nothing, the answer is the same 401, so it does not tell whether
    // the username exists.
    if (!user)
        throw unauthorized(QStringLiteral("No active account found with the given credentials"));
    return HttpReply::json(200, tokenReply(m_tokens.issue(user->id)));
}

HttpReply PlatformApi::renewTokens(const HttpRequest &request)
{
    const Json body = request.jsonObjectBody();
    Json errors = Json::object();
    const QString refresh = requiredText(body, "refresh", false, errors);
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    // The reply carries the whole pair from rotate, so the client has to take over the refresh
    // token along with the access token.
    const std::optional<TokenPair> pair = m_tokens.rotate(refresh);
    if (!pair)
        throw unauthorized(QStringLiteral("Token is invalid or expired"));
    return HttpReply::json(200, tokenReply(*pair));
}

HttpReply PlatformApi::currentUser(const HttpRequest &request)
{
    const PlatformUser user = authenticate(request);
    const QString business = QString::fromUtf8(request.header("X-Business-ID")).trimmed();
    // The business header is optional here. Without membership the profile is still returned and
    // the installation is noted with no business, whereas businessScope answers 403.
    const bool member = !business.isEmpty() && m_accounts.roleIn(business, user.id).has_value();
    noteInstallation(request, member ? business : QString(), user.id);
    Json reply = Json::object();
    reply["id"] = user.id;
    reply["username"] = user.username.toStdString();
    reply["email"] = user.email.toStdString();
    reply["businesses"] = m_accounts.businessesOf(user.id);
    return HttpReply::json(200, reply);
}

HttpReply PlatformApi::requestPasswordReset(const HttpRequest &request)
{
    static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    const Json body = request.jsonObjectBody();
    const QString email = json_value::stringAt(body, "email").trimmed();
    if (!emailPattern.match(email).hasMatch()) {
        Json errors = Json::object();
        errors["email"] = Json::array({"Enter a valid email address."});
        throw HttpError::fieldErrors(errors);
    }
    // The answer is the same whether or not the address belongs to an account, so the form
    // cannot be used to find out who has one.
    const std::optional<PlatformUser> user = m_accounts.userByEmail(email);
    // An address without an account is recorded too, with no user id, so the list of requests
    // holds both cases.
    m_accounts.recordResetRequest(email, user ? std::optional<qint64>(user->id) : std::nullopt,
                                  m_server.clock().nowText());
    return HttpReply::detail(200, QStringLiteral("If the address is registered, a reset link has been sent."));
}

PlatformUser PlatformApi::authenticate(const HttpRequest &request) const
{
    const QByteArray header = request.header("Authorization").trimmed();
    const QList<QByteArray> parts = header.split(' ');
    // A missing header or another scheme, such as "Basic abc", counts as no credentials. "Bearer"
    // alone or "Bearer a b" gets the message about the header's form instead.
    if (header.isEmpty() || parts.first().compare("Bearer", Qt::CaseInsensitive) != 0)
        throw unauthorized(notProvided);
    if (parts.size() != 2 || parts.at(1).isEmpty())
        throw unauthorized(QStringLiteral("Authorization header must contain two space-delimited values"));
    const std::optional<qint64> userId = m_tokens.userForAccess(QString::fromLatin1(parts.at(1)));
    // The account is looked up as well, so a token whose user no longer exists is refused like an
    // unknown one.
    const std::optional<PlatformUser> user = userId ? m_accounts.user(*userId) : std::nullopt;
    if (!user)
        throw unauthorized(tokenNotValid);
    return *user;
}

void PlatformApi::noteInstallation(const HttpRequest &request, const QString &business, qint64 userId)
{
    static const QRegularExpression tokenPattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
    // A request without a device token is let through unrecorded, but one that sends a malformed
    // token is refused with 400, whatever else it asked for.
    if (!request.hasHeader("X-Device-Token"))
        return;
    const QByteArray token = request.header("X-Device-Token").trimmed();
    if (!tokenPattern.match(QString::fromLatin1(token)).hasMatch())
        throw HttpError::detail(400, QStringLiteral("The installation token (X-Device-Token) must be 64 hexadecimal characters."));
    m_accounts.recordInstallation(token, business, userId, m_server.clock().nowText());
}

RequestScope PlatformApi::businessScope(const HttpRequest &request)
{
    const PlatformUser user = authenticate(request);
    const QString business = QString::fromUtf8(request.header("X-Business-ID")).trimmed();
    const std::optional<QString> role = business.isEmpty() ? std::nullopt : m_accounts.roleIn(business, user.id);
    // The installation is noted before the refusal, with no business, so a device used by someone
    // without access is still recorded. This order also means a malformed device token gets its
    // 400 ahead of the 403.
    if (!role) {
        noteInstallation(request, QString(), user.id);
        throw HttpError::detail(403, noBusinessAccess);
    }
    noteInstallation(request, business, user.id);
    // The scope holds only values looked up here, so the collection routes act on a membership
    // confirmed for this request.
    RequestScope scope;
    scope.business = business;
    scope.actor["id"] = user.id;
    scope.actor["username"] = user.username.toStdString();
    scope.actor["role"] = role->toStdString();
    return scope;
}
