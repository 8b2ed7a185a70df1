#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "common/json_value.h"
#include "common/record_store.h"
#include "platform/sale_amount.h"

// The business's approved price rules (kind "price_rules"): a price per base unit of one goods
// product in one branch, for all customers or one, from a minimum quantity, within an optional
// validity window. The till's quote applies the lowest rule that qualifies.
namespace price_rules {

inline constexpr const char *Kind = "price_rules";

// The lowest approved unit price for the sale line (quantity in base units) at that moment, with
// the rule that gives it; nothing when no enabled rule qualifies.
struct Applied {
    SaleAmount unitPrice;
    Json rule;
};
std::optional<Applied> lowest(const RecordStore &records, const QString &business, const QString &branch,
                              const QString &product, const QString &customer, const SaleAmount &baseQuantity,
                              const QDateTime &at);

}  // namespace price_rules
