#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "base/desk_kit/desk_list.h"
#include "base/session/request_scope.h"
#include "base/session/branch_access.h"
#include "base/util/describe.h"

// A desk list whose every load also reads the workspace map, so the desk's branch rules
// (which branch runs rentals or returnable containers) follow the platform: one page, then
// "/api/industry/workspace/", applied together only when both arrived and the request scope is
// still the same. A failure of either keeps what was loaded and sets the error line.
class BranchDeskList {
public:
    explicit BranchDeskList(QString paginationRefusal) : m_list(std::move(paginationRefusal)) {}

    const DeskList &list() const { return m_list; }
    DeskList &list() { return m_list; }
    const Json &records() const { return m_list.records(); }
    bool busy() const { return m_list.busy(); }
    const BranchAccess &access() const { return m_access; }

    // Ignored (false) while a load runs, unless followUp: the first page is then read once more
    // when the running load ends. changed is called when the busy flag is set and again when
    // the load ended; the scope's owner must own this list. readsWorkspace false: a list
    // without branch rules (a record's history).
    QCoro::Task<bool> load(RequestScope scope, QString firstPage, bool more, DescribeFunction describe,
                           std::function<void()> changed, bool readsWorkspace = true, bool followUp = false);

private:
    DeskList m_list;
    BranchAccess m_access;
};
