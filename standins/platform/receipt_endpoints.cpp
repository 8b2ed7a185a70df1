#include "receipt_endpoints.h"

#include "common/http_error.h"

#include "receipt_data_builder.h"

ReceiptEndpoints::ReceiptEndpoints(StandinServer &server, AccountStore &accounts, RecordStore &records,
                                   CollectionService::ScopeResolver resolver)
    : m_server(server), m_accounts(accounts), m_records(records), m_resolver(std::move(resolver))
{
}

void ReceiptEndpoints::install()
{
    HttpRouter &router = m_server.router();
    router.add({"GET"}, QStringLiteral("/api/sales/receipt-profile/"),
               [this](const HttpRequest &request) { return profile(request); });
    router.add({"GET"}, QStringLiteral("/api/sales/{id}/receipt-data/"),
               [this](const HttpRequest &request) { return receiptData(request); });
}

Json ReceiptEndpoints::profileFor(const RequestScope &scope) const
{
    Json business = Json{{"id", scope.business.toStdString()}, {"name", ""}, {"currency", "KES"}};
    for (const Json &membership : m_accounts.businessesOf(scope.actor.value("id", 0LL))) {
        if (json_value::stringAt(membership, "id") == scope.business) {
            business["name"] = membership.value("name", Json(""));
            business["currency"] = membership.value("currency", Json("KES"));
        }
    }
    return buildReceiptProfile(business, m_records.list(scope.business, QStringLiteral("branches"), {}, 0, -1));
}

Json ReceiptEndpoints::receiptFor(const RequestScope &scope, const Json &sale) const
{
    const QString business = scope.business;
    return buildReceiptData(sale, profileFor(scope), [this, business](const QString &kind, const QString &id) {
        return m_records.find(business, kind, id);
    });
}

HttpReply ReceiptEndpoints::profile(const HttpRequest &request) const
{
    const RequestScope scope = m_resolver(request);
    return HttpReply::json(200, profileFor(scope));
}

HttpReply ReceiptEndpoints::receiptData(const HttpRequest &request) const
{
    const RequestScope scope = m_resolver(request);
    const std::optional<Json> sale =
        m_records.find(scope.business, QStringLiteral("sales"), request.param(QStringLiteral("id")));
    if (!sale)
        throw HttpError::notFound();
    return HttpReply::json(200, receiptFor(scope, *sale));
}
