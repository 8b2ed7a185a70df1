#include "base/records/record_selection.h"

RecordSelection RecordSelection::whole(SharedList list)
{
    RecordSelection selection;
    selection.m_list = std::move(list);
    return selection;
}

RecordSelection RecordSelection::some(SharedList list, Rows rows)
{
    RecordSelection selection;
    selection.m_list = std::move(list);
    selection.m_rows = std::make_shared<const Rows>(std::move(rows));
    return selection;
}

qsizetype RecordSelection::size() const
{
    if (!m_list)
        return 0;
    if (m_rows)
        return qsizetype(m_rows->size());
    return m_list->is_array() ? qsizetype(m_list->size()) : 0;
}
