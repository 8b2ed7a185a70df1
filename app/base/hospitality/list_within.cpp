/*
 * Reads a list for a RequestScope and hands it over only while that scope holds.
 */
#include "base/hospitality/list_within.h"

#include "base/net/api.h"

// Parameters are taken by value because the coroutine may outlive the caller's variables while it
// waits.
QCoro::Task<std::optional<Json>> listWithin(RequestScope scope, QString path,
                                            std::function<void(std::exception_ptr)> failed)
{
    try {
        QCoro::Task<Json> listing = scope.api()->list(path);
        Json records = co_await std::move(listing);
        if (scope.stillSame())
            co_return records;
    } catch (...) {
        if (scope.stillSame() && failed)
            failed(std::current_exception());
    }
    co_return std::nullopt;
}
