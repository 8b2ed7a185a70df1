/*
 * Simulates time for timers: they fire only when advance() moves the clock, in order of their due
 * times. Clock and timers hold plain pointers to each other, so each one's destructor tells the
 * other side.
 */
#include "support/manual_clock.h"

ManualTimer::~ManualTimer()
{
    if (m_clock)
        m_clock->forget(this);
}

void ManualTimer::start(std::chrono::milliseconds interval, bool repeating)
{
    m_interval = interval;
    m_repeating = repeating;
    m_due = m_clock->now().addMSecs(interval.count());
    m_active = true;
}

ManualClock::~ManualClock()
{
    for (ManualTimer *timer : std::as_const(m_timers))
        timer->m_clock = nullptr;
}

std::unique_ptr<ClockTimer> ManualClock::createTimer()
{
    auto timer = std::make_unique<ManualTimer>(this);
    m_timers.append(timer.get());
    return timer;
}

void ManualClock::advance(std::chrono::milliseconds duration)
{
    const QDateTime target = m_now.addMSecs(duration.count());
    // A repeating 100 ms timer started just before advance(250) fires at 100 and 200, and the
    // clock ends at 250. The timer's state is updated before timeout() is sent, so a slot that
    // starts it again is not overwritten.
    while (ManualTimer *next = nextDue(target)) {
        m_now = next->m_due;
        if (next->m_repeating)
            next->m_due = m_now.addMSecs(next->m_interval.count());
        else
            next->m_active = false;
        Q_EMIT next->timeout();
    }
    m_now = target;
}

int ManualClock::activeTimers() const
{
    int count = 0;
    for (const ManualTimer *timer : m_timers)
        count += timer->m_active ? 1 : 0;
    return count;
}

ManualTimer *ManualClock::nextDue(const QDateTime &limit) const
{
    ManualTimer *earliest = nullptr;
    for (ManualTimer *timer : m_timers) {
        // On equal due times the strict comparison keeps the timer that was created first.
        if (timer->m_active && timer->m_due <= limit && (!earliest || timer->m_due < earliest->m_due))
            earliest = timer;
    }
    return earliest;
}
