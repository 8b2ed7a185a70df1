/*
 * Lets a signed-in user replace their password. changePassword reads the three fields, checks the
 * old password by a sign-in, compares the new ones and applies ruleBreaches, gathering the
 * problems in one object. storePassword runs only when that object is empty, so a refused request
 * leaves the stored password as it was.
 */
#include "password_change_endpoint.h"

#include "common/error_texts.h"
#include "common/http_error.h"

#include "password_hasher.h"
#include "platform_caller.h"

namespace {

// Passwords taken as given: the platform never trims them.
std::optional<QString> passwordField(const Json &body, const char *field, Json &errors)
{
    // Returns nothing exactly when it has written an error for the field, so the caller can skip
    // its later checks on that field and keep this message.
    const auto found = body.find(field);
    if (found == body.end() || found->is_null()) {
        errors[field] = Json::array({error_texts::required});
        return std::nullopt;
    }
    if (!found->is_string()) {
        errors[field] = Json::array({error_texts::notString});
        return std::nullopt;
    }
    const QString text = json_value::text(*found);
    if (text.isEmpty()) {
        errors[field] = Json::array({error_texts::blank});
        return std::nullopt;
    }
    return text;
}

Json messages(const QStringList &texts)
{
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(text.toStdString());
    return array;
}

}  // namespace

PasswordChangeEndpoint::PasswordChangeEndpoint(StandinServer &server, SqliteDatabase &db,
                                               AccountStore &accounts, TokenStore &tokens)
    : m_server(server), m_db(db), m_accounts(accounts), m_tokens(tokens)
{
}

void PasswordChangeEndpoint::install()
{
    m_server.router().add({"POST"}, QStringLiteral("/api/account/password/"),
                          [this](const HttpRequest &request) { return changePassword(request); });
}

// Returns each breach, not just the first, and an empty list for an acceptable password. For
// username "ana", "Banana1" breaks two rules: it contains the name, ignoring case, and has 7
// characters. Length is counted in UTF-16 units, so a character outside the basic plane counts as
// two.
QStringList PasswordChangeEndpoint::ruleBreaches(const QString &password, const QString &username)
{
    static const QStringList common = {
        QStringLiteral("password"), QStringLiteral("password1"), QStringLiteral("12345678"),
        QStringLiteral("123456789"), QStringLiteral("qwerty123"), QStringLiteral("iloveyou"),
    };
    QStringList breaches;
    // An empty username has to be skipped because every string contains the empty string, which
    // would refuse all passwords.
    if (!username.isEmpty() && password.contains(username, Qt::CaseInsensitive))
        breaches.append(QStringLiteral("The password is too similar to the username."));
    if (password.size() < ShortestPassword)
        breaches.append(QStringLiteral("This password is too short. It must contain at least %1 characters.")
                            .arg(ShortestPassword));
    // Only the password is lowered, so entries in the list must be written in lower case to match.
    if (common.contains(password.toLower()))
        breaches.append(QStringLiteral("This password is too common."));
    // Starts false for an empty password, which the loop would otherwise leave marked as numeric.
    bool numeric = !password.isEmpty();
    for (const QChar c : password)
        numeric = numeric && c.isDigit();
    if (numeric)
        breaches.append(QStringLiteral("This password is entirely numeric."));
    return breaches;
}

HttpReply PasswordChangeEndpoint::changePassword(const HttpRequest &request)
{
    const PlatformCaller caller = PlatformCaller::signedIn(request, m_accounts, m_tokens);
    const Json body = request.jsonObjectBody();
    Json errors = Json::object();
    const std::optional<QString> old = passwordField(body, "old_password", errors);
    const std::optional<QString> first = passwordField(body, "new_password1", errors);
    const std::optional<QString> second = passwordField(body, "new_password2", errors);
    // A wrong old password is noted rather than thrown, so problems with the new one reach the
    // user in the same reply.
    if (old && !m_accounts.signIn(caller.user.username, *old))
        errors["old_password"] =
            Json::array({"Your old password was entered incorrectly. Please enter it again."});
    // The rules run only once both entries agree, so a mismatch is reported alone.
    if (first && second) {
        if (*first != *second) {
            errors["new_password2"] = Json::array({"The two password fields didn't match."});
        } else if (const QStringList breaches = ruleBreaches(*second, caller.user.username); !breaches.isEmpty()) {
            errors["new_password2"] = messages(breaches);
        }
    }
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);

    // With no errors recorded all three fields hold a value, so second can be dereferenced.
    storePassword(caller.user.id, *second);
    return HttpReply::detail(200, QStringLiteral("Password changed."));
}

void PasswordChangeEndpoint::storePassword(qint64 userId, const QString &password)
{
    // Kept the way AccountStore keeps every password: a salted digest, hex-encoded.
    const PasswordHasher::Digest digest = PasswordHasher::hash(password);
    // Salt and hash are replaced in one statement because a hash can only be checked with the salt
    // it was derived from.
    SqliteStatement statement = m_db.prepare("UPDATE users SET password_salt = ?, password_hash = ? WHERE id = ?");
    statement.bind(1, digest.salt.toHex()).bind(2, digest.hash.toHex()).bind(3, userId);
    statement.run();
}
