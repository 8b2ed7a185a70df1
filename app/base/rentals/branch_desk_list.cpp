/*
 * Loads one page of a desk's records and, when asked, the workspace map that decides the branch
 * rules. Both replies are awaited before either is stored, so records and access change together.
 * DeskList holds the busy flag and the queued follow-up, and begin() and end() must enclose each
 * load.
 */
#include "base/rentals/branch_desk_list.h"

#include "base/net/api.h"

QCoro::Task<bool> BranchDeskList::load(RequestScope scope, QString firstPage, bool more, DescribeFunction describe,
                                       std::function<void()> changed, bool readsWorkspace, bool followUp)
{
    if (!m_list.begin()) {
        if (followUp)
            m_list.queueFollowUp();
        co_return false;
    }
    changed();
    bool applied = false;
    try {
        if (const std::optional<QString> address = m_list.address(more, firstPage)) {
            QCoro::Task<Json> reading = m_list.readPage(scope.api(), *address);
            const Json page = co_await std::move(reading);
            Json workspace;
            if (readsWorkspace) {
                QCoro::Task<Json> modules = scope.api()->get(QStringLiteral("/api/industry/workspace/"));
                workspace = co_await std::move(modules);
            }
            // Checked after the last await, because the sign-in or business may have changed
            // during either read.
            if (scope.stillSame()) {
                m_list.succeed(page, more);
                if (readsWorkspace)
                    m_access = BranchAccess::fromWorkspace(workspace);
                applied = true;
            }
        }
    } catch (...) {
        if (scope.stillSame())
            m_list.fail(describe(std::current_exception()));
    }
    // A result for another sign-in or business is dropped, but a desk still shown is not left
    // busy.
    if (!scope.ownerAlive())
        co_return false;
    // end() comes before changed(), so the listener sees the list after the load has ended.
    const bool again = m_list.end();
    changed();
    if (again) {
        // The follow-up reads the first page with this load's own address, and its result becomes
        // the answer of the whole call.
        auto pending = load(std::move(scope), std::move(firstPage), false, std::move(describe), std::move(changed),
                            readsWorkspace, true);
        co_return co_await std::move(pending);
    }
    co_return applied;
}
