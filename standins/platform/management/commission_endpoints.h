#pragma once

#include "common/http_router.h"
#include "platform/management/commission_ledger.h"

// The staff commissions desk: balances per staff member, payouts (cash only through the
// user's own open shift in the payout branch), rates upserted per staff member and service,
// and a staff member's statement as a PDF. The module "commissions" must be on.
class CommissionEndpoints {
public:
    CommissionEndpoints(const ManagementContext &context, SaleFacts &facts, const CommissionLedger &ledger)
        : m_context(context), m_facts(facts), m_ledger(ledger) {}

    void install(HttpRouter &router);

private:
    RequestScope enabledScope(const HttpRequest &request) const;
    HttpReply summary(const HttpRequest &request) const;
    HttpReply listPayouts(const HttpRequest &request) const;
    HttpReply recordPayout(const HttpRequest &request) const;
    HttpReply listRules(const HttpRequest &request) const;
    HttpReply putRule(const HttpRequest &request) const;
    HttpReply statement(const HttpRequest &request) const;

    const ManagementContext &m_context;
    SaleFacts &m_facts;
    const CommissionLedger &m_ledger;
};
