/*
 * Keeps a decimal as whole units plus a count of places, so parsing, subtracting and writing never
 * round: "24.50" is 2450 units at 2 places.
 */
#include "exact_quantity.h"

#include <QRegularExpression>

namespace {

qint64 powerOfTen(int places)
{
    qint64 value = 1;
    for (int i = 0; i < places; ++i)
        value *= 10;
    return value;
}

}  // namespace

std::optional<ExactQuantity> ExactQuantity::from(const Json &value)
{
    if (value.is_number_integer())
        return ExactQuantity(value.get<qint64>(), 0);
    if (!value.is_string())
        return std::nullopt;
    // Twelve digits before the point and six after make at most 18, which fit in qint64 even when
    // scaled to six places.
    static const QRegularExpression pattern(QStringLiteral("^(-?)([0-9]{1,12})(?:\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch match = pattern.match(json_value::text(value).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString fraction = match.captured(3);
    const int places = static_cast<int>(fraction.size());
    qint64 units = match.captured(2).toLongLong() * powerOfTen(places)
                   + (fraction.isEmpty() ? 0 : fraction.toLongLong());
    if (!match.captured(1).isEmpty())
        units = -units;
    return ExactQuantity(units, places);
}

qint64 ExactQuantity::scaled(int places) const
{
    // places must be at least m_places, since a negative count would leave the units unscaled.
    return m_units * powerOfTen(places - m_places);
}

ExactQuantity ExactQuantity::minus(const ExactQuantity &other) const
{
    const int places = qMax(m_places, other.m_places);
    return ExactQuantity(scaled(places) - other.scaled(places), places);
}

QString ExactQuantity::text() const
{
    // The sign is handled apart: -5 units at 1 place divide to 0, which would lose it.
    const qint64 magnitude = m_units < 0 ? -m_units : m_units;
    const qint64 unit = powerOfTen(m_places);
    QString text = QString::number(magnitude / unit);
    // Padding keeps inner zeros: 1005 units at 3 places give "1.005".
    if (m_places > 0)
        text += QLatin1Char('.') + QStringLiteral("%1").arg(magnitude % unit, m_places, 10, QLatin1Char('0'));
    return m_units < 0 ? QLatin1Char('-') + text : text;
}
