/*
 * Holds a moment as microseconds since the Unix epoch, finer than the milliseconds QDateTime
 * keeps. Parsing reads whole seconds through QDateTime and adds the fraction separately; writing
 * splits the count again into milliseconds for Qt and a remainder that is appended as text.
 */
#include "base/util/utc_instant.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

constexpr qint64 MicrosPerMs = 1000;

// Floor division, so that moments before the epoch keep a positive remainder.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    // Plain division rounds towards zero: -1 / 1000 is 0, while this gives -1.
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

QString withMicros(QString text, qint64 micros)
{
    // For -1 this is -1 + 1000 = 999, so the text ends in ".999999Z", just before the epoch.
    const qint64 rest = micros - floorDiv(micros, MicrosPerMs) * MicrosPerMs;
    if (rest != 0)
        text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

}  // namespace

UtcInstant UtcInstant::fromMicros(qint64 micros)
{
    UtcInstant instant;
    instant.m_micros = micros;
    return instant;
}

UtcInstant UtcInstant::fromDateTime(const QDateTime &moment)
{
    return fromMicros(moment.toMSecsSinceEpoch() * MicrosPerMs);
}

std::optional<UtcInstant> UtcInstant::parse(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"
        "(Z|z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.capturedView(1).toInt(), match.capturedView(2).toInt(), match.capturedView(3).toInt());
    // Missing seconds count as 0. QTime refuses hour 24 and second 60, so such text gives nothing.
    const QTime time(match.capturedView(4).toInt(), match.capturedView(5).toInt(),
                     match.capturedView(6).isEmpty() ? 0 : match.capturedView(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Pads or cuts to six digits: "5" becomes 500000 microseconds, and digits past the sixth are
    // dropped.
    const QString fraction = (match.captured(7) + QStringLiteral("000000")).left(6);
    const qint64 micros = fraction.toLongLong();

    const QString zone = match.captured(8);
    QDateTime whole;
    // Text without a zone is taken as the device's local time.
    if (zone.isEmpty()) {
        whole = QDateTime(date, time, Qt::LocalTime);
    } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        whole = QDateTime(date, time, Qt::UTC);
    } else {
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        // "+05:30" becomes "+0530" and gives 5 * 60 + 30 = 330 minutes; "+05" has no minutes part
        // and gives 300. The sign is applied below.
        const int minutes = digits.mid(1, 2).toInt() * 60 + (digits.size() > 3 ? digits.mid(3, 2).toInt() : 0);
        whole = QDateTime(date, time, Qt::OffsetFromUTC, (zone.startsWith(QLatin1Char('-')) ? -60 : 60) * minutes);
    }
    if (!whole.isValid())
        return std::nullopt;
    // The fraction is added forwards even before the epoch: 23:59:59.5 on 1969-12-31 UTC is
    // -1000000 + 500000.
    return fromMicros(whole.toMSecsSinceEpoch() * MicrosPerMs + micros);
}

std::optional<UtcInstant> UtcInstant::fromJson(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return parse(json::toQString(value.get_ref<const std::string &>()));
}

QDateTime UtcInstant::toLocal() const
{
    // QDateTime cannot hold the microseconds, so they are dropped here, towards the earlier
    // millisecond.
    return QDateTime::fromMSecsSinceEpoch(floorDiv(m_micros, MicrosPerMs), Qt::LocalTime);
}

QString UtcInstant::isoText() const
{
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(floorDiv(m_micros, MicrosPerMs), Qt::UTC);
    return withMicros(utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), m_micros) + QLatin1Char('Z');
}
