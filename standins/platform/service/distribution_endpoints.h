#pragma once

#include "service_context.h"

// The delivery dispatch desk's endpoints, for members of the business:
// - GET /api/industry/distribution/orders/?q=: delivery orders whose recipient, reference or
//   sale receipt contains q (ignoring case), paged;
// - POST /api/industry/distribution/orders/ {"id", "sale", "assigned_to", "recipient",
//   "contact", "address"}: a recorded sale of a branch that runs "distribution", handed to a
//   member of its staff; its goods lines are what is carried; once per id;
// - POST /api/industry/distribution/orders/<id>/<action>/ {"operation_id", "revision",
//   "reason", "assigned_to"}: dispatch and reassign (ready or returned), deliver and fail
//   (dispatched), receive-return (dispatched, failed or delivered), cancel (ready); once per
//   operation id. An order moves custody only: no charge, no stock movement;
// - GET /api/industry/distribution/orders/<id>/document/: the dispatch note PDF;
// - GET /api/industry/distribution/staff-options/?branch=: the active staff of the branch.
class DistributionEndpoints {
public:
    static constexpr const char *Kind = "delivery_orders";

    explicit DistributionEndpoints(const ServiceContext &context) : m_context(context) { }

    void install(HttpRouter &router);

private:
    HttpReply list(const HttpRequest &request) const;
    HttpReply create(const HttpRequest &request) const;
    HttpReply act(const HttpRequest &request) const;
    HttpReply document(const HttpRequest &request) const;

    const ServiceContext &m_context;
};
