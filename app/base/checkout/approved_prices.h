#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "base/util/compact_list.h"
#include "base/checkout/cart.h"
#include "base/util/json.h"

// The approved-price refresh without its requests: which quotes to ask the platform for, and
// how their replies change the cart. The till posts each body to kQuotePath, one
// after another, and hands all replies over at the end.
namespace approvedPrices {

inline constexpr const char *kQuotePath = "/api/industry/pricing/quote/";
inline constexpr const char *kRefreshedMessage =
    "Approved prices refreshed for this customer and quantities.";

// One quote request: the product whose line it prices and the JSON body to post.
struct Quote {
    QString productId;
    Json body;
};

// One quote body per goods line, in cart order. Throws AppError "Choose a branch first." without
// a branch, and names the line whose product is no longer in the catalogue.
std::vector<Quote> quotes(const Cart &cart, const CompactList &products,
                          const std::optional<QString> &branch,
                          const std::optional<QString> &customerId);

// Puts the replies, keyed by product id, into the cart: each line takes the reply's unit price
// and price rule (no rule in the reply removes the line's rule). Every reply is read before any
// line changes, so a reply that is not an object or has no readable price throws AppError or
// DecimalError and leaves the whole cart as it was.
void apply(Cart &cart, const std::vector<std::pair<QString, Json>> &replies);

}  // namespace approvedPrices
