#pragma once

#include <QDate>
#include <QString>

#include "common/record_store.h"

// The sample data of the batch desk: a batch-tracked milk with batches in both branches (one
// expired, one held), and "Loose Green Grams", sold by the kilogram and not yet batch-tracked,
// with 10 kg in the first branch and none in the second. Runs after the other seeds, so that the
// balances it sets are the ones the batches match.
class BatchSeed {
public:
    BatchSeed(RecordStore &records, QDate today) : m_records(records), m_today(today) {}

    void addTo(const QString &business, const QString &prefix);

private:
    void setBalance(const QString &business, const QString &product, const QString &branch, const char *quantity,
                    const QString &productName = QString());
    void addBatch(const QString &business, const QString &prefix, const Json &product, const Json &branch,
                  const char *number, const char *quantity, int expiresInDays, bool held);

    RecordStore &m_records;
    QDate m_today;
};
