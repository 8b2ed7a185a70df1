/*
 * Closes shifts, manages staff accounts and approves expenses, each as a single request that moves
 * a stored record from one state to the next. The handlers resolve the caller's scope, open a
 * transaction, load the record, check its state, write it back whole with a higher revision, add
 * an audit entry and commit. A refusal is thrown, so it leaves before commit() is reached. Staff
 * changes touch two places, the staff record and the account's membership in the business, and
 * both have to be written in the same handler to stay in step.
 */
#pragma GCC diagnostic ignored "-Wrestrict"

#include "record_action_endpoints.h"

#include <QUuid>

#include "audit_log.h"
#include "common/error_texts.h"
#include "records_write.h"
#include "platform/sale_amount.h"
#include "stock_ledger.h"

using records_write::s;

namespace {

// The match is exact and case-sensitive, so "Employee" is refused. The values also steer other
// code here: branchesOf() lets only "administrator" go without a branch, and removeAccess() works
// only on "employee".
const QStringList Roles = {QStringLiteral("administrator"), QStringLiteral("supervisor"), QStringLiteral("employee")};

}  // namespace

// The handlers capture this, so the object has to outlive the router it is installed in.
void RecordActionEndpoints::install(HttpRouter &router)
{
    router.add({"POST"}, QStringLiteral("/api/shifts/{id}/close/"),
               [this](const HttpRequest &request) { return closeShift(request); });
    router.add({"POST"}, QStringLiteral("/api/staff/"), [this](const HttpRequest &request) { return createStaff(request); });
    router.add({"PATCH"}, QStringLiteral("/api/staff/{id}/"),
               [this](const HttpRequest &request) { return updateStaff(request); });
    router.add({"POST"}, QStringLiteral("/api/staff/{id}/remove-access/"),
               [this](const HttpRequest &request) { return removeAccess(request); });
    router.add({"POST"}, QStringLiteral("/api/expenses/{id}/approve/"),
               [this](const HttpRequest &request) { return approveExpense(request); });
}

// Builds the full record from its arguments without touching the database; the caller inserts it.
// The username fills both user_name and name.
Json RecordActionEndpoints::staffRecord(const QString &id, const PlatformUser &user, const QString &role,
                                        const Json &branches, const Json &branchNames, bool active,
                                        const QString &createdAt)
{
    Json record = Json::object();
    record["id"] = s(id);
    // Kept as the account's own number, unlike the textual record id. updateStaff() and
    // removeAccess() read it back from here to find the membership to change.
    record["user"] = user.id;
    record["user_name"] = s(user.username);
    record["name"] = s(user.username);
    record["email"] = s(user.email);
    record["role"] = s(role);
    record["branches"] = branches;
    record["branch_names"] = branchNames;
    record["active"] = active;
    // Credited with no service commissions: the till offers an account for a service only once
    // it is given some.
    record["services"] = Json::array();
    record["created_at"] = s(createdAt);
    // The starting point for the counter that updateStaff() and removeAccess() raise by one on
    // each change.
    record["revision"] = 1;
    return record;
}

// Adds up what the drawer should hold from the shift's opening cash and its cash payments, then
// stores that figure and the counted one on the shift. Closing is one-way here: a set closed_at
// makes the next call a conflict.
HttpReply RecordActionEndpoints::closeShift(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    const Json body = request.jsonObjectBody();
    // Opened before the shift is read, so the check that it is still open and the write that
    // closes it belong to one transaction.
    SqliteTransaction transaction(m_context.db);
    Json shift = records_write::existing(m_context, scope, QStringLiteral("shifts"), id);
    if (!shift.value("closed_at", Json()).is_null())
        throw records_write::conflict(QStringLiteral("This shift is already closed."));
    Json errors = Json::object();
    // A bad amount is reported through errors rather than thrown, so counted must not be used
    // until errors has been checked.
    const SaleAmount counted = StockLedger::amount(body, "counted_cash", errors, false);
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    // With opening cash of 100.00, cash payments of 30.00 and 20.00 and a card payment of 50.00,
    // expected ends at 150.00. An amount that can't be read falls back to a default SaleAmount
    // instead of stopping the close.
    SaleAmount expected = SaleAmount::from(shift.value("opening_cash", Json("0"))).value_or(SaleAmount());
    for (const Json &sale : m_context.records.list(scope.business, QStringLiteral("sales"), {{QStringLiteral("shift"), id}}, 0, -1)) {
        // Payments are judged one by one rather than by sale, so a sale paid partly in cash adds
        // just its cash part. A sale without payments adds nothing.
        for (const Json &payment : sale.value("payments", Json::array())) {
            if (json_value::stringAt(payment, "method") == QLatin1String("cash"))
                expected += SaleAmount::from(payment.value("amount", Json("0"))).value_or(SaleAmount());
        }
    }
    // Read once, so closed_at and the audit entry carry the same time.
    const QString now = m_context.clock.nowText();
    shift["closed_at"] = s(now);
    shift["closing_cash"] = s(counted.cents().fixed2());
    shift["expected_cash"] = s(expected.cents().fixed2());
    shift["revision"] = shift.value("revision", 0LL) + 1;
    m_context.records.replace(scope.business, QStringLiteral("shifts"), id, shift);
    audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("shift_closed"),
                   audit_log::details(QString(), counted.cents().fixed2(), QStringLiteral("cash")), now);
    transaction.commit();
    Json reply = Json::object();
    reply["expected_cash"] = s(expected.cents().fixed2());
    reply["counted_cash"] = s(counted.cents().fixed2());
    // Counted minus expected, so a shortage is negative: 145.00 counted against 150.00 expected
    // gives -5.00. The difference is only in the reply; the shift keeps the two figures it comes
    // from.
    reply["difference"] = s((counted - expected).cents().fixed2());
    return HttpReply::json(200, reply);
}

// Looks up each id within the caller's business, so a branch of another business is refused like
// one that doesn't exist. The two arrays run in parallel: the name at a position belongs to the id
// at that position.
std::pair<Json, Json> RecordActionEndpoints::branchesOf(const RequestScope &scope, const Json &body, const QString &role)
{
    const Json given = body.value("branches", Json::array());
    if (!given.is_array())
        throw records_write::fieldRefusal("branches", QStringLiteral("Expected a list of items."));
    Json ids = Json::array();
    Json names = Json::array();
    for (const Json &branchId : given) {
        const std::optional<Json> branch =
            m_context.records.find(scope.business, QStringLiteral("branches"), json_value::text(branchId));
        if (!branch)
            throw records_write::fieldRefusal("branches", QStringLiteral("Invalid pk \"%1\" - object does not exist.")
                                                              .arg(json_value::text(branchId)));
        // The id is taken from the branch found, not from the body, so the staff record holds it
        // in the form the branch itself uses.
        ids.push_back(branch->at("id"));
        names.push_back(branch->value("name", Json()));
    }
    // A missing branches field arrives here as an empty list, so for a supervisor or employee
    // leaving it out is refused just like sending []. The role passed in must be the one the
    // record is going to have.
    if (role != QLatin1String("administrator") && ids.empty())
        throw records_write::fieldRefusal("branches", QStringLiteral("Choose at least one assigned branch."));
    return {ids, names};
}

// Makes the account first, then its membership, then the staff record, because the later steps
// need the new user id. Role and branches are refused on the first problem, while username and
// password problems are collected and answered together.
HttpReply RecordActionEndpoints::createStaff(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const Json body = request.jsonObjectBody();
    // A staff record that names no account (a technician the till credits with services) is a
    // plain record of the collection.
    if (!body.contains("username") && !body.contains("password"))
        return m_context.collections.create(scope, QStringLiteral("staff"), request);
    // An actor without a role compares as null and is refused too. The same test guards
    // updateStaff() and removeAccess().
    if (scope.actor.value("role", Json()) != Json("administrator"))
        throw HttpError::detail(403, QStringLiteral("Only administrators manage staff accounts."));
    SqliteTransaction transaction(m_context.db);
    const QString role = records_write::text(body, "role");
    if (!Roles.contains(role))
        throw records_write::fieldRefusal("role", QStringLiteral("\"%1\" is not a valid choice.").arg(role));
    const auto [ids, names] = branchesOf(scope, body, role);
    const QString username = records_write::text(body, "username");
    const QString password = json_value::stringAt(body, "password");
    Json errors = Json::object();
    if (username.isEmpty())
        errors["username"] = Json::array({error_texts::blank});
    if (password.isEmpty())
        errors["password"] = Json::array({error_texts::blank});
    // Looked up only for a filled-in username, so the message about a blank one is not replaced.
    if (!username.isEmpty() && m_context.accounts.userByName(username))
        errors["username"] = Json::array({"A user with that username already exists."});
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    const qint64 userId = m_context.accounts.createUser(username, records_write::text(body, "email"), password);
    m_context.accounts.addMember(scope.business, userId, role);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = m_context.clock.nowText();
    // The account is read back by the id just created, and the result is dereferenced without a
    // test, so this line has to stay after createUser().
    const Json record = staffRecord(id, *m_context.accounts.user(userId), role, ids, names, true, now);
    m_context.records.insert(scope.business, QStringLiteral("staff"), id, record);
    audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("staff_created"),
                   audit_log::details(), now);
    transaction.commit();
    return HttpReply::json(201, record);
}

// Fields left out of the body keep their stored values. The role is settled first because the
// branch check depends on it.
HttpReply RecordActionEndpoints::updateStaff(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    if (scope.actor.value("role", Json()) != Json("administrator"))
        throw HttpError::detail(403, QStringLiteral("Only administrators manage staff accounts."));
    const QString id = request.param(QStringLiteral("id"));
    const Json body = request.jsonObjectBody();
    SqliteTransaction transaction(m_context.db);
    Json record = records_write::existing(m_context, scope, QStringLiteral("staff"), id);
    // The stored role stands in when none is sent and goes through the same check, so the lines
    // below can rely on role being one of Roles.
    const QString role = body.contains("role") ? records_write::text(body, "role") : json_value::stringAt(record, "role");
    if (!Roles.contains(role))
        throw records_write::fieldRefusal("role", QStringLiteral("\"%1\" is not a valid choice.").arg(role));
    if (body.contains("branches")) {
        // Checked against the new role: a body that turns an administrator into an employee with
        // an empty branches list is refused.
        const auto [ids, names] = branchesOf(scope, body, role);
        record["branches"] = ids;
        record["branch_names"] = names;
    }
    const qint64 userId = record.value("user", 0LL);
    if (body.contains("active")) {
        if (!body.at("active").is_boolean())
            throw records_write::fieldRefusal("active", QStringLiteral("Must be a valid boolean."));
        record["active"] = body.at("active");
        // The sense is inverted: active true means blocked false. Sending active true is thus also
        // the way to give access back after removeAccess().
        m_context.accounts.setMemberBlocked(scope.business, userId, !body.at("active").get<bool>());
    }
    record["role"] = s(role);
    // Runs even when the role is unchanged, so the membership is given the same role as the one
    // stored in the record.
    m_context.accounts.addMember(scope.business, userId, role);
    // A record without a revision counts as 0 and becomes 1. The replace below stores the whole
    // record, so it must start from the loaded one and not from the body.
    record["revision"] = record.value("revision", 0LL) + 1;
    m_context.records.replace(scope.business, QStringLiteral("staff"), id, record);
    audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("staff_updated"),
                   audit_log::details(), m_context.clock.nowText());
    transaction.commit();
    return HttpReply::json(200, record);
}

// Sets the record inactive and blocks the membership, leaving role and branches as they were.
HttpReply RecordActionEndpoints::removeAccess(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    if (scope.actor.value("role", Json()) != Json("administrator"))
        throw HttpError::detail(403, QStringLiteral("Only administrators manage staff accounts."));
    const QString id = request.param(QStringLiteral("id"));
    SqliteTransaction transaction(m_context.db);
    Json record = records_write::existing(m_context, scope, QStringLiteral("staff"), id);
    // A record without an active field counts as active. A supervisor gives a conflict, and so
    // does an employee whose access is already removed, so a repeated call is refused rather than
    // logged twice.
    if (json_value::stringAt(record, "role") != QLatin1String("employee") || record.value("active", Json(true)) == Json(false))
        throw records_write::conflict(QStringLiteral("Only an employee with access can have it removed."));
    record["active"] = false;
    record["revision"] = record.value("revision", 0LL) + 1;
    m_context.records.replace(scope.business, QStringLiteral("staff"), id, record);
    m_context.accounts.setMemberBlocked(scope.business, record.value("user", 0LL), true);
    audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("staff_access_removed"),
                   audit_log::details(), m_context.clock.nowText());
    transaction.commit();
    return HttpReply::json(200, record);
}

// Moves an expense from draft to approved. RecordFormEndpoints::update() refuses expenses that
// aren't drafts, so the amount can no longer be edited through the forms afterwards.
HttpReply RecordActionEndpoints::approveExpense(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    SqliteTransaction transaction(m_context.db);
    Json record = records_write::existing(m_context, scope, QStringLiteral("expenses"), id);
    if (json_value::stringAt(record, "status") != QLatin1String("draft"))
        throw records_write::conflict(QStringLiteral("Only draft expenses can be approved."));
    const QString now = m_context.clock.nowText();
    record["status"] = "approved";
    // Id and name are both copied from the actor, so the expense shows who approved it without a
    // lookup. Either is null if the actor lacks it.
    record["approved_by"] = scope.actor.value("id", Json());
    record["approved_by_name"] = scope.actor.value("username", Json());
    record["approved_at"] = s(now);
    record["revision"] = record.value("revision", 0LL) + 1;
    m_context.records.replace(scope.business, QStringLiteral("expenses"), id, record);
    audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("expense_approved"),
                   audit_log::details(QString(), json_value::stringAt(record, "amount")), now);
    transaction.commit();
    return HttpReply::json(200, record);
}
