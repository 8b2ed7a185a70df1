#pragma once

#include "service_context.h"

// The warranties desk's endpoints, for members of the business:
// - GET /api/industry/warranties/registrations/?search=: registrations whose serial or receipt
//   contains the text, paged; POST registers coverage {"id", "sale_line" (integer),
//   "serial", "coverage_days" (integer, 1-3650), "terms"} for a sold unit of the line's product,
//   once per id; coverage starts on the sale's date;
// - POST /api/industry/warranties/registrations/<id>/void/ {"revision", "reason"}: voids it
//   when no claim is open;
// - GET /api/industry/warranties/registrations/<id>/document/: the warranty PDF;
// - GET /api/industry/warranties/sale-options/?receipt=: the serial-tracked goods lines of the
//   sale with exactly that receipt reference, {"id" (the sale line, an integer), "description",
//   "quantity", "branch_name"};
// - GET /api/industry/warranties/claims/, POST {"id", "warranty", "issue"} (once per id);
// - POST /api/industry/warranties/claims/<id>/state/ {"operation_id", "revision", "status",
//   "note"}: a state from the claim's "next_states", once per operation id.
class WarrantyEndpoints {
public:
    static constexpr const char *RegistrationKind = "warranty_registrations";
    static constexpr const char *ClaimKind = "warranty_claims";

    explicit WarrantyEndpoints(const ServiceContext &context) : m_context(context) { }

    void install(HttpRouter &router);

    static Json claimStates(const QString &status);
    // A sale line's integer id: the sale's place among the business's sales and the line's
    // place in the sale.
    static qint64 saleLineId(qint64 saleIndex, qint64 lineIndex) { return saleIndex * 1000 + lineIndex + 1; }

private:
    HttpReply registrations(const HttpRequest &request) const;
    HttpReply registerCoverage(const HttpRequest &request) const;
    HttpReply voidRegistration(const HttpRequest &request) const;
    HttpReply document(const HttpRequest &request) const;
    HttpReply saleOptions(const HttpRequest &request) const;
    HttpReply claims(const HttpRequest &request) const;
    HttpReply receiveClaim(const HttpRequest &request) const;
    HttpReply claimState(const HttpRequest &request) const;

    bool eligible(const QString &business, const Json &line) const;

    const ServiceContext &m_context;
};
