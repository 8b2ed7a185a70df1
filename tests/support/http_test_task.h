#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <variant>

#include "base/net/http_failure.h"

// The end of a task in a test: its value, or the failure it raised. QCoro::waitFor alone would
// never return from a task that throws.
template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr failure;

    bool succeeded() const { return !failure; }
    // The failure as HttpFailure, or nothing when the task succeeded or failed otherwise.
    std::optional<HttpFailure> httpFailure() const
    {
        if (!failure)
            return std::nullopt;
        try {
            std::rethrow_exception(failure);
        } catch (const HttpFailure &raised) {
            return raised;
        } catch (...) {
            return std::nullopt;
        }
    }
};

template <typename T>
QCoro::Task<TaskOutcome<T>> captureOutcome(QCoro::Task<T> task)
{
    TaskOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

inline QCoro::Task<TaskOutcome<std::monostate>> captureOutcome(QCoro::Task<> task)
{
    TaskOutcome<std::monostate> outcome;
    try {
        co_await std::move(task);
        outcome.value = std::monostate();
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Runs the task to its end in a nested event loop.
template <typename T>
auto outcomeOf(QCoro::Task<T> task)
{
    return QCoro::waitFor(captureOutcome(std::move(task)));
}
