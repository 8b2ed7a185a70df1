#pragma once

#include <QString>

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "common/standin_server.h"

#include "account_store.h"

// The platform's receipt endpoints, for a member of the business:
// - GET /api/sales/receipt-profile/: the business block of its receipts;
// - GET /api/sales/<id>/receipt-data/: the receipt data map of a recorded sale.
// They are installed before the generic record routes, which would otherwise take
// "receipt-profile" for a sale id.
class ReceiptEndpoints {
public:
    ReceiptEndpoints(StandinServer &server, AccountStore &accounts, RecordStore &records,
                     CollectionService::ScopeResolver resolver);

    void install();

    // The receipt data map of a recorded sale, also for the endpoints that answer with a
    // receipt, such as the sale post. Throws HttpError 404 when there is no such sale.
    Json receiptOf(const RequestScope &scope, const QString &saleId) const;

private:
    Json profileFor(const RequestScope &scope) const;
    HttpReply profile(const HttpRequest &request) const;
    HttpReply receiptData(const HttpRequest &request) const;

    StandinServer &m_server;
    AccountStore &m_accounts;
    RecordStore &m_records;
    CollectionService::ScopeResolver m_resolver;
};
