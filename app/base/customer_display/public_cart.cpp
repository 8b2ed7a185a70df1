/*
 * Turns a cart into the JSON object the display page draws. One pass over the entries computes
 * each line's amounts, adds them to the running total and net and makes a row; the finished sums
 * then become texts with the currency in front.
 */
#include "base/customer_display/public_cart.h"

#include "base/checkout/cart.h"
#include "base/checkout/money.h"

Json publicCart(const QString &branchName, const QString &currency, const Cart &cart, const QString &shopName)
{
    const QString prefix = currency + u' ';
    Json items = Json::array();
    Decimal total;
    Decimal net;
    for (const CartEntry &entry : cart) {
        const CartLine &line = entry.line;
        const money::LineAmounts amounts = money::lineAmounts(line.quantity, line.price, line.taxRate, line.taxInclusive);
        total += amounts.total;
        net += amounts.net;
        items.push_back(Json{{"name", json::toStd(line.name)},
                             {"detail", json::toStd(money::exactText(line.quantity) + QStringLiteral(" × ") + prefix
                                                    + money::amountText(line.price))},
                             {"total", json::toStd(prefix + money::amountText(amounts.total))}});
    }
    // Must be read before the items are moved into the result below; afterwards the array could
    // look empty.
    const bool any = !items.empty();
    // The keys are the names the page's script looks up. Tax is the difference of the sums: total
    // 12 and net 10 give 2.
    return Json{{"shop", json::toStd(shopName.isEmpty() ? QStringLiteral("Welcome") : shopName)},
                {"branch", json::toStd(branchName)},
                {"items", std::move(items)},
                {"total", json::toStd(prefix + money::amountText(total))},
                {"net", json::toStd(prefix + money::amountText(net))},
                {"tax", json::toStd(prefix + money::amountText(total - net))},
                {"status", any ? "Please check your items before paying." : "Welcome. Your items will appear here."},
                {"message", "Thank you for shopping with us."}};
}
