#pragma once

#include "common/http_router.h"
#include "platform/management/erp_ledger.h"

// The ERP workspace's endpoints under "/api/erp/": the ledger settings and its activation, the
// overview, supplier bills and their payments, salary profiles, attendance, payroll and its
// payment (once), reviewed journal entries (debits equal to credits) and the staff accounts a
// salary profile may be made for. Administrators only; every write names its client id.
class ErpEndpoints {
public:
    ErpEndpoints(const ManagementContext &context, const ErpLedger &ledger) : m_context(context), m_ledger(ledger) {}

    void install(HttpRouter &router);

private:
    RequestScope adminScope(const HttpRequest &request) const;
    // The administrator's scope on a business whose ledger is active; 400 before activation.
    RequestScope activeScope(const HttpRequest &request) const;
    HttpReply list(const HttpRequest &request, const char *kind) const;

    HttpReply activate(const HttpRequest &request) const;
    HttpReply addBill(const HttpRequest &request) const;
    HttpReply payBill(const HttpRequest &request) const;
    HttpReply addStaff(const HttpRequest &request) const;
    HttpReply updateStaff(const HttpRequest &request) const;
    HttpReply recordAttendance(const HttpRequest &request) const;
    HttpReply postPayroll(const HttpRequest &request) const;
    HttpReply payPayroll(const HttpRequest &request) const;
    HttpReply postJournal(const HttpRequest &request) const;
    HttpReply staffOptions(const HttpRequest &request) const;

    // A required record of a kind named by body[field]; adds a field error when there is none.
    std::optional<Json> named(const QString &business, const char *kind, const Json &body, const char *field,
                              const QString &refusal, Json &errors) const;
    Json insert(const QString &business, const char *kind, Json record) const;

    const ManagementContext &m_context;
    const ErpLedger &m_ledger;
};
