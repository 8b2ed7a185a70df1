/*
 * Settles a till's sale against the dining order it names, matching quantities by product. The
 * check works on a copy of what is unpaid and only collects errors, while the booking step
 * rewrites the order. That step refuses nothing and drops any excess, so the check has to run
 * first on the same records. Both steps leave a sale alone when it names no order or one the desk
 * does not hold.
 */
#include "dining_billing.h"

#include <QHash>

#include "platform/hospitality/desk_request.h"
#include "platform/rentals/desk_rules.h"
#include "platform/hospitality/dining_endpoints.h"
#include "platform/sale_amount.h"

namespace {

constexpr const char *LinkKey = "dining_order";

QString orderIdOf(const Json &sale)
{
    return desk_rules::textAt(sale, LinkKey);
}

// What the order still holds unpaid, by product.
QHash<QString, SaleAmount> unpaidByProduct(const Json &order)
{
    // Lines of one product add up: 2 and 1 unpaid give 3. Lines with nothing left stay out, so an
    // empty result means the order is fully settled, which apply relies on.
    QHash<QString, SaleAmount> unpaid;
    for (const Json &line : order.value("lines", Json::array())) {
        const std::optional<SaleAmount> left = SaleAmount::from(line.value("remaining_quantity", Json("0")));
        if (left && left->sign() > 0)
            unpaid[desk_rules::textAt(line, "product")] += *left;
    }
    return unpaid;
}

}  // namespace

namespace dining_billing {

Json refusal(const Json &sale, const RecordStore &records, const QString &business)
{
    Json errors = Json::object();
    const QString orderId = orderIdOf(sale);
    if (orderId.isEmpty())
        return errors;
    const std::optional<Json> order = records.find(business, QString::fromLatin1(DiningEndpoints::Orders), orderId);
    if (!order)
        return errors;  // an order the desk does not hold: the link is stored as sent
    const QString status = json_value::stringAt(*order, "status");
    if (status != QLatin1String("ready") && status != QLatin1String("served")) {
        desk_request::addError(errors, LinkKey, QStringLiteral("Order %1 is %2 and cannot be billed.")
                                                    .arg(json_value::stringAt(*order, "reference"), status));
        return errors;
    }
    // A working copy, lowered after each accepted line, so that two sale lines of one product
    // share the same unpaid amount. With 3 unpaid and two lines of 2, the first leaves 1 and the
    // second is refused.
    QHash<QString, SaleAmount> unpaid = unpaidByProduct(*order);
    int number = 0;
    for (const Json &line : sale.value("lines", Json::array())) {
        ++number;
        const QString product = desk_rules::textAt(line, "product");
        const std::optional<SaleAmount> quantity = SaleAmount::from(line.value("quantity", Json()));
        if (!quantity)
            continue;  // the sale's own rules refuse it
        if (!unpaid.contains(product) || *quantity > unpaid.value(product)) {
            desk_request::addError(errors, "lines",
                                   QStringLiteral("Line %1: %2 is more than order %3 holds unpaid (%4).")
                                       .arg(number)
                                       .arg(quantity->text(), json_value::stringAt(*order, "reference"),
                                            unpaid.value(product).text()));
            continue;
        }
        unpaid[product] = unpaid.value(product) - *quantity;
    }
    return errors;
}

void apply(const Json &sale, RecordStore &records, const QString &business)
{
    const QString orderId = orderIdOf(sale);
    if (orderId.isEmpty())
        return;
    const QString kind = QString::fromLatin1(DiningEndpoints::Orders);
    std::optional<Json> order = records.find(business, kind, orderId);
    if (!order)
        return;
    for (const Json &billed : sale.value("lines", Json::array())) {
        const QString product = desk_rules::textAt(billed, "product");
        std::optional<SaleAmount> left = SaleAmount::from(billed.value("quantity", Json()));
        // Fills the order's lines from the top until the billed quantity is used up. With 2 and 3
        // unpaid on two lines and 4 billed, the first goes to 0 and the second to 1.
        for (Json &line : (*order)["lines"]) {
            if (!left || left->sign() <= 0)
                break;
            if (desk_rules::textAt(line, "product") != product)
                continue;
            const SaleAmount unpaid = SaleAmount::from(line.value("remaining_quantity", Json("0"))).value_or(SaleAmount());
            const SaleAmount taken = *left < unpaid ? *left : unpaid;
            line["remaining_quantity"] = (unpaid - taken).text().toStdString();
            *left = *left - taken;
        }
    }
    // The order keeps one entry per sale. closeRemainder later reads this list to tell a partly
    // paid order from one never paid.
    Json bill = Json::object();
    bill["receipt"] = sale.value("receipt", Json());
    bill["sale"] = sale.value("id", Json());
    (*order)["bills"].push_back(std::move(bill));
    // A partly paid order keeps its status, ready or served, so refusal lets a further sale bill
    // the rest.
    if (unpaidByProduct(*order).isEmpty())
        (*order)["status"] = "billed";
    desk_rules::store(records, business, kind, *order);
}

}  // namespace dining_billing
