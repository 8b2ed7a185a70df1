#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"
#include "sale_amount.h"

// The platform's rules for a sale posted by a till, shared by the stand-in platform and the
// stand-in engine so that a sale recorded through either is checked and answered the same way:
// which sales are refused (with the field texts the till shows) and how the lines are totalled
// and taxed. The receipt of a recorded sale is made by buildReceiptData (receipt_data_builder.h).
namespace checkout_sale {

struct LineAmounts {
    SaleAmount net;
    SaleAmount tax;
    SaleAmount total;
};

// The till's line rule: quantity x price to the cent; the product's tax added on top of that,
// or, for a price that includes tax, taken out of it. A tax rate that is not a decimal counts
// as none.
LineAmounts lineAmounts(const SaleAmount &quantity, const SaleAmount &price, const Json &product);

// The refusal for a sale body as {"field": ["text", ...]}; an empty object when the sale can be
// recorded. Looks up the products, branch, shift and customer it names in the business.
Json refusal(const Json &sale, const RecordStore &records, const QString &business);

// The refusal for lines naming products the business does not have; the stand-in engine, which
// leaves the other rules to the cloud when it replays the sale, checks only this.
Json unknownProducts(const Json &sale, const RecordStore &records, const QString &business);

// What a checked sale leaves unpaid: its total less its payments, zero when paid in full.
SaleAmount unpaidOf(const Json &sale, const RecordStore &records, const QString &business);

// Takes the sale's lines off the first stock row of each product in the sale's branch, and adds
// what a credit sale leaves unpaid to the customer's balance. Runs inside the caller's
// transaction.
void applyToStock(const Json &sale, RecordStore &records, const QString &business);

}  // namespace checkout_sale
