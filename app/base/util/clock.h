#pragma once

#include <QDateTime>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

// A timer created by a Clock. Tests replace the clock, so "every 30 seconds" runs on demand.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(std::chrono::milliseconds interval, bool repeating) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};

// The source of "now" and of timers for the whole application. The system clock is the
// default; tests install a manual clock that they advance by hand.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;  // in UTC
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;

    // Completes after the given time has passed on this clock.
    QCoro::Task<> sleep(std::chrono::milliseconds duration);

    static Clock &instance();
    // Installs a clock for the whole process (tests); nullptr restores the system clock.
    static void install(Clock *clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<ClockTimer> createTimer() override;
};
