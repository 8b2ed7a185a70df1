#pragma once

#include <QString>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"
#include "platform/rentals/desk_context.h"
#include "platform/sale_amount.h"

// A customer's credit account:
// - GET /api/customers/<id>/statement/: {balance, credit_limit, entries}, the entries oldest
//   first, each with the balance after it (the last one's is the customer's balance);
// - POST /api/customers/<id>/repayment/ {operation_id, amount, method, reference}
//   (administrators; done once per operation_id): lowers the balance and adds an entry.
// A till sale that leaves part of its total unpaid adds an entry, whether the till posted it or
// the engine replayed it (a create step of the sales).
class CustomerCreditEndpoints {
public:
    explicit CustomerCreditEndpoints(DeskContext desks) : m_desks(std::move(desks)) {}

    void install();

    // The entry a seed or a sale adds: stored under the kind "credit_entries".
    static Json entry(const QString &id, const QString &customer, const QString &description, const SaleAmount &amount,
                      const QString &createdAt, const QString &receipt, const QString &method, const QString &reference,
                      const SaleAmount &runningBalance);

private:
    HttpReply statement(const HttpRequest &request) const;
    HttpReply repayment(const HttpRequest &request);
    void installSaleStep();

    DeskContext m_desks;
};
