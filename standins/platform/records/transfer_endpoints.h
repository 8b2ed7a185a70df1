#pragma once

#include "common/http_router.h"

#include "records_context.h"

// Stock transfers between two branches:
// - POST /api/transfers/ {operation_id, source, destination, lines: [{product, quantity, serials?}]}
//   saves a draft, once per operation_id; serial units must be available at the source;
// - POST /api/transfers/<id>/dispatch/ {}: draft → in_transit, the source's stock goes down;
// - POST /api/transfers/<id>/cancel/ {reason}: draft → cancelled (a reason is required);
// - POST /api/transfers/<id>/receive/ {}: in_transit → received, the destination's stock goes up
//   at the dispatched buying cost.
// An action on a transfer in another state is refused with 409 {"detail"}.
class TransferEndpoints {
public:
    explicit TransferEndpoints(RecordsContext &context) : m_context(context) {}

    void install(HttpRouter &router);

private:
    HttpReply create(const HttpRequest &request);
    HttpReply act(const HttpRequest &request);

    RecordsContext &m_context;
};
