#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "platform/rentals/hire_agreements.h"

// The platform's returnable containers of one business: pools of one container kind and size
// per branch (available and quarantined counts, the security per container for new
// reservations) and customers' custody loans, which go reserved -> issued -> returned ->
// closed, or reserved -> cancelled -> closed. A loan keeps the security rate it was reserved
// at; security received is held until containers come back, which releases it for refund.
// Changes run inside the caller's transaction; refusals throw HttpError.
class ReturnableCustody {
public:
    static constexpr const char *Pools = "returnable_pools";
    static constexpr const char *Loans = "returnable_loans";
    static constexpr const char *Movements = "returnable_movements";

    ReturnableCustody(RecordStore &records, RequestScope scope, qint64 nowMicros,
                      HireAgreements::BranchRuns branchRuns);

    Json createPool(const Json &body);
    Json adjustPool(const QString &id, const Json &body);
    Json reserve(const Json &body);
    Json issue(const QString &id, const Json &body);
    Json receiveBack(const QString &id, const Json &body);
    Json cancel(const QString &id, const Json &body);
    // Answers the security entry (its "id" is the client's), with the loan's new "held",
    // "refundable" and "status".
    Json deposit(const QString &id, const Json &body);

    // Loans whose customer, reference or container contains the text (ignoring case).
    static bool matches(const Json &loan, const QString &search);

private:
    Json requireLoan(const QString &id) const;
    Json requirePool(const QString &id) const;
    void record(const Json &loan, const QString &kind, const QString &note, const Json &extra = Json::object());
    void saveLoan(Json &loan);
    QString actorName() const;

    RecordStore &m_records;
    RequestScope m_scope;
    qint64 m_now;
    HireAgreements::BranchRuns m_branchRuns;
};
