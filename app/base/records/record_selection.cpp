/*
 * Creates selections and counts them: without a row vector the count is the list's, while a
 * vector, even an empty one, decides it alone, so no matches differs from the whole list.
 */
#include "base/records/record_selection.h"

RecordSelection RecordSelection::whole(CompactList list)
{
    RecordSelection selection;
    selection.m_list = std::move(list);
    selection.m_hasList = true;
    return selection;
}

RecordSelection RecordSelection::some(CompactList list, Rows rows)
{
    RecordSelection selection;
    selection.m_list = std::move(list);
    selection.m_hasList = true;
    selection.m_rows = std::make_shared<const Rows>(std::move(rows));
    return selection;
}

qsizetype RecordSelection::size() const
{
    if (m_rows)
        return qsizetype(m_rows->size());
    return qsizetype(m_list.size());
}
