#include "base/hospitality/dining_bill.h"

#include <QSet>

#include "base/records/exact_decimal.h"
#include "base/util/app_error.h"

namespace {

// What makes two lines of one product one cart line for the till: the same price and tax.
QString entryKey(const Json &line)
{
    return json::textAt(line, "product") + QLatin1Char('\n') + json::textAt(line, "unit_price") + QLatin1Char('\n')
           + json::textAt(line, "tax_rate") + QLatin1Char('\n') + json::text(json::at(line, "tax_inclusive"));
}

Decimal unpaidOf(const Json &line)
{
    return exact_decimal::read(json::textAt(line, "remaining_quantity")).value_or(Decimal());
}

}  // namespace

DiningBill::DiningBill(Json order) : m_order(std::move(order))
{
    QList<QString> keys;
    const Json &lines = json::at(m_order, "lines");
    for (int index = 0; index < int(lines.size()); ++index) {
        const Json &line = lines.at(index);
        const Decimal unpaid = unpaidOf(line);
        if (unpaid.sign() <= 0)
            continue;
        const QString key = entryKey(line);
        qsizetype found = keys.indexOf(key);
        if (found < 0) {
            keys.append(key);
            m_entries.append(Entry{json::textAt(line, "product"), QString(), Decimal(), QString(), {}});
            found = keys.size() - 1;
        }
        Entry &entry = m_entries[found];
        entry.unpaid += unpaid;
        entry.lines.append(index);
        entry.label = json::textAt(lines.at(entry.lines.first()), "description") + QStringLiteral(" · unpaid ")
                      + exact_decimal::plain(entry.unpaid);
        entry.text = exact_decimal::plain(entry.unpaid);
    }
}

Json DiningBill::chosenLines() const
{
    static const QString outOfRange =
        QStringLiteral("Choose quantities within the unpaid balance, with at most four decimal places.");
    Json chosen = Json::array();
    QSet<QString> products;
    for (const Entry &entry : m_entries) {
        const QString typed = entry.text.trimmed();
        if (typed.isEmpty())
            throw AppError(QStringLiteral("Enter valid quantities."));
        const std::optional<Decimal> quantity = exact_decimal::read(typed);
        if (!quantity)
            throw AppError(typed + QStringLiteral(" is not a valid format"));
        if (quantity->isNegative() || *quantity > entry.unpaid || quantity->places() > MaxPlaces)
            throw AppError(outOfRange);
        if (quantity->isZero())
            continue;
        if (products.contains(entry.product))
            throw AppError(QStringLiteral("%1 is unpaid at two prices: bill them separately.")
                               .arg(json::textAt(json::at(m_order, "lines").at(entry.lines.first()), "description")));
        products.insert(entry.product);
        Json line = json::at(m_order, "lines").at(entry.lines.first());
        line["quantity"] = json::toStd(exact_decimal::plain(*quantity));
        chosen.push_back(std::move(line));
    }
    if (chosen.empty())
        throw AppError(QStringLiteral("Choose at least one item."));
    return chosen;
}

Json DiningBill::handOverMap(const Json &chosenLines) const
{
    Json map = m_order;
    map["lines"] = chosenLines;
    map["_kind"] = "dining";
    return map;
}
