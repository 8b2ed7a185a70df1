/*
 * Builds the receipt data map of a queued sale from the sale payload and the cached products. Each
 * sale line is matched to its product, priced and taxed by offlineLine, which also adds the
 * rounded amounts to one shared Totals. Payments are then summed, with cash kept apart because
 * only cash counts towards change. The map is assembled last, so a value that cannot be read
 * throws before any map is returned.
 */
#include "base/receipts/offline_receipt.h"

#include "base/util/app_error.h"
#include "base/util/decimal.h"
#include "base/receipts/receipt_reference.h"

namespace {

// Returns a reference into products, or to the static empty object when nothing matches, so the
// result stays valid after the return. The first product with the line's id wins.
const Json &productFor(const Json &products, const Json &line)
{
    static const Json none = Json::object();
    if (!products.is_array())
        return none;
    const QString id = json::textAt(line, "product");
    for (const Json &product : products) {
        if (product.is_object() && json::textAt(product, "id") == id)
            return product;
    }
    return none;
}

QString descriptionOf(const Json &product)
{
    // A name of only spaces counts as missing, but a usable name is returned untrimmed.
    for (const char *key : {"display_name", "name"}) {
        const QString name = json::textAt(product, key);
        if (!name.trimmed().isEmpty())
            return name;
    }
    return QStringLiteral("Product");
}

struct Totals {
    Decimal net;
    Decimal tax;
    Decimal total;
};

// Prices one line and adds its amounts to totals, which the caller must pass on unchanged from
// line to line. The number counts from 1 and serves only to name the line in error messages.
Json offlineLine(const Json &line, const Json &product, int number, Totals &totals)
{
    const Decimal quantity =
        Decimal::fromJson(json::at(line, "quantity"), QStringLiteral("The quantity of line %1").arg(number));
    const Decimal unitPrice =
        Decimal::fromJson(json::at(line, "unit_price"), QStringLiteral("The unit price of line %1").arg(number));
    const Json &rateValue = json::at(product, "tax_rate");
    const Decimal rate = rateValue.is_null()
        ? Decimal()
        : Decimal::fromJson(rateValue, QStringLiteral("The tax rate of %1").arg(descriptionOf(product)));
    // Turns the percentage into a fraction: a rate of 16 becomes 0.16.
    const Decimal r = rate * Decimal::parse("0.01");

    // Rounding happens per line, before the amounts are summed, so the receipt's totals equal the
    // sum of its printed lines.
    const Decimal gross = (quantity * unitPrice).rounded(2);
    Decimal net = gross;
    Decimal tax;
    const Json &inclusive = json::at(product, "tax_inclusive");
    if (inclusive.is_boolean() && inclusive.get<bool>()) {
        // For a price that includes tax, the tax is what remains after the net is rounded, so net
        // and tax add up to gross exactly. At 16%, a gross of 100.00 gives net 86.21 and tax
        // 13.79; rounding both separately could lose a cent.
        net = gross.dividedBy(Decimal(1) + r, 12).rounded(2);
        tax = gross - net;
    } else {
        // Here the tax comes on top: 100.00 at 16% gives tax 16.00 and a line total of 116.00.
        tax = (net * r).rounded(2);
    }
    totals.net += net;
    totals.tax += tax;
    totals.total += net + tax;

    Json result = Json::object();
    result["description"] = json::fromQString(descriptionOf(product));
    result["quantity"] = quantity.toJson();
    result["unit_price"] = unitPrice.toJson();
    result["net"] = net.toJson();
    result["tax"] = tax.toJson();
    result["total"] = (net + tax).toJson();
    return result;
}

}  // namespace

Json offlineReceiptData(const QString &branchName, const Json &profile, const QString &cashierName,
                        const Json &products, const Json &sale)
{
    Totals totals;
    Json lines = Json::array();
    int number = 0;
    for (const Json &line : json::at(sale, "lines")) {
        ++number;
        lines.push_back(offlineLine(line, productFor(products, line), number, totals));
    }

    Json payments = Json::array();
    Decimal paid;
    Decimal cashPaid;
    number = 0;
    for (const Json &payment : json::at(sale, "payments")) {
        ++number;
        // An unreadable payment stops the whole receipt, because skipping it would understate the
        // paid sum and overstate the balance.
        if (!payment.is_object())
            throw AppError(QStringLiteral("Payment %1 of the sale cannot be read.").arg(number));
        const Decimal amount = Decimal::fromJson(json::at(payment, "amount"),
                                                 QStringLiteral("The amount of payment %1").arg(number));
        paid += amount;
        if (json::textAt(payment, "method") == u"cash")
            cashPaid += amount;
        payments.push_back(payment);
    }

    const Json &tendered = json::at(sale, "cash_tendered");
    // Change stays null when no tendered cash was recorded, which keeps the Change row out of the
    // quick preview.
    Json change = nullptr;
    if (!tendered.is_null()) {
        const Decimal cash = Decimal::fromJson(tendered, QStringLiteral("The cash received"));
        // Only the cash payments are subtracted: 1000 tendered against 850 in cash gives "150.00",
        // whatever was paid by other methods.
        change = json::fromQString((cash - cashPaid).toFixed(2));
    }

    const QString id = json::textAt(sale, "id");
    Json map = Json::object();
    map["version"] = 1;
    map["id"] = json::at(sale, "id");
    map["receipt"] = json::fromQString(receiptReference(id));
    map["occurred_at"] = json::at(sale, "occurred_at");
    map["business"] = profile;
    map["branch"] = json::fromQString(branchName);
    map["cashier"] = json::fromQString(cashierName);
    map["customer"] = "";
    map["offline"] = true;
    map["lines"] = std::move(lines);
    map["net"] = totals.net.toJson();
    map["tax"] = totals.tax.toJson();
    map["total"] = totals.total.toJson();
    map["paid"] = paid.toJson();
    // Goes below zero when the payments exceed the total; receiptPrintsBalanceDue then answers
    // false.
    map["balance"] = (totals.total - paid).toJson();
    map["payments"] = std::move(payments);
    map["cash_tendered"] = tendered;
    map["cash_change"] = std::move(change);
    return map;
}
