#pragma once

#include <QDateTime>
#include <QList>

#include <chrono>
#include <memory>

#include "base/util/clock.h"

class ManualClock;

class ManualTimer : public ClockTimer {
public:
    explicit ManualTimer(ManualClock *clock) : m_clock(clock) {}
    ~ManualTimer() override;
    void start(std::chrono::milliseconds interval, bool repeating) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    ManualClock *m_clock;
    QDateTime m_due;
    std::chrono::milliseconds m_interval{0};
    bool m_repeating = false;
    bool m_active = false;
};

// A clock that stands still until the test moves it; due timers fire in order as it moves.
// Install it for one test and uninstall it before it goes:
//
//     ManualClock clock;
//     const ManualClock::Installed installed(clock);
//     ...
//     clock.advance(45s);
class ManualClock : public Clock {
public:
    // Installs the clock for the life of this object.
    class Installed {
    public:
        explicit Installed(ManualClock &clock) { Clock::install(&clock); }
        ~Installed() { Clock::install(nullptr); }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
    };

    ~ManualClock() override;

    QDateTime now() const override { return m_now; }
    std::unique_ptr<ClockTimer> createTimer() override;

    void advance(std::chrono::milliseconds duration);
    int activeTimers() const;
    void forget(ManualTimer *timer) { m_timers.removeAll(timer); }

private:
    ManualTimer *nextDue(const QDateTime &limit) const;

    QDateTime m_now = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    QList<ManualTimer *> m_timers;
};
