#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "base/session/request_scope.h"

// What a read gives, when it arrives while its scope still holds; nothing otherwise. A failure
// that arrives while the scope holds goes to failed (a desk's error line); one that arrives later
// is dropped with its result, as the result would have been.
//
//     QCoro::Task<Json> reading = scope.api()->list(path);
//     auto kept = withinScope(scope, std::move(reading), [this](std::exception_ptr e) { showFailure(e); });
//     const std::optional<Json> rows = co_await std::move(kept);
template <typename T>
QCoro::Task<std::optional<T>> withinScope(RequestScope scope, QCoro::Task<T> reading,
                                          std::function<void(std::exception_ptr)> failed)
{
    try {
        T result = co_await std::move(reading);
        if (scope.stillSame())
            co_return std::optional<T>(std::move(result));
    } catch (...) {
        if (scope.stillSame() && failed)
            failed(std::current_exception());
    }
    co_return std::nullopt;
}
