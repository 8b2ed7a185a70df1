#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"
#include "platform/account_store.h"

// The figures of a seeded business, added after the other desks' seeds and on top of them:
// ninety days of till sales in every branch (cash, M-Pesa and card; days that already have sales
// are left as they are), some service lines performed by commission staff, two refunds,
// approved expenses (and one draft when none exists yet), commission rates and a payout, at
// least eight low-stock rows with pictures on some of their products, and no active ledger.
class ManagementSeed {
public:
    ManagementSeed(const AccountStore &accounts, RecordStore &records) : m_accounts(accounts), m_records(records) {}

    void addTo(const QString &business, const QString &prefix, const QDateTime &now = QDateTime::currentDateTimeUtc());
    // count sales spread over the year before now, for the benchmarks' large business.
    void addYearOfSales(const QString &business, const QString &prefix, qint64 count,
                        const QDateTime &now = QDateTime::currentDateTimeUtc());

    // Small pictures for catalogue items (PNG, Base64), as a catalogue studio would upload them.
    static const QStringList &samplePictures();

private:
    QString idFor(const QString &name) const;
    void insert(const QString &kind, Json record);
    Json sale(int number, const Json &branch, const QDateTime &at, Json lines, int paymentStyle, const Json &user);
    Json line(const Json &product, int quantity, const Json &staff = Json()) const;
    void addCommissions(const QList<Json> &staff, const QList<Json> &services);
    void addSales(const QDateTime &now, const QList<Json> &staff, const QList<Json> &services);
    void addRefunds(const QDateTime &now);
    void addExpenses(const QDateTime &now);
    void addLowStock();

    const AccountStore &m_accounts;
    RecordStore &m_records;
    QString m_business;
    QString m_prefix;
    QList<Json> m_branches;
    QList<Json> m_goods;
    QList<Json> m_refundable;  // seeded sales picked for the refunds
};
