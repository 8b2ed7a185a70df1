#pragma once

#include <QString>

#include "common/record_store.h"

// Serial units for the serial-tracked goods of a seeded business: for every such product that is
// not archived, a few units in every branch, most "available", one "sold" and now and then one
// "quarantined". Phones get 15-digit IMEIs with a valid check digit, other goods "SN-" serials.
// The first product's first branch also holds the unit "R&D+7 SAMPLE 0001", whose serial has
// the characters a search address must encode ("&", "+" and a space).
class SerialUnitSeed {
public:
    static constexpr const char *EncodingSample = "R&D+7 SAMPLE 0001";
    static constexpr int AvailablePerBranch = 3;

    explicit SerialUnitSeed(RecordStore &records) : m_records(records) {}

    // prefix keeps the ids of one business apart from another's, as the other seeds do.
    void addTo(const QString &business, const QString &prefix);

private:
    void addUnit(const QString &business, const QString &prefix, const QString &serial,
                 const Json &product, const Json &branch, const char *status);

    RecordStore &m_records;
};
