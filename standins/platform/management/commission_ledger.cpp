/*
 * Works out what each staff member has earned, been paid and is still owed in commission, all in
 * cents. Sale facts are brought up to date first, then earnings, refund reversals and payouts are
 * collected separately by staff id. The staff records are walked last to join them, so that walk
 * fixes the order and the names. The unpaid total is a sum over the same rows.
 */
#include "platform/management/commission_ledger.h"

#include <QSet>

QList<CommissionLedger::Balance> CommissionLedger::balances(const QString &business, const QDate &start,
                                                            const QDate &end) const
{
    // Must run before the facts are read below, or recent sales could be missing from the
    // earnings.
    m_facts.catchUp(business);
    const SaleFacts::Scope scope{business, start, end, QString()};
    const QHash<QString, qint64> earned = m_facts.commissionEarned(scope);
    const FinanceFigures::Refunds refunds = m_figures.refunds(scope);
    QHash<QString, qint64> paid;
    for (const Json &payout : payouts(business)) {
        const QDate day = ManagementContext::localDay(json_value::stringAt(payout, "created_at"));
        // Both bounds are inclusive, and an invalid date leaves its side open.
        if ((start.isValid() && day < start) || (end.isValid() && day > end))
            continue;
        paid[json_value::text(payout.value("staff", Json()))] += cents::read(payout.value("amount", Json())).value_or(0);
    }
    QSet<QString> involved;
    for (auto it = earned.begin(); it != earned.end(); ++it)
        involved.insert(it.key());
    for (auto it = paid.begin(); it != paid.end(); ++it)
        involved.insert(it.key());
    for (const Json &rule : m_context.records().list(business, QString::fromLatin1(Rules), {}, 0, -1))
        involved.insert(json_value::text(rule.value("staff", Json())));

    QList<Balance> out;
    for (const Json &staff : m_context.records().list(business, QStringLiteral("staff"), {}, 0, -1)) {
        const QString id = json_value::text(staff.value("id", Json()));
        if (!involved.contains(id))
            continue;
        Balance balance;
        balance.staff = id;
        balance.staffName = json_value::stringAt(staff, "name");
        // With 120.00 earned, 20.00 reversed and 60.00 paid, earned becomes 100.00 and unpaid()
        // gives 40.00.
        balance.earned = earned.value(id) - refunds.commissionByStaff.value(id);
        balance.paid = paid.value(id);
        out.append(balance);
    }
    return out;
}

qint64 CommissionLedger::totalUnpaid(const QString &business) const
{
    qint64 total = 0;
    for (const Balance &balance : balances(business))
        total += balance.unpaid();
    return total;
}

QList<Json> CommissionLedger::payouts(const QString &business) const
{
    return m_context.records().list(business, QString::fromLatin1(Payouts), {}, 0, -1);
}
