/*
 * Answers the two receipt requests by gathering stored records and passing them to the receipt
 * builders. Each handler resolves the request to a scope first, and the scope's business then
 * limits the record look-ups. receiptOf() is the shared path: it loads the sale, builds the
 * profile and lends the builder a look-up into the same business.
 */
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
    // The handlers capture this, so the object has to outlive the router's use of them.
    HttpRouter &router = m_server.router();
    router.add({"GET"}, QStringLiteral("/api/sales/receipt-profile/"),
               [this](const HttpRequest &request) { return profile(request); });
    router.add({"GET"}, QStringLiteral("/api/sales/{id}/receipt-data/"),
               [this](const HttpRequest &request) { return receiptData(request); });
}

Json ReceiptEndpoints::profileFor(const RequestScope &scope) const
{
    Json business = Json{{"id", scope.business.toStdString()}, {"name", ""}, {"currency", "KES"}};
    // Name and currency come from the actor's own membership of the business; if none matches, the
    // empty name and "KES" set above remain.
    for (const Json &membership : m_accounts.businessesOf(scope.actor.value("id", 0LL))) {
        if (json_value::stringAt(membership, "id") == scope.business) {
            business["name"] = membership.value("name", Json(""));
            business["currency"] = membership.value("currency", Json("KES"));
        }
    }
    return buildReceiptProfile(business, m_records.list(scope.business, QStringLiteral("branches"), {}, 0, -1));
}

Json ReceiptEndpoints::receiptOf(const RequestScope &scope, const QString &saleId) const
{
    const QString business = scope.business;
    const std::optional<Json> sale = m_records.find(business, QStringLiteral("sales"), saleId);
    if (!sale)
        throw HttpError::notFound();
    // The look-up is bound to the scope's business, so the builder can ask by kind and id alone.
    return buildReceiptData(*sale, profileFor(scope), [this, business](const QString &kind, const QString &id) {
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
    return HttpReply::json(200, receiptOf(m_resolver(request), request.param(QStringLiteral("id"))));
}
