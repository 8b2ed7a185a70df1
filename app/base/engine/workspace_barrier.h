#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Tells the waiters of a WorkspaceBarrier that the replacement they waited for has ended.
class WorkspaceBarrierSignal : public QObject {
    Q_OBJECT
public:
    // Set when the barrier itself went away; its waiters must not touch it again.
    bool barrierGone = false;

Q_SIGNALS:
    void completed();
};

// The one-at-a-time gate for replacing the engine's copy of the business. A replacement runs
// as the barrier's action; requests routed to the engine wait() until none runs. Everything
// runs on the UI thread, so checking and taking the gate need no lock: of several callers that
// wake together exactly one takes it and the others wait again.
class WorkspaceBarrier : public QObject {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    explicit WorkspaceBarrier(QObject *parent = nullptr);
    // Wakes its waiters; a running action is not waited for.
    ~WorkspaceBarrier() override;

    bool isBusy() const { return m_current != nullptr; }

    // Runs the action once no other runs, and frees the gate whether it succeeds or fails.
    QCoro::Task<> run(Action action);
    // Returns once no action runs. With a limit, fails with AppError after that long.
    QCoro::Task<> wait(std::optional<std::chrono::milliseconds> limit = std::nullopt);

private:
    // Waits for the current action to end; false when the barrier went away meanwhile.
    static QCoro::Task<bool> awaitCurrent(std::shared_ptr<WorkspaceBarrierSignal> current);

    std::shared_ptr<WorkspaceBarrierSignal> m_current;
};
