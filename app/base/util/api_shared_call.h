#pragma once

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

// Tells the waiters of an ApiSharedCall that it has ended.
class ApiSharedCallSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

// One running operation whose outcome several callers wait for: the first caller runs it and
// ends the call, the others wait() and receive the same value or the same failure. The Api uses
// it for identical reads and for the one token renewal that concurrent 401s share.
template <typename T>
class ApiSharedCall {
public:
    bool isFinished() const { return m_finished; }
    // Whether anyone waits for the outcome; a value that nobody waits for need not be kept.
    bool hasWaiters() const { return m_waiters > 0; }

    void resolve(T value)
    {
        m_value = std::move(value);
        finish();
    }

    void reject(std::exception_ptr failure)
    {
        m_failure = std::move(failure);
        finish();
    }

    // Takes the call by shared pointer so that it outlives every waiter.
    static QCoro::Task<T> wait(std::shared_ptr<ApiSharedCall> call)
    {
        ++call->m_waiters;
        if (!call->m_finished) {
            auto finished = qCoro(&call->m_signal, &ApiSharedCallSignal::finished);
            co_await std::move(finished);
        }
        if (call->m_failure)
            std::rethrow_exception(call->m_failure);
        // A copy for each waiter: co_return may move from what it is given, and the value is
        // shared by every waiter of the call.
        co_return T(*call->m_value);
    }

private:
    void finish()
    {
        m_finished = true;
        Q_EMIT m_signal.finished();
    }

    ApiSharedCallSignal m_signal;
    bool m_finished = false;
    int m_waiters = 0;
    std::optional<T> m_value;
    std::exception_ptr m_failure;
};
