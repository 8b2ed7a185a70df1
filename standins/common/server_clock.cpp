/*
 * Adds the adjustable offset to the system's UTC time at each call.
 */
#include "common/server_clock.h"

QDateTime ServerClock::now() const
{
    return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs);
}

QString ServerClock::nowText() const
{
    return now().toString(Qt::ISODateWithMs);
}
