#pragma once

#include <QString>

// The money inputs of the rentals desk's forms (charges, security, rates, the tax percentage):
// the trimmed text read as an exact decimal (sign, digits, fraction and a decimal exponent are
// allowed) that is not negative and has at most two places once trailing zeros are dropped,
// answered as its shortest text: "12.50" gives "12.5", "1.230" gives "1.23", "0.00" gives "0",
// "1e2" gives "100". Anything else throws AppError(RentalAmountRefusal).
inline const QString RentalAmountRefusal = QStringLiteral("Enter a nonnegative amount with at most two decimals.");

QString rentalAmount(const QString &typed);
