/*
 * Finds the price rule that gives a sale line its lowest unit price. lowest() lists the rules for
 * the product and branch, drops those that are stopped, outside their dates, meant for another
 * customer or above the quantity sold, and keeps the cheapest of the rest.
 */
#include "platform/pricing/price_rules.h"

namespace price_rules {

namespace {

bool within(const Json &rule, const QDateTime &at)
{
    const auto bound = [&](const char *key) {
        const Json &value = rule.value(key, Json());
        return value.is_null() ? QDateTime() : QDateTime::fromString(json_value::text(value), Qt::ISODateWithMs);
    };
    const QDateTime starts = bound("starts_at");
    const QDateTime ends = bound("ends_at");
    // The start is inclusive and the end exclusive, so back-to-back rules never overlap. A null
    // bound leaves its side open.
    return (!starts.isValid() || starts <= at) && (!ends.isValid() || at < ends);
}

}  // namespace

std::optional<Applied> lowest(const RecordStore &records, const QString &business, const QString &branch,
                              const QString &product, const QString &customer, const SaleAmount &baseQuantity,
                              const QDateTime &at)
{
    std::optional<Applied> best;
    const QList<Json> rules = records.list(business, QString::fromLatin1(Kind),
                                           {{QStringLiteral("product"), product}, {QStringLiteral("branch"), branch}}, 0, -1);
    for (const Json &rule : rules) {
        if (rule.value("active", Json()) != Json(true) || !within(rule, at))
            continue;
        const Json &eligible = rule.value("customer", Json());
        if (!eligible.is_null() && json_value::text(eligible) != customer)
            continue;
        const std::optional<SaleAmount> minimum = SaleAmount::from(rule.value("minimum_quantity", Json()));
        const std::optional<SaleAmount> price = SaleAmount::from(rule.value("unit_price", Json()));
        if (!minimum || !price || baseQuantity < *minimum)
            continue;
        // With rules of 95.00 from 1 and 90.00 from 12, a quantity of 12 gets 90.00 and 11 gets
        // 95.00. On equal prices the rule listed first stays.
        if (!best || *price < best->unitPrice)
            best = Applied{*price, rule};
    }
    return best;
}

}  // namespace price_rules
