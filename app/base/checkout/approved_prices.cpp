/*
 * Turns the cart into price requests and their replies back into line prices. quotes takes the
 * kind of each product from the catalogue and the quantity and unit from the cart line; apply
 * finds the lines again by product id, so the replies need not come in cart order.
 */
#include "base/checkout/approved_prices.h"

#include "base/checkout/money.h"
#include "base/checkout/product_lookup.h"
#include "base/util/app_error.h"

namespace approvedPrices {

std::vector<Quote> quotes(const Cart &cart, const CompactList &products,
                          const std::optional<QString> &branch,
                          const std::optional<QString> &customerId)
{
    // An empty branch id counts as no branch.
    if (!branch || branch->isEmpty())
        throw AppError(QStringLiteral("Choose a branch first."));
    std::vector<Quote> result;
    for (const CartEntry &entry : cart) {
        const std::optional<Json> product = productLookup::find(products, entry.productId);
        if (!product)
            throw AppError(QStringLiteral("\"%1\" is no longer in the catalogue. Remove it from "
                                          "the cart or refresh the products.")
                               .arg(entry.line.name));
        // Other kinds get no quote and keep their price. The lookup comes first, so a service that
        // has left the catalogue also stops the refresh.
        if (json::textAt(*product, "item_kind") != QStringLiteral("goods"))
            continue;
        Json body = Json::object();
        body["branch"] = json::toStd(*branch);
        body["product"] = json::toStd(entry.productId);
        body["quantity"] = json::toStd(money::exactText(entry.line.quantity));
        if (customerId && !customerId->isEmpty())
            body["customer"] = json::toStd(*customerId);
        // The quantity is counted in this unit, so the two belong together: 2 without a unit means
        // two base units.
        if (entry.line.saleUnit)
            body["sale_unit"] = json::toStd(*entry.line.saleUnit);
        result.push_back({entry.productId, std::move(body)});
    }
    return result;
}

void apply(Cart &cart, const std::vector<std::pair<QString, Json>> &replies)
{
    // A reply that has been read and waits for the second pass. line points into the cart, so
    // nothing may be added or removed before that pass ends.
    struct Price {
        CartLine *line;
        Decimal unitPrice;
        Json rule;
    };
    std::vector<Price> prices;
    prices.reserve(replies.size());
    for (const auto &[productId, reply] : replies) {
        CartLine *line = cart.find(productId);
        if (!line)
            continue;  // the till is locked during the refresh; a vanished line has no price
        if (!reply.is_object())
            throw AppError(QStringLiteral("The approved price for \"%1\" could not be read.")
                               .arg(line->name));
        const Decimal unitPrice = Decimal::fromJson(
            json::at(reply, "unit_price"),
            QStringLiteral("The approved price for \"%1\"").arg(line->name));
        prices.push_back({line, unitPrice, json::at(reply, "price_rule")});
    }
    // Reached only when every reply was readable: if the third of three fails, the first two lines
    // still have their old prices.
    for (Price &price : prices) {
        price.line->price = price.unitPrice;
        price.line->priceRule = std::move(price.rule);
    }
}

}  // namespace approvedPrices
