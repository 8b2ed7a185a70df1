/*
 * Builds a till line from a catalogue record and works out its total and display text from the
 * current fields, so neither goes stale when quantity or price changes.
 */
#include "base/checkout/cart_line.h"

#include "base/checkout/money.h"
#include "base/checkout/product_lookup.h"

CartLine CartLine::fromProduct(const Json &product, const Decimal &quantity)
{
    CartLine line;
    // Set first, because the price and tax errors below quote it.
    line.name = productLookup::displayName(product);
    line.quantity = quantity;
    line.price = Decimal::fromJson(json::at(product, "selling_price"),
                                   QStringLiteral("The selling price of \"%1\"").arg(line.name));
    line.taxRate = Decimal::fromJson(json::at(product, "tax_rate"),
                                     QStringLiteral("The tax rate of \"%1\"").arg(line.name));
    // Only a JSON true counts; a missing value or the text "true" leaves the price as excluding
    // tax.
    line.taxInclusive = json::at(product, "tax_inclusive") == Json(true);
    return line;
}

Decimal CartLine::total() const
{
    return money::totalForLine(quantity, price, taxRate, taxInclusive);
}

QString CartLine::subtitle() const
{
    QString text = money::exactText(quantity) + QStringLiteral(" x ") + money::exactText(price);
    // An empty name adds no trailing dot.
    if (staffName && !staffName->isEmpty())
        text += QStringLiteral(" · ") + *staffName;
    return text;
}

void CartLine::setServiceStaff(const QString &staffId, const QString &name)
{
    // Id and name are set and cleared together.
    if (staffId.isEmpty()) {
        performedBy.reset();
        staffName.reset();
        return;
    }
    performedBy = staffId;
    staffName = name;
}
