/*
 * Loads a desk's records page by page and keeps them between loads. A load awaits the page and, if
 * wanted, the workspace map, and changes records, next address and access only after both reads
 * have succeeded, so a failure in either leaves the earlier list whole. The busy flag admits one
 * load at a time.
 */
#include "base/util/desk_list.h"

#include "base/util/page_address.h"
#include "core/api.h"
#include "core/format_error.h"

namespace {

const QString WorkspacePath = QStringLiteral("/api/industry/workspace/");

}  // namespace

void DeskList::clear()
{
    m_records = Json::array();
    m_next.reset();
}

QCoro::Task<bool> DeskList::load(RequestScope scope, QString firstAddress, bool more, QString invalidAddress,
                                 DescribeFunction describe, std::function<void()> changed, bool readsWorkspace)
{
    if (m_loading)
        co_return false;
    if (more && !m_next)
        co_return true;
    m_loading = true;
    changed();
    bool applied = false;
    try {
        // Checked inside the try, so a refused address ends up in the error line like a failed
        // read.
        const QString address =
            checkedPageAddress(scope.api()->baseUrl(), more ? *m_next : firstAddress, invalidAddress);
        QCoro::Task<Json> reading = scope.api()->get(address);
        Json page = co_await std::move(reading);
        if (!page.is_object() || !json::at(page, "results").is_array())
            throw FormatError(QStringLiteral("The list could not be read. Refresh and try again."));
        Json workspace;
        if (readsWorkspace) {
            QCoro::Task<Json> modules = scope.api()->get(WorkspacePath);
            workspace = co_await std::move(modules);
        }
        // The sign-in or business may have changed during the waits, so this is asked before any
        // result is stored.
        if (scope.stillSame()) {
            if (more) {
                for (Json &record : page["results"])
                    m_records.push_back(std::move(record));
            } else {
                m_records = std::move(page["results"]);
            }
            const Json &next = json::at(page, "next");
            // A missing, null or empty "next" ends the paging: a later call with more then returns
            // true without a request.
            m_next = next.is_string() && !next.get_ref<const std::string &>().empty()
                         ? std::optional<QString>(json::text(next))
                         : std::nullopt;
            if (readsWorkspace)
                m_access = BranchAccess::fromWorkspace(workspace);
            m_error.reset();
            applied = true;
        }
    } catch (...) {
        if (scope.stillSame())
            m_error = describe(std::current_exception());
    }
    // A result for another sign-in or business is dropped, but the desk is not left busy.
    if (!scope.ownerAlive())
        co_return false;
    // Only reached with the owner alive; the list lives inside it, so its members must not be
    // touched otherwise.
    m_loading = false;
    changed();
    co_return applied;
}
