#pragma once

#include <QString>

#include "common/record_store.h"

// Sample Shop's catalogue set-up: specification fields (one archived) with values on a few
// items, photographs on five items and the consumed materials of two services.
class CatalogueSeed {
public:
    explicit CatalogueSeed(RecordStore &records) : m_records(records) {}

    void addTo(const QString &business);

private:
    RecordStore &m_records;
};
