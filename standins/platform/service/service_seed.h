#pragma once

#include <QList>
#include <QString>

#include "common/record_store.h"

// The service and after-sales records of a seeded shop, so that every desk has something to
// show: staff in every branch, six bookings (one with a job card, one no-show, one in a branch
// that does not take appointments), four job cards (one ready with a service and a goods
// line, one billed), three sales of the recent past (the billed job, two sold phones, goods to
// deliver), three quotations (open, accepted, open but expired), two warranty registrations
// on the sold phones with one received claim, three delivery orders (ready, dispatched,
// delivered) and two offline-sale serial exceptions (quantities 2 and 2.5). Times are
// relative to today in the business's calendar. Needs the branches, catalogue, customers and
// serial units seeded before it.
class ServiceSeed {
public:
    explicit ServiceSeed(RecordStore &records) : m_records(records) { }

    // prefix keeps the ids of one business apart from another's, as the other seeds do.
    void addTo(const QString &business, const QString &prefix);

private:
    RecordStore &m_records;
};
