/*
 * Gives a local engine a signed grant, a cursor that moves when a business changes, a zip snapshot
 * of its records, and the replay of operations it queued. Each handler first turns the request's
 * credentials into a Caller through authorize; the bearer and the grant path both end in member,
 * which looks up the current role. From there the business, user and role come from that Caller.
 * Replay checks the whole command before it reaches the collection service, and runs it inside
 * idempotent under the command's id.
 */
#include "native_endpoints.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

#include "common/http_error.h"
#include "native/business_snapshot.h"
#include "native/native_grant.h"

#include "workspace_store.h"

namespace {

const QString NotProvided = QStringLiteral("Authentication credentials were not provided.");
const QString NoBusinessAccess = QStringLiteral("You do not have access to this business.");

HttpError unauthorized(const QString &text)
{
    HttpReply reply = HttpReply::detail(401, text);
    reply.withHeader("WWW-Authenticate", "Bearer realm=\"api\"");
    return HttpError(reply);
}

// A blank header trims to an empty string, which member and grantCaller both refuse with 403.
QString businessOf(const HttpRequest &request)
{
    return QString::fromUtf8(request.header("X-Business-ID")).trimmed();
}

// Checks the shape of a replayed command; the record rules are the collections' own.
Json commandErrors(const Json &command, const CollectionService &collections)
{
    // Problems are collected per field rather than thrown one by one, so a single reply names each
    // bad field. An empty object means the shape is right.
    Json errors = Json::object();
    // The id has to be a non-empty string because replay builds its idempotency key from it.
    const auto id = command.find("id");
    if (id == command.end() || !id->is_string() || id->get_ref<const std::string &>().empty())
        errors["id"] = Json::array({"A command id is required."});
    else if (id->get_ref<const std::string &>().size() > 100)
        errors["id"] = Json::array({"Ensure this field has no more than 100 characters."});

    const QString method = json_value::stringAt(command, "method");
    if (method != QLatin1String("POST") && method != QLatin1String("PUT") && method != QLatin1String("PATCH"))
        errors["method"] = Json::array({"Only POST, PUT and PATCH operations can be replayed."});

    // The path is split while still percent-encoded, so an encoded slash inside an id stays in its
    // segment. "/api/sales/" has two segments and goes with POST; "/api/sales/42/" has three and
    // goes with PUT or PATCH.
    const QUrl address(json_value::stringAt(command, "path"), QUrl::StrictMode);
    const QString path = address.path(QUrl::FullyEncoded);
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool collection = segments.size() == 2 && method == QLatin1String("POST");
    const bool record = segments.size() == 3 && method != QLatin1String("POST");
    // The "//" test is needed because SkipEmptyParts drops empty segments: "/api//sales/" would
    // otherwise count as two segments and pass. The kind is decoded only here, after the split,
    // for the lookup.
    if (!address.isValid() || !address.isRelative() || !path.startsWith(QLatin1String("/api/"))
        || !path.endsWith(QLatin1Char('/')) || path.contains(QLatin1String("//"))
        || !(collection || record)
        || !collections.has(QUrl::fromPercentEncoding(segments.value(1).toUtf8())))
        errors["path"] = Json::array({"Not a path of a record kind that can be replayed."});

    // Optional: absent and null both pass, and a string is not checked for being a date.
    const auto occurred = command.find("occurred_at");
    if (occurred != command.end() && !occurred->is_null() && !occurred->is_string())
        errors["occurred_at"] = Json::array({"Not a valid string."});
    // replayedBody reads this member with at() and may add an id to it, so it has to be present
    // and an object.
    const auto body = command.find("body");
    if (body == command.end() || !body->is_object())
        errors["body"] = Json::array({"The operation's body must be a JSON object."});
    return errors;
}

// The body a replayed command is applied with. A record the engine made keeps the id the engine
// gave it (the pk of the command's created entry): later operations of the queue name it, as a
// sale names the shift opened before it.
Json replayedBody(const Json &command)
{
    // Works on a copy, so the id is added to what gets applied and not to the command that
    // idempotent receives.
    Json body = command.at("body");
    if (json_value::stringAt(command, "method") != QLatin1String("POST") || body.contains("id"))
        return body;
    const Json &created = command.value("created", Json());
    if (!created.is_array() || created.empty() || !created.front().is_object())
        return body;
    // Only the first created entry supplies the id: with created [{"pk":"a1"},{"pk":"b2"}], a body
    // of {"total":5} becomes {"total":5,"id":"a1"}. A missing, empty or non-string pk leaves the
    // body as it was sent.
    const Json &pk = created.front().value("pk", Json());
    if (pk.is_string() && !pk.get_ref<const std::string &>().empty())
        body["id"] = pk;
    return body;
}

}  // namespace

// A blank signing key falls back to the built-in one. A lifetime counts only when it is a whole
// positive number of seconds: "900" is taken, while "0", "-5" and "1h" leave the default of 3600.
NativeEndpoints::Settings NativeEndpoints::Settings::fromEnvironment()
{
    Settings settings;
    settings.signingKey = qgetenv("TAVOLY_PLATFORM_SIGNING_KEY").trimmed();
    if (settings.signingKey.isEmpty())
        settings.signingKey = native_grant::DefaultPrivateKey;
    bool ok = false;
    const qint64 ttl = qEnvironmentVariable("TAVOLY_NATIVE_GRANT_TTL").toLongLong(&ok);
    if (ok && ttl > 0)
        settings.grantTtlSeconds = ttl;
    return settings;
}

// The public key is derived from m_settings, since the settings parameter has been moved from by
// then. Members are initialised in declaration order, so m_settings must stay declared before
// m_publicKey.
NativeEndpoints::NativeEndpoints(StandinServer &server, SqliteDatabase &db, AccountStore &accounts,
                                 TokenStore &tokens, RecordStore &records,
                                 CollectionService &collections, Settings settings)
    : m_server(server), m_db(db), m_accounts(accounts), m_tokens(tokens), m_records(records),
      m_collections(collections), m_settings(std::move(settings)),
      m_publicKey(native_grant::publicKeyOf(m_settings.signingKey))
{
}

// The handlers capture this, so the object has to outlive the router's use of these routes.
void NativeEndpoints::install()
{
    HttpRouter &router = m_server.router();
    router.add({"POST"}, QStringLiteral("/api/native/grant/"),
               [this](const HttpRequest &request) { return grant(request); });
    router.add({"GET"}, QStringLiteral("/api/native/revision/"),
               [this](const HttpRequest &request) { return revision(request); });
    router.add({"GET"}, QStringLiteral("/api/native/snapshot/"),
               [this](const HttpRequest &request) { return snapshot(request); });
    router.add({"POST"}, QStringLiteral("/api/native/replay/"),
               [this](const HttpRequest &request) { return replay(request); });
}

// --- who calls ----------------------------------------------------------------------------

NativeEndpoints::Caller NativeEndpoints::authorize(const HttpRequest &request, bool grantOnly) const
{
    // Authorization wins when both headers are sent, and a refused bearer token is not tried again
    // as a grant. With grantOnly the Authorization header is ignored, so a request that carries
    // nothing else ends in the 401 below.
    if (!grantOnly && request.hasHeader("Authorization"))
        return bearerCaller(request);
    if (request.hasHeader("X-Native-Grant"))
        return grantCaller(request);
    throw unauthorized(grantOnly ? QStringLiteral("Native permission was not provided.") : NotProvided);
}

NativeEndpoints::Caller NativeEndpoints::bearerCaller(const HttpRequest &request) const
{
    const QByteArray header = request.header("Authorization").trimmed();
    // Splitting on single spaces keeps empty parts, so two spaces between scheme and token give
    // three parts and are refused. The scheme matches in any letter case.
    const QList<QByteArray> parts = header.split(' ');
    if (parts.size() != 2 || parts.first().compare("Bearer", Qt::CaseInsensitive) != 0 || parts.at(1).isEmpty())
        throw unauthorized(QStringLiteral("Authorization header must contain two space-delimited values"));
    const std::optional<qint64> userId = m_tokens.userForAccess(QString::fromLatin1(parts.at(1)));
    if (!userId || !m_accounts.user(*userId))
        throw unauthorized(QStringLiteral("Given token not valid for any token type"));
    return member(businessOf(request), *userId);
}

// Nothing in the grant is used until verify has returned its payload. After that the business, the
// installation and the expiry must each fit this request. A grant that is unreadable or expired
// gets 401; one for another business or installation gets 403.
NativeEndpoints::Caller NativeEndpoints::grantCaller(const HttpRequest &request) const
{
    const std::optional<Json> grant = native_grant::fromHeader(request.header("X-Native-Grant"));
    const std::optional<Json> payload = grant ? native_grant::verify(*grant, m_publicKey) : std::nullopt;
    if (!payload)
        throw unauthorized(QStringLiteral("Native permission is not valid."));
    const QString business = businessOf(request);
    // The header's business must equal the signed one exactly. The separate empty test keeps a
    // blank header from matching an empty business in the payload.
    if (business.isEmpty() || json_value::stringAt(*payload, "business") != business)
        throw HttpError::detail(403, QStringLiteral("This native permission is for another business."));
    // The grant holds a digest of the installation token, not the token, so the header's token is
    // digested the same way before comparing. A malformed token already ends in 400 here.
    const QByteArray token = installationToken(request);
    if (json_value::stringAt(*payload, "installation") != native_grant::installationDigest(token))
        throw HttpError::detail(403, QStringLiteral("This native permission is for another installation."));
    // Both sides are milliseconds, and a grant is over at the very moment it names: with
    // expires_at 5000 it is accepted at 4999 and refused at 5000. A missing or non-integer expiry
    // is refused too.
    const Json &expires = payload->value("expires_at", Json());
    if (!expires.is_number_integer() || expires.get<qint64>() <= m_server.clock().nowMs())
        throw unauthorized(QStringLiteral("Native permission has expired."));
    const Json &user = payload->value("user", Json());
    if (!user.is_number_integer())
        throw unauthorized(QStringLiteral("Native permission is not valid."));
    // Access taken away since the grant was issued ends it at once.
    return member(business, user.get<qint64>());
}

// The role is read from the accounts on each call, not from the grant's own role entry, so a
// changed role applies to grants already issued. No business, no role and no such user all get the
// same 403.
NativeEndpoints::Caller NativeEndpoints::member(const QString &business, qint64 userId) const
{
    const std::optional<QString> role = business.isEmpty() ? std::nullopt : m_accounts.roleIn(business, userId);
    const std::optional<PlatformUser> user = m_accounts.user(userId);
    if (!role || !user)
        throw HttpError::detail(403, NoBusinessAccess);
    return Caller{business, userId, user->username, *role};
}

// Returns the token as sent apart from outer whitespace, with its letter case kept; anything but
// 64 hexadecimal digits throws 400.
QByteArray NativeEndpoints::installationToken(const HttpRequest &request) const
{
    static const QRegularExpression tokenPattern(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QByteArray token = request.header("X-Device-Token").trimmed();
    if (!tokenPattern.match(QString::fromLatin1(token)).hasMatch())
        throw HttpError::detail(400, QStringLiteral("The installation token (X-Device-Token) must be 64 hexadecimal characters."));
    return token;
}

// --- the business's records ----------------------------------------------------------------

QStringList NativeEndpoints::kindsOf(const QString &business) const
{
    // Kinds come from the rows the business has, so a kind without rows is left out. The loop then
    // drops kinds the collection service does not have or the snapshot does not treat as plain.
    SqliteStatement statement =
        m_db.prepare("SELECT DISTINCT kind FROM records WHERE business = ? ORDER BY kind");
    statement.bind(1, business);
    QStringList kinds;
    while (statement.step()) {
        const QString kind = statement.text(0);
        if (m_collections.has(kind) && BusinessSnapshot::isPlainKind(kind))
            kinds.append(kind);
    }
    return kinds;
}

// The result is 64 hexadecimal characters that can only be compared for equality; it does not tell
// which of two states is newer.
QString NativeEndpoints::cursorOf(const QString &business) const
{
    // Any change the business sees, whichever endpoint made it, moves the cursor: every record
    // write counts, and the workspace map is read as it is.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The newlines keep neighbouring values apart: without them business "a1" at count 2 and
    // business "a" at count 12 would both begin with "a12".
    digest.addData(business.toUtf8());
    digest.addData(QByteArrayView("\n"));
    digest.addData(QByteArray::number(m_records.changeCount(business)));
    digest.addData(QByteArrayView("\n"));
    digest.addData(json_value::toBytes(WorkspaceStore(m_db, m_records).workspaceMap(business)));
    return QString::fromLatin1(digest.result().toHex());
}

// --- endpoints ----------------------------------------------------------------------------

HttpReply NativeEndpoints::grant(const HttpRequest &request)
{
    // A grant is accepted here as well as a bearer token, so an engine can trade a grant that
    // still runs for one whose lifetime starts now.
    const Caller caller = authorize(request, false);
    // Checked before anything is recorded, so a malformed token leaves no installation behind.
    const QByteArray token = installationToken(request);
    m_accounts.recordInstallation(token, caller.business, caller.user, m_server.clock().nowText());
    return HttpReply::json(200, signedGrant(caller, token));
}

// grantCaller reads business, installation, expires_at and user back under these names, so both
// places must change together. Times are milliseconds and the lifetime is in seconds: 3600 puts
// expires_at 3600000 after issued_at.
Json NativeEndpoints::signedGrant(const Caller &caller, const QByteArray &token) const
{
    const qint64 now = m_server.clock().nowMs();
    Json payload = Json::object();
    payload["business"] = caller.business.toStdString();
    payload["installation"] = native_grant::installationDigest(token).toStdString();
    payload["user"] = caller.user;
    payload["role"] = caller.role.toStdString();
    payload["issued_at"] = now;
    payload["expires_at"] = now + m_settings.grantTtlSeconds * 1000;
    return native_grant::sign(payload, m_settings.signingKey);
}

// Uses the same cursorOf as the snapshot's manifest, so an engine can compare the two to learn
// whether its copy is still current.
HttpReply NativeEndpoints::revision(const HttpRequest &request)
{
    const Caller caller = authorize(request, false);
    Json reply = Json::object();
    reply["cursor"] = cursorOf(caller.business).toStdString();
    return HttpReply::json(200, reply);
}

// The device token is optional here, but one that is present and malformed fails the whole
// snapshot with 400.
HttpReply NativeEndpoints::snapshot(const HttpRequest &request)
{
    const Caller caller = authorize(request, false);
    BusinessSnapshot snapshot;
    Json business = Json::object();
    business["id"] = caller.business.toStdString();
    // Name and currency come from the user's own list of businesses; with no matching entry the
    // manifest carries the id alone.
    for (const Json &entry : m_accounts.businessesOf(caller.user)) {
        if (json_value::stringAt(entry, "id") == caller.business) {
            business["name"] = entry.value("name", Json());
            business["currency"] = entry.value("currency", Json());
        }
    }
    Json member = Json::object();
    member["user"] = caller.user;
    member["role"] = caller.role.toStdString();
    member["username"] = caller.username.toStdString();
    snapshot.manifest["format"] = BusinessSnapshot::Format;
    snapshot.manifest["business"] = business;
    // Taken before the records are read: a write landing in between would leave an older cursor
    // beside newer records, which the next revision shows as a change. The reverse order could
    // hide that write.
    snapshot.manifest["cursor"] = cursorOf(caller.business).toStdString();
    snapshot.manifest["members"] = Json::array({member});
    snapshot.manifest["exported_at"] = m_server.clock().nowText().toStdString();
    snapshot.manifest["workspace"] = WorkspaceStore(m_db, m_records).workspaceMap(caller.business);
    // An engine that starts from this snapshot may sync at once: it comes with its grant.
    if (request.hasHeader("X-Device-Token"))
        snapshot.manifest["grant"] = signedGrant(caller, installationToken(request));
    for (const QString &kind : kindsOf(caller.business))
        snapshot.kinds.append({kind, m_records.arrayText(caller.business, kind)});
    return HttpReply(200, snapshot.toArchive(), "application/zip")
        .withHeader("Content-Disposition", "attachment; filename=\"TAVOLY_snapshot.zip\"");
}

HttpReply NativeEndpoints::replay(const HttpRequest &request)
{
    const Caller caller = authorize(request, true);
    const Json command = request.jsonObjectBody();
    const Json errors = commandErrors(command, m_collections);
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);

    // The actor is the user named by the grant, whatever the command itself says.
    RequestScope scope;
    scope.business = caller.business;
    scope.actor["id"] = caller.user;
    scope.actor["username"] = caller.username.toStdString();
    scope.actor["role"] = caller.role.toStdString();

    const QString commandId = json_value::stringAt(command, "id");
    const QString method = json_value::stringAt(command, "method");
    const QString path = json_value::stringAt(command, "path");
    // The same command sent again (its acknowledgement was lost) gets the first answer.
    return m_collections.idempotent(scope, request, command, QStringLiteral("native-command:") + commandId, [&] {
        // The operation is rebuilt as a request of its own, so create and update receive it in the
        // form of a direct call.
        const HttpRequest operation = HttpRequest::make(method.toLatin1(), path, {},
                                                        json_value::toBytes(replayedBody(command)));
        const QStringList segments = operation.segments();
        const QString kind = segments.value(1);
        // commandErrors let only three methods through, so anything but POST is PUT or PATCH here;
        // the last argument tells update which of them it is.
        const HttpReply applied = method == QLatin1String("POST")
                                      ? m_collections.create(scope, kind, operation)
                                      : m_collections.update(scope, kind, segments.value(2), operation,
                                                             method == QLatin1String("PATCH"));
        // An exception from create or update leaves the lambda before this point, so "applied" is
        // reported only after the call returned. The outer status is 200 and the operation's own
        // goes into result_status: a create answered with 201 shows 201 there.
        Json reply = Json::object();
        reply["id"] = commandId.toStdString();
        reply["status"] = "applied";
        reply["method"] = method.toStdString();
        reply["path"] = path.toStdString();
        reply["result_status"] = applied.status();
        reply["result"] = Json::parse(applied.body().constBegin(), applied.body().constEnd(), nullptr, false);
        return HttpReply::json(200, reply);
    });
}
