#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

#include "base/util/json.h"

// A moment in whole microseconds since the epoch, in UTC. The platform's times may carry
// microseconds, which QDateTime drops, and counts of elapsed time (billing periods) must not
// move when the local clock changes for daylight saving, so such counts are made here.
//
//     const auto start = UtcInstant::fromJson(record["starts_at"]);   // "...T07:30:00.123456Z"
//     start->isoText();    // "2025-03-01T07:30:00.123456Z", for request bodies
//
// Display goes through local_time_text (local_time_text::of(start->toLocal())).
class UtcInstant {
public:
    UtcInstant() = default;
    static UtcInstant fromMicros(qint64 micros);
    // A QDateTime of any time spec (to the millisecond it holds).
    static UtcInstant fromDateTime(const QDateTime &moment);
    // ISO-8601: date, "T" or a space, time with optional seconds and fraction (up to six digits
    // count; more are cut), then "Z", an offset, or nothing for a local time. Nothing for text
    // that is not a time.
    static std::optional<UtcInstant> parse(QStringView text);
    // The same for a JSON value; nothing for anything but a string holding a time.
    static std::optional<UtcInstant> fromJson(const Json &value);

    qint64 micros() const { return m_micros; }
    UtcInstant plusSeconds(qint64 seconds) const { return fromMicros(m_micros + seconds * 1000000); }
    // Elapsed microseconds from other to this.
    qint64 operator-(const UtcInstant &other) const { return m_micros - other.m_micros; }
    auto operator<=>(const UtcInstant &other) const = default;

    // In local time, to the millisecond (the microseconds below it are dropped).
    QDateTime toLocal() const;
    // UTC ISO-8601 with milliseconds and "Z", three more digits when there are microseconds:
    // "2025-03-01T07:30:00.000Z".
    QString isoText() const;

private:
    qint64 m_micros = 0;
};
