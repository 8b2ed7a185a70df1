/*
 * Derives a business's double-entry ledger on demand: the postings are rebuilt from stored records
 * and till figures on each call and kept nowhere here. Data runs one way: settings gives the start
 * day, postings turns sales, bills, payroll and journals into debit and credit lines, balances
 * nets them per account, and trialBalance and overview put the result into Json. Amounts stay
 * whole cents in qint64 until cents::json writes them out. Without an active ledger there is no
 * start day, so the postings are empty and the balances zero.
 */
#include "platform/management/erp_ledger.h"

#include <algorithm>

using management_rules::s;

namespace {

const QString LedgerId = QStringLiteral("ledger");

// An amount that cents::read gives nothing for counts as 0. Bills and their payments read it once
// for both sides, so such a posting still balances.
qint64 amountOf(const Json &record, const char *key)
{
    return cents::read(record.value(key, Json())).value_or(0);
}

// Text that is no ISO date gives an invalid QDate instead of an error, so code that depends on the
// day must test isValid.
QDate dateOf(const Json &record, const char *key)
{
    return QDate::fromString(json_value::stringAt(record, key), Qt::ISODate);
}

}  // namespace

// Built on the first call and then shared by reference. Its order is the row order of the trial
// balance. The posting code names these codes as literals and trialRows shows only codes found
// here, so both must change together.
const QList<ErpLedger::Account> &ErpLedger::chart()
{
    static const QList<Account> accounts = {
        {"1000", "Cash on hand", "asset"},
        {"1010", "Bank", "asset"},
        {"1020", "M-Pesa", "asset"},
        {"1030", "Card clearing", "asset"},
        {"1200", "Inventory", "asset"},
        {"2000", "Supplier payables", "liability"},
        {"2100", "Salaries payable", "liability"},
        {"2200", "Tax payable", "liability"},
        {"2300", "Payroll deductions payable", "liability"},
        {"3000", "Owner's equity", "equity"},
        {"4000", "Sales revenue", "income"},
        {"5000", "Cost of goods sold", "expense"},
        {"6000", "Operating expenses", "expense"},
        {"6100", "Salaries and wages", "expense"},
    };
    return accounts;
}

bool ErpLedger::isAccount(const QString &code)
{
    const QList<Account> &accounts = chart();
    return std::any_of(accounts.begin(), accounts.end(),
                       [&](const Account &account) { return QLatin1String(account.code) == code; });
}

// The match is exact. An empty result means the method has no account, which addSales uses to
// leave the amount out of the settled sum.
QString ErpLedger::paymentAccount(const QString &method)
{
    if (method == QLatin1String("bank"))
        return QStringLiteral("1010");
    if (method == QLatin1String("mpesa"))
        return QStringLiteral("1020");
    if (method == QLatin1String("card"))
        return QStringLiteral("1030");
    if (method == QLatin1String("cash"))
        return QStringLiteral("1000");
    return QString();
}

// A missing record, a missing flag and a false flag all read as not active, so callers need only
// test for a value.
std::optional<Json> ErpLedger::settings(const QString &business) const
{
    std::optional<Json> found = m_context.records().find(business, QString::fromLatin1(Settings), LedgerId);
    if (found && found->value("enabled", false) == Json(true))
        return found;
    return std::nullopt;
}

QDate ErpLedger::startsOn(const QString &business) const
{
    const std::optional<Json> active = settings(business);
    return active ? dateOf(*active, "starts_on") : QDate();
}

Json ErpLedger::settingsReply(const QString &business) const
{
    const std::optional<Json> active = settings(business);
    Json accounts = Json::array();
    for (const Account &account : chart())
        accounts.push_back(Json{{"code", account.code}, {"name", account.name}, {"type", account.type}});
    Json reply = Json::object();
    reply["enabled"] = active.has_value();
    reply["starts_on"] = active ? active->value("starts_on", Json()) : Json();
    reply["currency"] = s(m_context.currency(business));
    reply["accounts"] = std::move(accounts);
    return reply;
}

// Adds up to three summary postings, all dated on the ledger's first day whatever the day of the
// sale. Their document flag is false, so overview counts them but does not list them.
void ErpLedger::addSales(const QString &business, const QDate &from, QList<Posting> &out) const
{
    // Must come before the totals, payments and refunds below are read, so that they rest on facts
    // brought up to date.
    m_facts.catchUp(business);
    const SaleFacts::Scope scope{business, from, QDate(), QString()};
    const SaleFacts::SaleTotals sales = m_facts.totals(scope);
    if (sales.count > 0) {
        Posting posting{from, QStringLiteral("Till sales since the ledger started"), QStringLiteral("POS"), {}, false};
        qint64 settled = 0;
        for (const auto &[method, amount] : m_facts.payments(scope)) {
            const QString account = paymentAccount(method);
            // An amount with no ledger account stays out of settled and so falls into the equity
            // line. With a total of 11600 and only 10000 matched, 1600 goes to 3000.
            if (account.isEmpty())
                continue;
            posting.lines.append({account, amount, 0});
            settled += amount;
        }
        // What no payment settled (credit sales, rewards) stays with the customer: owner's equity here.
        if (sales.total != settled)
            posting.lines.append({QStringLiteral("3000"), sales.total - settled, 0});
        // Revenue is booked without tax. A total of 11600 with tax of 1600 and cost of 7000
        // credits 10000 to 4000 and 1600 to 2200, matching the 11600 debited above; the 7000 moves
        // from 1200 to 5000.
        posting.lines.append({QStringLiteral("4000"), 0, sales.total - sales.tax});
        posting.lines.append({QStringLiteral("2200"), 0, sales.tax});
        posting.lines.append({QStringLiteral("5000"), sales.cost, 0});
        posting.lines.append({QStringLiteral("1200"), 0, sales.cost});
        out.append(posting);
    }
    const FinanceFigures::Refunds refunds = m_figures.refunds(scope);
    if (refunds.count > 0) {
        // Mirrors the sales entry, with the whole refund leaving cash on hand whatever the sale
        // was paid with. Both sides come to total plus cost.
        out.append({from, QStringLiteral("Refunds since the ledger started"), QStringLiteral("POS"),
                    {{QStringLiteral("4000"), refunds.total - refunds.tax, 0},
                     {QStringLiteral("2200"), refunds.tax, 0},
                     {QStringLiteral("1000"), 0, refunds.total},
                     {QStringLiteral("1200"), refunds.cost, 0},
                     {QStringLiteral("5000"), 0, refunds.cost}},
                    false});
    }
    qint64 expenses = 0;
    for (const Json &expense : m_context.records().list(business, QStringLiteral("expenses"), {}, 0, -1)) {
        // The approval day decides; the creation day stands in only when no approval time is
        // stored.
        const QDate day = ManagementContext::localDay(json_value::stringAt(expense, "approved_at").isEmpty()
                                                          ? json_value::stringAt(expense, "created_at")
                                                          : json_value::stringAt(expense, "approved_at"));
        if (json_value::stringAt(expense, "status") == QLatin1String("approved") && day.isValid() && day >= from)
            expenses += amountOf(expense, "amount");
    }
    if (expenses > 0)
        out.append({from, QStringLiteral("Approved expenses since the ledger started"), QStringLiteral("POS"),
                    {{QStringLiteral("6000"), expenses, 0}, {QStringLiteral("1000"), 0, expenses}}, false});
}

// Bill, payment and payroll postings balance by construction, while journals bring their own
// lines. A new document kind needs its own loop here to reach the balances.
QList<ErpLedger::Posting> ErpLedger::postings(const QString &business) const
{
    QList<Posting> out;
    const QDate from = startsOn(business);
    if (!from.isValid())
        return out;
    addSales(business, from, out);
    RecordStore &records = m_context.records();
    for (const Json &bill : records.list(business, QString::fromLatin1(Bills), {}, 0, -1)) {
        const qint64 amount = amountOf(bill, "amount");
        // A bill tied to a purchase adds to inventory; otherwise it is an operating expense at
        // once.
        const bool stock = !json_value::stringAt(bill, "purchase").isEmpty();
        out.append({dateOf(bill, "issued_on"),
                    QStringLiteral("Supplier invoice from %1").arg(json_value::stringAt(bill, "supplier_name")),
                    json_value::stringAt(bill, "reference"),
                    {{stock ? QStringLiteral("1200") : QStringLiteral("6000"), amount, 0}, {QStringLiteral("2000"), 0, amount}}});
    }
    for (const Json &payment : records.list(business, QString::fromLatin1(BillPayments), {}, 0, -1)) {
        const qint64 amount = amountOf(payment, "amount");
        // Debits the liability the bill credited: a bill of 5000 with 2000 paid leaves 3000 owed
        // in 2000.
        out.append({dateOf(payment, "paid_on"),
                    QStringLiteral("Payment to %1").arg(json_value::stringAt(payment, "supplier_name")),
                    json_value::stringAt(payment, "reference"),
                    {{QStringLiteral("2000"), amount, 0}, {paymentAccount(json_value::stringAt(payment, "account")), 0, amount}}});
    }
    for (const Json &payroll : records.list(business, QString::fromLatin1(Payroll), {}, 0, -1)) {
        // Basic 50000, allowances 5000 and deductions 8000 give 55000 in 6100, 47000 in 2100 and
        // 8000 in 2300.
        const qint64 gross = amountOf(payroll, "basic") + amountOf(payroll, "allowances");
        const qint64 deductions = amountOf(payroll, "deductions");
        const QString month = json_value::stringAt(payroll, "month").left(7);
        Posting posting{dateOf(payroll, "month"),
                        QStringLiteral("Payroll %1 for %2").arg(month, json_value::stringAt(payroll, "name")),
                        QStringLiteral("PAY-%1").arg(month),
                        {{QStringLiteral("6100"), gross, 0}, {QStringLiteral("2100"), 0, gross - deductions}}};
        if (deductions != 0)
            posting.lines.append({QStringLiteral("2300"), 0, deductions});
        out.append(posting);
        // A paid payroll yields a second posting that clears 2100. It uses the stored net, which
        // has to equal gross less deductions for the account to return to zero.
        if (!payroll.value("paid_on", Json()).is_null()) {
            const qint64 net = amountOf(payroll, "net");
            out.append({dateOf(payroll, "paid_on"),
                        QStringLiteral("Salary paid to %1").arg(json_value::stringAt(payroll, "name")),
                        QStringLiteral("PAY-%1").arg(month),
                        {{QStringLiteral("2100"), net, 0},
                         {paymentAccount(json_value::stringAt(payroll, "paid_from")), 0, net}}});
        }
    }
    for (const Json &journal : records.list(business, QString::fromLatin1(Journals), {}, 0, -1)) {
        Posting posting{dateOf(journal, "posted_on"), json_value::stringAt(journal, "description"),
                        json_value::stringAt(journal, "reference"), {}};
        // Lines are copied as stored, so debits must already equal credits when the entry is
        // saved.
        for (const Json &line : journal.value("lines", Json::array()))
            posting.lines.append({json_value::stringAt(line, "account"), amountOf(line, "debit"), amountOf(line, "credit")});
        out.append(posting);
    }
    return out;
}

// An account seen for the first time starts at 0. Credits count as negative, so a sale of 10000
// leaves 4000 at -10000.
QHash<QString, qint64> ErpLedger::balances(const QList<Posting> &postings) const
{
    QHash<QString, qint64> out;
    for (const Posting &posting : postings) {
        for (const Line &line : posting.lines)
            out[line.account] += line.debit - line.credit;
    }
    return out;
}

Json ErpLedger::trialBalance(const QString &business) const
{
    return trialRows(balances(postings(business)));
}

// Walks the chart, not the hash, so an account without postings still gets a row, with 0.
Json ErpLedger::trialRows(const QHash<QString, qint64> &balance)
{
    Json rows = Json::array();
    for (const Account &account : chart()) {
        rows.push_back(Json{{"code", account.code},
                            {"name", account.name},
                            {"type", account.type},
                            {"balance", cents::json(balance.value(QLatin1String(account.code)))}});
    }
    return rows;
}

Json ErpLedger::overview(const QString &business) const
{
    const QList<Posting> all = postings(business);
    const QHash<QString, qint64> balance = balances(all);
    // Income carries a credit balance, so its sign is turned: -10000 becomes revenue of 10000.
    // Expense accounts hold debits and are added as they stand.
    const qint64 revenue = -balance.value(QStringLiteral("4000"));
    const qint64 costs = balance.value(QStringLiteral("5000")) + balance.value(QStringLiteral("6000"))
        + balance.value(QStringLiteral("6100"));
    qint64 due = 0;
    for (const Json &bill : m_context.records().list(business, QString::fromLatin1(Bills), {}, 0, -1))
        due += amountOf(bill, "due");

    Json journals = Json::array();
    QList<Posting> shown;
    // The summaries are left out here though the balances include them, so the listed lines need
    // not add up to the trial balance.
    for (const Posting &posting : all) {
        if (posting.document)
            shown.append(posting);
    }
    // Newest day first; the stable sort keeps documents of one day in the order postings built
    // them.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Posting &a, const Posting &b) { return a.postedOn > b.postedOn; });
    for (const Posting &posting : shown) {
        Json lines = Json::array();
        for (const Line &line : posting.lines)
            lines.push_back(Json{{"account", s(line.account)}, {"debit", cents::json(line.debit)}, {"credit", cents::json(line.credit)}});
        journals.push_back(Json{{"posted_on", s(posting.postedOn.toString(Qt::ISODate))},
                                {"description", s(posting.description)},
                                {"reference", s(posting.reference)},
                                {"lines", std::move(lines)}});
    }
    Json reply = Json::object();
    reply["revenue"] = cents::json(revenue);
    reply["operating_profit"] = cents::json(revenue - costs);
    reply["supplier_due"] = cents::json(due);
    reply["scope"] = s(QStringLiteral("Activated ledger from %1 · all branches · synchronised records only")
                           .arg(startsOn(business).toString(Qt::ISODate)));
    reply["trial_balance"] = trialRows(balance);
    reply["journals"] = std::move(journals);
    return reply;
}
