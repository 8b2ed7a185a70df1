/*
 * Handles price quotations for customers: creation with computed totals, acceptance or
 * cancellation, listing and a printed form. Expiry is no stored status: shown() works it out from
 * the date whenever a quotation is read, and changeState() takes it off again before saving.
 * create() checks and sums the lines in one pass and stores copies of names, prices and tax
 * settings, so list() and document() need no other records. Both writers work inside once() and
 * refuse the collected errors before they store.
 */
#include "quotation_endpoints.h"

#include "platform/checkout_sale.h"
#include "platform/sale_amount.h"

using namespace service_rules;

namespace {

const QString Quotations = QString::fromLatin1(QuotationEndpoints::Kind);
constexpr int MaximumLines = 100;

}  // namespace

// Adds the derived flag "expired". The expiry day itself still counts as valid: a quotation that
// expires today gives false, one that expired yesterday gives true. A date that cannot be read
// gives false as well. The flag ignores the status, so a cancelled quotation can also be marked
// expired.
Json QuotationEndpoints::shown(Json quotation, const QDate &today)
{
    const QDate expires = QDate::fromString(json_value::stringAt(quotation, "expires_on"), Qt::ISODate);
    quotation["expired"] = expires.isValid() && expires < today;
    return quotation;
}

void QuotationEndpoints::install(HttpRouter &router)
{
    router.add({"GET", "POST"}, QStringLiteral("/api/industry/quotations/"),
               [this](const HttpRequest &request) {
                   return request.method() == "GET" ? list(request) : create(request);
               });
    router.add({"POST"}, QStringLiteral("/api/industry/quotations/{id}/state/"),
               [this](const HttpRequest &request) { return changeState(request); });
    router.add({"GET"}, QStringLiteral("/api/industry/quotations/{id}/document/"),
               [this](const HttpRequest &request) { return document(request); });
}

HttpReply QuotationEndpoints::list(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const QString search = request.queryValue(QStringLiteral("q")).trimmed();
    // Just the word "true", in any case, switches this on; other values, "1" among them, list all
    // statuses.
    const bool activeOnly = request.queryValue(QStringLiteral("active")).toLower() == QLatin1String("true");
    QList<Json> found;
    for (Json &quotation : m_context.all(scope.business, Quotations)) {
        const QString status = json_value::stringAt(quotation, "status");
        // Active goes by status and not by date, so an open quotation past its expiry stays in the
        // list, marked by the flag that shown() adds.
        if (activeOnly && status != QLatin1String("open") && status != QLatin1String("accepted"))
            continue;
        if (!search.isEmpty()
            && !json_value::stringAt(quotation, "reference").contains(search, Qt::CaseInsensitive)
            && !json_value::stringAt(quotation, "customer_name").contains(search, Qt::CaseInsensitive))
            continue;
        found.append(shown(std::move(quotation), m_context.today()));
    }
    return m_context.page(std::move(found), request);
}

// Gathers the errors of the fields and of the lines and refuses them together, so the sender sees
// them in one answer. Until that refusal, branch and customer may be empty and must be tested
// before use.
HttpReply QuotationEndpoints::create(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(
        scope, request, body, "id",
        [&] {
            Json errors = Json::object();
            const QString id = requiredText(body, "id", errors);
            const std::optional<Json> branch =
                m_context.referenced(scope.business, QStringLiteral("branches"), body, "branch", errors);
            const std::optional<Json> customer =
                m_context.referenced(scope.business, QStringLiteral("customers"), body, "customer", errors);
            // Today is accepted as the expiry date, in keeping with shown(), which sets the flag
            // from the day after.
            const QDate expires = QDate::fromString(json_value::stringAt(body, "expires_on"), Qt::ISODate);
            if (!expires.isValid())
                addError(errors, "expires_on", QStringLiteral("Date has wrong format. Use YYYY-MM-DD."));
            else if (expires < m_context.today())
                addError(errors, "expires_on", QStringLiteral("A quotation cannot expire in the past."));
            const QString notes = optionalText(body, "notes");
            if (notes.size() > 2000)
                addError(errors, "notes",
                         QStringLiteral("Ensure this field has no more than 2000 characters."));
            // A missing branch is left to referenced() above; without this guard the dereference
            // would be undefined behaviour.
            if (branch
                && !m_context.branchAllows(scope.business, reference(*branch, "id"),
                                           QStringLiteral("quotations")))
                addError(errors, "branch", QStringLiteral("Quotations are not enabled at this branch."));
            // An empty id is left to requiredText() above, so it is not looked up as well.
            if (!id.isEmpty() && m_context.find(scope.business, Quotations, id))
                addError(errors, "id", QStringLiteral("A record with this id already exists."));

            const Json &sent = body.value("lines", Json());
            if (!sent.is_array() || sent.empty() || sent.size() > MaximumLines)
                addError(errors, "lines", QStringLiteral("Quote from 1 to %1 items.").arg(MaximumLines));
            Json lines = Json::array();
            SaleAmount net;
            SaleAmount tax;
            SaleAmount total;
            int number = 0;
            // Anything but an array is replaced by an empty one, since iterating over a JSON
            // number or text would visit that value itself as a single line. The error for it has
            // been added above.
            for (const Json &line : sent.is_array() ? sent : Json::array()) {
                ++number;
                const std::optional<Json> product =
                    m_context.find(scope.business, QStringLiteral("products"), reference(line, "product"));
                // A line is dropped at its first fault, here or in the checks below, so it gets
                // one message and stays out of the sums, while the lines after it are still
                // checked.
                if (!product || product->value("archived", false)
                    || product->value("serial_tracking", false)) {
                    addError(errors, "lines",
                             QStringLiteral("Line %1: choose an item that can be quoted.").arg(number));
                    continue;
                }
                const std::optional<SaleAmount> quantity = SaleAmount::from(line.value("quantity", Json()));
                const std::optional<SaleAmount> price = SaleAmount::from(line.value("unit_price", Json()));
                if (!quantity || quantity->sign() <= 0) {
                    addError(errors, "lines",
                             QStringLiteral("Line %1: enter a quantity above zero.").arg(number));
                    continue;
                }
                // Zero is allowed for a price, to quote something free of charge, but not for a
                // quantity.
                if (!price || price->sign() < 0) {
                    addError(errors, "lines",
                             QStringLiteral("Line %1: enter a unit price of zero or more.").arg(number));
                    continue;
                }
                // A product without a readable minimum has no lower limit. With a minimum of 5.00,
                // a price of 4.99 is refused and 5.00 passes.
                const std::optional<SaleAmount> minimum =
                    SaleAmount::from(product->value("minimum_price", Json()));
                if (minimum && *price < *minimum) {
                    addError(errors, "lines",
                             QStringLiteral("Line %1: the quoted price is below the approved minimum of %2.")
                                 .arg(number)
                                 .arg(minimum->fixed2()));
                    continue;
                }
                const checkout_sale::LineAmounts amounts =
                    checkout_sale::lineAmounts(*quantity, *price, *product);
                // The sums are kept as amounts and turned into text once, after the loop, so they
                // are not added up from the two-decimal texts stored with each line.
                net += amounts.net;
                tax += amounts.tax;
                total += amounts.total;
                Json stored = Json::object();
                stored["product"] = product->at("id");
                // Description and tax settings are copied from the product, so the quotation keeps
                // the terms it was made with when the product changes later.
                stored["description"] = product->value("display_name", product->value("name", Json("")));
                stored["quantity"] = s(quantity->text());
                stored["unit_price"] = s(price->fixed2());
                stored["tax_rate"] = product->value("tax_rate", Json("0.00"));
                stored["tax_inclusive"] = product->value("tax_inclusive", false);
                stored["total"] = s(amounts.total.fixed2());
                lines.push_back(std::move(stored));
            }
            // From here on branch and customer are dereferenced without a test, which is valid
            // because a missing one has been refused. It also comes before a reference number is
            // asked for.
            refuseIfAny(errors);

            Json totals = Json::object();
            totals["net"] = s(net.fixed2());
            totals["tax"] = s(tax.fixed2());
            totals["total"] = s(total.fixed2());
            Json quotation = Json::object();
            quotation["id"] = s(id);
            quotation["reference"] =
                s(m_context.nextReference(scope.business, Quotations, QStringLiteral("QT")));
            quotation["branch"] = branch->at("id");
            quotation["branch_name"] = branch->value("name", Json(""));
            quotation["customer"] = customer->at("id");
            quotation["customer_name"] = customer->value("name", Json(""));
            quotation["status"] = "open";
            quotation["expires_on"] = s(expires.toString(Qt::ISODate));
            quotation["notes"] = s(notes);
            quotation["lines"] = std::move(lines);
            quotation["totals"] = std::move(totals);
            // Stored as null from the start, so the field exists in each new record; the methods
            // here do not write it again.
            quotation["sale"] = nullptr;
            quotation["created_at"] = s(m_context.clock().nowText());
            quotation = m_context.insert(scope.business, Quotations, std::move(quotation));
            // The flag is added after the insert, so it reaches the reply but not the stored
            // record.
            return shown(std::move(quotation), m_context.today());
        },
        201);
}

// Allows two moves: open to accepted, and open or accepted to cancelled. Cancelled is final here,
// and "open" cannot be asked for. Expiry blocks acceptance but not cancellation, so an outdated
// quotation can still be closed.
HttpReply QuotationEndpoints::changeState(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(
        scope, request, body, "operation_id",
        [&] {
            // Passed through shown() so that expiry is judged by today's date when the acceptance
            // check reads the flag.
            Json quotation =
                shown(m_context.record(scope.business, Quotations, request.param(QStringLiteral("id"))),
                      m_context.today());
            checkRevision(body, quotation);
            Json errors = Json::object();
            requiredText(body, "operation_id", errors);
            const QString reason = requiredText(body, "reason", errors, 500);
            const QString status = json_value::stringAt(body, "status");
            const QString current = json_value::stringAt(quotation, "status");
            const bool expired = quotation.value("expired", false);
            if (status == QLatin1String("accepted")) {
                if (current != QLatin1String("open") || expired)
                    addError(errors, "status",
                             QStringLiteral("Only an open quotation that has not expired can be accepted."));
            } else if (status == QLatin1String("cancelled")) {
                // The role depends on the status asked for, so it is checked in this branch:
                // accepting needs no manager. It comes before refuseIfAny(), so the role is tested
                // even when field errors have been collected.
                m_context.requireManager(scope);
                if (current != QLatin1String("open") && current != QLatin1String("accepted"))
                    addError(errors, "status",
                             QStringLiteral("Only an open or accepted quotation can be cancelled."));
            } else {
                addError(errors, "status", QStringLiteral("\"%1\" is not a valid choice.").arg(status));
            }
            refuseIfAny(errors);
            // The flag came from shown() above and holds for today alone. Saved with the record,
            // it would go out of date; the reply gets a fresh one below.
            quotation.erase("expired");
            quotation["status"] = s(status);
            // Holds the latest reason alone: cancelling an accepted quotation replaces the reason
            // given for accepting it.
            quotation["status_reason"] = s(reason);
            quotation = m_context.save(scope.business, Quotations, std::move(quotation));
            return shown(std::move(quotation), m_context.today());
        },
        200);
}

HttpReply QuotationEndpoints::document(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json quotation = shown(
        m_context.record(scope.business, Quotations, request.param(QStringLiteral("id"))), m_context.today());
    QStringList lines = {
        QStringLiteral("Customer: ") + json_value::stringAt(quotation, "customer_name"),
        QStringLiteral("Branch: ") + json_value::stringAt(quotation, "branch_name"),
        QStringLiteral("Valid through: ") + json_value::stringAt(quotation, "expires_on"),
    };
    // Quantity and price were stored as text by create(), so they are printed as they stand, in
    // the form "2 x Kettle @ 15.00".
    for (const Json &line : quotation.value("lines", Json::array()))
        lines.append(QStringLiteral("%1 x %2 @ %3")
                         .arg(json_value::stringAt(line, "quantity"),
                              json_value::stringAt(line, "description"),
                              json_value::stringAt(line, "unit_price")));
    // value() returns a copy, which the const reference keeps alive to the end of the method. A
    // record without totals gives an empty object here instead of an exception.
    const Json &totals = quotation.value("totals", Json::object());
    lines.append(QStringLiteral("Total %1 · Tax %2")
                     .arg(json_value::stringAt(totals, "total"), json_value::stringAt(totals, "tax")));
    // The notes are printed under the label "Terms", and the line is left out when there are none.
    if (!json_value::stringAt(quotation, "notes").isEmpty())
        lines.append(QStringLiteral("Terms: ") + json_value::stringAt(quotation, "notes"));
    return pdf(QStringLiteral("Quotation ") + json_value::stringAt(quotation, "reference"), lines);
}
