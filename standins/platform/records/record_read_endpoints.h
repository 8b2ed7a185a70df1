#pragma once

#include "common/collection_service.h"
#include "common/http_router.h"
#include "common/idempotency_store.h"

#include "records_context.h"

// Reads the back office needs beyond the plain collections:
// - GET /api/audit/: the audit log in pages, oldest first (the page sorts it);
// - GET /api/sales/ and GET /api/sales/<id>/: sales with their branch's name and total, and for
//   one sale the lines a refund is made from (sale_view.h).
class RecordReadEndpoints {
public:
    explicit RecordReadEndpoints(RecordsContext &context);

    void install(HttpRouter &router);

private:
    HttpReply auditLog(const HttpRequest &request);
    HttpReply sales(const HttpRequest &request);
    HttpReply sale(const HttpRequest &request);

    RecordsContext &m_context;
    IdempotencyStore m_outcomes;
    // Pages the audit log the way the collections page theirs; its routes are never installed,
    // so nothing can write to the log through it.
    CollectionService m_auditPages;
};
