/*
 * Turns server times into local text and local moments into UTC text. fromServer() goes through
 * read() and of(), which carry milliseconds, and then takes the microseconds from the original
 * text.
 */
#include "base/util/local_time_text.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace local_time_text {

namespace {

// The digits after the seconds' decimal point, when there are any.
QString fraction(const QString &text)
{
    // Matches only after full "THH:MM:SS", so other dots in the text are not taken for a fraction.
    static const QRegularExpression pattern(QStringLiteral("T\\d{2}:\\d{2}:\\d{2}\\.(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

QDateTime read(const Json &value)
{
    if (!value.is_string())
        return QDateTime();
    QString text = json::text(value);
    // Qt reads at most milliseconds: cut longer fractions before parsing.
    const QString digits = fraction(text);
    if (digits.size() > 3) {
        // For ".123456" the removal starts after the dot and three digits and takes three
        // characters, leaving ".123" and any zone suffix in place.
        const qsizetype at = text.indexOf(QLatin1Char('.') + digits);
        text.remove(at + 4, digits.size() - 3);
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QString of(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString fromServer(const Json &value)
{
    if (value.is_null())
        return QString();
    const QDateTime moment = read(value);
    if (!moment.isValid())
        return json::text(value);
    QString shown = of(moment);
    // Microseconds only when there are some: ".250000" shows as ".250".
    const QString micros = fraction(json::text(value)).mid(3, 3).leftJustified(3, QLatin1Char('0'));
    // The original text is used because read() has cut these digits: ".123456" adds "456", and
    // ".1234" adds "400" after padding.
    if (micros != QLatin1String("000"))
        shown += micros;
    return shown;
}

QString utcIso(const QDateTime &moment)
{
    // The quoted T and Z are literal letters, so the conversion to UTC must come first for the Z
    // to be true.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString minutes(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString zoneName()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

}  // namespace local_time_text
