#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/json_value.h"

// The receipt the platform makes for a recorded sale, shared by every stand-in endpoint that
// answers with one: the receipt profile, the receipt data of a sale, and the receipt the
// sale post answers with. The local engine builds the same maps from its own copy.

// One record of the sale's business by kind ("products", "branches", "customers", "shifts",
// "serials") and id; nothing when there is none.
using ReceiptRecordLookup = std::function<std::optional<Json>(const QString &kind, const QString &id)>;

// The receipt profile of a business (the "business" block of a receipt data map):
// business is {"id", "name", "currency"}; the address and phone are those of the first of the
// branches. Keys in this order: id, name, address, phone, tax_pin, currency, footer, timezone.
// The tax PIN is made from the business id, so the platform and an engine agree on it.
Json buildReceiptProfile(const Json &business, const QList<Json> &branches);

// The receipt data map of a recorded sale record (the sale payload as stored): lines named and
// taxed from their products, amounts with two decimals, the time in the profile's time zone,
// branch, cashier (the sale's shift's user) and customer names. Keys in this order: id,
// receipt, occurred_at, business, branch, cashier, customer, offline, lines, net, tax, total,
// paid, balance, payments, cash_tendered, cash_change.
//
// Lines are totalled and taxed by the till's line rule (checkout_sale::lineAmounts), the one the
// sale's checks total it with. Throws HttpError 400 when a quantity, price or amount is not a
// decimal.
Json buildReceiptData(const Json &sale, const Json &profile, const ReceiptRecordLookup &find);

// The answer to a sale post. When the post asked for its receipt inline ("?receipt=inline") and
// the sale was recorded, the reply gains under "checkout_receipt" the receipt data map that
// receiptOf makes of the recorded sale, named by its id: the stored sale, never the reply, which
// may replay an earlier answer. Any other reply goes back unchanged.
HttpReply withInlineReceipt(const HttpRequest &request, const HttpReply &reply,
                            const std::function<Json(const QString &saleId)> &receiptOf);
