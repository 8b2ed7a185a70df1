#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "base/util/decimal.h"
#include "base/util/json.h"

// One product's line in the till's cart. Quantity and price are in the line's selling unit.
struct CartLine {
    QString name;
    Decimal quantity;
    Decimal price;                       // unit price in the selling unit
    Decimal taxRate;                     // percent
    bool taxInclusive = false;           // price already includes the tax
    std::optional<QString> saleUnit;     // id of the selling unit; none for the base unit
    Json priceRule;                      // the approved price rule behind price; null when none
    std::optional<QString> performedBy;  // staff member credited with a service
    std::optional<QString> staffName;
    std::optional<QStringList> serials;  // serial units picked when the sale is completed

    // A line for a product record at its catalogue price and tax, with the given quantity.
    // Throws DecimalError naming the product when its price or tax rate is not a number.
    static CartLine fromProduct(const Json &product, const Decimal &quantity);

    // totalForLine of this line.
    Decimal total() const;

    // "2 x 150", "1.5 x 99.99 · Jane": the line card's second line.
    QString subtitle() const;

    // Records who performed the service; an empty id clears the choice.
    void setServiceStaff(const QString &staffId, const QString &staffName);
};
