#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "platform/management/management_context.h"

// The figures of every recorded sale, derived once from the sale records and kept beside them
// in SQLite (whole cents), so a year of sales is summed by SQL rather than read record by
// record for every dashboard and report. Sales are only ever added, in list order, so the
// table catches up by reading the sales after the last one it holds; posted, replayed and
// seeded sales alike. A sale's commission is fixed when it is first read, under the rates then
// in force (the rates endpoint catches up before it changes a rate).
class SaleFacts {
public:
    explicit SaleFacts(const ManagementContext &context);

    // Reads the sales added since the last call.
    void catchUp(const QString &business);

    // The business days and branch a figure covers; an empty branch is every branch.
    struct Scope {
        QString business;
        QDate start;
        QDate end;
        QString branch;
    };

    struct SaleTotals {
        qint64 count = 0;
        qint64 total = 0;
        qint64 tax = 0;
        qint64 cost = 0;
        qint64 rewards = 0;
    };
    SaleTotals totals(const Scope &scope) const;
    // Sales (including tax, before refunds) per business day, for the days that have any.
    QHash<QDate, qint64> dailyTotals(const Scope &scope) const;
    // Payments by method in first-seen order: {method, cents}.
    QList<std::pair<QString, qint64>> payments(const Scope &scope) const;
    // The latest sales, newest first: receipt, occurred_at, branch, cashier, total.
    QList<Json> recent(const Scope &scope, int limit) const;

    struct ProductSales {
        QString product;
        QString name;
        QString sku;
        qint64 quantityE4 = 0;  // quantity in ten-thousandths
        qint64 net = 0;
        qint64 cost = 0;
    };
    QList<ProductSales> productSales(const Scope &scope) const;

    // Commission earned per staff member in the scope (all time with an invalid start).
    QHash<QString, qint64> commissionEarned(const Scope &scope) const;

    // One sold line, as refunds look it up: its unit price and unit cost, tax terms,
    // quantity and commission.
    struct SoldLine {
        QString product;
        QString staff;
        SaleAmount quantity;
        SaleAmount unitPrice;
        SaleAmount unitCost;
        qint64 commission = 0;
    };
    QList<SoldLine> linesOf(const QString &business, const QString &sale) const;

    // Quantities are kept in ten-thousandths.
    static qint64 quantityE4(const SaleAmount &quantity);
    static QString quantityText(qint64 quantityE4);

private:
    void record(const QString &business, qint64 seq, const Json &sale, QHash<QString, Json> &products);
    Json product(const QString &business, const QString &id, QHash<QString, Json> &cache) const;
    qint64 commissionFor(const QString &business, const QString &staff, const QString &service,
                         const SaleAmount &quantity, qint64 net) const;
    QString cashierOf(const QString &business, const Json &sale) const;

    const ManagementContext &m_context;
};
