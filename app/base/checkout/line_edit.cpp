/*
 * Keeps its own copy of a cart line and its product, and turns the texts typed for them into a new
 * line. The constructor prepares the unit choice, chooseUnit remembers a unit and prices it, and
 * apply checks the texts and builds the result. apply reads the remembered unit, so a change of
 * unit counts only if chooseUnit has accepted it before. The caller's line is not touched; it has
 * to put the returned one in its place.
 */
#include "base/checkout/line_edit.h"

#include "base/checkout/money.h"
#include "base/checkout/product_lookup.h"
#include "base/util/app_error.h"

// The line's own unit is taken over without a check. If the product no longer lists it, apply is
// what refuses it.
LineEdit::LineEdit(const Json &product, const CartLine &line)
    : m_product(product), m_line(line), m_unit(line.saleUnit.value_or(QString()))
{
    const Json &saleUnits = json::at(product, "sale_units");
    if (!saleUnits.is_array() || saleUnits.empty())
        return;
    const QString baseUnit = json::textAt(product, "unit");
    m_units.append({QString(), baseUnit.isEmpty() ? QStringLiteral("Base unit") : baseUnit});
    for (const Json &unit : saleUnits) {
        if (unit.is_object())
            m_units.append({json::textAt(unit, "id"), json::textAt(unit, "label")});
    }
}

QString LineEdit::startQuantityText() const
{
    return money::exactText(m_line.quantity);
}

QString LineEdit::startPriceText() const
{
    return money::exactText(m_line.price);
}

// The pointer leads into m_product, so it must not be kept longer than this object.
const Json *LineEdit::unitRecord(const QString &value) const
{
    for (const Json &unit : json::at(m_product, "sale_units")) {
        if (unit.is_object() && json::textAt(unit, "id") == value)
            return &unit;
    }
    return nullptr;
}

QString LineEdit::chooseUnit(const QString &value)
{
    const QString name = productLookup::displayName(m_product);
    Decimal factor(1);
    if (!value.isEmpty()) {
        const Json *unit = unitRecord(value);
        if (!unit)
            throw AppError(QStringLiteral("This selling unit is no longer offered for \"%1\".")
                               .arg(name));
        // With a selling price of 50, a unit of factor 12 gives the text "600"; the base unit
        // keeps the factor 1 and gives "50".
        factor = Decimal::fromJson(json::at(*unit, "factor"),
                                   QStringLiteral("The size of the selling unit \"%1\"")
                                       .arg(json::textAt(*unit, "label")));
    }
    const Decimal price = Decimal::fromJson(json::at(m_product, "selling_price"),
                                            QStringLiteral("The selling price of \"%1\"").arg(name));
    // Set only after both numbers have been read, since either read can throw.
    m_unit = value;
    return money::exactText(price * factor);
}

CartLine LineEdit::apply(const QString &quantityText, const QString &priceText) const
{
    const std::optional<Decimal> quantity = Decimal::tryParse(quantityText.trimmed());
    // "1.2345" passes, while "1.23456", "0" and "-1" are refused.
    if (!quantity || quantity->sign() <= 0 || quantity->places() > kQuantityPlaces)
        throw AppError(QStringLiteral("Enter a quantity above zero with at most %1 decimal places.")
                           .arg(kQuantityPlaces));
    const std::optional<Decimal> price = Decimal::tryParse(priceText.trimmed());
    if (!price || price->isNegative())
        throw AppError(QStringLiteral("Enter a price of zero or more."));

    // The name starts again from the product and not from the line, so changing the unit of "Soda
    // [Crate]" to Box gives "Soda [Box]" and not both suffixes.
    QString name = productLookup::displayName(m_product);
    if (!m_unit.isEmpty()) {
        const Json *unit = unitRecord(m_unit);
        if (!unit)
            throw AppError(QStringLiteral("This selling unit is no longer offered for \"%1\".")
                               .arg(name));
        name += QStringLiteral(" [") + json::textAt(*unit, "label") + u']';
    }

    // Starting from a copy keeps what the dialog does not edit, such as serials. A null price rule
    // is what the sale checks read as a line without one.
    CartLine line = m_line;
    line.quantity = *quantity;
    line.price = *price;
    line.priceRule = Json();
    line.saleUnit = m_unit.isEmpty() ? std::nullopt : std::optional<QString>(m_unit);
    line.name = name;
    return line;
}
