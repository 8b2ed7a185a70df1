#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// The hire fleet and returnable containers of a seeded shop, made through the same rules the
// endpoints apply, at times around now so that every desk state shows:
// - the charge service "Rental and hire charges" (16 %, included in the rates) and assets billed
//   per hour, day, week and 30 days in both branches, one in maintenance, one retired, one
//   imported with "rate" only;
// - agreements reserved, on hire and due within the hour, on hire after a rescheduling and an
//   extension, returned late with a damage charge awaiting settlement, settled with security
//   left to refund, and cancelled;
// - one fleet transfer received and one in transit;
// - pools "20 L water bottle", "13 kg gas cylinder" and an inactive "6 kg gas cylinder" in the
//   first branch (the only one running returnable containers), with loans in every status.
class RentalSeed {
public:
    explicit RentalSeed(RecordStore &records) : m_records(records) {}

    // prefix keeps the ids of one business apart from another's; adminId is the acting user.
    void addTo(const QString &business, const QString &prefix, qint64 adminId);

private:
    void addFleet();
    void addAgreements();
    void addTransfers();
    void addContainers();

    QString idFor(const QString &name) const;
    Json customer(int index) const;
    Json agreement(const QString &id) const;

    RecordStore &m_records;
    QString m_business;
    QString m_prefix;
    qint64 m_admin = 0;
    qint64 m_now = 0;
    QList<Json> m_branches;
};
