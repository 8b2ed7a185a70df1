#pragma once

#include <QString>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"
#include "platform/rentals/hire_agreements.h"
#include "platform/rentals/hire_fleet.h"

// The rentals desk's paths under /api/industry/rentals/:
// - contracts/ (GET ?active=true, POST a reservation), contracts/<id>/ (GET),
//   contracts/<id>/handover|cancel|return|substitute|extend|reschedule/ (POST with
//   "operation_id" and "revision"), contracts/<id>/amendments/ (GET, newest first),
//   contracts/<id>/deposits/ (GET, POST a security movement), contracts/<id>/document/ (PDF),
//   deposit-summary/ (?download=pdf for the PDF);
// - assets/ (GET ?branch=, POST), assets/<id>/ (GET, PUT future rates), assets/<id>/state/
//   (POST), settings/ (GET, PUT the charge service);
// - fleet-destinations/ (GET), fleet-transfers/ (GET ?active=true, POST a dispatch),
//   fleet-transfers/<id>/receive|return-source/ (POST), fleet-transfers/<id>/document/ (PDF).
// Lists come in pages like the collections'. Every write carries its client key ("id" for new
// records, "operation_id" for changes) and is done once. A new sale naming a hire agreement
// under "rental_contract" settles it, however the sale reaches the platform (posted by a till
// or replayed from the local engine).
class RentalEndpoints {
public:
    explicit RentalEndpoints(DeskContext context);

    void install();

private:
    HttpReply listContracts(const HttpRequest &request);
    HttpReply reserve(const HttpRequest &request);
    HttpReply contractAction(const HttpRequest &request);
    HttpReply amendments(const HttpRequest &request);
    HttpReply deposits(const HttpRequest &request);
    HttpReply contractDocument(const HttpRequest &request);
    HttpReply depositSummary(const HttpRequest &request);
    HttpReply listAssets(const HttpRequest &request);
    HttpReply asset(const HttpRequest &request);
    HttpReply settings(const HttpRequest &request);
    HttpReply listTransfers(const HttpRequest &request);
    HttpReply transferWrite(const HttpRequest &request);
    HttpReply transferDocument(const HttpRequest &request);

    HireAgreements agreements(const RequestScope &scope) const;
    HireFleet fleet(const RequestScope &scope) const;

    DeskContext m_desk;
};
