// GCC 12 at -O3 reports an overlapping copy inside Boost's cpp_int::str() that cannot happen (a
// known false positive of its -Wrestrict), which fails the release build. It is reported where
// Boost's templates are first seen, so it is switched off before the includes.
#pragma GCC diagnostic ignored "-Wrestrict"

#include "sale_amount.h"

#include <QRegularExpression>

#include <charconv>

namespace {

// Decimal places a quotient keeps before dividedToCents rounds it to the cent.
constexpr int QuotientPlaces = 12;

}  // namespace

SaleAmount::Integer SaleAmount::pow10(int n)
{
    Integer value = 1;
    for (int i = 0; i < n; ++i)
        value *= 10;
    return value;
}

// Each accepted kind of value becomes text first, so one pattern checks them all and the digits
// are taken over exactly. "-0.50" ends as units -50 with 2 places.
std::optional<SaleAmount> SaleAmount::from(const Json &value)
{
    QString text;
    if (value.is_string()) {
        text = json_value::text(value).trimmed();
    } else if (value.is_number_integer()) {
        text = json_value::toText(value);
    } else if (value.is_number_float()) {
        // Fixed format writes no exponent, which the pattern would refuse, and gives the shortest
        // digits that read back as the same double, so 0.1 stays "0.1". A number too long for the
        // buffer, such as 1e300, yields nothing.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>(),
                                          std::chars_format::fixed);
        if (result.ec != std::errc())
            return std::nullopt;
        text = QString::fromLatin1(buffer, result.ptr - buffer);
    } else {
        return std::nullopt;
    }
    // A digit is required on both sides of the point, so ".5" and "5." are refused.
    static const QRegularExpression pattern(QStringLiteral("^([-+]?)([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString fraction = match.captured(3);
    // "0.05" becomes "005" and then "5"; the scale still comes out as 2 because it is read from
    // the fraction, not from the trimmed digits.
    QString digits = match.captured(2) + fraction;
    // Leading zeros would make the multiprecision parser read the digits as octal.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    Integer units(digits.toStdString());
    if (match.captured(1) == QLatin1String("-"))
        units = -units;
    return SaleAmount(units, int(fraction.size()));
}

SaleAmount SaleAmount::scaledTo(int places) const
{
    // Only widens the scale, so no digit is lost: 1.5 at 3 places is 15 * 100 = 1500 units.
    if (places <= m_places)
        return *this;
    return SaleAmount(m_units * pow10(places - m_places), places);
}

SaleAmount SaleAmount::operator+(const SaleAmount &other) const
{
    // Units can be added only at a common scale: 1.5 + 0.25 is 150 + 25 = 175 units at 2 places.
    const int places = std::max(m_places, other.m_places);
    return SaleAmount(scaledTo(places).m_units + other.scaledTo(places).m_units, places);
}

SaleAmount SaleAmount::operator-(const SaleAmount &other) const
{
    const int places = std::max(m_places, other.m_places);
    return SaleAmount(scaledTo(places).m_units - other.scaledTo(places).m_units, places);
}

SaleAmount SaleAmount::operator*(const SaleAmount &other) const
{
    // Exact without rounding, as the places add up: 1.25 * 0.5 is 125 * 5 = 625 units at 3 places,
    // 0.625.
    return SaleAmount(m_units * other.m_units, m_places + other.m_places);
}

std::strong_ordering SaleAmount::operator<=>(const SaleAmount &other) const
{
    // Compared at a common scale, so 2.5 and 2.50 are equal although their units differ.
    const int places = std::max(m_places, other.m_places);
    const Integer a = scaledTo(places).m_units;
    const Integer b = other.scaledTo(places).m_units;
    return a < b ? std::strong_ordering::less
         : a > b ? std::strong_ordering::greater
                 : std::strong_ordering::equal;
}

SaleAmount SaleAmount::roundedTo(int places) const
{
    if (m_places <= places)
        return *this;
    // Rounds the magnitude and puts the sign back afterwards, which sends halves away from zero:
    // -1.005 gives 1005 / 10 = 100, remainder 5, so 101 and then -1.01.
    const Integer divisor = pow10(m_places - places);
    const Integer magnitude = m_units < 0 ? Integer(-m_units) : m_units;
    Integer quotient = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor)
        quotient += 1;
    return SaleAmount(m_units < 0 ? Integer(-quotient) : quotient, places);
}

SaleAmount SaleAmount::cents() const
{
    return roundedTo(2);
}

SaleAmount SaleAmount::dividedToCents(const SaleAmount &divisor) const
{
    // At a common scale the powers of ten cancel, leaving a plain integer division: 10 / 3 gives
    // 3333333333333 units at 12 places, then 3.33.
    const int places = std::max(m_places, divisor.m_places);
    const Integer numerator = scaledTo(places).m_units * pow10(QuotientPlaces);
    const Integer denominator = divisor.scaledTo(places).m_units;
    // Cut towards zero at 12 places, then rounded to the cent, as the till does.
    return SaleAmount(numerator / denominator, QuotientPlaces).cents();
}

bool SaleAmount::isWhole() const
{
    return m_places == 0 || m_units % pow10(m_places) == 0;
}

QString SaleAmount::fixed2() const
{
    // cents() leaves an amount with fewer than two places as it is, so scaledTo(2) fills it up: 5
    // becomes 500 units.
    const SaleAmount value = cents().scaledTo(2);
    const Integer magnitude = value.m_units < 0 ? Integer(-value.m_units) : value.m_units;
    // Three digits at least, so that one stands before the point: 5 units become "005", then
    // "0.05".
    QString digits = QString::fromStdString(magnitude.str()).rightJustified(3, QLatin1Char('0'));
    digits.insert(digits.size() - 2, QLatin1Char('.'));
    // The sign is taken after rounding, so -0.001 reads "0.00" without a minus.
    return value.m_units < 0 ? QLatin1Char('-') + digits : digits;
}

QString SaleAmount::text() const
{
    const Integer magnitude = m_units < 0 ? Integer(-m_units) : m_units;
    QString digits = QString::fromStdString(magnitude.str());
    // Zeros are cut only behind a point; a whole 100 has to keep its own.
    if (m_places > 0) {
        digits = digits.rightJustified(m_places + 1, QLatin1Char('0'));
        digits.insert(digits.size() - m_places, QLatin1Char('.'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        if (digits.endsWith(QLatin1Char('.')))
            digits.chop(1);
    }
    if (m_units < 0 && digits != QLatin1String("0"))
        return QLatin1Char('-') + digits;
    return digits;
}
