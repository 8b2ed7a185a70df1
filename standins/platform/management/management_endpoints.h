#pragma once

#include <memory>

#include "platform/management/commission_endpoints.h"
#include "platform/management/erp_endpoints.h"
#include "platform/management/finance_endpoints.h"

// Every endpoint of the management pages, installed together: the dashboard, the profit report
// and report files, staff commissions and the ERP workspace.
class ManagementEndpoints {
public:
    ManagementEndpoints(const DeskContext &desks, const AccountStore &accounts);

    void install();

private:
    ManagementContext m_context;
    SaleFacts m_facts;
    FinanceFigures m_figures;
    CommissionLedger m_commissions;
    ErpLedger m_ledger;
    FinanceEndpoints m_finance;
    CommissionEndpoints m_commissionEndpoints;
    ErpEndpoints m_erp;
};
