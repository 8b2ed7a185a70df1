#pragma once

#include "common/http_router.h"

#include "records_context.h"

// The stock operations of the back office, each done once per operation_id:
// - POST /api/stock/opening/ {operation_id, branch, product, quantity, unit_cost}: opening stock,
//   once per product and branch;
// - POST /api/purchases/ {operation_id, branch, supplier, lines, receive_now}: a purchase, received
//   at once (stock, average cost, serial units, batches) or kept as a draft;
//   POST /api/purchases/<id>/receive/ {} receives a draft (409 otherwise);
// - POST /api/stock-adjustment/ {operation_id, stock, counted_quantity, reason}: a counted quantity;
// - POST /api/refunds/ {operation_id, sale, reason, lines}: returns of a sale, at most what is
//   still returnable; stock comes back, returned serial units are quarantined, and the reply
//   carries the refund's settlement.
class OperationEndpoints {
public:
    explicit OperationEndpoints(RecordsContext &context) : m_context(context) {}

    void install(HttpRouter &router);

private:
    HttpReply openingStock(const HttpRequest &request);
    HttpReply purchase(const HttpRequest &request);
    HttpReply receivePurchase(const HttpRequest &request);
    HttpReply adjustment(const HttpRequest &request);
    HttpReply refund(const HttpRequest &request);

    RecordsContext &m_context;
};
