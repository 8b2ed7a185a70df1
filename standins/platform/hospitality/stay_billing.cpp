/*
 * Ties a till's sale to the room stay it pays for. The refusal function says whether the sale may
 * be recorded, and apply then writes the sale's id and the remaining balance onto the stay. The
 * caller must ask refusal first, because apply checks neither the stay's status nor an earlier
 * payment.
 */
#include "stay_billing.h"

#include "platform/hospitality/accommodation_endpoints.h"
#include "platform/hospitality/desk_request.h"
#include "platform/rentals/desk_rules.h"
#include "platform/sale_amount.h"

namespace {

constexpr const char *LinkKey = "accommodation_stay";

}  // namespace

namespace stay_billing {

// The status is judged before the payment, so a stay that has left both open states gets only the
// status message, even if it was also paid. A stay without a "sale" field counts as unpaid.
Json refusal(const Json &sale, const RecordStore &records, const QString &business)
{
    Json errors = Json::object();
    const QString stayId = desk_rules::textAt(sale, LinkKey);
    if (stayId.isEmpty())
        return errors;
    const std::optional<Json> stay = records.find(business, QString::fromLatin1(AccommodationEndpoints::Stays), stayId);
    if (!stay)
        return errors;  // a stay the desk does not hold: the link is stored as sent
    const QString status = json_value::stringAt(*stay, "status");
    if (status != QLatin1String("reserved") && status != QLatin1String("in_house"))
        desk_request::addError(errors, LinkKey, QStringLiteral("Stay %1 is %2 and cannot be paid.")
                                                    .arg(json_value::stringAt(*stay, "reference"), status));
    else if (!stay->value("sale", Json()).is_null())
        desk_request::addError(errors, LinkKey, QStringLiteral("Stay %1 is already paid.")
                                                    .arg(json_value::stringAt(*stay, "reference")));
    return errors;
}

void apply(const Json &sale, RecordStore &records, const QString &business)
{
    const QString stayId = desk_rules::textAt(sale, LinkKey);
    const QString kind = QString::fromLatin1(AccommodationEndpoints::Stays);
    std::optional<Json> stay = stayId.isEmpty() ? std::nullopt : records.find(business, kind, stayId);
    if (!stay)
        return;
    // Each line is taken to cents before it is added. A line whose quantity or price cannot be
    // read adds nothing.
    SaleAmount paid;
    for (const Json &line : sale.value("lines", Json::array())) {
        const std::optional<SaleAmount> quantity = SaleAmount::from(line.value("quantity", Json()));
        const std::optional<SaleAmount> price = SaleAmount::from(line.value("unit_price", Json()));
        if (quantity && price)
            paid += (*quantity * *price).cents();
    }
    const SaleAmount total = SaleAmount::from(stay->value("total", Json("0"))).value_or(SaleAmount());
    // Paying more than the total leaves a balance of zero, not a negative one: 320 paid on 300
    // stores zero, while 250 paid stores 50.00.
    const SaleAmount balance = total - paid;
    (*stay)["sale"] = sale.value("id", Json());
    (*stay)["balance"] = (balance.sign() < 0 ? SaleAmount() : balance).fixed2().toStdString();
    desk_rules::store(records, business, kind, *stay);
}

}  // namespace stay_billing
