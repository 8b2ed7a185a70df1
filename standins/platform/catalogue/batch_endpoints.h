#pragma once

#include <QString>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"

// Delivery batches of a stock item (kind "stock_batches", shared with purchases that receive
// batches):
// - GET /api/industry/items/<id>/batches/: the item's batches in pages, in the order made;
// - POST the same path with a JSON array of {branch, batch_number, quantity, expires_on,
//   quarantined}: the item's first allocation into batches. Per branch the batches must add up
//   exactly to the stock balance; it turns the product's batch_tracking on, once for good;
// - POST .../batches/reconcile/ {operation_id, reason, counts: [{lot, quantity}]}: new
//   quantities for every batch of the item, each branch's total unchanged;
// - POST /api/industry/batches/<id>/quarantine/ {quarantined, reason, expected_updated_at,
//   operation_id}: holds or releases a batch; a batch changed since it was read answers 409;
// - POST /api/industry/batches/<id>/wastage/ {quantity, reason, operation_id}: a loss that lowers
//   the batch and the branch's stock balance.
// Writes with an operation_id are done once; refusals are 400 field texts.
class BatchEndpoints {
public:
    static constexpr char Kind[] = "stock_batches";

    explicit BatchEndpoints(DeskContext context);

    void install();

private:
    HttpReply itemBatches(const HttpRequest &request);
    HttpReply setUp(const RequestScope &scope, const Json &product, const Json &body);
    HttpReply reconcile(const HttpRequest &request);
    HttpReply quarantine(const HttpRequest &request);
    HttpReply wastage(const HttpRequest &request);

    // The stock item of the path, or 404.
    Json item(const RequestScope &scope, const QString &id) const;
    Json batch(const RequestScope &scope, const QString &id) const;
    QList<Json> batchesOf(const RequestScope &scope, const QString &product) const;
    // A change time later than the batch's last one, so that every change is seen as one.
    QString changeTime(const Json &batch) const;
    void store(const RequestScope &scope, Json &batch) const;

    DeskContext m_desk;
};
