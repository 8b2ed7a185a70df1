#pragma once

#include <vector>

#include "base/util/json.h"

// Tells whether a cached list of records is still the one seen before. The Session replaces a
// list by another one on refresh, so the list is compared by identity, not content: the
// storage of the list and of each record. A new list has new records even when its storage
// happens to reuse the address of an old one.
class ListIdentity {
public:
    bool isSameAs(const Json &list) const;
    void remember(const Json &list);

private:
    const void *m_list = nullptr;
    std::vector<const void *> m_records;
};
