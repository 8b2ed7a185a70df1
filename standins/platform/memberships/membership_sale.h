#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// A till's sale that pays a membership quote names it under "membership_enrollment". The sale is
// refused unless the quote is still unpaid, the sale bills its line and is paid in full; once
// recorded, the quote becomes an active term linked to the sale. It runs as a create step of
// the sales, so a sale posted by a till and one replayed from the local engine's queue are
// settled alike; the sale's id makes a resend answer the first answer without paying twice,
// and a second sale for a paid quote (two tills offline) is refused for review.
namespace membership_sale {

// Throws HttpError 400 {"membership_enrollment": [...]} for a sale that cannot pay the quote,
// else activates it; runs inside the caller's transaction. Does nothing for other sales.
void settle(const Json &sale, RecordStore &records, const QString &business);

}  // namespace membership_sale
