/*
 * Lets one replacement run at a time and holds other callers back until it ends. m_current is the
 * running action's signal, null while the gate is free; run() sets it, clears it and then emits
 * completed(), which wakes whoever waits in run() or wait(). Waiters share ownership of the
 * signal, so after the barrier is destroyed they can still read barrierGone from it.
 */
#include "base/engine/workspace_barrier.h"

#include <qcoro/qcorosignal.h>

#include "base/util/app_error.h"
#include "base/util/clock.h"

WorkspaceBarrier::WorkspaceBarrier(QObject *parent) : QObject(parent)
{
}

WorkspaceBarrier::~WorkspaceBarrier()
{
    if (const std::shared_ptr<WorkspaceBarrierSignal> current = std::exchange(m_current, nullptr)) {
        // The flag goes up before the signal, because woken waiters read it to learn whether the
        // barrier may still be used.
        current->barrierGone = true;
        Q_EMIT current->completed();
    }
}

QCoro::Task<bool> WorkspaceBarrier::awaitCurrent(std::shared_ptr<WorkspaceBarrierSignal> current)
{
    auto signalled = qCoro(current.get(), &WorkspaceBarrierSignal::completed);
    co_await std::move(signalled);
    co_return !current->barrierGone;
}

QCoro::Task<> WorkspaceBarrier::run(Action action)
{
    while (m_current) {
        QCoro::Task<bool> waiting = awaitCurrent(m_current);
        if (!co_await std::move(waiting))
            throw AppError(QStringLiteral("The local workspace was closed."));
    }
    const auto mine = std::make_shared<WorkspaceBarrierSignal>();
    m_current = mine;

    std::exception_ptr failure;
    try {
        QCoro::Task<> running = action();
        co_await std::move(running);
    } catch (...) {
        // Kept for now, so that the gate is freed before the caller sees the failure.
        failure = std::current_exception();
    }
    // The barrier may be gone by now (its bridge closed): then its destructor woke the waiters.
    if (!mine->barrierGone) {
        // Cleared before the signal: a waiter that woke and still found m_current set would wait
        // again on a signal that has already fired.
        if (m_current == mine)
            m_current.reset();
        Q_EMIT mine->completed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> WorkspaceBarrier::wait(std::optional<std::chrono::milliseconds> limit)
{
    if (!m_current)
        co_return;
    // One signal for both ends of the wait: the replacement ended, or the limit passed.
    auto wake = std::make_shared<WorkspaceBarrierSignal>();
    bool timedOut = false;
    std::unique_ptr<ClockTimer> timer;
    if (limit) {
        // Started once, before the loop, so the limit covers the whole wait: with 500 ms allowed
        // and another replacement taking the gate after 300, 200 remain.
        timer = Clock::instance().createTimer();
        QObject::connect(timer.get(), &ClockTimer::timeout, wake.get(), [&timedOut, wake = wake.get()] {
            timedOut = true;
            Q_EMIT wake->completed();
        });
        timer->start(*limit, false);
    }
    while (m_current) {
        const std::shared_ptr<WorkspaceBarrierSignal> current = m_current;
        const QMetaObject::Connection relay = QObject::connect(
            current.get(), &WorkspaceBarrierSignal::completed, wake.get(),
            [wake = wake.get(), current = current.get()] {
                wake->barrierGone = current->barrierGone;
                Q_EMIT wake->completed();
            });
        auto signalled = qCoro(wake.get(), &WorkspaceBarrierSignal::completed);
        co_await std::move(signalled);
        QObject::disconnect(relay);
        if (wake->barrierGone)
            co_return;  // the barrier is gone: there is nothing left to wait for
        if (timedOut)
            throw AppError(QStringLiteral("The saved device data is still being updated. Try again in a moment."));
    }
}
