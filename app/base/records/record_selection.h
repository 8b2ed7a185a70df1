#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

#include "base/util/json.h"
#include "base/util/shared_list.h"

// Some records of a shared list, in list order, without copying them: either the whole list
// (the caller's own list object) or the positions of the records that were let through. A
// selection keeps its list alive; copying a selection copies two pointers.
class RecordSelection {
public:
    using Rows = std::vector<qsizetype>;

    // No list, no records.
    RecordSelection() = default;
    static RecordSelection whole(SharedList list);
    static RecordSelection some(SharedList list, Rows rows);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    // The i-th record let through.
    const Json &at(qsizetype i) const { return (*m_list)[std::size_t(sourceRow(i))]; }
    // Its position in the list.
    qsizetype sourceRow(qsizetype i) const { return m_rows ? (*m_rows)[std::size_t(i)] : i; }

    // The whole list object itself, not a copy.
    bool isWholeList() const { return m_list && !m_rows; }
    const SharedList &list() const { return m_list; }
    // Two selections are the same result when they share their list and their rows.
    bool sameAs(const RecordSelection &other) const
    {
        return m_list == other.m_list && m_rows == other.m_rows;
    }

private:
    SharedList m_list;
    std::shared_ptr<const Rows> m_rows;  // none: every record
};
