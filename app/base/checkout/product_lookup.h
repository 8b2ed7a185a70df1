#pragma once

#include <QString>

#include <optional>

#include "base/util/compact_list.h"
#include "base/util/json.h"

// Reading the cached product records (the platform's product objects) the way the till needs
// them.
namespace productLookup {

// The product record whose "id", as text, equals productId; nothing when there is none.
std::optional<Json> find(const CompactList &products, const QString &productId);

// The product's id as text (the key of its cart line).
QString id(const Json &product);

// The name the till shows: "display_name", else "name".
QString displayName(const Json &product);

}  // namespace productLookup
