/*
 * Keeps the lines in a vector for their order and a hash from product id to position for lookup;
 * whatever changes one must bring the other into step. Totals are worked out from the lines at
 * each call, so edits made through find need no further update.
 */
#include "base/checkout/cart.h"

#include "base/checkout/product_lookup.h"
#include "base/util/app_error.h"

bool Cart::add(const Json &product)
{
    if (m_fixed)
        return false;
    const QString productId = productLookup::id(product);
    if (productId.isEmpty())
        throw AppError(QStringLiteral("\"%1\" has no product id and cannot be sold.")
                           .arg(productLookup::displayName(product)));
    if (CartLine *line = find(productId)) {
        line->quantity += Decimal(1);
        return true;
    }
    // fromProduct may throw, and it runs before put touches the cart.
    put(productId, CartLine::fromProduct(product, Decimal(1)));
    return true;
}

// Does not look at m_fixed; only add and remove do.
void Cart::put(const QString &productId, CartLine line)
{
    if (CartLine *existing = find(productId)) {
        *existing = std::move(line);
        return;
    }
    // The size before the append is the new entry's position: 3 when three are present.
    m_index.insert(productId, qsizetype(m_entries.size()));
    m_entries.push_back({productId, std::move(line)});
}

bool Cart::remove(const QString &productId)
{
    if (m_fixed)
        return false;
    const auto it = m_index.constFind(productId);
    if (it == m_index.constEnd())
        return false;
    m_entries.erase(m_entries.begin() + *it);
    // Erasing moves later entries down, so the positions are rebuilt: without A, B goes from 1 to
    // 0.
    m_index.clear();
    for (qsizetype i = 0; i < qsizetype(m_entries.size()); ++i)
        m_index.insert(m_entries[size_t(i)].productId, i);
    return true;
}

void Cart::clear()
{
    m_entries.clear();
    m_index.clear();
}

const CartLine *Cart::find(const QString &productId) const
{
    const auto it = m_index.constFind(productId);
    return it == m_index.constEnd() ? nullptr : &m_entries[size_t(*it)].line;
}

// The pointer holds until a line is added or removed.
CartLine *Cart::find(const QString &productId)
{
    const auto it = m_index.constFind(productId);
    return it == m_index.constEnd() ? nullptr : &m_entries[size_t(*it)].line;
}

Decimal Cart::total() const
{
    Decimal sum;
    for (const CartEntry &entry : m_entries)
        sum += entry.line.total();
    return sum;
}

money::LineAmounts Cart::totals() const
{
    money::LineAmounts sum;
    for (const CartEntry &entry : m_entries) {
        const CartLine &line = entry.line;
        const money::LineAmounts amounts =
            money::lineAmounts(line.quantity, line.price, line.taxRate, line.taxInclusive);
        sum.total += amounts.total;
        sum.net += amounts.net;
    }
    // Taken as the difference, so net and tax add up to the total exactly: 100 less 86.21 gives
    // 13.79.
    sum.tax = sum.total - sum.net;
    return sum;
}
