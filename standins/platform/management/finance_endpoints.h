#pragma once

#include "common/http_router.h"
#include "platform/management/finance_figures.h"

class CommissionLedger;
class ErpLedger;

// The business overview ("/api/dashboard/"), the profit report ("/api/reports/") and the
// server-made report files ("/api/documents/report/"), all computed from the business's sales,
// refunds, expenses, stock and commission records in its own calendar.
class FinanceEndpoints {
public:
    FinanceEndpoints(const ManagementContext &context, SaleFacts &facts, const CommissionLedger &commissions,
                     const ErpLedger &ledger);

    void install(HttpRouter &router);

    // The longest period a figure request may cover, in days from start to end.
    static constexpr int LongestSpanDays = 366;

private:
    struct Period {
        QDate start;
        QDate end;
        QString branch;
        QString branchName;
    };
    // The period of a request: start and end together or neither (then defaultStart..today),
    // in order and at most a year apart, and a branch of the business.
    Period period(const RequestScope &scope, const HttpRequest &request, const QDate &defaultStart) const;

    HttpReply dashboard(const HttpRequest &request) const;
    HttpReply report(const HttpRequest &request) const;
    HttpReply document(const HttpRequest &request) const;

    Json trend(const SaleFacts::Scope &scope, const FinanceFigures::Refunds &refunds) const;
    Json topProducts(const SaleFacts::Scope &scope, const FinanceFigures::Refunds &refunds) const;
    Json industryCards(const QString &business, const QString &branch) const;
    Json presentation(const QString &business) const;

    const ManagementContext &m_context;
    SaleFacts &m_facts;
    FinanceFigures m_figures;
    const CommissionLedger &m_commissions;
    const ErpLedger &m_ledger;
};
