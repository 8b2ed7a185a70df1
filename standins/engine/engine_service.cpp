/*
 * Serves one business from a local database copy and queues its accepted writes as commands for
 * the cloud. Control requests feed it: a snapshot becomes a workspace file, a grant becomes
 * journal values, and queue, ack and error let the application work through the commands. Reads go
 * straight to the workspace's collections, while a write passes through the idempotency layer to
 * perform, which stores the record, takes a new sale off the stock and enqueues the command. The
 * journal remembers which workspace file is current, so a restart can reopen it. Until a workspace
 * is open, the paths that need one answer 503.
 */
#include "engine_service.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include "common/http_error.h"
#include "engine_receipts.h"
#include "engine_workspace_map.h"
#include "exact_quantity.h"
#include "native/native_grant.h"
#include "native/snapshot_archive.h"
#include "platform/checkout_sale.h"
#include "platform/receipt_data_builder.h"
#include "platform/serial_unit_list.h"

namespace {

// Names of the values kept in the journal. The workspace value is a file name relative to the
// state folder, and the generation is a decimal count that goes up by one with each replaced
// workspace.
constexpr const char *WorkspaceFileKey = "workspace_file";
constexpr const char *WorkspaceGenerationKey = "workspace_generation";
constexpr const char *GrantKey = "grant";
constexpr const char *GrantUserKey = "grant_user";
constexpr const char *GrantRoleKey = "grant_role";
constexpr const char *DenialKey = "denial";

// Compares every byte whatever the first difference, so the time taken tells nothing.
bool sameSecret(const QByteArray &given, const QByteArray &expected)
{
    // The loop below uses one index for both arrays, so the lengths must match first.
    if (given.size() != expected.size())
        return false;
    // XOR gives zero only for equal bytes and OR keeps each bit once set, so a mismatch at any
    // position leaves the result non-zero.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given.at(i) ^ expected.at(i));
    return difference == 0;
}

// The model name of a record kind, as the cloud's record entries name it ("pos.sale").
QString modelOf(const QString &kind)
{
    // The longer endings are tested before the plain "s", which they end in too: "branches" gives
    // "pos.branch", where the last rule alone would give "pos.branche".
    if (kind.endsWith(QLatin1String("ches")) || kind.endsWith(QLatin1String("shes")))
        return QStringLiteral("pos.") + kind.chopped(2);
    // "categories" loses three letters and gains a "y": "pos.category".
    if (kind.endsWith(QLatin1String("ies")))
        return QStringLiteral("pos.") + kind.chopped(3) + QLatin1Char('y');
    if (kind.endsWith(QLatin1Char('s')))
        return QStringLiteral("pos.") + kind.chopped(1);
    // A kind without a plural ending stays whole, so "stock" gives "pos.stock", the same name
    // takeSaleOffStock writes out itself.
    return QStringLiteral("pos.") + kind;
}

// Splits a record into its id, as pk, and the remaining fields. A record without an id gets a null
// pk.
Json entry(const QString &kind, const Json &record)
{
    Json fields = record;
    fields.erase("id");
    Json out = Json::object();
    out["model"] = modelOf(kind).toStdString();
    out["pk"] = record.value("id", Json());
    out["fields"] = std::move(fields);
    return out;
}

// SQLite keeps recent commits in the "-wal" file beside the database, so the side files must go
// with the main one, or a new database under the same name could meet them.
void removeDatabaseFiles(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

// A missing text becomes JSON null, so the key still appears in the answer.
Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json();
}

// A sale's lines must be readable before anything is stored, so a refused sale changes nothing.
void checkSaleLines(const Json &body)
{
    const Json &lines = body.value("lines", Json());
    if (!lines.is_array())
        return;  // the collection's own rules answer this one
    for (const Json &line : lines) {
        // find runs only on an object. For any other line the iterator stays unset, and the first
        // test of the condition below ends it before the iterator is used.
        const auto quantity = line.is_object() ? line.find("quantity") : Json::const_iterator();
        // The quantity may be a JSON integer or plain decimal text: 2 and "1.5" pass, while the
        // JSON number 1.5 and the text "1e3" are refused.
        if (!line.is_object() || quantity == line.end() || !ExactQuantity::from(*quantity)) {
            Json errors = Json::object();
            errors["lines"] = Json::array({"Each line needs a valid quantity."});
            throw HttpError::fieldErrors(errors);
        }
    }
}

}  // namespace

// Members are built in the order the class declares them, so m_handshake must stay ahead of
// m_journal and m_cloud, which read it here. m_workspace is declared after m_journal and so is
// destroyed before it, which matters because it is given the journal's outcomes by reference.
EngineService::EngineService(StandinServer &server, EngineHandshake handshake, EngineTestSwitches switches)
    : m_server(server), m_handshake(std::move(handshake)), m_switches(std::move(switches)),
      m_journal(QDir(m_handshake.stateFolder).filePath(QStringLiteral("engine.sqlite3"))),
      m_cloud(m_handshake.cloud)
{
    // A copy kept from an earlier run serves at once, without a connection.
    const std::optional<QString> file = m_journal.value(WorkspaceFileKey);
    // The file is looked for first, because opening a path that does not exist would make a new,
    // empty database there.
    if (file && QFile::exists(QDir(m_handshake.stateFolder).filePath(*file)))
        openWorkspace(*file);
}

void EngineService::openWorkspace(const QString &fileName)
{
    // The old workspace is closed before the next is built, so the two are never open together. If
    // the construction throws, m_workspace stays empty and workspace() answers 503.
    m_workspace.reset();
    m_workspace = std::make_unique<EngineWorkspace>(QDir(m_handshake.stateFolder).filePath(fileName),
                                                    m_journal.outcomes(), m_server.clock());
    // The settings belong to the workspace's own collections, so they have to be set again for
    // each one opened.
    m_workspace->collections().settings().pageSize = m_switches.pageSize;
}

void EngineService::install()
{
    HttpRouter &router = m_server.router();
    // This helper is used only inside install and may capture by reference. The handler it
    // registers is called later, so that one copies the member pointer and this, and the service
    // must outlive the router's use of it.
    const auto control = [&](const QList<QByteArray> &methods, const char *path,
                             HttpReply (EngineService::*handler)(const HttpRequest &)) {
        StandinServer::addControlRoute(router, methods, QString::fromLatin1(path),
                                       [this, handler](const HttpRequest &request) {
                                           checkLocal(request);
                                           return (this->*handler)(request);
                                       });
    };
    control({"GET"}, "/native-control/state", &EngineService::state);
    control({"POST"}, "/native-control/grant", &EngineService::acceptGrant);
    control({"POST"}, "/native-control/snapshot", &EngineService::replaceWorkspace);
    control({"GET"}, "/native-control/queue", &EngineService::queue);
    control({"POST"}, "/native-control/ack", &EngineService::acknowledge);
    control({"POST"}, "/native-control/error", &EngineService::recordError);
    control({"POST"}, "/native-control/deny", &EngineService::deny);

    router.add({"GET"}, QStringLiteral("/api/industry/workspace/"), [this](const HttpRequest &request) {
        checkLocal(request);
        return engine_workspace_map::reply(workspace().manifest());
    });
    // Before the first snapshot every kind is "known", so the caller hears that the workspace
    // is not ready rather than that the path does not exist.
    const RouteCheck known = [this](const QHash<QString, QString> &params) {
        return !m_workspace || m_workspace->collections().has(params.value(QStringLiteral("kind")));
    };
    const RouteHandler serve = [this](const HttpRequest &request) {
        checkLocal(request);
        return request.method() == "GET" ? read(request) : write(request);
    };
    // The receipt paths come first: "receipt-profile" is no sale id.
    router.add({"GET"}, QStringLiteral("/api/sales/receipt-profile/"), [this](const HttpRequest &request) {
        checkLocal(request);
        return HttpReply::json(200, engine_receipts::profile(workspace(), m_handshake.business));
    });
    router.add({"GET"}, QStringLiteral("/api/sales/{id}/receipt-data/"), [this](const HttpRequest &request) {
        checkLocal(request);
        return HttpReply::json(200, engine_receipts::receiptData(workspace(), m_handshake.business,
                                                                 request.param(QStringLiteral("id"))));
    });
    router.add({"GET", "POST"}, QStringLiteral("/api/{kind}/"), serve, known);
    router.add({"GET", "PUT", "PATCH"}, QStringLiteral("/api/{kind}/{id}/"), serve, known);
    router.add({"GET"}, QString::fromLatin1(SerialUnitList::Path), [this](const HttpRequest &request) {
        checkLocal(request);
        EngineWorkspace &copy = workspace();
        return SerialUnitList::list(copy.records(), copy.collections().settings(), m_server.baseUrl(), scope(),
                                    request);
    });
    // The forwarder receives the secret check as a callback, since checkLocal is private to this
    // class.
    m_cloud.install(m_server, [this](const HttpRequest &request) { checkLocal(request); });
}

// Throws instead of returning a result, so a handler that calls it first does no work for a
// refused request. An absent header gives 401 and a wrong value 403.
void EngineService::checkLocal(const HttpRequest &request) const
{
    if (!request.hasHeader("X-Native-Local"))
        throw HttpError::detail(401, QStringLiteral("Local engine credentials were not provided."));
    if (!sameSecret(request.header("X-Native-Local"), m_handshake.localSecret))
        throw HttpError::detail(403, QStringLiteral("Local engine credentials are not valid."));
}

// The reference holds only until openWorkspace replaces the object, so fetch it anew for each
// request and do not keep it.
EngineWorkspace &EngineService::workspace()
{
    if (!m_workspace)
        throw HttpError::detail(503, QStringLiteral("The local workspace is not ready."));
    return *m_workspace;
}

// A grant for the signed-in user outranks the snapshot's member list. With no grant, or one for
// another user, the members are searched, and no match means no role.
std::optional<QString> EngineService::role() const
{
    const std::optional<QString> grantUser = m_journal.value(GrantUserKey);
    // adoptGrant stores the user as JSON text: the number 7 is kept as "7" and read back as 7,
    // whereas a JSON string would keep its quotes and read as 0.
    if (grantUser && grantUser->toLongLong() == m_handshake.user)
        return m_journal.value(GrantRoleKey);
    if (!m_workspace)
        return std::nullopt;
    for (const Json &member : m_workspace->manifest().value("members", Json::array())) {
        // A malformed member is passed over. The checks also protect the at() call below, which
        // throws when the key is missing.
        if (member.is_object() && member.value("user", Json()) == Json(m_handshake.user)
            && member.value("role", Json()).is_string())
            return json_value::text(member.at("role"));
    }
    return std::nullopt;
}

// Built anew for each request, so a grant or snapshot accepted in between counts from the next
// request on.
RequestScope EngineService::scope() const
{
    RequestScope scope;
    scope.business = m_handshake.business;
    scope.actor["id"] = m_handshake.user;
    // Stays null unless the manifest gives this user a text name. The workspace's create step then
    // leaves user_name out of a sale.
    scope.actor["username"] = nullptr;
    if (m_workspace) {
        // The snapshot names the signed-in member: the name that signs receipts made here.
        for (const Json &member : m_workspace->manifest().value("members", Json::array())) {
            if (member.is_object() && member.value("user", Json()) == Json(m_handshake.user)
                && member.value("username", Json()).is_string())
                scope.actor["username"] = member.at("username");
        }
    }
    scope.actor["role"] = textOrNull(role());
    return scope;
}

// Also the answer of the control calls that change something, so the caller sees the new state
// without asking again.
Json EngineService::stateMap() const
{
    Json state = Json::object();
    state["ready"] = m_workspace != nullptr;
    state["role"] = textOrNull(role());
    state["has_database"] = m_workspace != nullptr;
    state["total_pending"] = m_journal.pendingCount();
    // Null stands both for no workspace and for a manifest without a cursor.
    state["cursor"] = m_workspace ? m_workspace->manifest().value("cursor", Json()) : Json();
    state["business"] = m_handshake.business.toStdString();
    state["denied"] = textOrNull(m_journal.value(DenialKey));
    state["engine"] = "TAVOLY stand-in engine";
    if (m_switches.echoHandshake) {
        Json keys = Json::array();
        for (const QString &key : m_handshake.keys)
            keys.push_back(key.toStdString());
        state["handshake_keys"] = std::move(keys);
    }
    return state;
}

// --- control ------------------------------------------------------------------------------

HttpReply EngineService::state(const HttpRequest &)
{
    return HttpReply::json(200, stateMap());
}

HttpReply EngineService::acceptGrant(const HttpRequest &request)
{
    if (!adoptGrant(request.jsonObjectBody()))
        throw HttpError::detail(400, QStringLiteral("The grant is not valid for this engine."));
    return HttpReply::json(200, stateMap());
}

// Checks everything before the first write, so a refused grant leaves the earlier grant, role and
// denial in place. The payload must verify against the public key, name this business and carry
// the digest of this device's token, so a correctly signed grant for another installation is
// refused as well.
bool EngineService::adoptGrant(const Json &grant)
{
    std::optional<Json> payload;
    try {
        payload = native_grant::verify(grant, m_handshake.publicKey);
    } catch (const native_grant::KeyError &) {
        return false;  // the public key given at start-up is not a key
    }
    if (!payload || json_value::stringAt(*payload, "business") != m_handshake.business
        || json_value::stringAt(*payload, "installation")
               != native_grant::installationDigest(m_handshake.deviceToken))
        return false;
    // The whole grant is kept for queue to hand out, while user and role are stored apart so that
    // role() need not verify it again.
    m_journal.setValue(GrantKey, json_value::toText(grant));
    m_journal.setValue(GrantUserKey, json_value::toText(payload->value("user", Json())));
    m_journal.setValue(GrantRoleKey, json_value::stringAt(*payload, "role"));
    // An accepted grant lifts an earlier denial. deny writes the same value, so whichever comes
    // later counts.
    m_journal.setValue(DenialKey, std::nullopt);
    return true;
}

// Works in a fixed order: build the new file, open it, record it, and delete the old one last. A
// failure up to the end of the build leaves the current workspace serving.
HttpReply EngineService::replaceWorkspace(const HttpRequest &request)
{
    // The local copy already shows the effect of queued commands, which a new snapshot may lack,
    // so swapping now could make them vanish from view.
    if (m_journal.pendingCount() > 0)
        throw HttpError::detail(409, QStringLiteral("Operations are still queued; the workspace was not replaced."));
    BusinessSnapshot snapshot;
    try {
        snapshot = BusinessSnapshot::fromArchive(request.body());
    } catch (const snapshot_archive::ArchiveError &error) {
        throw HttpError::detail(400, QStringLiteral("The snapshot could not be read: ") + QString::fromUtf8(error.what()));
    }
    if (json_value::stringAt(snapshot.manifest.value("business", Json()), "id") != m_handshake.business)
        throw HttpError::detail(400, QStringLiteral("The snapshot is of another business."));

    // The first snapshot gives 1 and "workspace-1.sqlite3"; with 4 stored, the next is 5.
    const qint64 generation = m_journal.value(WorkspaceGenerationKey).value_or(QStringLiteral("0")).toLongLong() + 1;
    const QString fileName = QStringLiteral("workspace-%1.sqlite3").arg(generation);
    const QString path = QDir(m_handshake.stateFolder).filePath(fileName);
    // The generation is stored only after success, so a failed or interrupted import leads to the
    // same name again, and its leftovers must go first.
    removeDatabaseFiles(path);
    try {
        EngineWorkspace::create(path, snapshot);
    } catch (const SqliteError &error) {
        removeDatabaseFiles(path);
        throw HttpError::detail(400, QStringLiteral("The snapshot could not be stored: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        // An HttpError from create, such as the one for a record without an id, comes through here
        // and keeps its own status.
        removeDatabaseFiles(path);
        throw;
    }

    // Read now, because the journal entry is overwritten below.
    const std::optional<QString> previous = m_journal.value(WorkspaceFileKey);
    openWorkspace(fileName);
    // Recorded only once the new file has opened and before the old one is removed, so a stop at
    // any point between leaves the journal naming a file that exists.
    m_journal.setValue(WorkspaceFileKey, fileName);
    m_journal.setValue(WorkspaceGenerationKey, QString::number(generation));
    if (previous && *previous != fileName)
        removeDatabaseFiles(QDir(m_handshake.stateFolder).filePath(*previous));
    // A grant that does not fit this engine is left out; the next activation brings one.
    if (snapshot.manifest.contains("grant"))
        adoptGrant(snapshot.manifest.at("grant"));
    return HttpReply::json(200, stateMap());
}

HttpReply EngineService::queue(const HttpRequest &)
{
    Json rows = Json::array();
    for (const QueuedCommand &row : m_journal.rows()) {
        Json out = Json::object();
        out["command"] = row.command;
        out["error"] = textOrNull(row.error);
        rows.push_back(std::move(out));
    }
    const std::optional<QString> grant = m_journal.value(GrantKey);
    Json reply = Json::object();
    // The journal holds the grant as text; parsing it sends an object rather than a quoted string.
    reply["grant"] = grant ? Json::parse(grant->toStdString()) : Json();
    reply["rows"] = std::move(rows);
    return HttpReply::json(200, reply);
}

HttpReply EngineService::acknowledge(const HttpRequest &request)
{
    const QString id = json_value::stringAt(request.jsonObjectBody(), "id");
    if (id.isEmpty())
        throw HttpError::detail(400, QStringLiteral("The acknowledgement names no queued operation."));
    // With keepAcked the caller gets the usual answer but the command stays queued, so
    // replaceWorkspace goes on answering 409.
    if (!m_switches.keepAcked)
        m_journal.acknowledge(id);
    return HttpReply::json(200, stateMap());
}

HttpReply EngineService::recordError(const HttpRequest &request)
{
    const Json body = request.jsonObjectBody();
    const QString id = json_value::stringAt(body, "id");
    // The error must be a text, though it may be empty; a missing or null one is refused.
    if (id.isEmpty() || !body.value("error", Json()).is_string())
        throw HttpError::detail(400, QStringLiteral("An error needs the operation's id and a text."));
    if (!m_journal.recordError(id, json_value::stringAt(body, "error")))
        throw HttpError::detail(404, QStringLiteral("Nothing is queued under this id."));
    return HttpReply::json(200, stateMap());
}

HttpReply EngineService::deny(const HttpRequest &request)
{
    const QString reason = json_value::stringAt(request.jsonObjectBody(), "reason");
    // The reason shows as "denied" in the state until an accepted grant clears it.
    m_journal.setValue(DenialKey, reason.isEmpty() ? QStringLiteral("Access denied.") : reason);
    return HttpReply::json(200, stateMap());
}

// --- the business's REST paths ------------------------------------------------------------

HttpReply EngineService::read(const HttpRequest &request)
{
    EngineWorkspace &copy = workspace();
    const QString kind = request.param(QStringLiteral("kind"));
    const QString id = request.param(QStringLiteral("id"));
    // The list route has no id parameter, and that alone tells a list from a single record.
    return id.isEmpty() ? copy.collections().list(scope(), kind, request)
                        : copy.collections().get(scope(), kind, id);
}

// Runs perform inside the collections' idempotent call. The outcomes are kept with the journal and
// not in the workspace file, so a request id is still known after the workspace has been replaced.
HttpReply EngineService::write(const HttpRequest &request)
{
    EngineWorkspace &copy = workspace();
    // One scope serves the idempotency check, the write and the receipt, so all three see the same
    // actor.
    const RequestScope actor = scope();
    const Json body = request.jsonObjectBody();
    const QString requestId = QString::fromUtf8(request.header("X-Native-Request")).trimmed();
    // A header of "42" becomes the key "native-request:42".
    const QString key = requestId.isEmpty() ? QString() : QStringLiteral("native-request:") + requestId;
    const HttpReply reply = copy.collections().idempotent(actor, request, body, key,
                                                          [&] { return perform(copy, actor, request, body); });
    // The receipt is added after idempotent has returned, so a repeated write passes through this
    // step as well. The callback refers to locals of this method and must not be kept beyond the
    // call.
    return withInlineReceipt(request, reply, [&copy, &actor](const QString &saleId) {
        return engine_receipts::receiptData(copy, actor.business, saleId);
    });
}

// Stores the write locally, then queues a command with the body, the records as they were and the
// records created. An exception in any step skips the enqueue, so a refused write sends nothing to
// the cloud.
HttpReply EngineService::perform(EngineWorkspace &copy, const RequestScope &actor, const HttpRequest &request,
                                 const Json &body)
{
    const QString kind = request.param(QStringLiteral("kind"));
    const QString id = request.param(QStringLiteral("id"));
    // Only a newly posted sale moves stock; a PUT or PATCH of a sale does not.
    const bool isSale = kind == QLatin1String("sales") && request.method() == "POST";
    if (isSale) {
        // Has to come before create: takeSaleOffStock passes over a line whose quantity it cannot
        // read, so such a sale would be stored with its stock unchanged.
        checkSaleLines(body);
        if (const Json errors = checkout_sale::unknownProducts(body, copy.records(), actor.business); !errors.empty())
            throw HttpError::fieldErrors(errors);
    }

    Json before = Json::array();
    Json created = Json::array();
    HttpReply reply;
    if (request.method() == "POST") {
        reply = copy.collections().create(actor, kind, request);
    } else {
        // Must be read before update overwrites the record. If there is none, the list stays empty
        // and update decides the answer.
        if (const std::optional<Json> previous = copy.records().find(actor.business, kind, id))
            before.push_back(entry(kind, *previous));
        reply = copy.collections().update(actor, kind, id, request, request.method() == "PATCH");
    }
    // The same record sent again under its own id: it was queued the first time.
    for (const auto &[name, value] : reply.headers()) {
        // Returning here skips both the stock and the queue, so a sale sent twice is taken off
        // once. HTTP header names ignore case, hence the comparison.
        if (name.compare("X-Idempotent-Replay", Qt::CaseInsensitive) == 0)
            return reply;
    }

    // Taken from the reply and not the body, because create steps can add fields, as they do with
    // a sale's user.
    const Json record = Json::parse(reply.body().constBegin(), reply.body().constEnd());
    if (request.method() == "POST")
        created.push_back(entry(kind, record));
    if (isSale) {
        for (Json &stock : takeSaleOffStock(copy, record))
            before.push_back(std::move(stock));
    }

    Json command = Json::object();
    // The command's own id, separate from X-Native-Request; ack and error name the command by it.
    command["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    command["method"] = request.method().toStdString();
    command["path"] = request.path().toStdString();
    command["occurred_at"] = m_server.clock().nowText().toStdString();
    command["body"] = body;
    command["before"] = std::move(before);
    command["created"] = std::move(created);
    // Comes last because the stock step above still adds to the before list.
    m_journal.enqueue(command);
    return reply;
}

// Takes each line off the stock row of the sale's branch and returns the rows as they were. A line
// without a product, a readable quantity or a matching row is passed over; no row is created, and
// a quantity may fall below zero.
Json EngineService::takeSaleOffStock(EngineWorkspace &copy, const Json &sale)
{
    Json before = Json::array();
    const QString branch = json_value::stringAt(sale, "branch");
    if (branch.isEmpty())
        return before;
    // One transaction spans all lines, so the stock moves for the whole sale or not at all.
    SqliteTransaction transaction(copy.db());
    for (const Json &line : sale.value("lines", Json::array())) {
        const QString product = json_value::stringAt(line, "product");
        const std::optional<ExactQuantity> sold = ExactQuantity::from(line.value("quantity", Json()));
        if (product.isEmpty() || !sold)
            continue;
        // Read anew for each line, so two lines of one product add up: 10 held, less 2 and then 3,
        // leaves 5, and the returned entries show 10 and 8.
        const QList<Json> rows = copy.records().list(
            m_handshake.business, QStringLiteral("stock"),
            {{QStringLiteral("branch"), branch}, {QStringLiteral("product"), product}}, 0, 1);
        if (rows.isEmpty())
            continue;
        Json stock = rows.first();
        const std::optional<ExactQuantity> held = ExactQuantity::from(stock.value("quantity", Json()));
        if (!held)
            continue;
        // Copied before the quantity changes below. Unlike entry(), this carries just three fields
        // of the record.
        Json fields = Json::object();
        fields["product"] = stock.value("product", Json());
        fields["branch"] = stock.value("branch", Json());
        fields["quantity"] = stock.value("quantity", Json());
        Json previous = Json::object();
        previous["model"] = "pos.stock";
        previous["pk"] = stock.value("id", Json());
        previous["fields"] = std::move(fields);
        before.push_back(std::move(previous));

        // Stored as text with the finer of the two precisions: "24.000" less "1.5" gives "22.500".
        stock["quantity"] = held->minus(*sold).text().toStdString();
        // A row without a revision counts as 0 and becomes 1.
        stock["revision"] = stock.value("revision", 0LL) + 1;
        copy.records().replace(m_handshake.business, QStringLiteral("stock"), json_value::stringAt(stock, "id"), stock);
    }
    transaction.commit();
    return before;
}
