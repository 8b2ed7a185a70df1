#pragma once

#include <QString>

#include <optional>

#include "base/util/compact_list.h"
#include "base/checkout/cart.h"
#include "base/util/json.h"

// The rules for keeping a sale on this device when it cannot reach the platform: which carts
// may be sold from the cached catalogue and stock, and the stock the cache holds afterwards.
// Only plain goods at authorised prices, with enough stock in the till's branch, paid in cash
// without a customer, qualify; everything else needs the platform's checks.
namespace offlineSale {

inline constexpr const char *kPendingStatus = "Pending synchronisation";

// Throws AppError with the cashier's text for the first line or payment that cannot be sold
// offline, and DecimalError naming the value when a cached price or stock quantity is not a
// number. sale is the sale payload about to be queued.
void check(const Cart &cart, const CompactList &products, const CompactList &stock,
           const std::optional<QString> &branch, const Json &sale);

// A new stock list with each cart line taken off the first row of its product in the branch, as
// exact decimal text. A list of 100,000 rows takes a while: made on a worker by the till.
CompactList reducedStock(const CompactList &stock, const Cart &cart, const std::optional<QString> &branch);

// The name of the branch for the offline receipt; "Branch" when the list does not hold it.
QString branchName(const Json &branches, const std::optional<QString> &branch);

}  // namespace offlineSale
