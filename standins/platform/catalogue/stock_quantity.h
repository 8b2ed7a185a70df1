#pragma once

#include <QString>

#include <optional>

#include "common/json_value.h"
#include "platform/sale_amount.h"

// Quantities as the catalogue's batch and variation endpoints read them: decimal text the way
// a person types it ("0.5", "5.0", "1e3"), an exponent kept small so that no typed text makes a
// number with millions of digits.
namespace stock_quantity {

// The number the text (or JSON number) holds, or nothing.
std::optional<SaleAmount> read(const Json &value);

// Places behind the point once trailing zeros are dropped.
int places(const SaleAmount &value);

// Stock quantities are stored with three places ("42.000"), as the stock rows hold them.
QString stored(const SaleAmount &value);

}  // namespace stock_quantity
