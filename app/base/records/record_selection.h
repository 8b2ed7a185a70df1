#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

#include "base/util/compact_list.h"

// Some records of a list, in list order, without copying them: either the whole list or the
// positions of the records that were let through. A selection keeps its list alive; copying a
// selection copies two handles.
class RecordSelection {
public:
    using Rows = std::vector<qsizetype>;

    // No list, no records.
    RecordSelection() = default;
    static RecordSelection whole(CompactList list);
    static RecordSelection some(CompactList list, Rows rows);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The i-th record let through (valid while the selection or another handle keeps its list).
    CompactRecord at(qsizetype i) const { return m_list[std::size_t(sourceRow(i))]; }
    // Its position in the list.
    qsizetype sourceRow(qsizetype i) const { return m_rows ? (*m_rows)[std::size_t(i)] : i; }

    // The whole list itself, not a copy.
    bool isWholeList() const { return m_hasList && !m_rows; }
    const CompactList &list() const { return m_list; }
    // Two selections are the same result when they share their list and their rows.
    bool sameAs(const RecordSelection &other) const
    {
        return m_hasList == other.m_hasList && m_list.isSameAs(other.m_list) && m_rows == other.m_rows;
    }

private:
    CompactList m_list;
    bool m_hasList = false;
    std::shared_ptr<const Rows> m_rows;  // none: every record
};
