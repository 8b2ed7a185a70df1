/*
 * Supplies the process-wide clock and its Qt timers. Clock::instance() answers the installed clock
 * or else the system one, and sleep() waits on a timer from the clock it is called on.
 */
#include "base/util/clock.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

class SystemClockTimer : public ClockTimer {
public:
    SystemClockTimer()
    {
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval, bool repeating) override
    {
        m_timer.setSingleShot(!repeating);
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

// Not owned: an installed clock must outlive its use or be replaced through install() first.
Clock *g_installed = nullptr;

}  // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

std::unique_ptr<ClockTimer> SystemClock::createTimer()
{
    return std::make_unique<SystemClockTimer>();
}

Clock &Clock::instance()
{
    static SystemClock system;
    return g_installed ? *g_installed : system;
}

void Clock::install(Clock *clock)
{
    g_installed = clock;
}

QCoro::Task<> Clock::sleep(std::chrono::milliseconds duration)
{
    // The timer lives in the coroutine's frame, so it exists until the wait is over and is freed
    // when the coroutine ends.
    std::unique_ptr<ClockTimer> timer = createTimer();
    timer->start(duration, false);
    auto timedOut = qCoro(timer.get(), &ClockTimer::timeout);
    co_await std::move(timedOut);
}
