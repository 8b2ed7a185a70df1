#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"
#include "platform/rentals/returnable_custody.h"

// The returnable containers desk's paths under /api/industry/returnables/:
// - loans/ (GET ?q= matching customer, reference or container; POST a reservation),
//   loans/<id>/issue|return|cancel/ (POST with "operation_id" and "revision"),
//   loans/<id>/deposits/ (POST a security movement), loans/<id>/statement/ (PDF);
// - pools/ (GET, POST), pools/<id>/action/ (POST with "operation_id" and "revision").
// Lists come newest first (pools in the order made) in pages like the collections'; every write
// carries its client key and is done once.
class ReturnableEndpoints {
public:
    explicit ReturnableEndpoints(DeskContext context);

    void install();

private:
    HttpReply loans(const HttpRequest &request);
    HttpReply loanWrite(const HttpRequest &request);
    HttpReply statement(const HttpRequest &request);
    HttpReply pools(const HttpRequest &request);
    HttpReply poolAction(const HttpRequest &request);

    ReturnableCustody custody(const RequestScope &scope) const;

    DeskContext m_desk;
};
