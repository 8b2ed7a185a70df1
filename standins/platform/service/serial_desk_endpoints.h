#pragma once

#include "service_context.h"

// The stock serials desk's endpoints beyond the unit list (SerialUnitList):
// - GET /api/industry/serials/units/<id>/history/: the unit's history PDF;
// - POST /api/industry/serials/units/<id>/state/ {"operation_id", "revision", "action",
//   "reason"}: "quarantine" (available), "release" (quarantined) or "write_off" (either), once
//   per operation id;
// - GET /api/industry/serials/exceptions/: the open offline-sale exceptions, paged;
// - POST /api/industry/serials/exceptions/<id>/assign/ {"operation_id", "serials", "reason"}:
//   exactly the exception's whole quantity of available units of its product and branch, which
//   become sold; the exception is resolved;
// - GET /api/industry/serials/items/<product>/initialize/: {"product", "balances": [{"branch",
//   "branch_name", "quantity"}]}, the stock to be named unit by unit;
// - POST the same path {"operation_id", "units": [{"branch", "serial"}]}: refuses counts that
//   differ from the stock and duplicate serials, then adds the units and marks the product
//   serial-tracked.
class SerialDeskEndpoints {
public:
    static constexpr const char *ExceptionKind = "serial_exceptions";

    explicit SerialDeskEndpoints(const ServiceContext &context) : m_context(context) { }

    void install(HttpRouter &router);

private:
    HttpReply history(const HttpRequest &request) const;
    HttpReply unitState(const HttpRequest &request) const;
    HttpReply exceptions(const HttpRequest &request) const;
    HttpReply assign(const HttpRequest &request) const;
    HttpReply balances(const HttpRequest &request) const;
    HttpReply initialize(const HttpRequest &request) const;

    // The product that may be switched to serial tracking, or a refusal.
    Json trackableProduct(const QString &business, const QString &id) const;
    Json balancesOf(const QString &business, const QString &product) const;

    const ServiceContext &m_context;
};
