#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/util/utc_instant.h"
#include "base/util/json.h"

// The request bodies of the rentals desk, keys in the order the platform documents them, and the
// refusals of incomplete inputs (thrown as AppError in the user's words; a refusal freezes
// nothing). Texts are trimmed; money goes through rentalAmount (shortest decimal text); times are
// UTC ISO-8601 with milliseconds and "Z".
namespace rental_requests {

// POST /api/industry/rentals/contracts/: id, branch, customer, assets (sorted as text),
// starts_at, due_at, notes.
Json reservation(const QString &id, const std::optional<QString> &branch, const std::optional<QString> &customer,
                 const QSet<QString> &assets, const UtcInstant &start, const UtcInstant &due, const QString &notes);

// POST …/contracts/<id>/handover|cancel/: operation_id, revision, note.
Json custodyChange(const QString &operationId, const Json &agreement, const QString &note);
// POST …/contracts/<id>/return/: operation_id, revision, note, line, damage_charge, maintenance.
Json lineReturn(const QString &operationId, const Json &agreement, const Json &line, const QString &note,
                const QString &damageCharge, bool maintenance);
// POST …/contracts/<id>/substitute/: operation_id, revision, line, replacement,
// original_condition, maintenance, reason.
Json substitution(const QString &operationId, const Json &agreement, const Json &line,
                  const std::optional<QString> &replacement, const QString &originalCondition, bool maintenance,
                  const QString &reason);

// The moments an extension or a rescheduling dialog starts with; nothing when an extension of an
// overdue hire is asked for (the desk then shows OverdueExtension and opens nothing).
struct PeriodChange {
    UtcInstant oldDue;
    UtcInstant newStart;
    UtcInstant newDue;
};
std::optional<PeriodChange> periodChangeStart(const Json &agreement, bool extend, const UtcInstant &now);
// POST …/extend/: operation_id, revision, reason, due_at; …/reschedule/: operation_id, revision,
// reason, starts_at, due_at.
Json periodChange(const QString &operationId, const Json &agreement, bool extend, const PeriodChange &moments,
                  const QString &reason);

// POST …/contracts/<id>/deposits/: id, kind, amount, method, reference, shift.
Json securityMovement(const QString &id, bool refund, const QString &amount, const QString &method,
                      const QString &reference, const std::optional<QString> &shift);

// POST /api/industry/rentals/assets/: id, branch, tag, name, description, daily_rate,
// late_daily_rate, billing_period, late_billing_period, required_deposit[, stock_serial].
struct AssetInputs {
    std::optional<QString> branch;
    QString tag;
    QString name;
    QString description;
    QString billingPeriod = QStringLiteral("day");
    QString lateBillingPeriod = QStringLiteral("day");
    QString charge = QStringLiteral("0");
    QString lateCharge = QStringLiteral("0");
    QString security = QStringLiteral("0");
    bool allocateSerial = false;
    std::optional<QString> serial;
};
Json assetRegistration(const QString &id, const AssetInputs &inputs);
// PUT /api/industry/rentals/assets/<id>/: revision, daily_rate, late_daily_rate,
// required_deposit, billing_period, late_billing_period.
Json futureRates(const Json &asset, const AssetInputs &inputs);
// The rate inputs an asset starts its "Future rates" dialog with.
AssetInputs ratesOf(const Json &asset);
// POST …/assets/<id>/state/: operation_id, revision, status, note (the desk refuses nothing).
Json assetState(const QString &operationId, const Json &asset, const QString &status, const QString &note);
// PUT /api/industry/rentals/settings/: create_service (always true), tax_rate, tax_inclusive.
Json chargeService(const QString &taxRate, bool taxInclusive);

// POST /api/industry/rentals/fleet-transfers/: id, asset, destination, revision, note.
Json dispatch(const QString &id, const Json &asset, const std::optional<QString> &destination, const QString &note);
// POST …/fleet-transfers/<id>/receive|return-source/: operation_id, revision,
// physical_receipt_confirmed, maintenance, note.
Json fleetCompletion(const QString &operationId, const Json &transfer, bool inspected, bool maintenance,
                     const QString &note);

}  // namespace rental_requests
