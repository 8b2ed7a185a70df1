/*
 * Builds the receipt block of a business and the receipt map of a recorded sale, and adds such a
 * map to the answer of a sale post that asks for it. A profile is made first and handed to
 * buildReceiptData(), which reads the time zone from it and embeds it whole. Related records come
 * through the caller's ReceiptRecordLookup, so the code here needs no store of its own. Money is
 * summed as SaleAmount and becomes two-decimal text only when it is put into the map.
 */
#include "receipt_data_builder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>

#include "checkout_sale.h"
#include "common/http_error.h"

namespace {

// Written into each profile built here; localTime() reads it back from the profile, not from this
// constant.
const char *SampleTimeZone = "Africa/Nairobi";

// A decimal of the sale; nothing (a line without a price) counts as zero.
SaleAmount amount(const Json &value, const char *what)
{
    if (value.is_null())
        return SaleAmount();
    const std::optional<SaleAmount> parsed = SaleAmount::from(value);
    // Text that is no decimal is refused rather than counted as zero, and what names the figure in
    // the refusal, such as "unit price".
    if (!parsed)
        throw HttpError::detail(400, QStringLiteral("The sale's %1 is not a decimal number.").arg(QLatin1String(what)));
    return *parsed;
}

QString text(const Json &object, const char *key)
{
    return json_value::stringAt(object, key);
}

// Gives an empty string both for an empty id and for a record that is not found, so a receipt can
// be built with names lacking. key picks another field than the name, as for a shift's
// "user_name".
QString nameOf(const ReceiptRecordLookup &find, const QString &kind, const QString &id, const char *key = "name")
{
    if (id.isEmpty())
        return QString();
    const std::optional<Json> record = find(kind, id);
    return record ? text(*record, key) : QString();
}

// The sale time in the business's time zone, with its offset written out; text that is not
// an ISO-8601 time travels unchanged.
Json localTime(const Json &occurredAt, const Json &profile)
{
    const QString written = json_value::text(occurredAt);
    // For example 2024-05-01T09:00:00.000Z becomes 2024-05-01T12:00:00.000+03:00 in
    // Africa/Nairobi. A time written without an offset is taken in the machine's own zone.
    QDateTime moment = QDateTime::fromString(written, Qt::ISODateWithMs);
    if (!moment.isValid())
        return occurredAt;
    // A profile with a missing or unknown zone name falls back to UTC, so the time is still
    // written.
    QTimeZone zone(text(profile, "timezone").toLatin1());
    if (!zone.isValid())
        zone = QTimeZone::utc();
    return moment.toTimeZone(zone).toString(Qt::ISODateWithMs).toStdString();
}

// The units a serial-tracked line sold, named by their serial numbers where the platform
// knows them.
Json stockSerials(const Json &line, const ReceiptRecordLookup &find)
{
    Json serials = Json::array();
    for (const Json &id : line.value("serials", Json::array())) {
        const QString serialId = json_value::text(id);
        const QString serial = nameOf(find, QStringLiteral("serials"), serialId, "serial");
        // A unit that is not found, or has no serial number, is listed by its id so that the count
        // of units stays right.
        serials.push_back(Json{{"serial", (serial.isEmpty() ? serialId : serial).toStdString()}, {"returned", false}});
    }
    return serials;
}

}  // namespace

Json buildReceiptProfile(const Json &business, const QList<Json> &branches)
{
    const QString id = text(business, "id");
    // The tax PIN is "P", nine digits and a letter, taken from the first ten of the digest's 32
    // bytes. A byte of 47 gives 47 % 10 = 7, and a tenth byte of 200 gives 200 % 26 = 18, the
    // letter S. The quint8 casts matter: where char is signed, a byte from 128 up would give a
    // negative remainder and a character outside the range.
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256);
    QString digits;
    for (int i = 0; i < 9; ++i)
        digits += QChar(u'0' + quint8(digest.at(i)) % 10);
    const QChar check(u'A' + quint8(digest.at(9)) % 26);

    // With no branch an empty object takes its place, so address and phone need no case of their
    // own.
    const Json branch = branches.isEmpty() ? Json::object() : branches.first();
    const QString name = text(business, "name");
    const QString currency = text(business, "currency");
    Json profile = Json::object();
    profile["id"] = id.toStdString();
    profile["name"] = name.toStdString();
    profile["address"] = text(branch, "address").toStdString();
    profile["phone"] = text(branch, "phone").toStdString();
    profile["tax_pin"] = (QStringLiteral("P") + digits + check).toStdString();
    profile["currency"] = currency.isEmpty() ? "KES" : currency.toStdString();
    profile["footer"] = (QStringLiteral("Thank you for shopping at ") + name
                         + QStringLiteral(".\nGoods once sold are exchanged only with this receipt."))
                            .toStdString();
    profile["timezone"] = SampleTimeZone;
    return profile;
}

Json buildReceiptData(const Json &sale, const Json &profile, const ReceiptRecordLookup &find)
{
    Json lines = Json::array();
    SaleAmount net;
    SaleAmount tax;
    for (const Json &line : sale.value("lines", Json::array())) {
        if (!line.is_object())
            continue;
        // A product that is not found does not stop the receipt: an empty object goes to the line
        // rule, and the description ends up as "Product".
        const std::optional<Json> found = find(QStringLiteral("products"), text(line, "product"));
        const Json product = found.value_or(Json::object());
        const checkout_sale::LineAmounts amounts =
            checkout_sale::lineAmounts(amount(line.value("quantity", Json()), "quantity"),
                                       amount(line.value("unit_price", Json()), "unit price"), product);
        // Net and tax are added up unformatted; the sale's total is made from these two sums
        // further down, not from the lines' total texts.
        net += amounts.net;
        tax += amounts.tax;

        QString description = text(product, "display_name");
        if (description.isEmpty())
            description = text(product, "name");
        Json receiptLine = Json::object();
        receiptLine["description"] = (description.isEmpty() ? QStringLiteral("Product") : description).toStdString();
        // Quantity and unit price keep the text the sale was stored with; only the line total is
        // brought to two decimals.
        receiptLine["quantity"] = json_value::text(line.value("quantity", Json())).toStdString();
        receiptLine["unit_price"] = json_value::text(line.value("unit_price", Json())).toStdString();
        receiptLine["total"] = amounts.total.fixed2().toStdString();
        if (line.contains("serials"))
            receiptLine["stock_serials"] = stockSerials(line, find);
        lines.push_back(std::move(receiptLine));
    }

    Json payments = Json::array();
    SaleAmount paid;
    SaleAmount cash;
    for (const Json &payment : sale.value("payments", Json::array())) {
        if (!payment.is_object())
            continue;
        // Each payment counts towards paid, while those by the method "cash" are also summed
        // apart, because the change is worked out from them.
        const SaleAmount value = amount(payment.value("amount", Json()), "payment amount");
        paid += value;
        if (text(payment, "method") == u"cash")
            cash += value;
        payments.push_back(payment);
    }
    const Json tendered = sale.value("cash_tendered", Json());

    const QString shiftUser = nameOf(find, QStringLiteral("shifts"), text(sale, "shift"), "user_name");
    QString receipt = text(sale, "receipt");
    Json data = Json::object();
    data["id"] = sale.value("id", Json());
    // A sale without a receipt number shows its id instead.
    data["receipt"] = (receipt.isEmpty() ? text(sale, "id") : receipt).toStdString();
    data["occurred_at"] = localTime(sale.value("occurred_at", Json()), profile);
    data["business"] = profile;
    data["branch"] = nameOf(find, QStringLiteral("branches"), text(sale, "branch")).toStdString();
    // The name stored on the sale goes first; the shift's user is used only when that is empty.
    data["cashier"] = (text(sale, "user_name").isEmpty() ? shiftUser : text(sale, "user_name")).toStdString();
    data["customer"] = nameOf(find, QStringLiteral("customers"), text(sale, "customer")).toStdString();
    data["offline"] = false;
    data["lines"] = std::move(lines);
    const SaleAmount total = net + tax;
    data["net"] = net.fixed2().toStdString();
    data["tax"] = tax.fixed2().toStdString();
    data["total"] = total.fixed2().toStdString();
    data["paid"] = paid.fixed2().toStdString();
    // A total of 1160 with 1000 paid leaves 160.00; paying more than the total makes the balance
    // negative.
    data["balance"] = (total - paid).fixed2().toStdString();
    data["payments"] = std::move(payments);
    // Without cash tendered both fields are present but null, which keeps them apart from a change
    // of 0.00.
    if (tendered.is_null()) {
        data["cash_tendered"] = nullptr;
        data["cash_change"] = nullptr;
    } else {
        const SaleAmount handed = amount(tendered, "cash tendered");
        data["cash_tendered"] = handed.fixed2().toStdString();
        // Change is measured against the cash payments and not the sale's total, so split payments
        // work: 1000 handed over for a cash payment of 850 gives 150.00, whatever was paid by
        // other methods.
        data["cash_change"] = (handed - cash).fixed2().toStdString();
    }
    return data;
}

HttpReply withInlineReceipt(const HttpRequest &request, const HttpReply &reply,
                            const std::function<Json(const QString &saleId)> &receiptOf)
{
    if (request.method() != "POST" || request.path() != QLatin1String("/api/sales/")
        || request.queryValue(QStringLiteral("receipt")) != QLatin1String("inline")
        || reply.status() < 200 || reply.status() >= 300)
        return reply;
    // Parsing with exceptions turned off gives a discarded value for a malformed body, which
    // is_object() then turns away.
    Json sale = Json::parse(reply.body().constBegin(), reply.body().constEnd(), nullptr, false);
    if (!sale.is_object())
        return reply;
    try {
        sale["checkout_receipt"] = receiptOf(json_value::text(sale.value("id", Json())));
    } catch (const HttpError &) {
        // The sale is recorded all the same: the till then asks for its receipt data, and that
        // answer says what could not be read.
        return reply;
    }
    // The reply is const, so a new one is made with the same status, and the first one's headers
    // are copied over to it.
    HttpReply decorated = HttpReply::json(reply.status(), sale);
    for (const auto &[name, value] : reply.headers())
        decorated.withHeader(name, value);
    return decorated;
}
