/*
 * Passes the pending list request to withinScope together with the failure callback, so the scope
 * check and the routing of errors are settled there.
 */
#include "base/session/list_within.h"

#include "base/net/api.h"
#include "base/session/within_scope.h"

QCoro::Task<std::optional<Json>> listWithin(RequestScope scope, QString path,
                                            std::function<void(std::exception_ptr)> failed)
{
    QCoro::Task<Json> listing = scope.api()->list(std::move(path));
    QCoro::Task<std::optional<Json>> kept = withinScope(scope, std::move(listing), std::move(failed));
    co_return co_await std::move(kept);
}
