/*
 * Serves staff commissions: balances, payouts, the rate per staff member and service, and a PDF
 * statement. Each handler begins with enabledScope, which turns away a business that does not run
 * commissions; recording payouts and reading or changing rules also need an administrator. Earned
 * and paid sums come from the commission ledger, whose payout and rule records are written here.
 * Amounts are whole cents in the code and are converted when they enter or leave as JSON. Writes
 * collect their field errors and refuse them together before anything is stored.
 */
#include "platform/management/commission_endpoints.h"

#include <QUuid>

#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/rentals/desk_rules.h"

using namespace management_rules;

namespace {

const QString Base = QStringLiteral("/api/industry/commissions/");
// Cash is treated apart from the others: it needs an open shift, while the rest need a payment
// reference. A new method added here falls under the reference rule.
const QStringList PayoutMethods = {QStringLiteral("cash"), QStringLiteral("mpesa"), QStringLiteral("bank"),
                                   QStringLiteral("card")};

}  // namespace

// The handlers capture this, so the object must live as long as the router. Paths with two methods
// share one route and branch on the method; anything but GET there is the write.
void CommissionEndpoints::install(HttpRouter &router)
{
    router.add({"GET"}, Base + QStringLiteral("summary/"), [this](const HttpRequest &request) { return summary(request); });
    router.add({"GET", "POST"}, Base + QStringLiteral("payouts/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listPayouts(request) : recordPayout(request);
    });
    router.add({"GET", "PUT"}, Base + QStringLiteral("rules/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listRules(request) : putRule(request);
    });
    router.add({"GET"}, Base + QStringLiteral("staff/{id}/statement/"),
               [this](const HttpRequest &request) { return statement(request); });
}

// Use this instead of m_context.scope in new handlers, or they would also answer for businesses
// with commissions switched off (403 here).
RequestScope CommissionEndpoints::enabledScope(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    if (!m_context.runs(scope.business, QStringLiteral("commissions")))
        throw HttpError::detail(403, QStringLiteral("Staff commissions are not enabled for this business."));
    return scope;
}

// Balances are taken without dates, so the figures cover everything the ledger counts and not just
// the current month.
HttpReply CommissionEndpoints::summary(const HttpRequest &request) const
{
    const RequestScope scope = enabledScope(request);
    QList<Json> rows;
    for (const CommissionLedger::Balance &balance : m_ledger.balances(scope.business)) {
        Json row = Json::object();
        row["staff"] = s(balance.staff);
        row["staff_name"] = s(balance.staffName);
        row["earned_net_of_refunds"] = cents::json(balance.earned);
        row["paid"] = cents::json(balance.paid);
        row["unpaid"] = cents::json(balance.unpaid());
        rows.append(std::move(row));
    }
    return m_context.page(std::move(rows), request);
}

HttpReply CommissionEndpoints::listPayouts(const HttpRequest &request) const
{
    const RequestScope scope = enabledScope(request);
    return m_context.page(desk_rules::newestFirst(m_ledger.payouts(scope.business)), request);
}

// Pays out part or all of a staff member's unpaid commission. The checks and the insert run inside
// once, keyed by the body's "id", which also becomes the id of the payout record.
HttpReply CommissionEndpoints::recordPayout(const HttpRequest &request) const
{
    const RequestScope scope = enabledScope(request);
    desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    // The balance is read inside the callback, so the limit is checked against the figures at the
    // time of writing and not against an earlier reading.
    return m_context.once(scope, request, body, "id", [&] {
        Json errors = Json::object();
        const QString id = text(body, "id");
        if (QUuid(id).isNull())
            addError(errors, "id", QStringLiteral("Must be a valid UUID."));
        const QString staff = text(body, "staff");
        const QList<CommissionLedger::Balance> balances = m_ledger.balances(scope.business);
        // Someone without a ledger balance cannot be paid, even if a staff record exists for them.
        const auto balance = std::find_if(balances.begin(), balances.end(),
                                          [&](const CommissionLedger::Balance &entry) { return entry.staff == staff; });
        if (balance == balances.end())
            addError(errors, "staff", QStringLiteral("Choose a staff member who earns commission."));
        const QString branchId = text(body, "branch");
        // An empty id is not looked up and ends in the same error as an unknown one.
        const std::optional<Json> branch = branchId.isEmpty()
            ? std::nullopt
            : m_context.records().find(scope.business, QStringLiteral("branches"), branchId);
        if (!branch)
            addError(errors, "branch", QStringLiteral("Choose the payout branch."));
        const qint64 amount = money(body, "amount", errors);
        const QString method = text(body, "method");
        if (!PayoutMethods.contains(method))
            addError(errors, "method", QStringLiteral("\"%1\" is not a valid choice.").arg(method));
        const QString reference = text(body, "reference");
        // The reference is asked for only when the method is a known one, so a misspelt method
        // gives one error instead of two.
        if (method != QLatin1String("cash") && PayoutMethods.contains(method) && reference.isEmpty())
            addError(errors, "reference", QStringLiteral("Enter the payment reference of a non-cash payout."));
        // The end check comes first because unpaid() needs a found balance. With 150.00 unpaid,
        // 15000 cents pass and 15001 are refused.
        if (balance != balances.end() && amount > balance->unpaid())
            addError(errors, "amount", QStringLiteral("The payout is more than the unpaid balance of %1.")
                                           .arg(cents::text(balance->unpaid())));
        // From here on balance and branch are dereferenced without checks, which relies on this
        // call not returning when errors were added.
        refuseIfAny(errors);

        // Stays null for payouts that are not cash, and is stored as null.
        Json shift;
        if (method == QLatin1String("cash")) {
            const QString shiftId = text(body, "shift");
            const std::optional<Json> open = shiftId.isEmpty()
                ? std::nullopt
                : m_context.records().find(scope.business, QStringLiteral("shifts"), shiftId);
            // The shift must exist, have no closing time, belong to the acting user and be in the
            // payout's branch. This runs after the other checks, so its refusal arrives alone.
            if (!open || !open->value("closed_at", Json()).is_null()
                || open->value("user", Json()) != scope.actor.value("id", Json())
                || json_value::text(open->value("branch", Json())) != branchId)
                refuse("shift", QStringLiteral("Open your own shift in this branch before recording a cash payout."));
            shift = open->at("id");
        }
        Json record = Json::object();
        record["id"] = s(id);
        record["staff"] = s(staff);
        // The names of the staff member and the branch are copied into the payout as they are now.
        record["staff_name"] = s(balance->staffName);
        record["branch"] = s(branchId);
        record["branch_name"] = branch->value("name", Json(""));
        record["amount"] = cents::json(amount);
        record["method"] = s(method);
        record["reference"] = s(reference);
        record["shift"] = shift;
        record["recorded_by"] = scope.actor.value("username", Json());
        record["created_at"] = s(ManagementContext::isoText(m_context.now()));
        record["revision"] = 1;
        m_context.records().insert(scope.business, QString::fromLatin1(CommissionLedger::Payouts), id, record);
        return record;
    });
}

HttpReply CommissionEndpoints::listRules(const HttpRequest &request) const
{
    const RequestScope scope = enabledScope(request);
    desk_rules::requireAdministrator(scope);
    return m_context.page(m_context.records().list(scope.business, QString::fromLatin1(CommissionLedger::Rules), {}, 0, -1),
                          request);
}

// Creates or replaces the one rule for a pair of staff member and service, answering 201 for a new
// rule and 200 for a changed one. Repeating the same request updates the same rule instead of
// adding a second.
HttpReply CommissionEndpoints::putRule(const HttpRequest &request) const
{
    const RequestScope scope = enabledScope(request);
    desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    // Sales read so far keep the rate they were sold under.
    m_facts.catchUp(scope.business);

    Json errors = Json::object();
    const QString staffId = text(body, "staff");
    const std::optional<Json> staff = staffId.isEmpty()
        ? std::nullopt
        : m_context.records().find(scope.business, QStringLiteral("staff"), staffId);
    if (!staff)
        addError(errors, "staff", QStringLiteral("Choose the staff member."));
    const QString serviceId = text(body, "service");
    const std::optional<Json> service = serviceId.isEmpty()
        ? std::nullopt
        : m_context.records().find(scope.business, QStringLiteral("products"), serviceId);
    // Commission rules apply to services only, so a product of another item_kind is refused like
    // an unknown one.
    if (!service || json_value::stringAt(*service, "item_kind") != QLatin1String("service"))
        addError(errors, "service", QStringLiteral("Choose a service."));
    const QString kind = text(body, "kind");
    if (kind != QLatin1String("percent") && kind != QLatin1String("fixed"))
        addError(errors, "kind", QStringLiteral("\"%1\" is not a valid choice.").arg(kind));
    const qint64 rate = money(body, "rate", errors, true);
    // Percentages share the cents scale: 12.50 is held as 1250 and 100 as 10000, the highest
    // allowed. A fixed rate has no upper limit here.
    if (kind == QLatin1String("percent") && rate > 10000)
        addError(errors, "rate", QStringLiteral("A percentage must be between 0 and 100."));
    // The field is required and must be a JSON boolean; the text "true" is refused.
    const auto active = body.find("active");
    if (active == body.end() || !active->is_boolean())
        addError(errors, "active", QStringLiteral("Must be a valid boolean."));
    const bool activating = active != body.end() && *active == Json(true);
    // Only switching a rule on is refused for an archived service, so its rule can still be
    // switched off.
    if (activating && service && service->value("archived", false) == Json(true))
        addError(errors, "service", QStringLiteral("This service is archived."));
    refuseIfAny(errors);

    // The lookup and the write share one transaction, so the choice between insert and update
    // rests on the same state that is written.
    SqliteTransaction transaction(m_context.db());
    const QList<Json> existing = m_context.records().list(
        scope.business, QString::fromLatin1(CommissionLedger::Rules),
        {{QStringLiteral("staff"), staffId}, {QStringLiteral("service"), serviceId}}, 0, 1);
    // Starting from the stored rule keeps its id and revision, along with fields not set below.
    Json rule = existing.isEmpty() ? Json::object() : existing.first();
    const bool created = existing.isEmpty();
    if (created)
        rule["id"] = s(QUuid::createUuid().toString(QUuid::WithoutBraces));
    rule["staff"] = s(staffId);
    rule["staff_name"] = staff->value("name", Json(""));
    rule["service"] = s(serviceId);
    rule["service_name"] = service->value("name", Json(""));
    rule["kind"] = s(kind);
    rule["rate"] = cents::json(rate);
    rule["active"] = activating;
    rule["updated_at"] = s(ManagementContext::isoText(m_context.now()));
    if (created) {
        rule["revision"] = 1;
        m_context.records().insert(scope.business, QString::fromLatin1(CommissionLedger::Rules),
                                   json_value::text(rule.at("id")), rule);
    } else {
        desk_rules::store(m_context.records(), scope.business, QString::fromLatin1(CommissionLedger::Rules), rule);
    }
    transaction.commit();
    return HttpReply::json(created ? 201 : 200, rule);
}

// Builds a PDF of earnings and payouts between two dates. An unknown staff id gives 404, while a
// known one without a ledger balance gets a statement with zero sums.
HttpReply CommissionEndpoints::statement(const HttpRequest &request) const
{
    const RequestScope scope = enabledScope(request);
    const QString staffId = request.param(QStringLiteral("id"));
    const std::optional<Json> staff = m_context.records().find(scope.business, QStringLiteral("staff"), staffId);
    if (!staff)
        throw HttpError::notFound();
    // Without a start date the period begins on the first of this month: on the 17th, adding 1 -
    // 17 = -16 days gives the 1st.
    const QDate start = queryDate(request, QStringLiteral("start")).value_or(m_context.today().addDays(1 - m_context.today().day()));
    const QDate end = queryDate(request, QStringLiteral("end")).value_or(m_context.today());
    // Equal dates are allowed and give a statement for a single day.
    if (end < start)
        refuse("end", QStringLiteral("The end date must not be before the start date."));

    qint64 earned = 0;
    qint64 paid = 0;
    // The ledger limits both sums to the period; the loop only picks out this staff member's row.
    for (const CommissionLedger::Balance &balance : m_ledger.balances(scope.business, start, end)) {
        if (balance.staff == staffId) {
            earned = balance.earned;
            paid = balance.paid;
        }
    }
    const QString currency = m_context.currency(scope.business);
    // The balance line is earned minus paid within the period, not the unpaid total of the
    // summary. It can be negative: 200.00 earned and 500.00 paid for earlier work gives -300.00.
    QStringList lines = {
        QStringLiteral("Commission statement"),
        m_context.businessName(scope.business),
        json_value::stringAt(*staff, "name"),
        QStringLiteral("%1 to %2").arg(start.toString(Qt::ISODate), end.toString(Qt::ISODate)),
        QString(),
        QStringLiteral("Earned after refunds: %1 %2").arg(currency, cents::text(earned)),
        QStringLiteral("Paid out: %1 %2").arg(currency, cents::text(paid)),
        QStringLiteral("Balance for the period: %1 %2").arg(currency, cents::text(earned - paid)),
        QString(),
    };
    // Lists the payouts behind the paid sum. The stored time is turned into a local day before
    // comparing, and both the start and the end day are included.
    for (const Json &payout : m_ledger.payouts(scope.business)) {
        const QDate day = ManagementContext::localDay(json_value::stringAt(payout, "created_at"));
        if (json_value::text(payout.value("staff", Json())) != staffId || day < start || day > end)
            continue;
        lines << QStringLiteral("%1  payout %2 %3 by %4 %5")
                     .arg(day.toString(Qt::ISODate), currency, json_value::stringAt(payout, "amount"),
                          json_value::stringAt(payout, "method"), json_value::stringAt(payout, "reference"));
    }
    return desk_rules::pdfReply(simple_pdf::document(lines),
                                QStringLiteral("TAVOLY_Commission_%1.pdf").arg(start.toString(Qt::ISODate)));
}
