#pragma once

#include <QString>

#include "common/record_store.h"

// Sample data of the documents: the shop has at least two stock transfers from "Main Street" to
// "Airport Road" whose notes can be downloaded (one on the way, one received). Transfers seeded
// by other desks count; only the missing ones are added.
class DocumentSeed {
public:
    explicit DocumentSeed(RecordStore &records) : m_records(records) {}

    void addTo(const QString &business, const QString &prefix);

private:
    RecordStore &m_records;
};
