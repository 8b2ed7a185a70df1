#pragma once

#include <QList>
#include <QString>

#include "base/checkout/cart_line.h"
#include "base/util/json.h"

// One entry of the "Selling unit" choice: the empty value stands for the product's base unit.
struct SaleUnitChoice {
    QString value;
    QString label;
};

// The rules behind the "Quantity, unit and price" dialog of one cart line: which units can be
// chosen, what the price field shows for a unit, and what "Apply" makes of the typed values.
class LineEdit {
public:
    // Quantities are counted to at most this many places.
    static constexpr int kQuantityPlaces = 4;

    LineEdit(const Json &product, const CartLine &line);

    // The base unit followed by the product's selling units; empty when the product has no
    // selling unit (the dialog then offers no unit choice).
    const QList<SaleUnitChoice> &units() const { return m_units; }
    // The chosen unit's value; at the start, the line's selling unit or the base unit.
    const QString &unit() const { return m_unit; }
    // The texts the two fields start with.
    QString startQuantityText() const;
    QString startPriceText() const;

    // Chooses a unit and answers the price field's new text: the catalogue price times the
    // unit's factor. Throws AppError/DecimalError when the unit is unknown or its numbers are
    // not numbers; the chosen unit is then unchanged.
    QString chooseUnit(const QString &value);

    // The line after "Apply" with the typed texts: the new quantity, price and unit, without
    // an approved price rule, named after the unit. Throws AppError with the reason when a text
    // is not acceptable; the line is then left as it was.
    CartLine apply(const QString &quantityText, const QString &priceText) const;

private:
    const Json *unitRecord(const QString &value) const;

    Json m_product;
    CartLine m_line;
    QList<SaleUnitChoice> m_units;
    QString m_unit;
};
