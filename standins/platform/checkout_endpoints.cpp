/*
 * Records till sales and answers the questions a till asks before one: prices, loyalty value,
 * staff choices and the liquor policy. A posted sale goes through the collection service, which
 * calls back into recordTillSale; that opens the transaction and lets storeTillSale check, store
 * and take stock. The quote and option handlers only read: they resolve the scope, gather field
 * errors and answer from the business's records. A quote reserves nothing, so a later sale is
 * checked on its own.
 */
#include "checkout_endpoints.h"
#include "pricing/price_rules.h"

#include <QUuid>

#include "checkout_sale.h"
#include "common/error_texts.h"
#include "common/http_error.h"
#include "liquor/liquor_endpoints.h"
#include "receipt_data_builder.h"
#include "sale_amount.h"

namespace {

// How many base units make a line a bulk purchase, and what the bulk price takes off.
constexpr int BulkQuantity = 12;
// Kept as text so that SaleAmount parses the decimal itself, with no binary floating point value
// in between.
constexpr const char *BulkShare = "0.95";

std::string s(const QString &text)
{
    return text.toStdString();
}

// Gives the same shape as the errors gathered elsewhere, a field name with a list of texts, so
// that a single refusal and a gathered one look alike to the till.
Json fieldError(const char *field, const QString &text)
{
    Json errors = Json::object();
    errors[field] = Json::array({s(text)});
    return errors;
}

// These keys are not copied from the body: the id is settled separately, the revision starts at 1,
// and the operation_id belongs to the request, not to the sale.
bool isRequestField(const std::string &key)
{
    return key == "id" || key == "revision" || key == "operation_id";
}

// A missing field and a null both come back as empty text, so callers need one isEmpty test for
// "not given".
QString referenceText(const Json &body, const char *field)
{
    const auto found = body.find(field);
    return found == body.end() || found->is_null() ? QString() : json_value::text(*found);
}

// The whole list is sent as a single page, so next and previous are null. The count has to be read
// before the results are moved away.
Json pageOf(Json results)
{
    Json page = Json::object();
    page["count"] = results.size();
    page["next"] = nullptr;
    page["previous"] = nullptr;
    page["results"] = std::move(results);
    return page;
}

}  // namespace

CheckoutEndpoints::CheckoutEndpoints(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                                     const ReceiptEndpoints &receipts, const ServerClock &clock,
                                     CollectionService::ScopeResolver resolver)
    : m_db(db), m_records(records), m_collections(collections), m_receipts(receipts), m_clock(clock),
      m_resolve(std::move(resolver))
{
}

void CheckoutEndpoints::install(HttpRouter &router)
{
    // The creator is what lets sales arriving through the collections meet the same rules as
    // posted ones. It and the routes capture this object, which must therefore outlive both the
    // router and the collection service.
    m_collections.setCreator(QStringLiteral("sales"), [this](const RequestScope &scope, const HttpRequest &request) {
        return recordTillSale(scope, request);
    });
    router.add({"POST"}, QStringLiteral("/api/sales/"),
               [this](const HttpRequest &request) { return recordSale(request); });
    router.add({"POST"}, QStringLiteral("/api/industry/pricing/quote/"),
               [this](const HttpRequest &request) { return priceQuote(request); });
    router.add({"GET"}, QStringLiteral("/api/industry/commissions/assignment-options/"),
               [this](const HttpRequest &request) { return staffOptions(request); });
    router.add({"GET"}, QStringLiteral("/api/industry/liquor/checkout-policy/"),
               [this](const HttpRequest &request) { return liquorPolicy(request); });
    router.add({"POST"}, QStringLiteral("/api/industry/loyalty/quote/"),
               [this](const HttpRequest &request) { return loyaltyQuote(request); });
}

HttpReply CheckoutEndpoints::recordSale(const HttpRequest &request)
{
    // No sale logic sits here: create reaches recordTillSale through the creator registered in
    // install.
    return m_collections.create(m_resolve(request), QStringLiteral("sales"), request);
}

std::optional<HttpReply> CheckoutEndpoints::recordTillSale(const RequestScope &scope, const HttpRequest &request)
{
    const Json body = request.jsonObjectBody();
    // Only a till's sale carries its payments (an empty list for nothing paid now); any other
    // sale record is stored as the plain collection stores it, as tests that seed records expect.
    if (!body.contains("payments"))
        return std::nullopt;
    const QString key = json_value::stringAt(body, "id");

    // Opened before the idempotent call so that the sale, its stock changes and the remembered
    // answer are committed together. A refusal is thrown past the commit.
    SqliteTransaction transaction(m_db);
    const HttpReply reply = m_collections.idempotent(scope, request, body, key,
                                                     [&] { return HttpReply::json(201, storeTillSale(scope, body)); });
    transaction.commit();
    // The receipt is added after the commit and outside the idempotent call, so it is not part of
    // the remembered answer and is looked up afresh for a repeated request too.
    return withInlineReceipt(request, reply,
                             [this, &scope](const QString &saleId) { return m_receipts.receiptOf(scope, saleId); });
}

Json CheckoutEndpoints::storeTillSale(const RequestScope &scope, const Json &body)
{
    const QString key = json_value::stringAt(body, "id");
    // The rules run before anything is written and can report several fields at once.
    const Json errors = checkout_sale::refusal(body, m_records, scope.business);
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    const QString id = key.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : key;
    // storeTillSale can also be called without the idempotent step, so an id already in use is
    // refused here before a second insert.
    if (m_records.find(scope.business, QStringLiteral("sales"), id))
        throw HttpError::fieldErrors(fieldError("id", QStringLiteral("A sale with this id was already recorded differently.")));
    Json sale = Json::object();
    sale["id"] = s(id);
    // The copy comes before the server's own fields, so a "user" or "recorded_at" sent in the body
    // is overwritten by the lines below.
    for (const auto &[field, value] : body.items()) {
        if (!isRequestField(field))
            sale[field] = value;
    }
    sale["user"] = scope.actor.value("id", Json());
    sale["recorded_at"] = s(m_clock.nowText());
    sale["revision"] = 1;
    // The steps run once the user, time and revision are set but before the insert, so a step that
    // throws stops the sale before it is stored.
    m_collections.runCreateSteps(QStringLiteral("sales"), sale, scope);
    m_records.insert(scope.business, QStringLiteral("sales"), id, sale);
    // The stock is changed after the insert with no transaction opened here; the caller's
    // transaction keeps the two together.
    checkout_sale::applyToStock(sale, m_records, scope.business);
    return sale;
}

// Problems are added to errors instead of thrown, so one reply can name several fields. The null
// returned on failure must not be used until the caller has found errors empty.
Json CheckoutEndpoints::requireRecord(const QString &business, const QString &kind, const Json &body,
                                      const char *field, Json &errors) const
{
    const QString id = referenceText(body, field);
    if (id.isEmpty()) {
        errors[field] = Json::array({error_texts::required});
        return Json();
    }
    std::optional<Json> record = m_records.find(business, kind, id);
    if (!record) {
        errors[field] = Json::array({s(QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id))});
        return Json();
    }
    return *record;
}

HttpReply CheckoutEndpoints::priceQuote(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    const Json body = request.jsonObjectBody();
    Json errors = Json::object();
    // The branch record itself is not needed, only the proof that it exists in this business.
    requireRecord(scope.business, QStringLiteral("branches"), body, "branch", errors);
    const Json product = requireRecord(scope.business, QStringLiteral("products"), body, "product", errors);
    const std::optional<SaleAmount> quantity = SaleAmount::from(body.value("quantity", Json()));
    if (!quantity || quantity->sign() <= 0)
        errors["quantity"] = Json::array({"Enter a quantity above zero."});
    // The customer is optional, but one that is named has to exist.
    if (!referenceText(body, "customer").isEmpty())
        requireRecord(scope.business, QStringLiteral("customers"), body, "customer", errors);
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);

    // The number of base units in one selling unit, 1 when no unit is named. A quantity of 2 with
    // a factor of 6 is 12 base units.
    SaleAmount factor(1);
    const QString unit = referenceText(body, "sale_unit");
    if (!unit.isEmpty()) {
        bool found = false;
        for (const Json &offered : product.value("sale_units", Json::array())) {
            if (json_value::text(offered.value("id", Json())) == unit) {
                // A factor that is missing or cannot be read counts as 1.
                factor = SaleAmount::from(offered.value("factor", Json("1"))).value_or(SaleAmount(1));
                found = true;
            }
        }
        if (!found)
            throw HttpError::fieldErrors(fieldError("sale_unit", QStringLiteral("This selling unit is not offered.")));
    }
    const std::optional<SaleAmount> catalogue = SaleAmount::from(product.value("selling_price", Json()));
    if (!catalogue)
        throw HttpError::fieldErrors(fieldError("product", QStringLiteral("This product has no selling price.")));

    // The price is for one selling unit, not for the line: 100 per base unit and a factor of 6
    // give 600.
    SaleAmount price = *catalogue * factor;
    Json rule;
    // The threshold counts base units, so 2 packs of 6 reach 12 and 600 becomes 570.00. Items
    // other than goods skip this step.
    if (product.value("item_kind", Json()) == Json("goods") && *quantity * factor >= SaleAmount(BulkQuantity)) {
        price = (price * *SaleAmount::from(Json(BulkShare))).cents();
        rule = Json::object();
        rule["id"] = "bulk-12";
        rule["name"] = "Bulk price: 12 units or more";
        rule["percent_off"] = "5";
    }
    // The rule's price is per base unit, so it is multiplied by the factor and rounded before
    // comparing. At 90 with a factor of 6 it gives 540, which beats 570. On a tie the price and
    // rule already chosen stay, and the two reductions are never combined.
    if (const std::optional<price_rules::Applied> approved = price_rules::lowest(
            m_records, scope.business, referenceText(body, "branch"), json_value::stringAt(product, "id"),
            referenceText(body, "customer"), *quantity * factor, m_clock.now());
        approved && (approved->unitPrice * factor).cents() < price) {
        price = (approved->unitPrice * factor).cents();
        rule = Json{{"id", approved->rule.value("id", Json())}, {"name", approved->rule.value("name", Json())}};
    }
    Json reply = Json::object();
    reply["product"] = product.value("id", Json());
    reply["unit_price"] = s(price.fixed2());
    // Stays null when the catalogue price stands.
    reply["price_rule"] = rule;
    return HttpReply::json(200, reply);
}

HttpReply CheckoutEndpoints::staffOptions(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    const QString branch = request.queryValue(QStringLiteral("branch"));
    const QString service = request.queryValue(QStringLiteral("service"));
    Json results = Json::array();
    for (const Json &staff : m_records.list(scope.business, QStringLiteral("staff"), {}, 0, -1)) {
        // A record without the flag counts as active.
        if (staff.value("is_active", Json(true)) == Json(false))
            continue;
        // Staff with no branch are offered whichever branch is asked for.
        const QString staffBranch = referenceText(staff, "branch");
        if (!staffBranch.isEmpty() && staffBranch != branch)
            continue;
        const Json &services = staff.value("services", Json());
        // Without a services list the person is offered for any service; an empty list matches
        // none and leaves the person out.
        if (services.is_array()) {
            bool offers = false;
            for (const Json &entry : services)
                offers = offers || json_value::text(entry) == service;
            if (!offers)
                continue;
        }
        Json option = Json::object();
        option["id"] = staff.value("id", Json());
        option["name"] = staff.value("name", Json(""));
        results.push_back(std::move(option));
    }
    return HttpReply::json(200, pageOf(std::move(results)));
}

HttpReply CheckoutEndpoints::liquorPolicy(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    const QString branch = request.queryValue(QStringLiteral("branch"));
    // The empty test comes first, so a request without a branch is refused without a lookup.
    if (branch.isEmpty() || !m_records.find(scope.business, QStringLiteral("branches"), branch))
        throw HttpError::fieldErrors(fieldError("branch", QStringLiteral("Choose a branch of this business.")));
    return HttpReply::json(200, LiquorEndpoints::checkoutPolicy(m_records, scope.business, branch));
}

HttpReply CheckoutEndpoints::loyaltyQuote(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    const Json body = request.jsonObjectBody();
    Json errors = Json::object();
    requireRecord(scope.business, QStringLiteral("branches"), body, "branch", errors);
    const Json customer = requireRecord(scope.business, QStringLiteral("customers"), body, "customer", errors);
    const Json &points = body.value("points", Json());
    // The type is tested before the value is read, so points sent as text or with a fraction are
    // refused instead of converted.
    if (!points.is_number_integer() || points.get<long long>() < 1)
        errors["points"] = Json::array({error_texts::validInteger});
    const std::optional<SaleAmount> total = SaleAmount::from(body.value("total", Json()));
    if (!total || total->sign() < 0)
        errors["total"] = Json::array({error_texts::validNumber});
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    // A customer without a balance counts as holding 0, so any request for points is then refused.
    const long long held = customer.value("loyalty_points", 0LL);
    if (points.get<long long>() > held)
        throw HttpError::fieldErrors(fieldError(
            "points", QStringLiteral("%1 has only %2 points.").arg(json_value::stringAt(customer, "name")).arg(held)));
    // One point is worth one unit of money, and the value stops at the total: 500 points against
    // 320.50 give 320.50. The customer's balance is not lowered here.
    SaleAmount amount(points.get<long long>());
    if (amount > *total)
        amount = *total;
    Json reply = Json::object();
    reply["points"] = points;
    reply["amount"] = s(amount.fixed2());
    return HttpReply::json(200, reply);
}
