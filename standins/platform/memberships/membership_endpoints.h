#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/http_router.h"

#include "platform/memberships/membership_desk_context.h"

// The memberships desk's endpoints under /api/industry/memberships/:
// - enrollments/ (GET ?q= and equal filters branch, status, customer, offer; POST a quote),
//   enrollments/<id>/state/, enrollments/<id>/freezes/, enrollments/<id>/statement/ (PDF);
// - offers/ (GET ?active=, ?branch=; POST creates; PUT of the whole offer to the collection,
//   matched by its id, with its revision), freezes/<id>/resume/;
// - attendance/ (GET; POST checks a member in), attendance/<id>/checkout/, attendance/<id>/void/.
// Terms, visits and offers follow membership_terms; every write is idempotent by its client key.
class MembershipEndpoints {
public:
    explicit MembershipEndpoints(MembershipDeskContext &desk) : m_desk(desk) {}

    void install(HttpRouter &router);

private:
    HttpReply listEnrollments(const HttpRequest &request);
    HttpReply createQuote(const HttpRequest &request);
    HttpReply changeState(const HttpRequest &request);
    HttpReply approveFreeze(const HttpRequest &request);
    HttpReply resumeFreeze(const HttpRequest &request);
    HttpReply statement(const HttpRequest &request);
    HttpReply listOffers(const HttpRequest &request);
    HttpReply createOffer(const HttpRequest &request);
    HttpReply updateOffer(const HttpRequest &request);
    HttpReply listAttendance(const HttpRequest &request);
    HttpReply checkIn(const HttpRequest &request);
    HttpReply checkOut(const HttpRequest &request);
    HttpReply voidVisit(const HttpRequest &request);

    // The offer fields of a create or update body, checked; an update keeps its branch and may
    // keep a service that is no longer offered.
    Json offerFromBody(const RequestScope &scope, const Json &body, const Json *current);

    MembershipDeskContext &m_desk;
};
