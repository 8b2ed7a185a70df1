/*
 * Finds a product in the compact cached list and reads its id and name; find hands the match out
 * as a full JSON record of the caller's own.
 */
#include "base/checkout/product_lookup.h"

namespace productLookup {

std::optional<Json> find(const CompactList &products, const QString &productId)
{
    if (const std::optional<CompactRecord> product = products.find(productId))
        return product->json();
    return std::nullopt;
}

QString id(const Json &product)
{
    return json::textAt(product, "id");
}

QString displayName(const Json &product)
{
    const QString display = json::textAt(product, "display_name");
    return display.isEmpty() ? json::textAt(product, "name") : display;
}

}  // namespace productLookup
