#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

#include "platform/management/management_context.h"
#include "platform/rentals/desk_rules.h"

// Small rules the wines and spirits endpoints share: the desks' refusals and body texts, the
// branch a request names and the pack sizes of a product.
namespace liquor_rules {

using desk_rules::refuse;
using desk_rules::textAt;
using desk_rules::trimmedAt;
using management_rules::s;

// The branch of the business that body["branch"] names; 400 naming "branch" otherwise.
Json branchOf(const RecordStore &records, const QString &business, const Json &body);
// The branch that the query's "branch" names; 400 naming "branch" otherwise.
Json branchNamed(const RecordStore &records, const QString &business, const QString &id);
// The largest pack factor of a product's packs as text, "1" when it has none.
QString largestPack(const RecordStore &records, const QString &business, const QString &product);

}  // namespace liquor_rules
