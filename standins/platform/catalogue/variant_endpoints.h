#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"

// POST /api/products/variants/ {operation_id, branch, product, variants}: a family of products
// that share a name, style code, prices and taxes but differ by size and colour, made in one
// transaction. Each variation becomes a product (sku and barcode unique in the business) with a
// stock row in every branch; an opening quantity goes into the chosen branch. Refusals are 400
// field texts that name the row; the write is done once per operation_id. Administrators only.
class VariantEndpoints {
public:
    explicit VariantEndpoints(DeskContext context);

    void install();

private:
    HttpReply create(const HttpRequest &request);
    Json makeFamily(const RequestScope &scope, const Json &body);

    DeskContext m_desk;
};
