#include "base/checkout/product_lookup.h"

namespace productLookup {

const Json *find(const Json &products, const QString &productId)
{
    if (!products.is_array())
        return nullptr;
    for (const Json &product : products) {
        if (product.is_object() && id(product) == productId)
            return &product;
    }
    return nullptr;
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
