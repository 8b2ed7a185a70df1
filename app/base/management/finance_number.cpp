#include "base/management/finance_number.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

#include "base/records/exact_decimal.h"

namespace finance_number {

std::optional<Decimal> read(const Json &value)
{
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        return std::nullopt;
    if (value.is_number()) {
        try {
            return Decimal::fromJson(value);
        } catch (const DecimalError &) {
            return std::nullopt;
        }
    }
    if (value.is_string())
        return exact_decimal::read(QStringView(json::text(value)).trimmed());
    return std::nullopt;
}

Decimal orZero(const Json &value)
{
    return read(value).value_or(Decimal());
}

double real(const Json &value)
{
    const double number = orZero(value).toDouble();
    return std::isfinite(number) ? number : 0.0;
}

QString money(const Json &value)
{
    return orZero(value).toGrouped(2);
}

QString fixed(double value, int places)
{
    if (!std::isfinite(value))
        value = 0;
    // Through the shortest text that reads back as the same real, so 0.15 rounds to 0.2 as
    // written rather than to 0.1 as its binary neighbour 0.1499... would.
    const std::optional<Decimal> exact =
        exact_decimal::read(QString::number(value, 'g', QLocale::FloatingPointShortest));
    QString text = exact.value_or(Decimal()).toFixed(places);
    if (text.startsWith(QLatin1Char('-')) && Decimal::parse(QStringView(text).mid(1)).isZero())
        text.remove(0, 1);  // "-0.00" reads as 0
    return text;
}

Json forDisplay(const Json &value)
{
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        return Json();
    // Text that only a floating-point reader takes for a number ("NaN", "inf", "1e999") is no
    // figure: it shows as a missing one rather than as a "nan" or "inf" the business never had.
    static const QRegularExpression numeric(
        QStringLiteral("^[+-]?(?:nan|inf|infinity|(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:e[+-]?[0-9]+)?)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (value.is_string() && !read(value) && numeric.match(json::text(value).trimmed()).hasMatch())
        return Json();
    return value;
}

}  // namespace finance_number
