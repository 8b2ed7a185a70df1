#pragma once

#include <QString>

#include "base/util/decimal.h"
#include "base/util/json.h"

// Readers of the receipt data map: the one JSON object every receipt view reads (the PDF, the
// quick preview, the receipt dialog and the stored last receipt). The platform makes it for a
// recorded sale; offlineReceiptData makes it on the device for a sale saved offline.
//
// Top-level keys: receipt, occurred_at, business (the receipt profile: name, address, phone,
// email, currency, logo_base64, footer, timezone), branch, cashier, customer, offline,
// rental_reference, job_reference, dining_reference / dining_table / dining_waiter, lines
// (description, quantity, unit_price, total, warranties, stock_serials), net, tax, total,
// paid, balance, payments (method, amount, reference, verified), cash_tendered, cash_change,
// loyalty (earned, redeemed). Readers ignore keys they do not know.

// An amount or quantity of the map as an exact decimal. Null or a missing value is 0; a text
// or value that is not a decimal throws DecimalError naming what (such as "The receipt's tax"),
// so a damaged map never prints a made-up zero.
Decimal receiptAmount(const Json &value, const QString &what);

// Money as printed on a receipt: rounded half away from zero to two places, grouped with ","
// ("1,234,567.89", "-1,234.50", "0.00" for a missing value). Throws DecimalError as above.
QString receiptMoney(const Json &value, const QString &what = QString());

// The serial and warranty lines printed under an item: "\nSerial: X" for each stock serial
// that no warranty covers (with " (RETURNED)" for a unit that came back), then
// "\nSerial: X · Warranty to DATE" for each warranty. Empty when the line has neither.
QString receiptWarrantyText(const Json &line);

// The label of a payment's amount row: "Cash paid", "M-Pesa paid", "Security deposit applied",
// or the method's own text followed by " paid" for a method this till does not name.
QString receiptPaymentLabel(const QString &method);

// The receipt's currency code, "KES" when the profile names none.
QString receiptCurrency(const Json &data);

// True only for the JSON value true; receipts treat anything else as false.
bool receiptFlag(const Json &value);

// Which optional parts a receipt prints; the layout and the page height estimate both ask.
// The header lines after "Cashier: " (hire agreement, job, dining order, table, waiter,
// customer), without their labels' texts.
int receiptOptionalHeaderLines(const Json &data);
// The reward points line, when loyalty earned or redeemed is not zero.
bool receiptPrintsLoyalty(const Json &data);
// The text of the reward points line.
QString receiptLoyaltyText(const Json &data);
// The "Balance due" row, when the balance is above zero. Throws DecimalError for a balance
// that is not a decimal.
bool receiptPrintsBalanceDue(const Json &data);
// The notice for electronic payments the platform did not confirm: any payment other than
// cash without verified true.
bool receiptPrintsVerificationNotice(const Json &data);

inline constexpr const char *ReceiptVerificationNotice =
    "Electronic payment recorded by cashier; not independently verified.";
inline constexpr const char *ReceiptOfflineNotice =
    "Saved on this device. Awaiting server synchronisation.";
// The line printed for an M-Pesa payment with a typed reference; empty for other payments.
QString receiptMpesaReferenceLine(const Json &payment);
