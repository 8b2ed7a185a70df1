#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// A till's sale that names a dining order under "dining_order" pays part or all of what is still
// unpaid on it. Quantities are matched by product, as the till bills one line per product: a
// sale line lowers the unpaid quantities of that product's order lines in order.
namespace dining_billing {

// {"lines": [...]} when the sale bills a product the order does not hold unpaid, or more of it
// than is unpaid; {"dining_order": [...]} for an order that is not ready or served. An empty
// object when the sale may be recorded, or names no order the desk holds.
Json refusal(const Json &sale, const RecordStore &records, const QString &business);

// Lowers the unpaid quantities, notes the bill ({"receipt", "sale"}) and closes the order as
// "billed" when nothing is left unpaid.
void apply(const Json &sale, RecordStore &records, const QString &business);

}  // namespace dining_billing
