/*
 * Turns a sale draft into the JSON object the platform receives, together with its bytes.
 * SalePayload::build checks the id, fills in the sale's own fields and takes the lines and
 * payments from the helpers above it. The bytes are made once, at build time, and stored with the
 * object. The draft itself is not changed.
 */
#include "base/checkout/sale_payload.h"

#include <QUuid>

#include <algorithm>

#include "base/checkout/money.h"
#include "base/util/app_error.h"

namespace {

Json textOrNull(const std::optional<QString> &value)
{
    return value ? Json(json::toStd(*value)) : Json();
}

Json lineObject(const CartEntry &entry)
{
    const CartLine &line = entry.line;
    Json object = Json::object();
    object["product"] = json::toStd(entry.productId);
    object["quantity"] = json::toStd(money::exactText(line.quantity));
    object["unit_price"] = json::toStd(money::exactText(line.price));
    if (line.serials) {
        // Sorted in a copy, so the order in which the units were picked does not affect the
        // payload.
        QStringList serials = *line.serials;
        std::sort(serials.begin(), serials.end());
        Json list = Json::array();
        for (const QString &serial : serials)
            list.push_back(json::toStd(serial));
        object["serials"] = std::move(list);
    }
    if (line.saleUnit)
        object["sale_unit"] = json::toStd(*line.saleUnit);
    if (!line.priceRule.is_null())
        object["price_rule"] = line.priceRule;
    if (line.performedBy)
        object["performed_by"] = json::toStd(*line.performedBy);
    return object;
}

Json paymentEntry(const char *method, const Decimal &amount)
{
    Json object = Json::object();
    object["method"] = method;
    object["amount"] = json::toStd(money::amountText(amount));
    return object;
}

// Lists the reward first, then a hire's deposit, then the planned payments. The plan leaves the
// first two out, so a reward of 150, a deposit of 500 and 850 by M-Pesa give three entries, and
// only the last carries the typed code.
Json payments(const SaleDraft &draft)
{
    Json list = Json::array();
    if (draft.rewardAmount.sign() > 0)
        list.push_back(paymentEntry("rewards", draft.rewardAmount));
    if (draft.handOver && draft.handOver->isRental() && draft.handOver->deposit().sign() > 0)
        list.push_back(paymentEntry("deposit", draft.handOver->deposit()));
    const QString code = draft.mpesaCode.trimmed().toUpper();
    for (Json entry : draft.plan.entries()) {
        if (!code.isEmpty() && entry.value("method", std::string()) == "mpesa") {
            entry["reference"] = json::toStd(code);
            entry["reference_kind"] = "mpesa_code";
        }
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

SalePayload SalePayload::build(const SaleDraft &draft)
{
    // Malformed text and the all-zero UUID both come back as null, so neither can become a sale's
    // id.
    if (QUuid::fromString(draft.id).isNull())
        throw AppError(QStringLiteral("The sale could not be given an identifier. Try again."));

    Json sale = Json::object();
    sale["id"] = json::toStd(draft.id);
    sale["branch"] = textOrNull(draft.branch);
    sale["device"] = textOrNull(draft.device);
    sale["shift"] = textOrNull(draft.shift);
    sale["receipt"] = json::toStd(draft.receipt);
    sale["occurred_at"] = json::toStd(saleTimestamp(draft.occurredAt));
    if (draft.ageVerified)
        sale["age_verified"] = true;
    Json lines = Json::array();
    for (const CartEntry &entry : draft.cart)
        lines.push_back(lineObject(entry));
    sale["lines"] = std::move(lines);
    // A plain walk-in sale has no "customer" key, while a credit sale or a handed-over record
    // without a customer sends an explicit null.
    if (draft.creditSale || draft.handOver || draft.customerId)
        sale["customer"] = textOrNull(draft.customerId);
    if (draft.handOver)
        sale[json::toStd(draft.handOver->linkKey())] = json::toStd(draft.handOver->id());
    if (draft.rewardPoints)
        sale["reward_points"] = *draft.rewardPoints;
    if (draft.plan.cashTendered())
        sale["cash_tendered"] = json::toStd(money::amountText(*draft.plan.cashTendered()));
    sale["payments"] = payments(draft);

    // Must come before the return, which moves the object away.
    QByteArray bytes = json::toBytes(sale);
    return SalePayload(std::move(sale), std::move(bytes));
}

QString newSaleId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString saleTimestamp(const QDateTime &moment)
{
    // The Z is literal text, so the moment has to be converted to UTC first: 15:04:05.123 at UTC+3
    // becomes 12:04:05.123Z.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}
