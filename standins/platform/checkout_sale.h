#pragma once

#include <QString>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/json_value.h"
#include "common/record_store.h"

// The platform's rules for a sale posted by a till, shared by the stand-in platform and the
// stand-in engine so that a sale recorded through either is checked and answered the same way:
// which sales are refused (with the field texts the till shows), how the lines are totalled and
// taxed, and the receipt data map of a recorded sale.
namespace checkout_sale {

// The refusal for a sale body as {"field": ["text", ...]}; an empty object when the sale can be
// recorded. Looks up the products, branch, shift and customer it names in the business.
Json refusal(const Json &sale, const RecordStore &records, const QString &business);

// The refusal for lines naming products the business does not have; the stand-in engine, which
// leaves the other rules to the cloud when it replays the sale, checks only this.
Json unknownProducts(const Json &sale, const RecordStore &records, const QString &business);

// The receipt data map of a stored sale. profile is the business block ({"id", "name",
// "currency", ...}); cashier is the name printed for who sold it.
Json receiptData(const Json &sale, const RecordStore &records, const QString &business,
                 const Json &profile, const QString &cashier);

// Takes the sale's lines off the first stock row of each product in the sale's branch, and adds
// what a credit sale leaves unpaid to the customer's balance. Runs inside the caller's
// transaction.
void applyToStock(const Json &sale, RecordStore &records, const QString &business);

// A 2xx answer to a POST of a sale with "?receipt=inline", with the sale's receipt data map
// added under "checkout_receipt"; any other answer unchanged.
HttpReply withInlineReceipt(const HttpRequest &request, const HttpReply &reply,
                            const RecordStore &records, const QString &business,
                            const Json &profile, const QString &cashier);

// The name of the user who opened the sale's shift, or fallback.
QString cashierOf(const Json &sale, const RecordStore &records, const QString &business,
                  const QString &fallback);

}  // namespace checkout_sale
