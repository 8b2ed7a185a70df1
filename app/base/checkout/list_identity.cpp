/*
 * Remembers where a list and its records are stored and later compares only those addresses. The
 * pointers are never followed, so they may outlast the list.
 */
#include "base/checkout/list_identity.h"

namespace {

// Objects and arrays answer with their heap container, whose address survives a move of the Json
// value; other values have only their own address.
const void *storageOf(const Json &value)
{
    if (value.is_object())
        return value.get_ptr<const Json::object_t *>();
    if (value.is_array())
        return value.get_ptr<const Json::array_t *>();
    return &value;
}

}  // namespace

bool ListIdentity::isSameAs(const Json &list) const
{
    if (m_list != storageOf(list) || m_records.size() != list.size())
        return false;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i] != storageOf(list[i]))
            return false;
    }
    return true;
}

void ListIdentity::remember(const Json &list)
{
    m_list = storageOf(list);
    m_records.clear();
    m_records.reserve(list.size());
    for (const Json &record : list)
        m_records.push_back(storageOf(record));
}
