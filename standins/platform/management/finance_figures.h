#pragma once

#include <QDate>
#include <QHash>
#include <QString>

#include "platform/management/sale_facts.h"

// The profit figures of a business for a span of business days and a branch scope, as the
// dashboard and the profit report answer them: sales before and after refunds, tax, buying
// cost, gross profit, approved expenses, inventory losses, accrued commission, loyalty reward
// cost and the net operating profit, all exact (whole cents).
class FinanceFigures {
public:
    struct Profit {
        qint64 salesBeforeRefunds = 0;
        qint64 refundAmount = 0;
        qint64 total = 0;
        qint64 tax = 0;
        qint64 net = 0;
        qint64 cost = 0;
        qint64 grossProfit = 0;
        qint64 expenses = 0;
        qint64 inventoryLosses = 0;
        qint64 staffCommissions = 0;
        qint64 loyaltyRewards = 0;
        qint64 productionRoundingVariance = 0;
        qint64 netOperatingProfit = 0;
        qint64 saleCount = 0;
        qint64 refundCount = 0;
        qint64 pendingExpenses = 0;
        qint64 pendingExpenseCount = 0;
    };

    // What the refunds of the scope take back.
    struct Refunds {
        qint64 count = 0;
        qint64 total = 0;
        qint64 tax = 0;
        qint64 cost = 0;
        qint64 rewardsRestored = 0;
        QHash<QDate, qint64> daily;
        QHash<QString, qint64> productQuantityE4;
        QHash<QString, qint64> productNet;
        QHash<QString, qint64> productCost;
        QHash<QString, qint64> commissionByStaff;
    };

    struct Stock {
        qint64 productCount = 0;   // goods with a stock row in the scope
        qint64 value = 0;          // quantity on hand at average buying cost
        qint64 lowCount = 0;
        qint64 outCount = 0;
        QList<Json> low;           // at or under the alert level, lowest first
    };

    explicit FinanceFigures(const ManagementContext &context, SaleFacts &facts) : m_context(context), m_facts(facts) {}

    Profit profit(const SaleFacts::Scope &scope) const;
    Refunds refunds(const SaleFacts::Scope &scope) const;
    Stock stock(const QString &business, const QString &branch) const;
    // {"key": ..., figures as decimal text} in the report's order.
    static void writeProfit(Json &reply, const Profit &profit);

private:
    const ManagementContext &m_context;
    SaleFacts &m_facts;
};
