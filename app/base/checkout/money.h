#pragma once

#include <QString>

#include "base/util/decimal.h"

// The till's money arithmetic. The till, the customer display and the offline receipt must all
// reach the same cent for the same line, so every one of them goes through these functions.
namespace money {

// What a line comes to: the amount charged, the part before tax, and the tax inside it.
struct LineAmounts {
    Decimal total;
    Decimal net;
    Decimal tax;
};

// Amounts are kept to 2 places, halves away from zero (0.125 -> 0.13, -0.125 -> -0.13). A value
// with 2 places or fewer is returned unchanged.
Decimal rounded(const Decimal &value);

// How quantities and unit prices travel and are shown: exact, no trailing zeros, no exponent
// ("2.5", "100", "0").
QString exactText(const Decimal &value);

// How amounts travel and are shown: rounded and always with two places ("150.00").
QString amountText(const Decimal &value);

// The one line-total rule: quantity x price rounded; when the price does not include tax, plus
// the tax on that rounded amount, itself rounded.
Decimal totalForLine(const Decimal &quantity, const Decimal &price, const Decimal &taxRate,
                     bool taxInclusive);

// The line total split into its amount before tax and its tax. For a tax-inclusive price the
// net is the total divided by (1 + rate %), rounded.
LineAmounts lineAmounts(const Decimal &quantity, const Decimal &price, const Decimal &taxRate,
                        bool taxInclusive);

// gross / (1 + taxRate %), rounded: the part of a tax-inclusive amount that is not tax. Throws
// DecimalError when the rate makes the divisor zero (-100 %).
Decimal netOfIncludedTax(const Decimal &gross, const Decimal &taxRate);

}  // namespace money
