/*
 * Converts timestamps to and from microseconds since the Unix epoch in UTC, and counts billing
 * periods in that unit. periodLength is the one table of period keys, and both validation and
 * counting rest on it.
 */
#include "platform/rentals/hire_time.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

constexpr qint64 Hour = 3600LL * 1000000LL;

}  // namespace

namespace hire_time {

std::optional<qint64> parse(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2})(?:\\.(\\d{1,9}))?(Z|[+-]\\d{2}:?\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(json_value::text(value));
    if (!match.hasMatch())
        return std::nullopt;
    QDateTime base = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!base.isValid())
        return std::nullopt;
    // Must precede the conversion to seconds, or the digits would be read in the machine's own
    // time zone.
    base.setTimeSpec(Qt::UTC);
    qint64 micros = base.toSecsSinceEpoch() * 1000000LL;
    // Padded or cut to six digits: ".5" gives 500000, and digits past the sixth are dropped.
    const QString fraction = (match.captured(2) + QStringLiteral("000000")).left(6);
    micros += fraction.toLongLong();
    const QString zone = match.captured(3);
    if (zone != QLatin1String("Z")) {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const qint64 minutes = digits.mid(1, 2).toLongLong() * 60 + digits.mid(3, 2).toLongLong();
        // 12:00+03:00 loses 180 minutes and becomes 09:00 UTC.
        micros -= (zone.startsWith(QLatin1Char('-')) ? -1 : 1) * minutes * 60 * 1000000LL;
    }
    return micros;
}

QString text(qint64 micros)
{
    // Rounds down before 1970 too, keeping the rest within 0 to 999: -1 gives -1 ms and rest 999.
    const qint64 ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const qint64 rest = micros - ms * 1000;
    QString out = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    out.chop(1);  // the "Z", written after the fraction
    if (rest != 0)
        out += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return out + QLatin1Char('Z');
}

qint64 fromMs(qint64 ms)
{
    return ms * 1000;
}

qint64 periodLength(const Json &key)
{
    if (key.is_null())
        return 24 * Hour;
    const QString name = key.is_string() ? json_value::text(key) : QString();
    if (name == QLatin1String("hour"))
        return Hour;
    if (name == QLatin1String("day"))
        return 24 * Hour;
    if (name == QLatin1String("week"))
        return 168 * Hour;
    if (name == QLatin1String("30_days"))
        return 720 * Hour;
    // Zero marks an unknown key; isPeriod and startedPeriods depend on it.
    return 0;
}

bool isPeriod(const Json &key)
{
    return periodLength(key) > 0;
}

qint64 startedPeriods(qint64 start, qint64 end, const Json &key)
{
    const qint64 length = periodLength(key);
    const qint64 elapsed = end - start;
    if (length <= 0 || elapsed <= 0)
        return 0;
    // Rounds up, so 25 hours by the day bill as 2 periods and exactly 24 as 1.
    return (elapsed + length - 1) / length;
}

}  // namespace hire_time
