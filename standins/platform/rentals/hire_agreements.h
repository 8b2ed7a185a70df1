#pragma once

#include <QString>

#include <functional>

#include "common/json_value.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "platform/sale_amount.h"

// The platform's hire agreements of one business, from reservation to settlement: what each
// state change checks and changes, the fees it charges, the security it holds and the history
// of amendments it keeps. Every change runs inside the caller's transaction; refusals throw
// HttpError before anything is written.
//
// Agreements move reserved -> checked_out -> returned -> closed (settled at the till), or
// reserved -> cancelled. Each line holds one physical asset with the rates, periods and
// security it was reserved at; rate changes of the asset later do not touch it.
class HireAgreements {
public:
    static constexpr const char *Contracts = "rental_contracts";
    static constexpr const char *Assets = "rental_assets";
    static constexpr const char *Amendments = "rental_amendments";
    static constexpr const char *Deposits = "rental_deposits";
    static constexpr const char *Settings = "rental_settings";
    static constexpr const char *SettingsId = "charge-service";

    // Whether a branch of the business runs a module (from the workspace's branch modules).
    using BranchRuns = std::function<bool(const QString &branch, const QString &module)>;

    HireAgreements(RecordStore &records, RequestScope scope, qint64 nowMicros, BranchRuns branchRuns);

    Json reserve(const Json &body);
    Json handover(const QString &id, const Json &body);
    Json cancel(const QString &id, const Json &body);
    Json returnLine(const QString &id, const Json &body);
    Json substitute(const QString &id, const Json &body);
    Json extend(const QString &id, const Json &body);
    Json reschedule(const QString &id, const Json &body);
    // Answers the movement recorded, with the agreement's new "deposit_balance".
    Json deposit(const QString &id, const Json &body);

    // The step every new sale passes: a sale naming a hire agreement under "rental_contract"
    // settles it (the security it applies as "deposit" payments comes off the balance, which it
    // may not exceed, and the agreement closes); a "deposit" payment without an agreement is
    // refused.
    void settleSale(Json &sale);

    Json contract(const QString &id) const;
    // The agreement's fees: hire (rate x billed periods), late and damage charges, tax by the
    // charge service's settings, total.
    static Json quoteOf(const Json &contract, const Json &settings);
    static SaleAmount rateOf(const Json &record);
    static SaleAmount lateRateOf(const Json &record);
    // Active or still holding security: the desk's "Active / security owed" filter.
    static bool isActive(const Json &contract);

private:
    Json requireContract(const QString &id) const;
    // The agreement a change names, once the change may be made: by staff other than employees
    // when staffOnly, at the revision the body names, in one of the statuses.
    Json openChange(const QString &id, const Json &body, std::initializer_list<const char *> statuses,
                    const QString &action, bool staffOnly) const;
    static QString custodyNote(const Json &body);
    Json settings() const;
    void requireStatus(const Json &contract, std::initializer_list<const char *> statuses, const QString &action) const;
    Json snapshot(const Json &contract) const;
    void recordAmendment(Json &contract, const char *kind, const QString &reason, const Json &before);
    void refreshFees(Json &contract) const;
    void checkAvailability(const QString &asset, const QString &tag, qint64 start, qint64 end,
                           const QString &ignoreContract) const;
    void setAssetStatus(const QString &asset, const char *status);
    Json lineOf(const Json &asset, qint64 start, qint64 due) const;
    void save(Json &contract);
    QString actorName() const;

    RecordStore &m_records;
    RequestScope m_scope;
    qint64 m_now;
    BranchRuns m_branchRuns;
};
