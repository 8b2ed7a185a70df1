#pragma once

#include <QDateTime>
#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"
#include "platform/account_store.h"

// The wines and spirits sample of a business with one bar branch (Lakeside Cafe): four drinks
// with stock (one batch tracked), two packs, a branch policy with hours, the supplier "Coast
// Beverages", the sample cashier as an employee who counts, one submitted and one running
// blind count, two losses and seven days of drink sales.
class LiquorSeed {
public:
    LiquorSeed(AccountStore &accounts, RecordStore &records) : m_accounts(accounts), m_records(records) {}

    void addTo(const QString &business, const QDateTime &now = QDateTime::currentDateTimeUtc());

private:
    QString idFor(const QString &name) const;
    void insert(const QString &kind, Json record);
    Json addDrinks();
    void addPeople(const QString &now);
    void addSales(const QList<Json> &drinks, const QDateTime &now);

    AccountStore &m_accounts;
    RecordStore &m_records;
    QString m_business;
    Json m_branch;
    Json m_admin;
    Json m_cashier;
    QString m_cashierStaff;
};
