#pragma once

#include <QHash>
#include <QString>

#include <vector>

#include "base/checkout/cart_line.h"
#include "base/checkout/money.h"
#include "base/util/json.h"

// One cart line under the id of its product.
struct CartEntry {
    QString productId;
    CartLine line;
};

// The till's cart: at most one line per product, in the order the products were first added.
// A cart loaded from a desk's bill is fixed: nothing can be added to or removed from it.
class Cart {
public:
    using const_iterator = std::vector<CartEntry>::const_iterator;

    // Adds one unit of a product record, counted in its line's current selling unit. A new line
    // takes the catalogue's name, price and tax; an existing line keeps its price, selling unit,
    // price rule and staff. Returns false for a fixed cart. Throws AppError/DecimalError when the
    // record has no id or its price or tax rate is not a number; the cart is then unchanged.
    bool add(const Json &product);

    // Files a line under a product: a product already in the cart keeps its place and gets the
    // new line, another one goes to the end.
    void put(const QString &productId, CartLine line);

    // Removes a product's line; false when the cart is fixed or has no such line.
    bool remove(const QString &productId);

    void clear();

    bool contains(const QString &productId) const { return m_index.contains(productId); }
    const CartLine *find(const QString &productId) const;
    CartLine *find(const QString &productId);

    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const std::vector<CartEntry> &entries() const { return m_entries; }
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }

    bool isFixed() const { return m_fixed; }
    void setFixed(bool fixed) { m_fixed = fixed; }

    // The sum of the line totals in cart order: what the till shows and charges.
    Decimal total() const;
    // The same total with its amount before tax and its tax, for the customer display.
    money::LineAmounts totals() const;

private:
    std::vector<CartEntry> m_entries;
    QHash<QString, qsizetype> m_index;  // product id -> position in m_entries
    bool m_fixed = false;
};
