#pragma once

#include <QDateTime>
#include <QString>

#include "base/util/json.h"

// Times as the desks show and send them. The platform sends UTC ISO-8601 (with milliseconds or
// microseconds); desks show the moment in the device's time zone and send what the user picked
// back in UTC.
namespace local_time_text {

// "YYYY-MM-DD HH:MM:SS.mmm" in local time, followed by three more digits when the value carries
// microseconds that are not all zero. Text that is not a time is shown as it came; null as the empty text.
QString fromServer(const Json &value);
// The same for a moment already read (milliseconds only).
QString of(const QDateTime &moment);
// A server time read (microseconds cut to milliseconds); an invalid QDateTime when unreadable.
QDateTime read(const Json &value);

// "2026-03-01T09:30:00.000Z": the moment in UTC, as request bodies carry it.
QString utcIso(const QDateTime &moment);

// "YYYY-MM-DD HH:MM" in local time.
QString minutes(const QDateTime &moment);

// The name of the device's time zone ("Africa/Nairobi").
QString zoneName();

}  // namespace local_time_text
