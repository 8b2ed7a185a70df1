#pragma once

#include <QString>

#include <optional>

#include "common/json_value.h"

// Times and billing periods of hire records as the platform keeps them: instants in whole
// microseconds since the epoch (clients send UTC ISO-8601 with up to six fraction digits), and
// the four billing periods, each a fixed number of elapsed hours. Every started period is
// charged in full.
namespace hire_time {

// An ISO-8601 time with a zone ("Z" or "+03:00"); nothing for anything else.
std::optional<qint64> parse(const Json &value);
// UTC ISO-8601 with milliseconds and "Z", three more digits when there are microseconds.
QString text(qint64 micros);
qint64 fromMs(qint64 ms);

// The length of a period key in microseconds; null or a missing key is "day"; 0 for a key
// that is not one of "hour", "day", "week", "30_days".
qint64 periodLength(const Json &key);
bool isPeriod(const Json &key);
// Started periods from start to end (0 when end is not after start).
qint64 startedPeriods(qint64 start, qint64 end, const Json &key);

}  // namespace hire_time
