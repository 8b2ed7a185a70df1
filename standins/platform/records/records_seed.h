#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

#include "platform/account_store.h"

// The back office of a seeded business: buying prices, alert levels and batch tracking (dairy
// goods) on its products and average costs on its stock; two suppliers, purchases (a draft and a
// received one), transfers in all four states, expenses (a draft and an approved one), price
// approvals, four staff accounts (the administrator, the cashier, a supervisor and a blocked
// employee), two weeks of closed shifts with their sales (one sold a phone by serial with a
// warranty) and the audit log of all of it, some entries by the system. No shift is left open.
class RecordsSeed {
public:
    static constexpr const char *SupervisorUsername = "supervisor";
    static constexpr const char *SupervisorPassword = "supervisor123";
    static constexpr const char *BlockedUsername = "former";
    static constexpr const char *BlockedPassword = "former123";

    RecordsSeed(AccountStore &accounts, RecordStore &records) : m_accounts(accounts), m_records(records) {}

    // Runs inside the seed's transaction. now is when the seed runs (the sales lie before it).
    void addTo(const QString &business, const QString &prefix, const QHash<QString, QString> &passwords,
               const QDateTime &now = QDateTime::currentDateTimeUtc());

private:
    QString idFor(const QString &name) const;
    void insert(const QString &kind, Json record);
    void audit(const QDateTime &at, const Json &actor, const QString &action, const Json &details = Json::object());
    Json actor(qint64 userId, const QString &username) const;

    void completeProducts();
    void addSuppliers();
    void addStaff(const QHash<QString, QString> &passwords, const QDateTime &start);
    void addShiftsAndSales(const QDateTime &now);
    void addPurchases(const QDateTime &now);
    void addTransfers(const QDateTime &now);
    void addExpensesAndApprovals(const QDateTime &now);
    void addSystemEntries(const QDateTime &now);

    AccountStore &m_accounts;
    RecordStore &m_records;
    QString m_business;
    QString m_prefix;
    QList<Json> m_branches;
    QList<Json> m_products;
    Json m_admin;
    Json m_cashier;
    Json m_supervisor;
    // The audit entries, collected with their times and written in time order at the end.
    QList<std::pair<QDateTime, Json>> m_entries;
};
