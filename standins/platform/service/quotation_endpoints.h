#pragma once

#include "service_context.h"

// The quotations desk's endpoints, for members of the business:
// - GET /api/industry/quotations/?q=&active=true: quotations whose reference or customer name
//   contains q (ignoring case), only the open and accepted ones with active=true, paged;
//   "expired" is true once "expires_on" has passed in the business's calendar;
// - POST /api/industry/quotations/ {"id", "branch", "customer", "expires_on", "notes",
//   "lines": [{"product", "quantity", "unit_price"}]}: 1 to 100 lines of goods or services
//   that are neither archived nor serial-tracked, quantities above zero, prices not under the
//   product's "minimum_price"; totals in exact decimals; once per id;
// - POST /api/industry/quotations/<id>/state/ {"operation_id", "revision", "status",
//   "reason"}: "accepted" (open and not expired) or "cancelled" (open or accepted), once per
//   operation id;
// - GET /api/industry/quotations/<id>/document/: the quotation PDF.
// A till sale that carries "quotation" converts an accepted, unexpired quotation once (see
// the sale create steps).
class QuotationEndpoints {
public:
    static constexpr const char *Kind = "quotations";

    explicit QuotationEndpoints(const ServiceContext &context) : m_context(context) { }

    void install(HttpRouter &router);

    // The stored quotation as listed: with "expired" worked out for today.
    static Json shown(Json quotation, const QDate &today);

private:
    HttpReply list(const HttpRequest &request) const;
    HttpReply create(const HttpRequest &request) const;
    HttpReply changeState(const HttpRequest &request) const;
    HttpReply document(const HttpRequest &request) const;

    const ServiceContext &m_context;
};
