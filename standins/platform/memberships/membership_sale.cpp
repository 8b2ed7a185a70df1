/*
 * Turns a recorded sale into an active membership term. The sale names a pending term by its id;
 * check only reads, throwing at the first rule the sale breaks, and settle writes only once check
 * has returned. A sale without that link leaves settle before anything is read from the store, so
 * ordinary sales pass through untouched.
 */
#include "platform/memberships/membership_sale.h"

#include "common/http_error.h"
#include "platform/checkout_sale.h"
#include "platform/memberships/membership_terms.h"
#include "platform/sale_amount.h"

namespace membership_sale {

namespace {

const char *LinkKey = "membership_enrollment";

QString linkedTerm(const Json &sale)
{
    // A missing key and an explicit null both give an empty string, which the callers take to mean
    // that the sale pays no membership.
    const auto found = sale.find(LinkKey);
    return found == sale.end() || found->is_null() ? QString() : json_value::text(*found);
}

HttpError refused(const QString &text)
{
    Json errors = Json::object();
    errors[LinkKey] = Json::array({text.toStdString()});
    return HttpError::fieldErrors(errors);
}

void check(const Json &sale, const RecordStore &records, const QString &business)
{
    const QString termId = linkedTerm(sale);
    if (termId.isEmpty())
        return;
    const std::optional<Json> term =
        records.find(business, QString::fromLatin1(membership_terms::EnrollmentKind), termId);
    if (!term)
        throw refused(QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(termId));
    // A term that an earlier sale has made active stops here, so the link to that first sale is
    // never overwritten.
    if (json_value::stringAt(*term, "status") != QLatin1String("pending"))
        throw refused(QStringLiteral("Membership %1 is not an unpaid quote; it cannot be paid again.")
                          .arg(json_value::stringAt(*term, "reference")));

    const QString product = json_value::text(term->value("charge_line", Json::object()).value("product", Json()));
    // Goods sold beside the fee count towards the total too, so on a mixed sale it is not enough
    // to pay the fee alone.
    SaleAmount total;
    bool billsTerm = false;
    for (const Json &line : sale.value("lines", Json::array())) {
        const QString lineProduct = json_value::text(line.value("product", Json()));
        billsTerm = billsTerm || lineProduct == product;
        const std::optional<Json> item = records.find(business, QStringLiteral("products"), lineProduct);
        const std::optional<SaleAmount> quantity = SaleAmount::from(line.value("quantity", Json()));
        const std::optional<SaleAmount> price = SaleAmount::from(line.value("unit_price", Json()));
        if (item && quantity && price)
            total += checkout_sale::lineAmounts(*quantity, *price, *item).total;
    }
    if (!billsTerm)
        throw refused(QStringLiteral("The sale does not bill the membership fee."));
    SaleAmount paid;
    for (const Json &payment : sale.value("payments", Json::array()))
        paid += SaleAmount::from(payment.value("amount", Json())).value_or(SaleAmount());
    // With a total of 3000.00, payments of 2999.99 are refused, while 3000.00 or more passes.
    if (paid < total)
        throw refused(QStringLiteral("A membership is paid in full at the till."));
}

}  // namespace

void settle(const Json &sale, RecordStore &records, const QString &business)
{
    const QString termId = linkedTerm(sale);
    if (termId.isEmpty())
        return;
    check(sale, records, business);
    const QString kind = QString::fromLatin1(membership_terms::EnrollmentKind);
    // check hands nothing back, so the term is read again as a copy to change; replace then writes
    // the whole record, carrying over the fields not set here.
    std::optional<Json> term = records.find(business, kind, termId);
    if (!term || json_value::stringAt(*term, "status") != QLatin1String("pending"))
        return;
    (*term)["status"] = "active";
    (*term)["sale"] = sale.value("id", Json());
    (*term)["revision"] = term->value("revision", 0LL) + 1;
    records.replace(business, kind, termId, *term);
}

}  // namespace membership_sale
