/*
 * Builds request bodies from what a dialog holds and the record the desk loaded. Where inputs are
 * required, they are checked before the first key is set. Bodies that act on a loaded record carry
 * its revision: futureRates and dispatch copy it themselves, the others start from opening, which
 * pairs it with an operation id. Two pairs belong together: periodChangeStart gives the moments
 * that periodChange later checks, and ratesOf fills the inputs that futureRates sends back.
 */
#include "base/rentals/rental_requests.h"

#include <algorithm>

#include "base/rentals/rental_amount.h"
#include "base/util/app_error.h"

namespace {

std::string s(const QString &text)
{
    return json::toStd(text);
}

// The key name is a parameter, but the revision is copied from the record as loaded, without
// conversion. A caller must therefore pass the record the user was looking at.
Json opening(const char *key, const QString &id, const Json &record)
{
    Json body = Json::object();
    body[key] = s(id);
    body["revision"] = json::at(record, "revision");
    return body;
}

// Replaces only an empty key; any other text is sent unchecked.
Json periodKey(const QString &key)
{
    return s(key.isEmpty() ? QStringLiteral("day") : key);
}

}  // namespace

namespace rental_requests {

Json reservation(const QString &id, const std::optional<QString> &branch, const std::optional<QString> &customer,
                 const QSet<QString> &assets, const UtcInstant &start, const UtcInstant &due, const QString &notes)
{
    // Written as !(due > start), so a return at the very moment of the start is refused too.
    if (!branch || !customer || assets.isEmpty() || !(due > start))
        throw AppError(QStringLiteral("Choose branch, customer, assets and a valid return time."));
    // A QSet has no stable order; sorting makes the same choice give the same body. The order is
    // by text, so "10" comes before "9".
    QStringList sorted(assets.cbegin(), assets.cend());
    std::sort(sorted.begin(), sorted.end());
    Json chosen = Json::array();
    for (const QString &asset : sorted)
        chosen.push_back(s(asset));
    Json body = Json::object();
    body["id"] = s(id);
    body["branch"] = s(*branch);
    body["customer"] = s(*customer);
    body["assets"] = std::move(chosen);
    body["starts_at"] = s(start.isoText());
    body["due_at"] = s(due.isoText());
    body["notes"] = s(notes.trimmed());
    return body;
}

// Also the base of lineReturn, so a change to its keys or its note check reaches returns as well.
Json custodyChange(const QString &operationId, const Json &agreement, const QString &note)
{
    if (note.trimmed().isEmpty())
        throw AppError(QStringLiteral("Enter a custody or condition note."));
    Json body = opening("operation_id", operationId, agreement);
    body["note"] = s(note.trimmed());
    return body;
}

Json lineReturn(const QString &operationId, const Json &agreement, const Json &line, const QString &note,
                const QString &damageCharge, bool maintenance)
{
    // The note is checked in here, so a blank note is refused before the damage charge is read.
    Json body = custodyChange(operationId, agreement, note);
    body["line"] = json::at(line, "id");
    body["damage_charge"] = s(rentalAmount(damageCharge));
    body["maintenance"] = maintenance;
    return body;
}

Json substitution(const QString &operationId, const Json &agreement, const Json &line,
                  const std::optional<QString> &replacement, const QString &originalCondition, bool maintenance,
                  const QString &reason)
{
    // Spaces alone count as blank for the condition and the reason, since both are sent trimmed.
    if (!replacement || originalCondition.trimmed().isEmpty() || reason.trimmed().isEmpty())
        throw AppError(QStringLiteral("Choose the replacement and record the original condition and approval reason."));
    Json body = opening("operation_id", operationId, agreement);
    body["line"] = json::at(line, "id");
    body["replacement"] = s(*replacement);
    body["original_condition"] = s(originalCondition.trimmed());
    body["maintenance"] = maintenance;
    body["reason"] = s(reason.trimmed());
    return body;
}

std::optional<PeriodChange> periodChangeStart(const Json &agreement, bool extend, const UtcInstant &now)
{
    const UtcInstant start = UtcInstant::fromJson(json::at(agreement, "starts_at")).value_or(now);
    const UtcInstant due = UtcInstant::fromJson(json::at(agreement, "due_at")).value_or(now);
    // A due time equal to now counts as overdue. So does a missing one, because it was replaced by
    // now above.
    if (extend && !(due > now))
        return std::nullopt;
    // A start in the past moves up to now; a future one stays. An extension proposes the old due
    // plus 24 hours. A rescheduling keeps the old due if it is still after the new start: with now
    // the 5th at 10:00, start the 3rd and due the 4th, it proposes the 5th at 10:00 to the 6th at
    // 10:00.
    PeriodChange change;
    change.oldDue = due;
    change.newStart = start < now ? now : start;
    if (extend)
        change.newDue = due.plusSeconds(86400);
    else
        change.newDue = due > change.newStart ? due : change.newStart.plusSeconds(86400);
    return change;
}

Json periodChange(const QString &operationId, const Json &agreement, bool extend, const PeriodChange &moments,
                  const QString &reason)
{
    // An extension must pass the old due, a rescheduling only its own new start, so rescheduling
    // may bring the due time forward. Equal moments are refused in both.
    const bool later = extend ? moments.newDue > moments.oldDue : moments.newDue > moments.newStart;
    if (reason.trimmed().isEmpty() || !later)
        throw AppError(QStringLiteral("Enter the customer-approved reason and a valid later due time."));
    // An extension leaves out "starts_at", so the newStart held in the moments has no effect
    // there.
    Json body = opening("operation_id", operationId, agreement);
    body["reason"] = s(reason.trimmed());
    if (!extend)
        body["starts_at"] = s(moments.newStart.isoText());
    body["due_at"] = s(moments.newDue.isoText());
    return body;
}

Json securityMovement(const QString &id, bool refund, const QString &amount, const QString &method,
                      const QString &reference, const std::optional<QString> &shift)
{
    // An empty method means "cash", and a missing shift is sent as an explicit null rather than
    // left out.
    Json body = Json::object();
    body["id"] = s(id);
    body["kind"] = refund ? "refunded" : "received";
    body["amount"] = s(rentalAmount(amount));
    body["method"] = s(method.isEmpty() ? QStringLiteral("cash") : method);
    body["reference"] = s(reference.trimmed());
    body["shift"] = shift ? Json(s(*shift)) : Json();
    return body;
}

Json assetRegistration(const QString &id, const AssetInputs &inputs)
{
    // The serial is required only when stock is to be allocated.
    if (!inputs.branch || inputs.tag.trimmed().isEmpty() || inputs.name.trimmed().isEmpty()
        || (inputs.allocateSerial && !inputs.serial))
        throw AppError(QStringLiteral("Choose a branch and enter an asset tag/name; select its stock serial when "
                                      "allocating stock."));
    Json body = Json::object();
    body["id"] = s(id);
    body["branch"] = s(*inputs.branch);
    body["tag"] = s(inputs.tag.trimmed());
    body["name"] = s(inputs.name.trimmed());
    body["description"] = s(inputs.description.trimmed());
    body["daily_rate"] = s(rentalAmount(inputs.charge));
    body["late_daily_rate"] = s(rentalAmount(inputs.lateCharge));
    body["billing_period"] = periodKey(inputs.billingPeriod);
    body["late_billing_period"] = periodKey(inputs.lateBillingPeriod);
    body["required_deposit"] = s(rentalAmount(inputs.security));
    // Both conditions matter: a serial picked before the allocation was switched off again is not
    // sent, and the key is then absent, not null.
    if (inputs.allocateSerial && inputs.serial)
        body["stock_serial"] = s(*inputs.serial);
    return body;
}

Json futureRates(const Json &asset, const AssetInputs &inputs)
{
    // Reads only the rates, security and periods of the inputs; branch, tag, name and serial are
    // ignored here.
    Json body = Json::object();
    body["revision"] = json::at(asset, "revision");
    body["daily_rate"] = s(rentalAmount(inputs.charge));
    body["late_daily_rate"] = s(rentalAmount(inputs.lateCharge));
    body["required_deposit"] = s(rentalAmount(inputs.security));
    body["billing_period"] = periodKey(inputs.billingPeriod);
    body["late_billing_period"] = periodKey(inputs.lateBillingPeriod);
    return body;
}

AssetInputs ratesOf(const Json &asset)
{
    AssetInputs inputs;
    // Falls back to the second key only on null, in the same order of preference as chargeRate.
    const auto text = [&](const char *key, const char *fallback) {
        const Json &value = json::at(asset, key);
        return json::text(value.is_null() ? json::at(asset, fallback) : value);
    };
    inputs.charge = text("daily_rate", "rate");
    inputs.lateCharge = text("late_daily_rate", "late_rate");
    inputs.security = json::textAt(asset, "required_deposit");
    inputs.billingPeriod = json::textAt(asset, "billing_period");
    inputs.lateBillingPeriod = json::textAt(asset, "late_billing_period");
    // The same default as periodKey, so the dialog starts with the period that an empty key would
    // be sent as.
    if (inputs.billingPeriod.isEmpty())
        inputs.billingPeriod = QStringLiteral("day");
    if (inputs.lateBillingPeriod.isEmpty())
        inputs.lateBillingPeriod = QStringLiteral("day");
    return inputs;
}

// A blank note passes and is sent as empty text.
Json assetState(const QString &operationId, const Json &asset, const QString &status, const QString &note)
{
    Json body = opening("operation_id", operationId, asset);
    body["status"] = s(status);
    body["note"] = s(note.trimmed());
    return body;
}

Json chargeService(const QString &taxRate, bool taxInclusive)
{
    Json body = Json::object();
    body["create_service"] = true;
    // A percentage rather than money, yet it goes through the same rentalAmount conversion.
    body["tax_rate"] = s(rentalAmount(taxRate));
    body["tax_inclusive"] = taxInclusive;
    return body;
}

Json dispatch(const QString &id, const Json &asset, const std::optional<QString> &destination, const QString &note)
{
    if (!destination || note.trimmed().isEmpty())
        throw AppError(QStringLiteral("Select a branch and enter the dispatch note."));
    // Not built with opening, because this body names its own "id" and carries the asset's
    // revision, not that of a transfer.
    Json body = Json::object();
    body["id"] = s(id);
    body["asset"] = json::at(asset, "id");
    body["destination"] = s(*destination);
    body["revision"] = json::at(asset, "revision");
    body["note"] = s(note.trimmed());
    return body;
}

Json fleetCompletion(const QString &operationId, const Json &transfer, bool inspected, bool maintenance,
                     const QString &note)
{
    if (!inspected || note.trimmed().isEmpty())
        throw AppError(QStringLiteral("Confirm physical arrival and enter its condition."));
    Json body = opening("operation_id", operationId, transfer);
    // Can be a constant because the check above has already refused an unconfirmed arrival.
    body["physical_receipt_confirmed"] = true;
    body["maintenance"] = maintenance;
    body["note"] = s(note.trimmed());
    return body;
}

}  // namespace rental_requests
