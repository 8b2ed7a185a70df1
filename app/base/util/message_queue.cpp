/*
 * Shows posted texts one at a time: post() queues a text and starts it if none is showing, and the
 * timer's expiry hides the current one and moves on to the next.
 */
#include "base/util/message_queue.h"

MessageQueue::MessageQueue(QObject *parent)
    : QObject(parent), m_timer(Clock::instance().createTimer())
{
    connect(m_timer.get(), &ClockTimer::timeout, this, &MessageQueue::expire);
}

MessageQueue::~MessageQueue() = default;

void MessageQueue::post(const QString &text)
{
    m_waiting.append(text);
    if (!m_current)
        showNext();
}

void MessageQueue::showNext()
{
    if (m_waiting.isEmpty())
        return;
    m_current = m_waiting.takeFirst();
    m_timer->start(ShowFor, false);
    Q_EMIT shown(*m_current);
}

void MessageQueue::expire()
{
    m_current.reset();
    Q_EMIT hidden();
    showNext();
}
