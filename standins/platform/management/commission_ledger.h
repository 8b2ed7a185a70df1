#pragma once

#include <QList>
#include <QString>

#include "platform/management/finance_figures.h"

// Staff commission as the platform keeps it: earnings fixed on each service line when its sale
// is read (SaleFacts), reversed in proportion when the line is refunded, and settled by
// payouts. Rates are records of the kind "commission_rules" (one per staff member and service),
// payouts of the kind "commission_payouts".
class CommissionLedger {
public:
    static constexpr const char *Rules = "commission_rules";
    static constexpr const char *Payouts = "commission_payouts";

    struct Balance {
        QString staff;
        QString staffName;
        qint64 earned = 0;  // after refunds
        qint64 paid = 0;
        qint64 unpaid() const { return earned - paid; }
    };

    CommissionLedger(const ManagementContext &context, SaleFacts &facts, const FinanceFigures &figures)
        : m_context(context), m_facts(facts), m_figures(figures) {}

    // One row per staff member with a rate, an earning or a payout, in the order the staff
    // records were made. With a valid start and end, only that span counts (statements).
    QList<Balance> balances(const QString &business, const QDate &start = {}, const QDate &end = {}) const;
    qint64 totalUnpaid(const QString &business) const;
    QList<Json> payouts(const QString &business) const;

private:
    const ManagementContext &m_context;
    SaleFacts &m_facts;
    const FinanceFigures &m_figures;
};
