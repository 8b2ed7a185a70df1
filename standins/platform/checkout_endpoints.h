#pragma once

#include <QString>

#include <optional>

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/record_store.h"
#include "common/server_clock.h"
#include "common/sqlite_database.h"
#include "common/standin_server.h"

#include "receipt_endpoints.h"

// What the platform answers a till beyond the plain record collections:
// - POST /api/sales/ (also with "?receipt=inline"): records a till's sale (one that carries its
//   "payments") once per sale id, checked by the sale rules, takes its lines off the branch's
//   stock and, inline, answers its receipt data map (the one ReceiptEndpoints answers) under
//   "checkout_receipt"; other sale records are stored as the plain collection stores them; a
//   sale replayed from the local engine (through the collections) meets the same rules;
// - POST /api/industry/pricing/quote/: the approved price of a goods line (a bulk price from
//   12 base units);
// - GET /api/industry/commissions/assignment-options/?branch=&service=: the staff who may be
//   credited with a service (the business's staff records of that branch);
// - GET /api/industry/liquor/checkout-policy/?branch=: the age check and the products it covers
//   (those marked "age_restricted");
// - POST /api/industry/loyalty/quote/: the money value of reward points (1 per point).
// Its routes must be installed before the generic collections, which would otherwise take
// POST /api/sales/.
class CheckoutEndpoints {
public:
    CheckoutEndpoints(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                      const ReceiptEndpoints &receipts, const ServerClock &clock,
                      CollectionService::ScopeResolver resolver);

    void install(HttpRouter &router);

    // Checks and records a till's sale body inside the caller's transaction (refused with the
    // sale rules' field texts) and answers the stored sale; also for sales the platform posts
    // itself, such as a paid M-Pesa prompt.
    Json storeTillSale(const RequestScope &scope, const Json &body);

private:
    HttpReply recordSale(const HttpRequest &request);
    // A till's sale (one with payments): checked, stored once per id and taken off the stock;
    // none for any other sale record.
    std::optional<HttpReply> recordTillSale(const RequestScope &scope, const HttpRequest &request);
    HttpReply priceQuote(const HttpRequest &request);
    HttpReply staffOptions(const HttpRequest &request);
    HttpReply liquorPolicy(const HttpRequest &request);
    HttpReply loyaltyQuote(const HttpRequest &request);

    Json requireRecord(const QString &business, const QString &kind, const Json &body,
                       const char *field, Json &errors) const;

    SqliteDatabase &m_db;
    RecordStore &m_records;
    CollectionService &m_collections;
    const ReceiptEndpoints &m_receipts;
    const ServerClock &m_clock;
    CollectionService::ScopeResolver m_resolve;
};
