/*
 * Keeps one rewards programme per business and one points account per enrolled customer, and
 * writes a ledger entry beside each change made through the controls. Requests reach the private
 * handlers through the routes that install registers, and the writing ones run inside the desk's
 * writeOnce. A change loads the record, collects field errors, compares revisions and only then
 * saves, so a refused request never reaches the save. The balance lives on the account itself; the
 * entries explain it and are what the statement prints.
 */
#include "platform/memberships/loyalty_endpoints.h"

#include <QUuid>

#include "common/http_error.h"

using membership_fields::addError;
using membership_fields::throwIfAny;
using membership_fields::kind;
using membership_fields::refusal;
using membership_fields::s;

namespace {

const QString Base = QStringLiteral("/api/industry/loyalty/");
// The programme is stored per business under this one fixed id, so a second programme for the same
// business has no key to live under.
const QString ProgramId = QStringLiteral("program");

}  // namespace

void LoyaltyEndpoints::install(HttpRouter &router)
{
    // The route accepts only GET and POST, so whatever is not a GET here is a POST. A further
    // method added to the list would fall into the changing branch.
    router.add({"GET", "POST"}, Base + QStringLiteral("program/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? readProgram(request) : changeProgram(request);
    });
    router.add({"GET", "POST"}, Base + QStringLiteral("accounts/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listAccounts(request) : enroll(request);
    });
    router.add({"POST"}, Base + QStringLiteral("accounts/{id}/controls/"),
               [this](const HttpRequest &request) { return controls(request); });
    router.add({"GET"}, Base + QStringLiteral("accounts/{id}/statement/"),
               [this](const HttpRequest &request) { return statement(request); });
}

// A lookup that can write: when the business has no programme yet, the starting one is inserted
// and returned. Callers therefore need a store they may write to, even when they only want to read
// the rates.
Json LoyaltyEndpoints::program(RecordStore &records, const QString &business)
{
    if (std::optional<Json> stored = records.find(business, kind(ProgramKind), ProgramId))
        return *stored;
    Json created = Json::object();
    created["id"] = s(ProgramId);
    created["earning_enabled"] = true;
    // Rates are held as decimal text, the same form changeProgram saves, so they do not pass
    // through a binary floating-point number here.
    created["spend_per_point"] = "100.00";
    created["value_per_point"] = "1.00";
    created["revision"] = 1;
    records.insert(business, kind(ProgramKind), ProgramId, created);
    return created;
}

HttpReply LoyaltyEndpoints::readProgram(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    // This GET opens a transaction because program() may insert the starting record. Without the
    // commit, that first insert would be rolled back.
    SqliteTransaction transaction(m_desk.db());
    const Json current = program(m_desk.records(), scope.business);
    transaction.commit();
    return HttpReply::json(200, current);
}

HttpReply LoyaltyEndpoints::changeProgram(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        MembershipDeskContext::requireAdministrator(scope);
        // Going through program() means a first POST finds a record at revision 1 to be compared
        // with, even if nobody has read the programme before.
        Json current = program(m_desk.records(), scope.business);
        Json errors = Json::object();
        const bool earning = membership_fields::flag(body, "earning_enabled", errors);
        const QString spend = membership_fields::money(body, "spend_per_point", errors, QStringLiteral("0.01"));
        const QString value = membership_fields::money(body, "value_per_point", errors, QStringLiteral("0.01"));
        const QString reason = membership_fields::text(body, "reason", errors);
        // Field errors are gathered first and thrown together, ahead of the revision check, so a
        // form with several bad fields is answered in one go.
        throwIfAny(errors);
        MembershipDeskContext::checkRevision(current, body);
        current["earning_enabled"] = earning;
        current["spend_per_point"] = s(spend);
        current["value_per_point"] = s(value);
        current["last_reason"] = s(reason);
        return HttpReply::json(200, m_desk.save(scope, kind(ProgramKind), std::move(current)));
    });
}

HttpReply LoyaltyEndpoints::listAccounts(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    // The accounts are listed in full, stopped ones included, and the desk cuts out the page that
    // the request asks for.
    return m_desk.page(m_desk.records().list(scope.business, kind(AccountKind), {}, 0, -1), request);
}

HttpReply LoyaltyEndpoints::enroll(const HttpRequest &request)
{
    // Enrolment is keyed by the body's "id", while changes to an existing record are keyed by a
    // separate "operation_id".
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        Json errors = Json::object();
        Json account = m_desk.newCustomerAccount(scope, body, kind(AccountKind),
                                                 QStringLiteral("This customer is already enrolled."), errors);
        account["points"] = 0;
        account["active"] = true;
        account["created_at"] = s(m_desk.nowText());
        return HttpReply::json(201, m_desk.insert(scope, kind(AccountKind), std::move(account)));
    });
}

HttpReply LoyaltyEndpoints::controls(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        MembershipDeskContext::requireAdministrator(scope);
        Json account = m_desk.require(scope, kind(AccountKind), request.param(QStringLiteral("id")));
        Json errors = Json::object();
        const bool active = membership_fields::flag(body, "active", errors);
        const QString branch = membership_fields::reference(body, "branch", errors, true);
        const qint64 adjustment = membership_fields::wholeNumber(body, "adjustment", errors, -1000000000, 1000000000);
        const QString reason = membership_fields::text(body, "reason", errors);
        // The fields are checked in two rounds: this throw ends the first, so the branch rules
        // below work on values that have already been read properly.
        throwIfAny(errors);
        // A correction needs a branch, a pure status change does not. An adjustment of -20 without
        // a branch is an error, while 0 without one passes; a branch that is given must exist in
        // either case.
        if (adjustment != 0 && branch.isEmpty())
            addError(errors, "branch", QStringLiteral("Choose the branch recording the correction."));
        else if (!branch.isEmpty() && !m_desk.records().find(scope.business, QStringLiteral("branches"), branch))
            addError(errors, "branch", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(branch));
        throwIfAny(errors);
        MembershipDeskContext::checkRevision(account, body);
        // The adjustment is a difference, not a new balance: 120 points with -20 become 100. An
        // account without a points value counts from 0.
        account["points"] = account.value("points", 0LL) + adjustment;
        account["active"] = active;
        account = m_desk.save(scope, kind(AccountKind), std::move(account));

        Json entry = Json::object();
        entry["id"] = s(QUuid::createUuid().toString(QUuid::WithoutBraces));
        entry["account"] = account.at("id");
        // The kind follows from the adjustment alone. A request that both corrects points and
        // stops the account is filed as "correction", and its "active" field still shows the
        // status that was set.
        entry["kind"] = adjustment == 0 ? "status" : "correction";
        entry["points"] = adjustment;
        entry["branch"] = branch.isEmpty() ? Json() : Json(s(branch));
        entry["reason"] = s(reason);
        entry["active"] = active;
        entry["recorded_by"] = scope.actor.value("username", Json());
        entry["recorded_at"] = s(m_desk.nowText());
        m_desk.insert(scope, kind(EntryKind), std::move(entry));
        return HttpReply::json(200, account);
    });
}

HttpReply LoyaltyEndpoints::statement(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    const Json account = m_desk.require(scope, kind(AccountKind), request.param(QStringLiteral("id")));
    QStringList lines = {
        QStringLiteral("Customer: ") + json_value::stringAt(account, "customer_name"),
        QStringLiteral("Points: %1 · %2")
            .arg(account.value("points", 0LL))
            .arg(account.value("active", false) == true ? QStringLiteral("Active") : QStringLiteral("Stopped")),
        QString(),
    };
    // Entries are found by the account id that controls() stored on them, and printed in the order
    // the store lists them. An account without entries gets just the heading lines.
    for (const Json &entry : m_desk.records().list(scope.business, kind(EntryKind),
                                                   {{QStringLiteral("account"), json_value::text(account.at("id"))}}, 0, -1))
        lines << QStringLiteral("%1 · %2 · %3 points · %4")
                     .arg(json_value::stringAt(entry, "recorded_at"), json_value::stringAt(entry, "kind"))
                     .arg(entry.value("points", 0LL))
                     .arg(json_value::stringAt(entry, "reason"));
    return MembershipDeskContext::pdf(QStringLiteral("Rewards statement"), lines);
}
