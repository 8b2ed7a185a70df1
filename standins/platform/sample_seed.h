#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <random>

#include "common/json_value.h"
#include "common/record_store.h"
#include "common/sqlite_database.h"

#include "account_store.h"
#include "platform_options.h"

// Fills a new database with sample businesses: "Sample Shop" (two branches, tills, a few
// hundred goods and services with stock per branch, customers) and "Lakeside Cafe", with an
// administrator and a cashier account; and, on request, a large business for benchmarks.
// Record ids are derived from names, so every run makes the same ids.
class SampleSeed {
public:
    static constexpr const char *sampleShopName = "Sample Shop";
    static constexpr const char *cafeName = "Lakeside Cafe";
    static constexpr const char *largeBusinessName = "Bulk Traders";

    SampleSeed(SqliteDatabase &db, AccountStore &accounts, RecordStore &records);

    // Does nothing when the database already holds a business.
    void seedSample(const QHash<QString, QString> &passwords);
    // Does nothing when the large business already exists.
    void seedLarge(const SeedSize &size, const QHash<QString, QString> &passwords);

    static QString idFor(const QString &name);

private:
    struct Branch {
        QString id;
        QString name;
    };

    void ensureUsers(const QHash<QString, QString> &passwords);
    QList<Branch> addBranches(const QString &business, const QString &prefix,
                              const QStringList &names, int tillsPerBranch);
    // Adds count products (goods first, then about one in eight a service) and returns the
    // goods with their names, for the stock rows.
    QList<QPair<QString, QString>> addProducts(const QString &business, const QString &prefix,
                                               qint64 count, qint64 services);
    void addStock(const QString &business, const QString &prefix,
                  const QList<QPair<QString, QString>> &goods, const QList<Branch> &branches,
                  qint64 rows);
    void addCustomers(const QString &business, const QString &prefix, qint64 count);
    void addCafe(const QString &business);
    void insert(const QString &business, const QString &kind, Json record);

    SqliteDatabase &m_db;
    AccountStore &m_accounts;
    RecordStore &m_records;
    std::mt19937 m_random{20240611};
};
