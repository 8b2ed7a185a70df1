/*
 * Decides from the cached lists whether a sale can be made without the platform, and works out the
 * stock left after it. check takes each cart line through catalogue, price and stock, then looks
 * at the customer and the payments. reducedStock finds its rows through the same firstStockRow, so
 * the row that was checked is the row reduced. It does not compare quantities itself, so check has
 * to come first.
 */
#include "base/checkout/offline_sale.h"

#include <map>

#include "base/util/compact_list_builder.h"
#include "base/checkout/money.h"
#include "base/checkout/product_lookup.h"
#include "base/util/app_error.h"
#include "base/util/decimal.h"

namespace offlineSale {

namespace {

// The first matching row decides; later rows for the same product and branch are not added to it.
// The two byte arrays are named because the views compared in the loop point into them.
std::optional<std::size_t> firstStockRow(const CompactList &stock, const QString &productId, const QString &branch)
{
    const QByteArray product = productId.toUtf8();
    const QByteArray inBranch = branch.toUtf8();
    for (const CompactRecord row : stock) {
        if (row.view("product") == std::string_view(product.constData(), std::size_t(product.size()))
            && row.view("branch") == std::string_view(inBranch.constData(), std::size_t(inBranch.size())))
            return row.index();
    }
    return std::nullopt;
}

// Only a JSON true counts: the text "true" or the number 1 is taken as false.
bool isTrue(const Json &product, const char *key)
{
    return json::at(product, key) == Json(true);
}

void checkLine(const CartEntry &entry, const CompactList &products, const CompactList &stock, const QString &branch)
{
    const CartLine &line = entry.line;
    const std::optional<Json> product = productLookup::find(products, entry.productId);
    if (!product)
        throw AppError(QStringLiteral("\"%1\" is no longer in the catalogue. Remove it from the cart "
                                      "or refresh the products.")
                           .arg(line.name));
    // The line's quantity is compared with the stock further down without any conversion, so a
    // line counted in a selling unit cannot be judged here.
    if (json::textAt(*product, "item_kind") == QLatin1String("service") || isTrue(*product, "batch_tracking")
        || isTrue(*product, "serial_tracking") || line.saleUnit)
        throw AppError(QStringLiteral("Services, serialized goods, converted units and batch-controlled "
                                      "products currently require an online connection. Your cart has been kept."));

    const QString name = productLookup::displayName(*product);
    // A product without a lowest price has none; one whose lowest price cannot be read is
    // refused rather than sold without the bound.
    const Json &minimum = json::at(*product, "minimum_price");
    const bool bounded = !minimum.is_null() && minimum != Json("");
    // Read even for a bargainable product, so a selling price that is not a number stops the sale
    // in either case.
    const Decimal selling = Decimal::fromJson(json::at(*product, "selling_price"),
                                              QStringLiteral("The selling price of \"%1\"").arg(name));
    const bool belowLowest = bounded
        && line.price < Decimal::fromJson(minimum, QStringLiteral("The lowest allowed price of \"%1\"").arg(name));
    // With a selling price of 100 and a lowest price of 80, a bargainable product may go at 80 or
    // at 120 but not at 79; one that is not bargainable goes at 100 only.
    if (belowLowest || (!isTrue(*product, "bargainable") && line.price != selling))
        throw AppError(QStringLiteral("Price is outside authorised bounds"));

    const std::optional<std::size_t> row = firstStockRow(stock, entry.productId, branch);
    if (!row)
        throw AppError(QStringLiteral("Insufficient local stock"));
    const Decimal held = Decimal::fromJson(stock[*row].value("quantity"),
                                           QStringLiteral("The stock of \"%1\" held on this device").arg(name));
    // Selling the last piece is allowed: 3 held covers a quantity of 3, but not 3.5.
    if (held < line.quantity)
        throw AppError(QStringLiteral("Insufficient local stock"));
}

}  // namespace

void check(const Cart &cart, const CompactList &products, const CompactList &stock,
           const std::optional<QString> &branch, const Json &sale)
{
    for (const CartEntry &entry : cart)
        checkLine(entry, products, stock, branch.value_or(QString()));
    // One payment by another method, or a selected customer, is enough to refuse. With no payments
    // in the list, the customer alone decides.
    bool cashOnly = json::at(sale, "customer").is_null();
    for (const Json &payment : json::at(sale, "payments"))
        cashOnly = cashOnly && json::textAt(payment, "method") == QLatin1String("cash");
    if (!cashOnly)
        throw AppError(QStringLiteral("Offline mode supports cash-only sales without a selected customer. "
                                      "Mixed payments require a connection. Your cart has been kept."));
}

CompactList reducedStock(const CompactList &stock, const Cart &cart, const std::optional<QString> &branch)
{
    // Edited rows are collected by row index, so entries that share a row build on each other: 10
    // held, less 3 and then 2, leaves 5. try_emplace adds a null record the first time, which is
    // filled from the stock before it is read.
    std::map<std::size_t, Json> changed;
    for (const CartEntry &entry : cart) {
        const std::optional<std::size_t> row = firstStockRow(stock, entry.productId, branch.value_or(QString()));
        if (!row)
            continue;
        auto [edited, added] = changed.try_emplace(*row);
        if (added)
            edited->second = stock[*row].json();
        const Decimal held = Decimal::fromJson(json::at(edited->second, "quantity"),
                                               QStringLiteral("The stock of \"%1\" held on this device")
                                                   .arg(entry.line.name));
        edited->second["quantity"] = json::toStd(money::exactText(held - entry.line.quantity));
    }
    return CompactListBuilder::withReplaced(stock, changed);
}

// The fallback covers only an id that is not found; the name of a matching record is returned as
// it stands, even when empty.
QString branchName(const Json &branches, const std::optional<QString> &branch)
{
    if (branch && branches.is_array()) {
        for (const Json &entry : branches) {
            if (json::textAt(entry, "id") == *branch)
                return json::textAt(entry, "name");
        }
    }
    return QStringLiteral("Branch");
}

}  // namespace offlineSale
