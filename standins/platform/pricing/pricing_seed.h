#pragma once

#include <QDateTime>
#include <QString>

#include "common/record_store.h"

// The sample shop's catalogue extras: the supplier "Nairobi Wholesale" that supplier invoices
// are received from, and 32 approved price rules (more than one page of the desk) over its goods
// in both branches: promotions and bulk tiers with validity windows around now, one without
// dates, one for a single customer and one stopped.
class PricingSeed {
public:
    PricingSeed(RecordStore &records, QDateTime now) : m_records(records), m_now(std::move(now)) {}

    void addTo(const QString &business, const QString &prefix);

private:
    RecordStore &m_records;
    QDateTime m_now;
};
