/*
 * Builds the JSON a sale is shown with, reading stored records and changing none. summary() works
 * on a copy of the sale and fills in what is absent; detail() starts from that result and replaces
 * its lines with rebuilt ones. returned() adds up refund quantities under the line ids the refunds
 * carry, and detail() looks them up under the ids lineId() gives, so both sides must agree on the
 * id of a line.
 */
#pragma GCC diagnostic ignored "-Wrestrict"

#include "sale_view.h"

#include <QUuid>

#include "platform/checkout_sale.h"
#include "platform/sale_amount.h"
#include "platform/serial_unit_list.h"

namespace {

// Part of the input of each derived line id. Another value here would change those ids, and
// refunds stored under the earlier ones would no longer match their lines.
const QUuid LineNamespace(QStringLiteral("{2b7d1f5c-9a40-4e8c-8f3e-0c5d6e7a8b91}"));

std::string s(const QString &text)
{
    return text.toStdString();
}

}  // namespace

namespace sale_view {

QString lineId(const QString &saleId, qsizetype position, const Json &line)
{
    const QString own = json_value::stringAt(line, "id");
    if (!own.isEmpty())
        return own;
    // A version 5 UUID is a hash of its input, so the same sale and position give the same id on
    // each read without storing it. The first line of sale "a1" hashes "a1/0"; reordering the
    // lines of a sale would change their derived ids.
    return QUuid::createUuidV5(LineNamespace, saleId + QLatin1Char('/') + QString::number(position))
        .toString(QUuid::WithoutBraces);
}

Json summary(const Json &sale, const RecordStore &records, const QString &business)
{
    Json out = sale;
    const QString branch = json_value::stringAt(sale, "branch");
    if (!out.contains("branch_name") && !branch.isEmpty()) {
        if (const std::optional<Json> found = records.find(business, QStringLiteral("branches"), branch))
            out["branch_name"] = found->value("name", Json());
    }
    // A total already on the sale is kept as posted; the sum over the lines is made just for sales
    // without one.
    if (!out.contains("total")) {
        SaleAmount total;
        for (const Json &line : sale.value("lines", Json::array())) {
            const std::optional<SaleAmount> quantity = SaleAmount::from(line.value("quantity", Json()));
            const std::optional<SaleAmount> price = SaleAmount::from(line.value("unit_price", Json()));
            // A line without a readable quantity or price adds nothing, so one bad line does not
            // fail the whole list.
            if (!quantity || !price)
                continue;
            const std::optional<Json> product =
                records.find(business, QStringLiteral("products"), json_value::stringAt(line, "product"));
            total += checkout_sale::lineAmounts(*quantity, *price, product.value_or(Json::object())).total;
        }
        out["total"] = s(total.fixed2());
    }
    return out;
}

QHash<QString, QString> returned(const QString &saleId, const RecordStore &records, const QString &business)
{
    QHash<QString, SaleAmount> sums;
    for (const Json &refund : records.list(business, QStringLiteral("refunds"), {{QStringLiteral("sale"), saleId}}, 0, -1)) {
        for (const Json &line : refund.value("lines", Json::array())) {
            const QString id = json_value::stringAt(line, "sale_line");
            // A first use of an id starts from zero, so refunds of 1 and 0.5 of one line add up to
            // 1.5. A missing or unreadable quantity counts as zero.
            sums[id] += SaleAmount::from(line.value("quantity", Json("0"))).value_or(SaleAmount());
        }
    }
    QHash<QString, QString> out;
    for (auto it = sums.constBegin(); it != sums.constEnd(); ++it)
        out.insert(it.key(), it.value().text());
    return out;
}

Json detail(const Json &sale, const RecordStore &records, const QString &business)
{
    Json out = summary(sale, records, business);
    const QString saleId = json_value::stringAt(sale, "id");
    const QHash<QString, QString> done = returned(saleId, records, business);
    Json lines = Json::array();
    qsizetype position = 0;
    for (const Json &posted : sale.value("lines", Json::array())) {
        Json line = Json::object();
        // The position advances for lines with their own id too, so a derived id depends on the
        // place in the whole sale.
        const QString id = lineId(saleId, position++, posted);
        line["id"] = s(id);
        const std::optional<Json> product =
            records.find(business, QStringLiteral("products"), json_value::stringAt(posted, "product"));
        QString description = json_value::stringAt(posted, "description");
        if (description.isEmpty() && product)
            description = json_value::stringAt(*product, "display_name");
        if (description.isEmpty() && product)
            description = json_value::stringAt(*product, "name");
        line["description"] = s(description.isEmpty() ? QStringLiteral("Product") : description);
        // The three skipped keys are built here and must not be overwritten by the posted ones.
        // Fields set after this loop, such as refundable_quantity, win over a posted value of the
        // same name.
        for (const auto &[key, value] : posted.items()) {
            if (key != "id" && key != "description" && key != "serials")
                line[key] = value;
        }
        const SaleAmount sold = SaleAmount::from(posted.value("quantity", Json("0"))).value_or(SaleAmount());
        const SaleAmount back = SaleAmount::from(Json(s(done.value(id, QStringLiteral("0"))))).value_or(SaleAmount());
        const SaleAmount left = sold - back;
        // Sold 3 and returned 1 leaves 2; sold 2 and returned 3 gives 0, not -1.
        line["refundable_quantity"] = s((left.sign() < 0 ? SaleAmount() : left).text());
        Json units = Json::array();
        for (const Json &unitId : posted.value("serials", Json::array())) {
            const QString uid = json_value::text(unitId);
            const std::optional<Json> unit = records.find(business, QString::fromLatin1(SerialUnitList::Kind), uid);
            // A unit that is no longer found shows its id in place of the serial.
            units.push_back(Json{{"id", s(uid)}, {"serial", unit ? unit->value("serial", Json(s(uid))) : Json(s(uid))}});
        }
        line["serials"] = std::move(units);
        if (!line.contains("warranties"))
            line["warranties"] = Json::array();
        if (!line.contains("legacy_serial_return"))
            line["legacy_serial_return"] = false;
        lines.push_back(std::move(line));
    }
    out["lines"] = std::move(lines);
    return out;
}

}  // namespace sale_view
