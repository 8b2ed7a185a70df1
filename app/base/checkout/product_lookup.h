#pragma once

#include <QString>

#include "base/util/json.h"

// Reading the cached product records (an array of the platform's product objects) the way the
// till needs them.
namespace productLookup {

// The record whose "id", as text, equals productId; nullptr when there is none.
const Json *find(const Json &products, const QString &productId);

// The product's id as text (the key of its cart line).
QString id(const Json &product);

// The name the till shows: "display_name", else "name".
QString displayName(const Json &product);

}  // namespace productLookup
