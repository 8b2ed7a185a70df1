#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "base/session/request_scope.h"
#include "core/branch_access.h"
#include "core/describe.h"
#include "core/json.h"

// The list state every desk keeps: the records in the order received, the next page's address,
// a busy flag, the error line, and the branch modules read from the workspace map with every
// load. A load reads the first page of an address, or the held next page ("Load more"), and then
// "/api/industry/workspace/"; a next address naming another server is refused with the desk's
// own words. Failures keep what was loaded and set the error line; a successful load clears it.
//
//     DeskList m_list;
//     co_await m_list.load(RequestScope(m_session, this), firstAddress, more, "Invalid pagination address.",
//                          m_describe, [this] { emit changed(); });
class DeskList {
public:
    const Json &records() const { return m_records; }
    const std::optional<QString> &next() const { return m_next; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_error; }
    const BranchAccess &access() const { return m_access; }

    // Empties the records and forgets the next page (a switch of view).
    void clear();
    void setErrorText(std::optional<QString> text) { m_error = std::move(text); }

    // Does nothing and answers false while a load runs. With more and no next page held, answers
    // true at once. The result is applied only while the scope is still the same (the answer is
    // then true); changed is called when the busy flag is set and again when it is cleared with
    // the result or the failure applied. The scope's owner must own this list.
    // Lists that carry no branch rules (a record's history) skip the workspace map.
    QCoro::Task<bool> load(RequestScope scope, QString firstAddress, bool more, QString invalidAddress,
                           DescribeFunction describe, std::function<void()> changed, bool readsWorkspace = true);

private:
    Json m_records = Json::array();
    std::optional<QString> m_next;
    bool m_loading = false;
    std::optional<QString> m_error;
    BranchAccess m_access;
};
