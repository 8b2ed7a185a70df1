#pragma once

#include <QString>

#include "base/util/json.h"

class Cart;

// What the shopper's display shows of the till's cart: shop, branch, one row per line and the
// totals with their tax, all as finished texts (the display only draws them).
Json publicCart(const QString &branchName, const QString &currency, const Cart &cart, const QString &shopName);
