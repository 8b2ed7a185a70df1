#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// A till's sale that pays a membership quote names it under "membership_enrollment". The sale is
// refused unless the quote is still unpaid, the sale bills its line and is paid in full; once
// recorded, the quote becomes an active term linked to the sale. A sale replayed from the local
// engine's queue reaches the platform's sale post like any other, so it is applied the same way;
// the sale's id makes a resend answer the first answer without activating twice.
namespace membership_sale {

// Throws HttpError 400 {"membership_enrollment": [...]} for a sale that cannot pay the quote.
void check(const Json &sale, const RecordStore &records, const QString &business);
// Activates the paid quote; runs inside the caller's transaction. Does nothing for other sales.
void apply(const Json &sale, RecordStore &records, const QString &business);

}  // namespace membership_sale
