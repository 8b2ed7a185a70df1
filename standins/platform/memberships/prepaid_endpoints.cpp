/*
 * Answers the requests that list, open, change and print customers' prepaid accounts. The three
 * writing handlers pass their work to m_desk.writeOnce, together with the name of the body field
 * that carries the operation's id. Field errors are gathered in one JSON object so that they can
 * be reported together, and the rules on shift and balance are tested after them. A movement or a
 * settings change saves the account first and then adds an entry with the resulting balance; the
 * statement is printed from those entries.
 */
#include "platform/memberships/prepaid_endpoints.h"

#include <QStringList>
#include <QUuid>

#include "common/http_error.h"
#include "platform/sale_amount.h"

using membership_fields::addError;
using membership_fields::throwIfAny;
using membership_fields::kind;
using membership_fields::refusal;
using membership_fields::s;

namespace {

const QString Base = QStringLiteral("/api/industry/prepaid/");
// The ways of paying that a movement accepts. Of these, cash alone is tied to a shift.
const QStringList Methods = {QStringLiteral("cash"), QStringLiteral("mpesa"), QStringLiteral("bank"),
                             QStringLiteral("card")};

// Text that cannot be read as an amount becomes a default SaleAmount and raises no error, so input
// has to be checked before it gets here, as movement does with money and throwIfAny.
SaleAmount amountOf(const QString &text)
{
    return SaleAmount::from(Json(s(text))).value_or(SaleAmount());
}

}  // namespace

// The handlers capture this object, so it has to live as long as the router may call them.
void PrepaidEndpoints::install(HttpRouter &router)
{
    router.add({"GET", "POST"}, Base + QStringLiteral("accounts/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listAccounts(request) : open(request);
    });
    router.add({"POST"}, Base + QStringLiteral("accounts/{id}/movement/"),
               [this](const HttpRequest &request) { return movement(request); });
    router.add({"POST"}, Base + QStringLiteral("accounts/{id}/settings/"),
               [this](const HttpRequest &request) { return settings(request); });
    router.add({"GET"}, Base + QStringLiteral("accounts/{id}/statement/"),
               [this](const HttpRequest &request) { return statement(request); });
}

HttpReply PrepaidEndpoints::listAccounts(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    return m_desk.page(m_desk.records().list(scope.business, kind(AccountKind), {}, 0, -1), request);
}

// The limit is read before newCustomerAccount because this handler has no throwIfAny of its own:
// an error in it travels on in the errors object passed to that call.
HttpReply PrepaidEndpoints::open(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        MembershipDeskContext::requireAdministrator(scope);
        Json errors = Json::object();
        const QString limit = membership_fields::money(body, "daily_limit", errors, QStringLiteral("0"));
        Json account = m_desk.newCustomerAccount(scope, body, kind(AccountKind),
                                                 QStringLiteral("This customer already has a prepaid account."), errors);
        // An account opens empty. Money comes in through movement, which leaves an entry for the
        // statement.
        account["balance"] = "0.00";
        account["daily_limit"] = s(limit);
        account["active"] = true;
        account["created_at"] = s(m_desk.nowText());
        return HttpReply::json(201, m_desk.insert(scope, kind(AccountKind), std::move(account)));
    });
}

// The checks run from the fields to the role, the branch, the shift and last the balance, and all
// of them stand before the save, so a refused movement leaves the balance alone.
HttpReply PrepaidEndpoints::movement(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        const QString id = json_value::stringAt(body, "id");
        Json account = m_desk.require(scope, kind(AccountKind), request.param(QStringLiteral("id")));
        Json errors = Json::object();
        const QString branchId = membership_fields::reference(body, "branch", errors);
        const QString amount = membership_fields::money(body, "amount", errors, QStringLiteral("0.01"));
        const QString method = membership_fields::text(body, "method", errors);
        const QString reference = membership_fields::text(body, "reference", errors, false);
        const QString movementKind = membership_fields::text(body, "kind", errors);
        const QString shiftId = membership_fields::reference(body, "shift", errors, true);
        if (id.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        // An empty value is skipped here, so this message names only something the client really
        // sent.
        if (!method.isEmpty() && !Methods.contains(method))
            addError(errors, "method", QStringLiteral("\"%1\" is not a valid choice.").arg(method));
        // From here on false leads down the withdrawal path, which is why any other non-empty kind
        // must be refused before the balance is touched.
        const bool topUp = movementKind == QLatin1String("topup");
        if (!movementKind.isEmpty() && !topUp && movementKind != QLatin1String("withdrawal"))
            addError(errors, "kind", QStringLiteral("\"%1\" is not a valid choice.").arg(movementKind));
        throwIfAny(errors);
        // Only taking money out needs this role check. It waits for throwIfAny because it depends
        // on a kind that has been checked.
        if (!topUp)
            MembershipDeskContext::requireStaff(scope);
        const std::optional<Json> branch = m_desk.records().find(scope.business, QStringLiteral("branches"), branchId);
        if (!branch)
            throw refusal(QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(branchId), "branch");
        if (method == QLatin1String("cash")) {
            const std::optional<Json> shift =
                shiftId.isEmpty() ? std::nullopt : m_desk.records().find(scope.business, QStringLiteral("shifts"), shiftId);
            // The shift must exist, be open, belong to the acting user and be at the movement's
            // branch. The user ids are compared as JSON values, so the number 7 does not match the
            // text "7", while the branch is turned into text first.
            const bool usable = shift && shift->value("closed_at", Json()).is_null()
                                && shift->value("user", Json()) == scope.actor.value("id", Json())
                                && json_value::text(shift->value("branch", Json())) == branchId;
            if (!usable)
                throw refusal(QStringLiteral("Cash needs your open shift at %1.")
                                           .arg(json_value::stringAt(*branch, "name")), "shift");
        }
        // With a balance of 500.00, a top-up of 250.00 gives 750.00, a withdrawal of 600.00 is
        // refused, and one of exactly 500.00 is allowed and leaves 0.00.
        const SaleAmount balance = amountOf(json_value::stringAt(account, "balance"));
        SaleAmount next = balance;
        if (topUp) {
            // Only top-ups look at the active flag, so unused funds can still be withdrawn from a
            // stopped account. An account without the flag counts as stopped.
            if (account.value("active", false) != true)
                throw refusal(QStringLiteral("Spending is stopped on this account; it takes no top-ups."));
            next = balance + amountOf(amount);
        } else {
            if (amountOf(amount) > balance)
                throw refusal(QStringLiteral("The available balance is only %1.").arg(balance.fixed2()), "amount");
            next = balance - amountOf(amount);
        }
        account["balance"] = s(next.fixed2());
        // Takes over the record that save returns, so that balance_after and the reply both come
        // from the saved account.
        account = m_desk.save(scope, kind(AccountKind), std::move(account));

        Json entry = Json::object();
        entry["id"] = s(id);
        entry["account"] = account.at("id");
        entry["kind"] = s(movementKind);
        entry["amount"] = s(amount);
        entry["method"] = s(method);
        entry["reference"] = s(reference);
        entry["branch"] = s(branchId);
        // A movement without a shift stores null, not an empty id.
        entry["shift"] = shiftId.isEmpty() ? Json() : Json(s(shiftId));
        entry["balance_after"] = account.at("balance");
        entry["recorded_by"] = scope.actor.value("username", Json());
        entry["recorded_at"] = s(m_desk.nowText());
        m_desk.insert(scope, kind(MovementKind), std::move(entry));
        return HttpReply::json(201, account);
    });
}

// The revision is checked against the account as loaded, so that check must stay ahead of the new
// values and the save.
HttpReply PrepaidEndpoints::settings(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        MembershipDeskContext::requireAdministrator(scope);
        Json account = m_desk.require(scope, kind(AccountKind), request.param(QStringLiteral("id")));
        Json errors = Json::object();
        const bool active = membership_fields::flag(body, "active", errors);
        const QString limit = membership_fields::money(body, "daily_limit", errors, QStringLiteral("0"));
        const QString reason = membership_fields::text(body, "reason", errors);
        throwIfAny(errors);
        MembershipDeskContext::checkRevision(account, body);
        account["active"] = active;
        account["daily_limit"] = s(limit);
        account = m_desk.save(scope, kind(AccountKind), std::move(account));
        // The change is logged among the movements with a zero amount, so it appears in the
        // statement next to an unchanged balance, and the reason is kept with it.
        Json entry = Json::object();
        entry["id"] = s(json_value::stringAt(body, "operation_id"));
        entry["account"] = account.at("id");
        entry["kind"] = "settings";
        entry["amount"] = "0.00";
        entry["reason"] = s(reason);
        entry["balance_after"] = account.at("balance");
        entry["recorded_by"] = scope.actor.value("username", Json());
        entry["recorded_at"] = s(m_desk.nowText());
        // The entry needs an id of its own to be stored, so a request without an operation_id gets
        // a random one.
        if (json_value::stringAt(entry, "id").isEmpty())
            entry["id"] = s(QUuid::createUuid().toString(QUuid::WithoutBraces));
        m_desk.insert(scope, kind(MovementKind), std::move(entry));
        return HttpReply::json(200, account);
    });
}

HttpReply PrepaidEndpoints::statement(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    const Json account = m_desk.require(scope, kind(AccountKind), request.param(QStringLiteral("id")));
    // The empty last item prints as a blank line between the heading and the entries. An account
    // without movements gets the heading alone.
    QStringList lines = {
        QStringLiteral("Customer: ") + json_value::stringAt(account, "customer_name"),
        QStringLiteral("Balance: KES ") + json_value::stringAt(account, "balance")
            + QStringLiteral(" · Daily limit: ") + json_value::stringAt(account, "daily_limit"),
        QString(),
    };
    // Filtered by account id, since the movements of all the business's accounts share one kind.
    // The five values go into a single arg call, so a percent sign inside one of them is not taken
    // for a placeholder. A line reads like "topup · 250.00 cash · balance 750.00" after its time.
    for (const Json &entry : m_desk.records().list(scope.business, kind(MovementKind),
                                                   {{QStringLiteral("account"), json_value::text(account.at("id"))}}, 0, -1))
        lines << QStringLiteral("%1 · %2 · %3 %4 · balance %5")
                     .arg(json_value::stringAt(entry, "recorded_at"), json_value::stringAt(entry, "kind"),
                          json_value::stringAt(entry, "amount"), json_value::stringAt(entry, "method"),
                          json_value::stringAt(entry, "balance_after"));
    return MembershipDeskContext::pdf(QStringLiteral("Prepaid statement"), lines);
}
