/*
 * Pages through price rules, gathers what the approve form offers, and turns form values and
 * listed rules into request bodies, a request path and card text. The two coroutines lean on the
 * list and read helpers of DeskModel; the builders are static and keep no state. To switch a rule,
 * statePath and stateBody must be given the same record, because the path carries its id and the
 * body its revision and new state.
 */
#include "base/catalogue/pricing_desk.h"

#include "base/net/http_address.h"
#include "base/util/local_time_text.h"

PricingDesk::PricingDesk(Inputs inputs, QObject *parent)
    : DeskModel(std::move(inputs), QStringLiteral("Invalid pagination address"), parent)
{
}

QCoro::Task<> PricingDesk::load(bool more)
{
    QCoro::Task<> loading = loadList(QString::fromLatin1(RulesPath), more);
    co_await std::move(loading);
}

QCoro::Task<std::optional<PricingDesk::ApproveChoices>> PricingDesk::approveChoices()
{
    // The reads run one after another, so a failed one ends the method before the later lists are
    // requested.
    QCoro::Task<std::optional<Json>> readingBranches = readAll(QStringLiteral("/api/branches/"));
    const std::optional<Json> branches = co_await std::move(readingBranches);
    if (!branches)
        co_return std::nullopt;
    QCoro::Task<std::optional<CompactList>> readingProducts =
        readList(QStringLiteral("products"), [](const CompactRecord &product) {
            // Only an item_kind of exactly "goods" passes, which leaves out services and other
            // kinds.
            return product.text("item_kind") == QLatin1String("goods") && !product.isTrue("archived");
        });
    std::optional<CompactList> products = co_await std::move(readingProducts);
    if (!products)
        co_return std::nullopt;
    QCoro::Task<std::optional<CompactList>> readingCustomers = readList(QStringLiteral("customers"));
    std::optional<CompactList> customers = co_await std::move(readingCustomers);
    if (!customers)
        co_return std::nullopt;
    co_return ApproveChoices{DeskModel::choicesOf(*branches, &access(), QStringLiteral("pricing")), std::move(*products),
                             std::move(*customers)};
}

QString PricingDesk::productLabel(const Json &product)
{
    // A product without a minimum price is shown by its name alone, not "name · Minimum ".
    const QString minimum = json::textAt(product, "minimum_price");
    const QString name = json::textAt(product, "name");
    // A name "Gin" with minimum "900" gives "Gin · Minimum 900".
    return minimum.isEmpty() ? name : name + QStringLiteral(" · Minimum ") + minimum;
}

Json PricingDesk::approveBody(const Json &values, const QString &id)
{
    Json body = Json::object();
    // Copying key by key keeps whatever else the form holds out of the request.
    for (const char *key : {"name", "branch", "product", "customer", "minimum_quantity", "unit_price", "starts_at", "ends_at"})
        body[key] = json::at(values, key);
    body["id"] = json::toStd(id);
    // Only an empty text becomes null; a chosen customer's id is sent as it stands.
    if (json::at(body, "customer") == Json(""))
        body["customer"] = nullptr;
    return body;
}

Json PricingDesk::stateBody(const Json &values, const QString &operationId, const Json &rule)
{
    // enabled() accepts nothing but a JSON true, so a rule with active true sends false, while one
    // with false or null sends true.
    return Json{{"reason", json::at(values, "reason")},
                {"operation_id", json::toStd(operationId)},
                {"revision", json::at(rule, "revision")},
                {"active", !enabled(rule)}};
}

QString PricingDesk::statePath(const Json &rule)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("pricing"), QStringLiteral("rules"),
                          json::textAt(rule, "id"), QStringLiteral("state")});
}

QString PricingDesk::titleLine(const Json &rule)
{
    return json::textAt(rule, "name") + QStringLiteral(" · ") + json::textAt(rule, "product_name");
}

QString PricingDesk::termsLine(const Json &rule)
{
    return json::textAt(rule, "branch_name") + QStringLiteral(" · ") + json::textAt(rule, "customer_name")
           + QStringLiteral(" · From ") + json::textAt(rule, "minimum_quantity") + QStringLiteral(" base units · Price ")
           + json::textAt(rule, "unit_price");
}

QString PricingDesk::validityLine(const Json &rule)
{
    // A rule without a date, or with one that cannot be read, shows a dash there.
    const auto moment = [&](const char *key) {
        // Both tests come before fromServer, so it is given only values that read as a valid time.
        // An enabled rule with a start and a null end shows its start, then "to — · Enabled".
        const Json &value = json::at(rule, key);
        if (value.is_null() || !local_time_text::read(value).isValid())
            return QStringLiteral("—");
        return local_time_text::fromServer(value);
    };
    return moment("starts_at") + QStringLiteral(" to ") + moment("ends_at") + QStringLiteral(" · ")
           + (enabled(rule) ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
}
