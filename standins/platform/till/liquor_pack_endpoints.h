#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"

// GET /api/industry/liquor/resolve/?barcode=&branch=: the pack a barcode stands for, as
// {product, factor, label}: the product whose single units the pack holds and how many. The
// barcode is read as a form field ("+" is a blank) and matched exactly; an unknown one is 404.
// Packs are kept under the kind "liquor_packs" ({id, product, barcode, factor, label}).
class LiquorPackEndpoints {
public:
    explicit LiquorPackEndpoints(DeskContext desks) : m_desks(std::move(desks)) {}

    void install();

private:
    HttpReply resolve(const HttpRequest &request) const;

    DeskContext m_desks;
};
