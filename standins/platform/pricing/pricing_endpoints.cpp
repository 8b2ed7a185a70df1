/*
 * Serves the desk where price rules are listed, approved, stopped and enabled again. Each handler
 * first resolves the request to a scope, and the store is then read and written within that
 * scope's business. Both writes run inside desk_rules::writeOnce(), keyed by a field of the body:
 * "id" for a new rule, "operation_id" for a change of state. The rules stored here are the ones
 * price_rules::lowest() later chooses from, so the checks in approve() decide what it can find.
 */
#include "platform/pricing/pricing_endpoints.h"

#include <QDateTime>
#include <QUuid>

#include "common/http_error.h"
#include "common/list_page.h"
#include "platform/pricing/price_rules.h"
#include "platform/rentals/desk_rules.h"
#include "platform/rentals/hire_time.h"

using desk_rules::s;
using desk_rules::textAt;

namespace {

const QString Base = QStringLiteral("/api/industry/pricing/rules/");
// Taken from the constant that price_rules::lowest() reads with; a different kind here would store
// rules that it never sees.
const QString Kind = QString::fromLatin1(price_rules::Kind);

// A validity bound: null, or an ISO-8601 date-time.
Json bound(const Json &body, const char *field, QDateTime &moment)
{
    // For null, moment stays invalid, which the caller reads as "no bound". Otherwise the client's
    // own value is returned for storing, and moment serves only for comparing.
    const Json &value = body.value(field, Json());
    if (value.is_null())
        return Json();
    moment = QDateTime::fromString(json_value::text(value), Qt::ISODateWithMs);
    if (!moment.isValid())
        desk_rules::refuse(field, QStringLiteral("Enter a valid date and time."));
    return value;
}

SaleAmount positive(const Json &body, const char *field)
{
    const std::optional<SaleAmount> value = SaleAmount::from(body.value(field, Json()));
    // Covers a missing field, text that is no number, zero and negatives. The dereference below
    // relies on refuse() not returning.
    if (!value || value->sign() <= 0)
        desk_rules::refuse(field, QStringLiteral("Enter a number above zero."));
    return *value;
}

}  // namespace

void PricingEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    router.add({"GET", "POST"}, Base, [this](const HttpRequest &request) { return rules(request); });
    router.add({"POST"}, Base + QStringLiteral("{id}/state/"), [this](const HttpRequest &request) { return state(request); });
}

HttpReply PricingEndpoints::rules(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    if (request.method() == "POST") {
        const Json body = request.jsonObjectBody();
        return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id",
                                     [&] { return approve(scope, body); }, 201);
    }
    // Works on a copy, so the smaller page applies to this list alone. The desk's size is an upper
    // limit: a configured 100 becomes 25, while 10 stays 10.
    ListSettings settings = m_desk.collections.settings();
    settings.pageSize = qMin(settings.pageSize, PageSize);
    return listPage(desk_rules::newestFirst(m_desk.records.list(scope.business, Kind, {}, 0, -1)), request, settings,
                    m_desk.server.baseUrl());
}

Json PricingEndpoints::approve(const RequestScope &scope, const Json &body)
{
    // The checks run from here down and the first that fails decides the refusal. Nothing is
    // stored until the insert at the end, so a refused rule leaves no trace in the records.
    desk_rules::requireAdministrator(scope);
    const QString name = desk_rules::trimmedAt(body, "name");
    if (name.isEmpty())
        desk_rules::refuse("name", QStringLiteral("This field may not be blank."));
    const Json branch = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("branches"), body, "branch");
    // branchRuns() gives back a function for the business, which is then asked about this branch
    // and the "pricing" feature.
    if (!m_desk.branchRuns(scope.business)(textAt(body, "branch"), QStringLiteral("pricing")))
        desk_rules::refuse("branch", QStringLiteral("Approved prices are not switched on for this branch."));
    const Json product = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("products"), body, "product");
    if (json_value::stringAt(product, "item_kind") != QLatin1String("goods") || product.value("archived", false) == true)
        desk_rules::refuse("product", QStringLiteral("Choose a goods product that is not archived."));
    // Stays null when the body names no customer, which makes the rule valid for all of them;
    // lowest() reads a null customer the same way.
    Json customer;
    if (!textAt(body, "customer").isEmpty())
        customer = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("customers"), body, "customer");
    const SaleAmount minimumQuantity = positive(body, "minimum_quantity");
    const SaleAmount unitPrice = positive(body, "unit_price");
    // A product without a readable minimum price has no floor. A price equal to the floor passes:
    // with a minimum of 80.00, 80.00 is accepted and 79.99 refused.
    const std::optional<SaleAmount> floor = SaleAmount::from(product.value("minimum_price", Json()));
    if (floor && unitPrice < *floor)
        desk_rules::refuse("unit_price", QStringLiteral("The approved price is below the product minimum of %1.").arg(floor->fixed2()));
    QDateTime starts;
    QDateTime ends;
    const Json startsAt = bound(body, "starts_at", starts);
    const Json endsAt = bound(body, "ends_at", ends);
    // Equal bounds are refused too: lowest() treats the end as exclusive, so such a rule could
    // never apply. With one bound open there is nothing to compare.
    if (starts.isValid() && ends.isValid() && ends <= starts)
        desk_rules::refuse("ends_at", QStringLiteral("The end must come after the start."));

    // The client may choose the id, which is also the key writeOnce() is given; without one, a new
    // UUID is used.
    const QString id = textAt(body, "id").isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : textAt(body, "id");
    // The names of the product, branch and customer are copied in as they are now, so the list can
    // show them without further lookups. A later rename does not change the rule by itself.
    Json rule{{"id", s(id)},
              {"name", s(name)},
              {"product", product.value("id", Json())},
              {"product_name", product.value("name", Json())},
              {"branch", branch.value("id", Json())},
              {"branch_name", branch.value("name", Json())},
              {"customer", customer.is_null() ? Json() : customer.value("id", Json())},
              {"customer_name", customer.is_null() ? Json("All customers") : customer.value("name", Json())},
              {"minimum_quantity", s(minimumQuantity.text())},
              {"unit_price", s(unitPrice.fixed2())},
              {"starts_at", startsAt},
              {"ends_at", endsAt},
              {"active", true},
              {"created_at", s(hire_time::text(m_desk.now()))},
              {"revision", 1}};
    m_desk.records.insert(scope.business, Kind, id, rule);
    return rule;
}

HttpReply PricingEndpoints::state(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json body = request.jsonObjectBody();
    const QString id = request.param(QStringLiteral("id"));
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        desk_rules::requireAdministrator(scope);
        // The lookup is limited to the caller's business, so the id of another business's rule
        // gives the same 404 as an unknown one.
        std::optional<Json> rule = m_desk.records.find(scope.business, Kind, id);
        if (!rule)
            throw HttpError::notFound();
        if (desk_rules::trimmedAt(body, "reason").isEmpty())
            desk_rules::refuse("reason", QStringLiteral("This field may not be blank."));
        // Must come before the fields change: the revision the client saw is compared with the
        // stored rule, so a decision based on an outdated view is not written over a newer one.
        desk_rules::checkRevision(body, *rule);
        (*rule)["active"] = desk_rules::flag(body, "active");
        (*rule)["state_reason"] = s(desk_rules::trimmedAt(body, "reason"));
        // The changes so far are in a local copy and reach the records only here. Price, dates and
        // quantity stay as approved; only the active flag and the reason are set above.
        desk_rules::store(m_desk.records, scope.business, Kind, *rule);
        return *rule;
    });
}
