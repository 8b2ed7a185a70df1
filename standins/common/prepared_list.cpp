/*
 * Reads a whole list into one comma-joined text and cuts pages from it by binary search on seq.
 */
#include "common/prepared_list.h"

#include <algorithm>

PreparedList PreparedList::read(const RecordStore &records, const QString &business, const QString &kind,
                                const QList<RecordFilter> &filters, qint64 changeCount)
{
    PreparedList list;
    list.m_changeCount = changeCount;
    records.visitRows(business, kind, filters, 0, RecordStore::AllRows, [&list](qint64 seq, std::string_view body) {
        if (!list.m_seqs.empty())
            list.m_text += ',';
        list.m_starts.push_back(list.m_text.size());
        list.m_seqs.push_back(seq);
        list.m_text.append(body.data(), qsizetype(body.size()));
    });
    // Stands for a record after the last: "{}" and "{}" make the text "{},{}" with starts 0, 3 and
    // 6, so the second ends at 6 - 1 = 5.
    list.m_starts.push_back(list.m_text.size() + 1);
    return list;
}

PreparedList::Slice PreparedList::after(qint64 seq, qint64 limit) const
{
    // Relies on visitRows delivering rows in rising seq. The given seq need not be present: among
    // 3, 7 and 9, asking after 5 starts at 7.
    const auto first = std::upper_bound(m_seqs.cbegin(), m_seqs.cend(), seq) - m_seqs.cbegin();
    const auto end = std::min<qint64>(first + std::max<qint64>(limit, 0), count());
    Slice slice;
    if (end <= first)
        return slice;
    const qsizetype start = m_starts[std::size_t(first)];
    const qsizetype stop = m_starts[std::size_t(end)] - 1;
    // The view points into this list's text, so the list must outlive the slice.
    slice.text = std::string_view(m_text.constData() + start, std::size_t(stop - start));
    slice.count = end - first;
    slice.firstSeq = m_seqs[std::size_t(first)];
    slice.lastSeq = m_seqs[std::size_t(end - 1)];
    slice.more = end < count();
    return slice;
}
