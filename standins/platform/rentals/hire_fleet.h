#pragma once

#include <QList>
#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "platform/rentals/hire_agreements.h"

// The platform's hire fleet of one business: registering reusable assets (optionally taking a
// serial unit out of goods stock for one), their future rates and maintenance states, the one
// charge service through which hire fees are sold, and moves of assets between branches that
// run rentals. Changes run inside the caller's transaction; refusals throw HttpError.
class HireFleet {
public:
    static constexpr const char *Transfers = "fleet_transfers";
    static constexpr const char *ChargeServiceName = "Rental and hire charges";

    HireFleet(RecordStore &records, RequestScope scope, qint64 nowMicros, HireAgreements::BranchRuns branchRuns);

    Json registerAsset(const Json &body);
    Json updateRates(const QString &id, const Json &body);
    Json changeState(const QString &id, const Json &body);
    // Makes the charge service (a negotiable service product with no minimum price) or reuses
    // the one made before, and keeps the tax settings that agreements bill with.
    Json configureChargeService(const Json &body);

    // Branches that run rentals: {"id", "name"}.
    QList<Json> destinations() const;
    Json dispatch(const Json &body);
    // receive: confirmed at the destination; otherwise the move was called back to the source.
    Json complete(const QString &id, const Json &body, bool receive);

private:
    Json requireAsset(const QString &id) const;
    void checkRates(const Json &body) const;
    void takeSerialOutOfStock(Json &asset, const QString &serialId);
    QString actorName() const;

    RecordStore &m_records;
    RequestScope m_scope;
    qint64 m_now;
    HireAgreements::BranchRuns m_branchRuns;
};
