#include "base/checkout/money.h"

namespace money {

namespace {

constexpr int kAmountPlaces = 2;

// A quotient that does not terminate is cut here before it is rounded to the cent. Cutting at
// 12 places can never move a value across a rounding boundary of 2 places, so a terminating
// quotient longer than that rounds the same way whether it is cut or not.
constexpr int kQuotientPlaces = 12;

const Decimal &percent()
{
    static const Decimal value = Decimal::parse("0.01");
    return value;
}

}  // namespace

Decimal rounded(const Decimal &value)
{
    return value.rounded(kAmountPlaces);
}

QString exactText(const Decimal &value)
{
    return value.toString();
}

QString amountText(const Decimal &value)
{
    return value.toFixed(kAmountPlaces);
}

Decimal totalForLine(const Decimal &quantity, const Decimal &price, const Decimal &taxRate,
                     bool taxInclusive)
{
    const Decimal base = rounded(quantity * price);
    if (taxInclusive || taxRate.isZero())
        return base;
    return base + rounded(base * taxRate * percent());
}

Decimal netOfIncludedTax(const Decimal &gross, const Decimal &taxRate)
{
    const Decimal divisor = Decimal(1) + taxRate * percent();
    if (divisor.isZero())
        throw DecimalError(QStringLiteral("A tax rate of %1% cannot be included in a price.")
                               .arg(exactText(taxRate)));
    return rounded(gross.dividedBy(divisor, kQuotientPlaces));
}

LineAmounts lineAmounts(const Decimal &quantity, const Decimal &price, const Decimal &taxRate,
                        bool taxInclusive)
{
    const Decimal total = totalForLine(quantity, price, taxRate, taxInclusive);
    const Decimal net = taxInclusive ? netOfIncludedTax(total, taxRate) : rounded(quantity * price);
    return {total, net, total - net};
}

}  // namespace money
