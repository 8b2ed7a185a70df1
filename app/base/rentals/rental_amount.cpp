/*
 * Refuses unreadable, negative or over-precise amounts with one shared text: "-1" and "1.234" both
 * end there.
 */
#include "base/rentals/rental_amount.h"

#include "base/records/exact_decimal.h"
#include "base/util/app_error.h"

QString rentalAmount(const QString &typed)
{
    const std::optional<Decimal> value = exact_decimal::read(typed);
    if (!value || value->isNegative() || value->places() > 2)
        throw AppError(RentalAmountRefusal);
    return exact_decimal::plain(*value);
}
