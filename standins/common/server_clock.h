#pragma once

#include <QDateTime>

// The stand-in's notion of now: the wall clock plus an offset that tests may move forward
// (through the control interface) instead of sleeping until tokens expire.
class ServerClock {
public:
    QDateTime now() const;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    // ISO-8601 in UTC with milliseconds, as records carry their times.
    QString nowText() const;
    void advance(qint64 seconds) { m_offsetMs += seconds * 1000; }

private:
    qint64 m_offsetMs = 0;
};
