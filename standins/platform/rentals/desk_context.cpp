/*
 * Gives the rental desk its clock, module checks and list pages by passing on to the server,
 * workspace and collection settings.
 */
#include "platform/rentals/desk_context.h"

#include "common/list_page.h"
#include "platform/rentals/hire_time.h"

qint64 DeskContext::now() const
{
    return hire_time::fromMs(server.clock().nowMs());
}

HireAgreements::BranchRuns DeskContext::branchRuns(const QString &business) const
{
    const Json modules = workspace.workspaceMap(business).value("branch_modules", Json::object());
    // The function keeps its own copy of the modules, so later workspace changes do not show in
    // it. An unlisted branch runs nothing.
    return [modules](const QString &branch, const QString &module) {
        const Json &runs = modules.value(branch.toStdString(), Json::array());
        for (const Json &entry : runs) {
            if (json_value::text(entry) == module)
                return true;
        }
        return false;
    };
}

HttpReply DeskContext::page(QList<Json> records, const HttpRequest &request) const
{
    return listPage(std::move(records), request, collections.settings(), server.baseUrl());
}
