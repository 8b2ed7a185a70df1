/*
 * Keeps a customer's credit account as a balance on the customer record and a list of entries that
 * explain it. A repayment lowers the balance and adds its entry in one guarded write. A sale on
 * credit adds just the entry here, because the sale itself changes the balance. Both build the
 * entry through the same function, and the statement reads the two stored parts side by side, so a
 * change to either writer must keep them in step.
 */
#include "platform/till/customer_credit_endpoints.h"

#include <QRegularExpression>
#include <QUuid>

#include "common/http_error.h"
#include "platform/checkout_sale.h"
#include "platform/rentals/desk_rules.h"

namespace {

using desk_rules::s;

// One kind holds the entries of all the business's customers; each entry names its customer.
const QString Entries = QStringLiteral("credit_entries");
constexpr qsizetype ReferenceLimit = 160;

QString text(const Json &record, const char *key)
{
    return desk_rules::textAt(record, key);
}

// A missing or unreadable amount becomes a default amount instead of an error, so a customer
// stored without a credit limit still gets a statement.
SaleAmount amountAt(const Json &record, const char *key)
{
    return SaleAmount::from(record.value(key, Json())).value_or(SaleAmount());
}

}  // namespace

// The amount carries no direction: repayments and credit sales both pass a positive one, and the
// running balance shows which way it went. From a balance of 500.00, a repayment of 200 stores
// "200.00" with "300.00", while a sale leaving 200 unpaid stores "200.00" with "700.00".
Json CustomerCreditEndpoints::entry(const QString &id, const QString &customer, const QString &description,
                                    const SaleAmount &amount, const QString &createdAt, const QString &receipt,
                                    const QString &method, const QString &reference, const SaleAmount &runningBalance)
{
    return Json{{"id", s(id)},
                {"customer", s(customer)},
                {"description", s(description)},
                {"amount", s(amount.fixed2())},
                {"created_at", s(createdAt)},
                {"receipt", s(receipt)},
                {"method", s(method)},
                {"reference", s(reference)},
                {"running_balance", s(runningBalance.fixed2())},
                {"revision", 1}};
}

// The handlers and the sale step capture this object, so it must outlive the router and the
// collections that hold them.
void CustomerCreditEndpoints::install()
{
    HttpRouter &router = m_desks.server.router();
    router.add({"GET"}, QStringLiteral("/api/customers/{id}/statement/"),
               [this](const HttpRequest &request) { return statement(request); });
    router.add({"POST"}, QStringLiteral("/api/customers/{id}/repayment/"),
               [this](const HttpRequest &request) { return repayment(request); });
    installSaleStep();
}

HttpReply CustomerCreditEndpoints::statement(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    const std::optional<Json> customer = m_desks.records.find(scope.business, QStringLiteral("customers"), id);
    if (!customer)
        throw HttpError::notFound();
    Json entries = Json::array();
    for (Json &stored : m_desks.records.list(scope.business, Entries, {}, 0, -1)) {
        // The list covers the whole business, so other customers' entries are dropped here.
        if (text(stored, "customer") != id)
            continue;
        stored.erase("revision");
        entries.push_back(std::move(stored));
    }
    // The balance is the stored one, not a sum of the entries.
    return HttpReply::json(200, Json{{"customer", s(id)},
                                     {"name", customer->value("name", Json(""))},
                                     {"balance", s(amountAt(*customer, "balance").fixed2())},
                                     {"credit_limit", s(amountAt(*customer, "credit_limit").fixed2())},
                                     {"entries", entries}});
}

HttpReply CustomerCreditEndpoints::repayment(const HttpRequest &request)
{
    const RequestScope scope = m_desks.resolve(request);
    // Comes before the customer lookup, so other members get the same refusal whether or not the
    // customer exists.
    desk_rules::requireAdministrator(scope);
    const QString id = request.param(QStringLiteral("id"));
    if (!m_desks.records.find(scope.business, QStringLiteral("customers"), id))
        throw HttpError::notFound();
    const Json body = request.jsonObjectBody();
    return desk_rules::writeOnce(m_desks.db, m_desks.collections, scope, request, body, "operation_id", [&] {
        // Read again inside the write, so the limit check and the subtraction use the balance as
        // it stands now.
        Json customer = *m_desks.records.find(scope.business, QStringLiteral("customers"), id);
        const SaleAmount balance = amountAt(customer, "balance");
        Json errors = Json::object();
        // Refuses signs, exponents and a bare leading point: "12.5" passes, "-5", ".5" and
        // "12.505" do not. Zero passes, hence the separate sign check.
        static const QRegularExpression money(QStringLiteral("^\\d+(\\.\\d{1,2})?$"));
        const QString amountText = desk_rules::trimmedAt(body, "amount");
        const std::optional<SaleAmount> amount = SaleAmount::from(Json(s(amountText)));
        // The first branch must stay first, as the later ones read the parsed amount. Repaying
        // exactly the balance is allowed and leaves zero.
        if (!money.match(amountText).hasMatch() || !amount)
            errors["amount"] = Json::array({"Enter a positive amount with at most two decimal places."});
        else if (amount->sign() <= 0)
            errors["amount"] = Json::array({"Enter an amount above zero."});
        else if (*amount > balance)
            errors["amount"] = Json::array({s(QStringLiteral("The repayment is more than the outstanding balance of KES %1.")
                                                  .arg(balance.fixed2()))});
        const QString method = desk_rules::trimmedAt(body, "method");
        if (!QStringList{QStringLiteral("cash"), QStringLiteral("mpesa"), QStringLiteral("bank"), QStringLiteral("card")}
                 .contains(method))
            errors["method"] = Json::array({s(QStringLiteral("\"%1\" is not a valid choice.").arg(method))});
        const QString reference = desk_rules::trimmedAt(body, "reference");
        if (reference.size() > ReferenceLimit)
            errors["reference"] = Json::array({"Ensure this field has no more than 160 characters."});
        // Nothing has been stored yet, so a refusal leaves the balance and the entries untouched.
        if (!errors.empty())
            throw HttpError::fieldErrors(errors);
        const SaleAmount after = balance - *amount;
        customer["balance"] = s(after.fixed2());
        desk_rules::store(m_desks.records, scope.business, QStringLiteral("customers"), customer);
        const Json added = entry(QUuid::createUuid().toString(QUuid::WithoutBraces), id, QStringLiteral("Repayment received"),
                                 *amount, m_desks.server.clock().nowText(), QString(), method, reference, after);
        m_desks.records.insert(scope.business, Entries, text(added, "id"), added);
        return Json{{"customer", s(id)}, {"balance", s(after.fixed2())}, {"entry", added}};
    });
}

void CustomerCreditEndpoints::installSaleStep()
{
    m_desks.collections.addCreateStep(QStringLiteral("sales"), [this](Json &sale, const RequestScope &scope) {
        const DeskContext &desks = m_desks;
        const QString customerId = text(sale, "customer");
        // A sale without a customer or without payments owes nothing to a credit account.
        if (customerId.isEmpty() || !sale.contains("payments"))
            return;
        const std::optional<Json> customer = desks.records.find(scope.business, QStringLiteral("customers"), customerId);
        if (!customer)
            return;
        const SaleAmount unpaid = checkout_sale::unpaidOf(sale, desks.records, scope.business);
        if (unpaid.sign() <= 0)
            return;
        // Runs before the sale adds the unpaid part to the balance, so the entry's balance is
        // the one the customer is left with.
        const QString at = text(sale, "occurred_at").isEmpty() ? desks.server.clock().nowText() : text(sale, "occurred_at");
        // The customer record is not written here; doing so would count the unpaid part twice.
        const Json added = entry(QUuid::createUuid().toString(QUuid::WithoutBraces), customerId,
                                 QStringLiteral("Sale on credit"), unpaid, at, text(sale, "receipt"), QString(), QString(),
                                 amountAt(*customer, "balance") + unpaid);
        desks.records.insert(scope.business, Entries, text(added, "id"), added);
    });
}
